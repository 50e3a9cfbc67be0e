// The builder's output while it is written: a file without a name, so that nothing of it is
// left when the process ends before it is complete, however it ends (SIGKILL included),
// given its name only once it is. Where the system or the folder's file system cannot make
// such a file (Windows, an older kernel, some file systems), Create says so and the caller
// writes a named temporary file instead. Paths are UTF-8. Nothing throws.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <system_error>

namespace lzsfx::platform {

class UnnamedFile {
 public:
  // A new unnamed file in folder, for writing; nullptr with the reason in `error` when
  // none can be made there.
  static std::unique_ptr<UnnamedFile> Create(std::string_view utf8Folder, std::error_code& error);
  ~UnnamedFile();
  UnnamedFile(const UnnamedFile&) = delete;
  UnnamedFile& operator=(const UnnamedFile&) = delete;

  std::error_code Write(std::span<const std::uint8_t> bytes);  // all of them, at the end
  // Lets whoever may read it run it too (the execute bits beside the read bits it has).
  std::error_code MakeExecutable();
  // Gives the file a name in its folder; fails (file_exists) when something is there.
  std::error_code Link(std::string_view utf8Path);

 private:
  explicit UnnamedFile(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;
};

}  // namespace lzsfx::platform
