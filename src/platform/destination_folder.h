// The folder that the builder's extract command writes into, under the rule that the
// stub's extraction keeps for its destination (files.h, SetWriteRoot): every folder below
// it is entered without following a link (a reparse point on Windows), a file is only ever
// created new and exclusively, never opened through a link or written into in place, a
// name that is in the way is removed itself (never what a link leads to), and the date
// and the read-only attribute are set on the open file. Whatever was planted in the
// folder, or is swapped in between two calls, nothing outside it is written, replaced or
// changed: a call that would have to follow a link fails instead.
//
// Paths below the folder are UTF-8 with '/' between components; a path that is empty,
// starts with '/' or has an empty, "." or ".." component is refused. Nothing throws:
// failures are the system's error codes, and a link (or reparse point) on the way is
// std::errc::too_many_symbolic_link_levels on every system.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

namespace lzsfx::platform {

enum class NameKind {
  Missing,
  Folder,
  File,   // a regular file
  Other,  // a link (also one that leads nowhere), a device, a FIFO, a socket
};

// A file made by DestinationFolder::CreateNewFile. Closed when it ends.
class NewFile {
 public:
  NewFile() = default;
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  std::error_code Write(std::span<const std::uint8_t> bytes);
  // Sets the last-write time (when there is one) and, of the Windows attribute bits,
  // read-only on the open file, then closes it.
  std::error_code Finish(std::optional<std::chrono::sys_seconds> lastWrite, std::uint32_t attributes);
  // Closes without finishing (before the file is removed: Windows removes no open file).
  void Close();

 private:
  friend class DestinationFolder;
  std::intptr_t handle_ = -1;
};

class DestinationFolder {
 public:
  // Opens an existing folder. The folder itself may be reached through links, as the
  // user named it; OpenError tells when it could not be opened, and then every call fails.
  explicit DestinationFolder(std::string_view utf8Path);
  ~DestinationFolder();
  DestinationFolder(const DestinationFolder&) = delete;
  DestinationFolder& operator=(const DestinationFolder&) = delete;

  std::error_code OpenError() const;

  // One folder, whose parent must exist; an existing folder is fine, a link to one is not.
  std::error_code MakeFolder(std::string_view relative);
  // What is at the path, not following a link there; Missing also when a folder on the
  // way is missing or refused (the create that follows says why).
  NameKind KindOf(std::string_view relative) const;
  // Removes a file, a link or anything else that is no folder, read-only or not: the name
  // itself, never what it leads to.
  std::error_code RemoveName(std::string_view relative);
  // Creates a file that must not exist yet (a link there counts as existing).
  std::error_code CreateNewFile(std::string_view relative, NewFile& file);

 private:
  struct Root;
  std::unique_ptr<Root> root_;
};

// Whether a relative path has only plain components (see above).
bool IsPlainRelativePath(std::string_view relative);

}  // namespace lzsfx::platform
