#include "common/command_line_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lzsfx {
namespace {

using Words = std::vector<std::string>;

struct SplitCase {
  const char* text;
  Words arguments;
};

// The Microsoft C run-time's examples and the cases around them.
const SplitCase SplitCases[] = {
    {"", {}},
    {"  \t ", {}},
    {"a b\tc", {"a", "b", "c"}},
    {"\"a b c\" d e", {"a b c", "d", "e"}},
    {"\"ab\\\"c\" \"\\\\\" d", {"ab\"c", "\\", "d"}},
    {"a\\\\\\b d\"e f\"g h", {"a\\\\\\b", "de fg", "h"}},
    {"a\\\\\\\"b c d", {"a\\\"b", "c", "d"}},
    {"a\\\\\\\\\"b c\" d e", {"a\\\\b c", "d", "e"}},
    {"a\"b\"\" c d", {"ab\" c d"}},
    {"\"\" x", {"", "x"}},
    {"\"unclosed quote", {"unclosed quote"}},
    {"C:\\dir\\ /S", {"C:\\dir\\", "/S"}},
};

TEST(CommandLineText, SplitsArgumentsAsTheMicrosoftRunTime) {
  for (const SplitCase& row : SplitCases) EXPECT_EQ(SplitArguments(row.text), row.arguments) << row.text;
}

// What a user typed reaches the started program unchanged: each argument quoted, joined
// with blanks, split again.
TEST(CommandLineText, QuotedArgumentsSplitBackUnchanged) {
  const Words typed = {"plain", "", "two words", "tab\there", "say \"hi\"", "100%", "%PATH%", "C:\\dir\\",
                       "C:\\dir with blank\\", "\\\"", "a\\\\\"b", "<TD>", "\"", "\\", "trailing\\\\"};
  std::string line;
  for (const std::string& argument : typed) line += (line.empty() ? "" : " ") + QuoteArgument(argument);
  EXPECT_EQ(SplitArguments(line), typed) << line;
  EXPECT_EQ(QuoteArgument("plain"), "plain");
  EXPECT_EQ(QuoteArgument("C:\\a b\\"), "\"C:\\a b\\\\\"");
}

// One argument at a time, as the installer reads its switches: the rest stays as it was.
TEST(CommandLineText, TakeArgumentLeavesTheRest) {
  std::string_view text = "  \"/LOG=C:\\my log.txt\" /D=C:\\My App";
  EXPECT_EQ(TakeArgument(text), "/LOG=C:\\my log.txt");
  EXPECT_EQ(text, " /D=C:\\My App");
}

}  // namespace
}  // namespace lzsfx
