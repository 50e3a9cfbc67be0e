// WinExec on POSIX: the program is found as CreateProcess finds it (see
// posix_command_line.h) and started detached, in a session of its own, not waited for.
//
// Finding a program named by a Windows-style path: the path as written, then, when its
// file name has no extension, the same with ".exe" appended (the Windows rule, kept for
// archives made for Windows). A bare name without any directory is looked for in the
// running program's directory, the current directory and the directories of PATH.
// A program file that lacks the owner's execute permission gets it first: on Windows a
// file runs by its name, and the files the stub unpacks carry Windows attributes only.
// The arguments are passed as the Microsoft run-time would split them, code page
// converted to UTF-8 but otherwise untouched (paths in them keep their '\').
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "common/command_line_text.h"
#include "platform/posix/posix_command_line.h"
#include "platform/posix/posix_log.h"
#include "platform/posix/posix_overrides.h"
#include "platform/posix/posix_paths.h"
#include "platform/posix/posix_write_root.h"
#include "platform/system.h"

namespace lzsfx::platform {
namespace {

constexpr std::size_t ProgramPathBufferSize = 4096;  // bytes

// A program file found for a launch. Below the write root it was reached from the root's
// descriptor without following a link, and it is held open: that file is what starts.
struct Program {
  std::string path;  // POSIX
  int file = -1;     // held below the write root, else -1
};

// The program file at posixPath, when it is a regular file.
std::optional<Program> ProgramAt(const std::string& posixPath) {
  detail::PlaceBelowRoot place;
  struct stat status;
  switch (detail::ExtractionRoot().Find(posixPath, place)) {
    case detail::Placement::Refused:
      return std::nullopt;
    case detail::Placement::OutsideRoot:
      if (stat(posixPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
      return Program{posixPath, -1};
    case detail::Placement::Found:
      break;
  }
  const int file = openat(place.Folder(), place.Name(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (file >= 0 && fstat(file, &status) == 0 && S_ISREG(status.st_mode)) return Program{posixPath, file};
  if (file >= 0) close(file);
  return std::nullopt;
}

bool HasExtension(const std::string& posixPath) {
  const std::size_t slash = posixPath.rfind('/');
  const std::size_t dot = posixPath.rfind('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

std::optional<Program> ExistingFile(const std::string& posixPath) {
  if (posixPath.empty()) return std::nullopt;
  if (auto program = ProgramAt(posixPath)) return program;
  if (!HasExtension(posixPath)) return ProgramAt(posixPath + ".exe");
  return std::nullopt;
}

std::vector<std::string> SearchDirectories() {
  std::vector<std::string> directories;
  const std::string program = detail::ToPosixPath(ProgramPath(ProgramPathBufferSize));
  const std::size_t slash = program.rfind('/');
  if (slash != std::string::npos) directories.push_back(program.substr(0, slash));
  directories.push_back(".");
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    if (!entry.empty()) directories.emplace_back(entry);
    rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
  }
  return directories;
}

std::optional<Program> FindProgram(const std::string& windowsName) {
  const std::string name = detail::ToPosixPath(windowsName);
  if (name.find('/') != std::string::npos) return ExistingFile(name);
  for (const std::string& directory : SearchDirectories()) {
    if (auto found = ExistingFile(directory + "/" + name)) return found;
  }
  return std::nullopt;
}

struct Launch {
  Launch() = default;
  ~Launch() {
    if (file >= 0) close(file);
  }
  Launch(const Launch&) = delete;
  Launch& operator=(const Launch&) = delete;

  std::string program;  // POSIX path, empty when none was found
  int file = -1;        // the program file, held when it lies below the write root
  std::vector<std::string> arguments;
};

void Resolve(const std::string& commandLine, Launch& launch) {
  for (const detail::ProgramCandidate& candidate : detail::ProgramCandidates(commandLine)) {
    if (std::optional<Program> program = FindProgram(candidate.program)) {
      launch.program = std::move(program->path);
      launch.file = program->file;
      launch.arguments = SplitArguments(candidate.rest);
      for (std::string& argument : launch.arguments) argument = detail::AnsiToUtf8(argument);
      return;
    }
  }
}

void MakeExecutableForOwner(const Launch& launch) {
  struct stat status;
  if (launch.file >= 0) {
    if (fstat(launch.file, &status) == 0 && (status.st_mode & S_IXUSR) == 0) {
      fchmod(launch.file, (status.st_mode & 07777) | S_IXUSR);
    }
  } else if (stat(launch.program.c_str(), &status) == 0 && (status.st_mode & S_IXUSR) == 0) {
    chmod(launch.program.c_str(), (status.st_mode & 07777) | S_IXUSR);
  }
}

bool IsElfFile(int file) {
  char magic[4];
  return pread(file, magic, sizeof magic, 0) == static_cast<ssize_t>(sizeof magic) && magic[0] == 0x7F &&
         magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

// True when no one but root and this user can change what path leads to: every folder
// from the root down is owned by one of them and entered without a link, and a folder that
// others may write into has the sticky bit and the next name on the way is owned by one of
// them too; and path leads to file itself.
bool PathIsOnlyOurs(const std::string& path, int file) {
  if (path.empty() || path[0] != '/') return false;
  const uid_t user = geteuid();
  const auto ownedByUs = [user](const struct stat& status) { return status.st_uid == user || status.st_uid == 0; };
  int folder = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat status;
  bool safe = folder >= 0 && fstat(folder, &status) == 0 && ownedByUs(status);
  std::size_t start = 1;
  while (safe) {
    const bool othersWrite = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string name = path.substr(start, end - start);
    const bool last = end == path.size();
    start = end + 1;
    if (name.empty() || name == "." || name == "..") {
      safe = !last && name != "..";  // ends as a folder, or climbs
      continue;
    }
    struct stat entry;
    if (fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 || !ownedByUs(entry) ||
        (othersWrite && (status.st_mode & S_ISVTX) == 0)) {
      safe = false;
      break;
    }
    if (last) {
      struct stat held;
      safe = fstat(file, &held) == 0 && S_ISREG(entry.st_mode) && entry.st_dev == held.st_dev && entry.st_ino == held.st_ino;
      break;
    }
    const int next = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(folder);
    folder = next;
    safe = folder >= 0 && fstat(folder, &status) == 0;
  }
  if (folder >= 0) close(folder);
  return safe;
}

// Starts the program in the child: execv for a program found outside the write root;
// below it, the held file itself (execveat), so that nothing renamed on the way meanwhile
// changes what runs. A script's interpreter opens the script again by the name it is
// given: by its path where no one else can change what that leads to (so the script sees
// its own path as $0), else by the held file (/dev/fd/N, kept open for it).
void ExecuteProgram(const Launch& launch, char* const* argv) {
  if (launch.file < 0) {
    execv(argv[0], argv);
    return;
  }
  if (!IsElfFile(launch.file)) {
    if (PathIsOnlyOurs(launch.program, launch.file)) {
      execv(argv[0], argv);
      return;
    }
    fcntl(launch.file, F_SETFD, 0);
  }
  syscall(SYS_execveat, launch.file, "", argv, environ, AT_EMPTY_PATH);
}

// execv's argument vector: the program, its arguments, a null pointer.
std::vector<char*> ArgumentVector(const Launch& launch) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(launch.program.c_str()));
  for (const std::string& argument : launch.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

enum class Lifetime { Child, Detached };

int WaitFor(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Forks a child that runs the program. Detached, the child starts it in a grandchild of
// a new session, so that it is no child of ours to reap and lives on after the stub ends.
// A failed exec is reported through a pipe that closes by itself when the exec succeeds.
// Gives the child's pid once the program runs, -1 (the child reaped) when it did not start.
pid_t StartChild(const Launch& launch, Lifetime lifetime) {
  std::vector<char*> argv = ArgumentVector(launch);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  const pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return -1;
  }
  if (child == 0) {
    close(report[0]);
    if (lifetime == Lifetime::Detached) {
      setsid();
      const pid_t grandchild = fork();
      if (grandchild > 0) _exit(0);
      if (grandchild == 0) ExecuteProgram(launch, argv.data());  // returns only when it failed
    } else {
      ExecuteProgram(launch, argv.data());
    }
    const int failure = errno;  // of the exec, or of the second fork
    [[maybe_unused]] const ssize_t written = write(report[1], &failure, sizeof failure);
    _exit(127);
  }
  close(report[1]);
  int failure = 0;
  ssize_t got;
  while ((got = read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (got == 0) return child;
  WaitFor(child);
  return -1;
}

bool StartDetached(const Launch& launch) {
  const pid_t child = StartChild(launch, Lifetime::Detached);
  if (child < 0) return false;
  WaitFor(child);  // the go-between, which ends at once
  return true;
}

// Starts the program as a child and waits for it; a program ended by a signal gives
// 128 + the signal's number, as shells report it.
bool RunAndWait(const Launch& launch, std::uint32_t& exitCode) {
  const pid_t child = StartChild(launch, Lifetime::Child);
  if (child < 0) return false;
  const int status = WaitFor(child);
  exitCode = WIFEXITED(status) ? static_cast<std::uint32_t>(WEXITSTATUS(status))
                               : 128u + static_cast<std::uint32_t>(WTERMSIG(status));
  return true;
}

// Resolves the command and runs it with `run`, or only records it in tests; every launch
// is logged when the log is asked for.
template <typename Run>
bool ResolveAndRun(std::string_view commandLine, Run run) {
  Launch launch;
  Resolve(std::string(commandLine), launch);
  bool started = false;
  if (ActiveOverrides != nullptr && ActiveOverrides->RecordLaunch(commandLine, launch.program, launch.arguments)) {
    started = !launch.program.empty();
  } else if (!launch.program.empty()) {
    MakeExecutableForOwner(launch);
    started = run(launch);
  }
  detail::AppendLogRecord("LZSFX_LAUNCH_LOG", {detail::AnsiToUtf8(commandLine), launch.program, started ? "1" : "0"});
  return started;
}

}  // namespace

bool LaunchCommand(std::string_view commandLine) { return ResolveAndRun(commandLine, StartDetached); }

bool LaunchAndWait(std::string_view commandLine, std::uint32_t& exitCode) {
  exitCode = 0;
  return ResolveAndRun(commandLine, [&](const Launch& launch) { return RunAndWait(launch, exitCode); });
}

}  // namespace lzsfx::platform
