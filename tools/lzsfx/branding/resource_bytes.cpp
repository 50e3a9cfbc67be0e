/*
 * Reads a whole file of at most 16 MiB into memory after checking that it exists and is a regular
 * file, reporting each failure as a ToolError that names the file with the caller's `what` label.
 */
#include "branding/resource_bytes.h"

#include <fstream>
#include <iterator>

#include "files/tool_files.h"

namespace lzsfx::tool {

std::vector<std::uint8_t> ReadSmallFile(const std::filesystem::path& path, const char* what) {
  // 16u << 20 is 16 × 1,048,576 = 16,777,216 bytes.
  constexpr std::uintmax_t MaxSize = 16u << 20;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  // A size error and a path that is not a regular file, such as a directory, both give the same
  // message.
  if (error || !std::filesystem::is_regular_file(path, error)) {
    throw ToolError(std::string(what) + " " + Utf8FromPath(path) + ": no such file");
  }
  if (size > MaxSize) throw ToolError(std::string(what) + " " + Utf8FromPath(path) + " is larger than 16 MiB");
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The iterators read the stream buffer directly, so a file that could not be opened shows here
  // as a failed stream that has not reached its end.
  if (!in && !in.eof()) throw ToolError("cannot read " + Utf8FromPath(path));
  return bytes;
}

}  // namespace lzsfx::tool
