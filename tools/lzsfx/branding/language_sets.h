// The language sets built into lzsfx (`create --language`): the texts files of languages/,
// English the default of `create`. Czech names the stub's own texts, which the builder
// leaves as they are.
#pragma once

#include <string>
#include <string_view>

#include "branding/texts_file.h"

namespace lzsfx::tool {

inline constexpr std::string_view DefaultLanguage = "en";
inline constexpr std::string_view StubLanguage = "cs";

// Throws a usage ToolError unless code names a set ("en", "de", "fr", "es") or the stub's
// own texts ("cs").
void CheckLanguage(std::string_view code);

// "en, de, fr, es, cs": the codes, for messages and help.
std::string LanguageCodes();

// The texts of a set; none for the stub's own. Throws as CheckLanguage.
InstallerTexts LanguageTexts(std::string_view code);

}  // namespace lzsfx::tool
