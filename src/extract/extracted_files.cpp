#include "extract/extracted_files.h"

#include "extract/extraction_run.h"
#include "common/path_text.h"
#include "platform/files.h"

namespace lzsfx {
namespace {

constexpr char RecordSeparator = '\0';
constexpr std::string_view RunFolderPrefix = "lzsfx-";
constexpr int RunFolderAttempts = 64;
constexpr std::uint32_t NameStep = 0x9E3779B9;  // spreads the names of later attempts

void Append(Text& record, std::string_view path) {
  record += path;
  record += RecordSeparator;
}

// Calls visit for each recorded path, last recorded first.
template <typename Visit>
void ForEachNewestFirst(const Text& record, Visit visit) {
  std::string_view rest = record;
  while (!rest.empty()) {
    rest.remove_suffix(1);  // the separator of the last path
    const std::size_t start = rest.rfind(RecordSeparator);
    const std::size_t from = start == std::string_view::npos ? 0 : start + 1;
    visit(rest.substr(from));
    rest = rest.substr(0, from);
  }
}

void AppendHex(Text& text, std::uint32_t value) {
  constexpr char Digits[] = "0123456789abcdef";
  for (int shift = 28; shift >= 0; shift -= 4) text += Digits[(value >> shift) & 0xF];
}

}  // namespace

void ResetExtractedFiles() {
  State.CreatedFiles.clear();
  State.CreatedFolders.clear();
}

void RecordCreatedFile(std::string_view path) { Append(State.CreatedFiles, path); }

void RecordCreatedFolder(std::string_view path) { Append(State.CreatedFolders, path); }

bool RemoveFileEvenReadOnly(std::string_view path) {
  platform::SetAttributes(path, 0);
  return platform::RemoveFile(path);
}

void RemoveExtractedFiles() {
  ForEachNewestFirst(State.CreatedFiles, [](std::string_view path) { RemoveFileEvenReadOnly(path); });
  // Folders were made outermost first, so newest first is innermost first.
  ForEachNewestFirst(State.CreatedFolders, [](std::string_view path) { platform::RemoveEmptyDirectory(path); });
  platform::SetWriteRoot({});
  ResetExtractedFiles();
}

Text CreateRunFolder(std::string_view parent, std::uint32_t seed) {
  for (int attempt = 0; attempt < RunFolderAttempts; ++attempt) {
    Text folder(WithTrailingBackslash(parent));
    folder += RunFolderPrefix;
    AppendHex(folder, seed + static_cast<std::uint32_t>(attempt) * NameStep);
    // Exclusive: fails for anything already there, a link to a folder included.
    if (platform::NewDirectory(folder)) {
      RecordCreatedFolder(folder);
      folder += '\\';
      return folder;
    }
  }
  return {};
}

}  // namespace lzsfx
