/*
 * Maps the codes of create --language to texts files compiled into the tool and reads the chosen
 * one into InstallerTexts with the same ReadTexts used for a publisher's texts file. StubLanguage
 * is accepted by the check but has no file, so its texts come out empty.
 */
#include "branding/language_sets.h"

#include <cstdint>
#include <span>

#include "files/tool_error.h"

namespace lzsfx::tool {
namespace embedded {
// The files of languages/, made into sources by the build (cmake/EmbedFile.cmake).
extern const std::span<const std::uint8_t> language_en, language_de, language_fr, language_es;
}  // namespace embedded

namespace {

struct LanguageSet {
  std::string_view code;
  const std::span<const std::uint8_t>* file;
};
// The order of this table is the order LanguageCodes lists the codes in.
const LanguageSet LanguageSets[] = {
    {"en", &embedded::language_en},
    {"de", &embedded::language_de},
    {"fr", &embedded::language_fr},
    {"es", &embedded::language_es},
};

}  // namespace

void CheckLanguage(std::string_view code) {
  // The stub's own language passes without an entry in the table.
  if (code == StubLanguage) return;
  for (const LanguageSet& set : LanguageSets) {
    if (set.code == code) return;
  }
  // Marked as a usage error, since the code comes from the command line.
  throw ToolError("--language is one of " + LanguageCodes() + ", not \"" + std::string(code) + "\"", ExitKind::Usage);
}

std::string LanguageCodes() {
  std::string codes;
  for (const LanguageSet& set : LanguageSets) codes += std::string(set.code) + ", ";
  // StubLanguage goes last, after the set codes' trailing ", ".
  return codes + std::string(StubLanguage);
}

InstallerTexts LanguageTexts(std::string_view code) {
  CheckLanguage(code);
  InstallerTexts texts;
  for (const LanguageSet& set : LanguageSets) {
    // For StubLanguage no set matches, so empty texts are returned.
    if (set.code != code) continue;
    const std::span<const std::uint8_t> file = *set.file;
    ReadTexts(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()),
              "languages/" + std::string(code) + ".txt", texts);
  }
  return texts;
}

}  // namespace lzsfx::tool
