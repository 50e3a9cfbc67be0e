// Placeholder expansion of the launch command.
#include "extract/launch_command.h"
#include "platform/system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lzsfx {
namespace {

// Fixed directories, and a log of which ones were asked for.
struct FakeDirectories {
  // Each request is logged in call order, so a test can check which directories expansion asked
  // for and how many times.
  std::vector<std::string> asked;
  // Matches only the exact upper-case text, and anything else, <TD> and <ED> included, gets the
  // temporary directory. Expansion must therefore pass the canonical upper-case name, as
  // AsksOnlyForDirectoriesInUse checks with "<sd>".
  Text operator()(std::string_view placeholder) {
    asked.emplace_back(placeholder);
    if (placeholder == "<AD>") return "D:\\INSTALL\\";
    if (placeholder == "<WD>") return "C:\\WINDOWS\\";
    if (placeholder == "<SD>") return "C:\\WINDOWS\\SYSTEM\\";
    return "C:\\TEMP\\";
  }
};

// One case: name labels the failure output, command is the input, and expected is the full
// expansion.
struct ExpandCase {
  const char* name;
  const char* command;
  const char* expected;
};

// In "<AD><AD>" only the first placeholder is replaced, giving "D:\\INSTALL\\<AD>". "<<AD>>" keeps
// its outer brackets. In "<SD><WD>" the inserted text is not scanned again. Case folding covers
// ASCII letters only, so the byte 0xC1 is left alone.
const ExpandCase ExpandCases[] = {
    {"no placeholder", "C:\\TEMP\\SETUP.EXE /q", "C:\\TEMP\\SETUP.EXE /q"},
    {"empty", "", ""},
    {"all four", "<TD>S.EXE <AD> <WD> <SD>", "C:\\TEMP\\S.EXE D:\\INSTALL\\ C:\\WINDOWS\\ C:\\WINDOWS\\SYSTEM\\"},
    {"at start and end", "<AD>X <TD>", "D:\\INSTALL\\X C:\\TEMP\\"},
    {"only the first of each", "<TD>A <td>B", "C:\\TEMP\\A <td>B"},
    {"twice in a row", "<AD><AD>", "D:\\INSTALL\\<AD>"},
    {"any ASCII case", "<aD>|<Wd>|<sd>", "D:\\INSTALL\\|C:\\WINDOWS\\|C:\\WINDOWS\\SYSTEM\\"},
    {"extra brackets stay", "<<AD>>", "<D:\\INSTALL\\>"},
    {"non-ASCII look-alike is no placeholder", "<\xC1" "D>", "<\xC1" "D>"},
    {"partial placeholder", "<AD <TD", "<AD <TD"},
    {"replacement is not searched again", "<SD><WD>", "C:\\WINDOWS\\SYSTEM\\C:\\WINDOWS\\"},
};

TEST(ExpandPlaceholders, ReplacesFirstOccurrenceOfEach) {
  for (const ExpandCase& row : ExpandCases) {
    // A fresh fake for each row, so that no row's log carries into the next.
    FakeDirectories directories;
    // std::ref makes the calls reach this object and its log rather than a copy.
    EXPECT_EQ(ExpandPlaceholders(row.command, std::ref(directories)), row.expected) << row.name;
  }
}

// A lower-case "<sd>" is asked for once, under its upper-case name; a command with no placeholder
// asks for nothing.
TEST(ExpandPlaceholders, AsksOnlyForDirectoriesInUse) {
  FakeDirectories directories;
  ExpandPlaceholders("SETUP.EXE <sd>", std::ref(directories));
  EXPECT_EQ(directories.asked, std::vector<std::string>{"<SD>"});
  directories.asked.clear();
  ExpandPlaceholders("SETUP.EXE", std::ref(directories));
  EXPECT_TRUE(directories.asked.empty());
}

// The check on the second-to-last character rules out a doubled backslash; the size guard lets a
// one-character "\\" pass without indexing before the start.
TEST(DirectoryGetters, EndWithOneBackslash) {
  for (const Text& directory : {ApplicationDir(), WindowsDir(), SystemDir(), TempDir()}) {
    ASSERT_FALSE(directory.empty());
    EXPECT_EQ(directory.back(), '\\') << directory;
    EXPECT_TRUE(directory.size() < 2 || directory[directory.size() - 2] != '\\') << directory;
  }
  // The started program gets each directory as the system writes paths; <ED> is the run's
  // folder, the temporary directory before there is one.
  EXPECT_EQ(ExpandPlaceholders("<td>", ""), platform::UserVisiblePath(TempDir()));
  // With an empty run folder, <ED> falls back to the temporary directory, shown through
  // UserVisiblePath.
  EXPECT_EQ(ExpandPlaceholders("<ed>", ""), platform::UserVisiblePath(TempDir()));
  // Only the text is expanded here; this test does not create the folder.
  const Text runFolder = TempDir() + "lzsfx-00000001\\";
  EXPECT_EQ(ExpandPlaceholders("<ed>", runFolder), platform::UserVisiblePath(runFolder));
}

}  // namespace
}  // namespace lzsfx
