#include <gtest/gtest.h>

#include "common/ascii_text.h"

namespace lzsfx {
namespace {

TEST(AsciiText, OnlyAsciiLettersHaveACase) {
  EXPECT_TRUE(EqualIgnoringAsciiCase("C:\\Temp\\Setup.EXE", "c:\\TEMP\\setup.exe"));
  EXPECT_FALSE(EqualIgnoringAsciiCase("C:\\A", "C:\\A "));
  EXPECT_FALSE(EqualIgnoringAsciiCase("[", "{"));        // '[' + 0x20 is '{', not a letter
  EXPECT_FALSE(EqualIgnoringAsciiCase("@", "`"));
  EXPECT_FALSE(EqualIgnoringAsciiCase("\xC8", "\xE8"));  // the code page's letters compare exactly
  EXPECT_EQ(AsciiUpper('z'), 'Z');
  EXPECT_EQ(AsciiUpper('{'), '{');
  EXPECT_EQ(AsciiLower('A'), 'a');
  EXPECT_EQ(AsciiLower('\xC8'), '\xC8');
}

}  // namespace
}  // namespace lzsfx
