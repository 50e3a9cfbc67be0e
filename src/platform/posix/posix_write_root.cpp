#include "platform/posix/posix_write_root.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace lzsfx::platform::detail {
namespace {

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct WriteRoot {
  std::string path;  // without a trailing '/'
  int folder = -1;
  bool set = false;
};
WriteRoot Root;

int OpenFolderBelow(int folder, const std::string& name) {
  int descriptor;
  do {
    descriptor = openat(folder, name.c_str(), FolderFlags);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

}  // namespace

PlaceBelowRoot::~PlaceBelowRoot() {
  if (ownsFolder_) close(folder_);
}

bool OpenWriteRoot(const std::string& posixPath) {
  if (Root.folder >= 0) close(Root.folder);
  Root = WriteRoot{};
  if (posixPath.empty()) return true;
  Root.set = true;
  Root.path = posixPath;
  while (Root.path.size() > 1 && Root.path.back() == '/') Root.path.pop_back();
  // The root itself is the user's temporary folder as the system names it, links included.
  Root.folder = open(Root.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return Root.folder >= 0;
}

Placement FindBelowRoot(const std::string& posixPath, PlaceBelowRoot& place) {
  if (!Root.set) return Placement::OutsideRoot;
  const std::string prefix = Root.path == "/" ? Root.path : Root.path + "/";
  if (posixPath.compare(0, prefix.size(), prefix) != 0) return Placement::OutsideRoot;
  if (Root.folder < 0) return Placement::Refused;

  place.folder_ = Root.folder;
  std::size_t start = prefix.size();
  for (;;) {
    while (start < posixPath.size() && posixPath[start] == '/') ++start;
    const std::size_t end = posixPath.find('/', start);
    std::string component = posixPath.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::size_t next = end == std::string::npos ? posixPath.size() : end + 1;
    while (next < posixPath.size() && posixPath[next] == '/') ++next;
    if (component == "..") return Placement::Refused;  // checked names hold none; never climb
    if (next >= posixPath.size()) {
      if (component.empty() || component == ".") return Placement::Refused;  // the root itself
      place.name_ = std::move(component);
      return Placement::Found;
    }
    if (component == ".") {
      start = next;
      continue;
    }
    const int folder = OpenFolderBelow(place.folder_, component);
    if (folder < 0) return Placement::Refused;
    if (place.ownsFolder_) close(place.folder_);
    place.folder_ = folder;
    place.ownsFolder_ = true;
    start = next;
  }
}

}  // namespace lzsfx::platform::detail
