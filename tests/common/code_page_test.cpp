/*
 * Checks conversion between single-byte Windows code pages and UTF-8, the UTF-8 encoder, refusal
 * of text that a code page cannot hold or that is not valid UTF-8, and best-fit conversion.
 * RuntimeText is tested under several process-wide ANSI code pages, each set through CodePageGuard
 * so that the earlier page returns when its block ends.
 */
#include <gtest/gtest.h>

#include "common/code_page.h"
#include "common/runtime_text.h"

namespace lzsfx {
namespace {

// Saves the current ANSI code page before setting the new one and restores it in the destructor,
// so a block left early still does not leave its page for later tests.
class CodePageGuard {
 public:
  explicit CodePageGuard(int codePage) : saved_(AnsiCodePage()) { SetAnsiCodePage(codePage); }
  ~CodePageGuard() { SetAnsiCodePage(saved_); }

 private:
  int saved_;
};

TEST(CodePage, ConvertsBothWays) {
  EXPECT_EQ(CodePageToUtf8("Mimo pam\xEC\x9D", 1250), "Mimo paměť");
  EXPECT_EQ(CodePageToUtf8("caf\xE9 \x80", 1252), "café €");
  EXPECT_EQ(Utf8ToCodePage("café €", 1252), "caf\xE9 \x80");
  EXPECT_EQ(Utf8ToCodePage("paměť", 1250), "pam\xEC\x9D");
  EXPECT_EQ(Utf8ToCodePage("Привет", 1251), "\xCF\xF0\xE8\xE2\xE5\xF2");
  EXPECT_EQ(Utf8ToCodePage("plain", Utf8CodePage), "plain");
}

TEST(CodePage, EncodesEachUtf8Length) {
  const struct {
    char32_t code;
    std::string_view bytes;
  } rows[] = {{U'A', "A"},           {0x7F, "\x7F"},          {0x80, "\xC2\x80"},
              {0x7FF, "\xDF\xBF"},   {0x800, "\xE0\xA0\x80"}, {0xFFFD, "\xEF\xBF\xBD"},
              {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"}};
  for (const auto& row : rows) {
    // out holds MaxUtf8SequenceLength bytes, and EncodeUtf8 returns how many it wrote, 1 to 4
    // across these rows.
    char out[MaxUtf8SequenceLength];
    EXPECT_EQ(std::string_view(out, EncodeUtf8(row.code, out)), row.bytes) << static_cast<unsigned>(row.code);
  }
}

// Conversion into a code page refuses whole strings that hold an unencodable character or bad
// UTF-8, while conversion out of one turns an undefined byte into the U+FFFD sequence from the row
// above.
TEST(CodePage, RefusesWhatTheCodePageCannotHold) {
  EXPECT_FALSE(Utf8ToCodePage("paměť", 1252));
  EXPECT_FALSE(Utf8ToCodePage("日本", 1250));
  EXPECT_FALSE(Utf8ToCodePage("\xC3", 1252));          // cut-off sequence
  EXPECT_FALSE(Utf8ToCodePage("\xC0\xAF", 1252));      // overlong '/'
  EXPECT_FALSE(Utf8ToCodePage("\xED\xA0\x80", 65001));  // surrogate
  EXPECT_EQ(CodePageToUtf8("\x81", 1252), "\xEF\xBF\xBD");  // undefined byte
}

// Best fit keeps characters the page holds, drops accents it cannot keep, writes '?' where there
// is no fit, and code page 932 is reported unsupported.
TEST(CodePage, BestFitUsesPlainLetters) {
  EXPECT_EQ(Utf8ToCodePageBestFit("Mimo paměť", 1252), "Mimo pamet");
  EXPECT_EQ(Utf8ToCodePageBestFit("Výjimka 日", 1252), "V\xFDjimka ?");
  EXPECT_FALSE(IsSupportedCodePage(932));
}

// The same message id gives different bytes per page: 1250 keeps the accented letters, 1252 falls
// back to plain letters, and UTF-8 returns UTF-8 text.
TEST(RuntimeText, FollowsTheAnsiCodePage) {
  {
    CodePageGuard guard(1250);
    EXPECT_EQ(RuntimeText(RuntimeTextId::OutOfMemory), "Mimo pam\xEC\x9D");
  }
  {
    CodePageGuard guard(1252);
    EXPECT_EQ(RuntimeText(RuntimeTextId::OutOfMemory), "Mimo pamet");
    EXPECT_EQ(RuntimeText(RuntimeTextId::FailureReport), "V\xFDjimka %s v modulu %s na %p.\n%s%s");
    EXPECT_EQ(RuntimeText(RuntimeTextId::FailureCaption), "Chyba aplikace");
  }
  {
    CodePageGuard guard(Utf8CodePage);
    EXPECT_EQ(RuntimeText(RuntimeTextId::InvalidFloat), "'%s' nie je platná floating point hodnota");
  }
}

}  // namespace
}  // namespace lzsfx
