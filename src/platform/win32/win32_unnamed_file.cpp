// unnamed_file.h on Windows: a file cannot be made without a name there, so Create reports
// that it is not supported and the builder names a temporary file itself.
#include "platform/unnamed_file.h"

namespace lzsfx::platform {

std::unique_ptr<UnnamedFile> UnnamedFile::Create(std::string_view, std::error_code& error) {
  error = std::make_error_code(std::errc::not_supported);
  return nullptr;
}

UnnamedFile::~UnnamedFile() = default;
std::error_code UnnamedFile::Write(std::span<const std::uint8_t>) { return std::make_error_code(std::errc::not_supported); }
std::error_code UnnamedFile::MakeExecutable() { return std::make_error_code(std::errc::not_supported); }
std::error_code UnnamedFile::Link(std::string_view) { return std::make_error_code(std::errc::not_supported); }

}  // namespace lzsfx::platform
