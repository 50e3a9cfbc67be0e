#include "extract/extracted_files.h"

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

void ResetExtractedFiles(ExtractionRun& run) {
  run.CreatedFiles.clear();
  run.CreatedFolders.clear();
}

void RecordCreatedFile(ExtractionRun& run, std::string_view path) { Append(run.CreatedFiles, path); }

void RecordCreatedFolder(ExtractionRun& run, std::string_view path) { Append(run.CreatedFolders, path); }

bool RemoveFileEvenReadOnly(std::string_view path) {
  platform::SetAttributes(path, 0);
  return platform::RemoveFile(path);
}

void RemoveExtractedFiles(ExtractionRun& run) {
  ForEachNewestFirst(run.CreatedFiles, [](std::string_view path) { RemoveFileEvenReadOnly(path); });
  // Folders were made outermost first, so newest first is innermost first.
  ForEachNewestFirst(run.CreatedFolders, [](std::string_view path) { platform::RemoveEmptyDirectory(path); });
  platform::SetWriteRoot({});
  ResetExtractedFiles(run);
}

Text CreateRunFolder(ExtractionRun& run, std::string_view parent, std::uint32_t seed) {
  for (int attempt = 0; attempt < RunFolderAttempts; ++attempt) {
    Text folder(WithTrailingBackslash(parent));
    folder += RunFolderPrefix;
    AppendHex(folder, seed + static_cast<std::uint32_t>(attempt) * NameStep);
    // Exclusive: fails for anything already there, a link to a folder included.
    if (platform::NewDirectory(folder)) {
      RecordCreatedFolder(run, folder);
      folder += '\\';
      return folder;
    }
  }
  return {};
}

}  // namespace lzsfx
