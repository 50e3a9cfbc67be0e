/*
 * Open takes the root from the held temporary folder's descriptor or, for a path elsewhere, by
 * opening the path. Find then walks down from that descriptor one component at a time through
 * OpenFolderBelow. With Walk::HoldFolders the folders of the last walk stay in held_ and are
 * reused while the next path shares their leading names. Otherwise each walk's folders belong to
 * the PlaceBelowRoot and close with it.
 */
#include "platform/posix/posix_write_root.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/posix/posix_temporary_folder.h"

namespace lzsfx::platform::detail {
namespace {

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// On failure errno says why; a link is ELOOP, whatever it leads to (Linux gives ENOTDIR
// for a link to a folder).
int OpenFolderBelow(int folder, const std::string& name) {
  int descriptor;
  do {
    descriptor = openat(folder, name.c_str(), FolderFlags);
  } while (descriptor < 0 && errno == EINTR);
  struct stat status;
  // Only an ENOTDIR whose name is itself a link is relabelled; a plain file keeps ENOTDIR.
  if (descriptor < 0 && errno == ENOTDIR && fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(status.st_mode)) {
    errno = ELOOP;
  }
  return descriptor;
}

// Neither a descriptor nor the -1 of a failed open, so a failed walk stays apart from a path
// elsewhere.
constexpr int NotInTemporaryFolder = -2;

// The held temporary folder, or a folder below it walked to from its descriptor without
// following a link; NotInTemporaryFolder for a path elsewhere.
int OpenFromTemporaryFolder(const std::string& path) {
  const TemporaryFolder* held = ChosenTemporaryFolder();
  if (held == nullptr) return NotInTemporaryFolder;
  const std::string& prefix = held->path;  // with its trailing '/'
  // The path comes without a trailing '/', so "/tmp/lzsfx-ab12cd" plus "/" matches the held path
  // and a duplicate is returned, leaving the held descriptor open.
  if (path + "/" == prefix) return fcntl(held->folder, F_DUPFD_CLOEXEC, 0);
  if (path.compare(0, prefix.size(), prefix) != 0) return NotInTemporaryFolder;
  int folder = fcntl(held->folder, F_DUPFD_CLOEXEC, 0);
  std::size_t start = prefix.size();
  // Each step closes the folder it came from; a failed step leaves -1 and the walk ends as a
  // refusal, not as NotInTemporaryFolder.
  while (folder >= 0 && start < path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string component = path.substr(start, end - start);
    start = end + 1;
    if (component.empty() || component == ".") continue;
    // ".." is never followed: it fails the walk instead of climbing out.
    const int next = component == ".." ? -1 : OpenFolderBelow(folder, component);
    close(folder);
    folder = next;
  }
  return folder;
}

}  // namespace

PlaceBelowRoot::~PlaceBelowRoot() {
  if (ownsFolder_) close(folder_);
}

WriteRoot::~WriteRoot() { Close(); }

void WriteRoot::DropHeldFrom(std::size_t depth) const {
  while (held_.size() > depth) {
    close(held_.back().folder);
    held_.pop_back();
  }
}

void WriteRoot::ForgetHeldFolders() const { DropHeldFrom(0); }

void WriteRoot::Close() {
  ForgetHeldFolders();
  if (folder_ >= 0) close(folder_);
  folder_ = -1;
  set_ = false;
  path_.clear();
}

bool WriteRoot::Open(const std::string& posixPath) {
  std::string path = posixPath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // "/out/" after "/out" trims to the same path and keeps the descriptor and the held folders.
  if (set_ && folder_ >= 0 && path == path_) return true;  // kept, never opened again
  Close();
  if (path.empty()) return true;
  set_ = true;
  path_ = std::move(path);
  folder_ = OpenFromTemporaryFolder(path_);
  // No O_NOFOLLOW here: links leading to a root elsewhere are followed.
  if (folder_ == NotInTemporaryFolder) folder_ = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return folder_ >= 0;
}

int WriteRoot::FolderNamed(const std::string& posixPath) const {
  std::string path = posixPath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return set_ && path == path_ ? folder_ : -1;
}

Placement WriteRoot::Find(const std::string& posixPath, PlaceBelowRoot& place) const {
  if (!set_) return Placement::OutsideRoot;
  // With root "/" the prefix stays "/", not "//".
  const std::string prefix = path_ == "/" ? path_ : path_ + "/";
  if (posixPath.compare(0, prefix.size(), prefix) != 0) return Placement::OutsideRoot;
  if (folder_ < 0) return Placement::Refused;

  place.folder_ = folder_;
  std::size_t start = prefix.size();
  std::size_t depth = 0;  // held folders passed
  for (;;) {
    while (start < posixPath.size() && posixPath[start] == '/') ++start;
    const std::size_t end = posixPath.find('/', start);
    std::string component = posixPath.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::size_t next = end == std::string::npos ? posixPath.size() : end + 1;
    while (next < posixPath.size() && posixPath[next] == '/') ++next;
    if (component == "..") return Placement::Refused;  // checked names hold none; never climb
    // Nothing follows, so this is the last component: under root "/out", "/out/a/b.txt" walks into
    // a and ends with name b.txt.
    if (next >= posixPath.size()) {
      if (component.empty() || component == ".") return Placement::Refused;  // the root itself
      place.name_ = std::move(component);
      return Placement::Found;
    }
    if (component == ".") {
      start = next;
      continue;
    }
    if (holdsFolders_) {
      start = next;
      // The first mismatch drops this held folder and every deeper one, since they lie below
      // another folder now.
      if (depth < held_.size() && held_[depth].name == component) {
        place.folder_ = held_[depth++].folder;
        continue;
      }
      DropHeldFrom(depth);
      const int folder = OpenFolderBelow(place.folder_, component);
      if (folder < 0) return Placement::Refused;
      held_.push_back({std::move(component), folder});
      place.folder_ = folder;
      ++depth;
      continue;
    }
    const int folder = OpenFolderBelow(place.folder_, component);
    if (folder < 0) return Placement::Refused;
    // Without held folders each step's descriptor belongs to place; the root's own is never owned,
    // so it is not closed.
    if (place.ownsFolder_) close(place.folder_);
    place.folder_ = folder;
    place.ownsFolder_ = true;
    start = next;
  }
}

namespace {
WriteRoot Extraction(WriteRoot::Walk::HoldFolders);
}  // namespace

WriteRoot& ExtractionRoot() { return Extraction; }

}  // namespace lzsfx::platform::detail
