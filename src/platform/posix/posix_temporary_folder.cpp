#include "platform/posix/posix_temporary_folder.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "common/code_page.h"
#include "platform/posix/posix_paths.h"
#include "platform/system.h"

namespace lzsfx::platform::detail {
namespace {

constexpr char DefaultTemporaryDirectory[] = "/tmp";
constexpr char RunFolderPrefix[] = "lzsfx-";
constexpr int RunFolderNameLength = 6;  // random characters after the prefix
constexpr int RunFolderAttempts = 64;
constexpr mode_t RunFolderMode = 0700;
constexpr char NameCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

enum class Safety {
  Private,  // the user's alone: used as it is where that is allowed
  Shared,   // others may add names but cannot rename ours (sticky, owned by the user or root)
  Unsafe,   // others may rename what is in it
};

Safety SafetyOf(const struct stat& status) {
  if (!S_ISDIR(status.st_mode)) return Safety::Unsafe;
  const bool ownOwner = status.st_uid == geteuid();
  if (!ownOwner && status.st_uid != 0) return Safety::Unsafe;  // its owner may rename anything in it
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) == 0) return ownOwner ? Safety::Private : Safety::Shared;
  return (status.st_mode & S_ISVTX) != 0 ? Safety::Shared : Safety::Unsafe;
}

int OpenFolder(const std::string& path) {
  int descriptor;
  do {
    descriptor = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

std::string RandomName() {
  unsigned char bytes[RunFolderNameLength];
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    std::uint32_t seed = RunSeed();
    for (unsigned char& byte : bytes) {
      seed = seed * 1103515245u + 12345u;
      byte = static_cast<unsigned char>(seed >> 16);
    }
  }
  std::string name = RunFolderPrefix;
  for (const unsigned char byte : bytes) name += NameCharacters[byte % (sizeof NameCharacters - 1)];
  return name;
}

// A new folder of the run's own in parent, opened without following a link and checked on
// its descriptor: it must be a folder of this user that no one else may enter.
std::optional<TemporaryFolder> MakeRunFolderIn(int parent, const std::string& parentPath) {
  for (int attempt = 0; attempt < RunFolderAttempts; ++attempt) {
    std::string name = RandomName();
    if (mkdirat(parent, name.c_str(), RunFolderMode) != 0) {
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    const int folder = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat status;
    if (folder >= 0 && fstat(folder, &status) == 0 && SafetyOf(status) == Safety::Private) {
      TemporaryFolder made;
      made.path = parentPath + (parentPath.back() == '/' ? "" : "/") + name + "/";
      made.folder = folder;
      made.parent = parent;
      made.name = std::move(name);
      return made;
    }
    if (folder >= 0) close(folder);
    return std::nullopt;  // not the folder just made: someone is at work in parent
  }
  return std::nullopt;
}

void Release(TemporaryFolder& folder) {
  if (folder.folder >= 0) close(folder.folder);
  if (folder.parent >= 0) close(folder.parent);
  folder = {};
}

void Warn(const std::string& line) {
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
}

// The folder to use in directory, made there when directory may not be used as it is.
std::optional<TemporaryFolder> FolderIn(const std::string& directory, bool useAsItIs, bool warnWhenUnsafe) {
  const int descriptor = OpenFolder(directory);
  struct stat status;
  if (descriptor < 0) return std::nullopt;
  const Safety safety = fstat(descriptor, &status) == 0 ? SafetyOf(status) : Safety::Unsafe;
  std::optional<TemporaryFolder> folder;
  if (safety == Safety::Private && useAsItIs) {
    folder.emplace();
    folder->path = directory + (directory.back() == '/' ? "" : "/");
    folder->folder = descriptor;
    return folder;
  }
  if (safety != Safety::Unsafe) folder = MakeRunFolderIn(descriptor, directory);
  if (safety == Safety::Unsafe && warnWhenUnsafe) {
    Warn("The temporary folder " + directory + " can be changed by other users and is not used.\n");
  }
  if (!folder) close(descriptor);
  return folder;
}

// The places in the order described in the header; an empty text is no place.
struct Candidate {
  std::string directory;
  bool useAsItIs;
};

std::string AbsoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? value : "";
}

struct Choice {
  bool made = false;
  std::string forTmpdir;  // the TMPDIR the choice was made for
  int forCodePage = 0;    // and the code page that names it
  TemporaryFolder folder;
};

Choice& CurrentChoice() {
  static Choice choice;
  return choice;
}

}  // namespace

const TemporaryFolder* ChooseTemporaryFolder() {
  Choice& choice = CurrentChoice();
  const std::string tmpdir = AbsoluteVariable("TMPDIR");
  if (choice.made && choice.forTmpdir == tmpdir && choice.forCodePage == AnsiCodePage()) {
    return choice.folder.folder >= 0 ? &choice.folder : nullptr;
  }
  Release(choice.folder);
  choice.made = true;
  choice.forTmpdir = tmpdir;
  choice.forCodePage = AnsiCodePage();
  const Candidate candidates[] = {
      {tmpdir.empty() ? DefaultTemporaryDirectory : tmpdir, true},
      {AbsoluteVariable("XDG_RUNTIME_DIR"), false},
      {DefaultTemporaryDirectory, false},
  };
  bool first = true;
  for (const Candidate& candidate : candidates) {
    const bool warn = first && !tmpdir.empty();
    first = false;
    if (candidate.directory.empty()) continue;
    std::optional<TemporaryFolder> folder = FolderIn(candidate.directory, candidate.useAsItIs, warn);
    if (!folder) continue;
    // A folder that the code page cannot name cannot be given to the core.
    if (std::optional<std::string> windowsPath = ToWindowsPath(folder->path)) {
      folder->windowsPath = std::move(*windowsPath);
      choice.folder = std::move(*folder);
      return &choice.folder;
    }
    if (folder->parent >= 0) unlinkat(folder->parent, folder->name.c_str(), AT_REMOVEDIR);
    Release(*folder);
  }
  ShowMessageBox("No temporary folder can be used safely: TMPDIR " + tmpdir +
                     " can be changed by other users. Set TMPDIR to a folder of your own.",
                 "Error", MbOk | MbIconExclamation);
  return nullptr;
}

const TemporaryFolder* ChosenTemporaryFolder() {
  const Choice& choice = CurrentChoice();
  return choice.folder.folder >= 0 ? &choice.folder : nullptr;
}

void RemoveTemporaryFolderIfEmpty() {
  Choice& choice = CurrentChoice();
  TemporaryFolder& folder = choice.folder;
  if (folder.parent < 0) return;
  struct stat held, named;
  if (fstat(folder.folder, &held) != 0 ||
      fstatat(folder.parent, folder.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
    return;
  }
  if (unlinkat(folder.parent, folder.name.c_str(), AT_REMOVEDIR) == 0) Release(folder);
}

}  // namespace lzsfx::platform::detail
