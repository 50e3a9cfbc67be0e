// What only the POSIX layer does: the command-line rules of its launch, the detached
// start, the boundary conversions, the message-box script and log, and its test hooks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/code_page.h"
#include "common/number_text.h"
#include "platform/posix/posix_command_line.h"
#include "platform/posix/posix_paths.h"
#include "platform/system.h"
#include "scratch_directory.h"
#include "support/posix_test_hooks.h"

namespace lzsfx::platform {
namespace {

// A user id other than ours: chown to it succeeds only with privilege, and the case that needs a
// folder owned by someone else falls back to the open folder when it fails.
constexpr uid_t OtherUser = 4343;  // another user of the machine, for folders that are not ours

using Words = std::vector<std::string>;

// Keeps only the program part of each reading and drops the rest of the line, so a test can
// compare the readings in order as plain words.
Words Programs(std::string_view commandLine) {
  Words programs;
  for (const auto& candidate : detail::ProgramCandidates(commandLine)) programs.push_back(candidate.program);
  return programs;
}

// Each unquoted space ends one reading, and the whole line is the last, so four words give four
// readings. A leading quote that is closed gives a single reading, and the rest starts at the
// space after the quote. Leading blanks are skipped, and an empty line gives none.
TEST(PosixCommandLineTest, ProgramReadingsInCreateProcessOrder) {
  EXPECT_EQ(Programs("c:\\program files\\sub dir\\program name"),
            (Words{"c:\\program", "c:\\program files\\sub", "c:\\program files\\sub dir\\program",
                   "c:\\program files\\sub dir\\program name"}));
  EXPECT_EQ(Programs("\"c:\\a b\\setup.exe\" /x \"y z\""), Words{"c:\\a b\\setup.exe"});
  EXPECT_EQ(detail::ProgramCandidates("\"c:\\a b\\setup.exe\" /x")[0].rest, " /x");
  EXPECT_EQ(Programs("  setup"), Words{"setup"});
  EXPECT_EQ(Programs("\"open x"), (Words{"\"open", "\"open x"})) << "an unclosed quote quotes nothing";
  EXPECT_EQ(Programs(""), Words{});
}

// TearDown resets every hook, so the launch recording and a set program path never reach a later
// test.
class PosixLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(directory.Created()); }
  void TearDown() override { testing::ResetAll(); }

  // Launches record programs in their native form, so expectations are built with the same
  // conversion.
  std::string Native(const std::string& name) const { return NativePath(directory / name).string(); }

  // Adds the owner's execute bit to what the file already has rather than replacing its
  // permissions.
  void MakeExecutable(const std::string& name, const std::string& content) const {
    ASSERT_TRUE(directory.WriteFile(name, content));
    std::filesystem::permissions(Native(name), std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
  }

  ScratchDirectory directory;
};

// "a b c" unquoted gives the readings "a", "a b" and "a b c". "a" exists, so the shortest wins and
// "b" and "c" become arguments. Quoting forces "a b". For "dir x" the reading "dir" is a folder,
// so it is passed over, and the quoted "y z" stays one argument.
TEST_F(PosixLaunchTest, ShortestExistingReadingIsTheProgram) {
  MakeExecutable("a", "");
  MakeExecutable("a b", "");
  ASSERT_TRUE(NewDirectory(directory / "dir"));
  MakeExecutable("dir x", "");
  testing::RecordLaunchesInstead();

  EXPECT_TRUE(LaunchCommand((directory / "a b") + " c"));
  EXPECT_TRUE(LaunchCommand("\"" + (directory / "a b") + "\" c"));
  EXPECT_TRUE(LaunchCommand((directory / "dir x") + " \"y z\""));
  EXPECT_FALSE(LaunchCommand(directory / "nothing here"));
  // The failed launch is recorded too, with an empty program, which is why four entries are
  // expected for three successes.
  const auto& launches = testing::LaunchesRecorded();
  ASSERT_EQ(launches.size(), 4u);
  EXPECT_EQ(launches[0].program, Native("a"));
  EXPECT_EQ(launches[0].arguments, (Words{"b", "c"}));
  EXPECT_EQ(launches[1].program, Native("a b"));
  EXPECT_EQ(launches[1].arguments, Words{"c"});
  EXPECT_EQ(launches[2].program, Native("dir x")) << "a directory is no program";
  EXPECT_EQ(launches[2].arguments, Words{"y z"});
  EXPECT_EQ(launches[3].program, "");
}

// The command names "setup" with no extension, and only "setup.exe" exists, so the launch finds it
// by adding ".exe".
TEST_F(PosixLaunchTest, ExeIsAddedToANameWithoutExtension) {
  MakeExecutable("setup.exe", "");
  testing::RecordLaunchesInstead();
  EXPECT_TRUE(LaunchCommand(directory / "setup"));
  ASSERT_EQ(testing::LaunchesRecorded().size(), 1u);
  EXPECT_EQ(testing::LaunchesRecorded()[0].program, Native("setup.exe"));
}

// The hook sets the program path to a file that need not exist; only its folder is used to find
// the bare name "tool.sh".
TEST_F(PosixLaunchTest, BareNameIsFoundBesideTheProgram) {
  MakeExecutable("tool.sh", "");
  testing::SetProgramPath(directory / "stub");
  testing::RecordLaunchesInstead();
  EXPECT_TRUE(LaunchCommand("tool.sh -q"));
  ASSERT_EQ(testing::LaunchesRecorded().size(), 1u);
  EXPECT_EQ(testing::LaunchesRecorded()[0].program, Native("tool.sh"));
}

// Waits for a file that a started program writes; a bound, not a measurement.
bool AppearsWithin(const std::string& path, std::chrono::seconds bound) {
  // Polls every 20 ms. The size check matters because the shell's redirection creates the file
  // empty before printf writes into it.
  const auto end = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < end) {
    if (std::filesystem::exists(path) && std::filesystem::file_size(path) > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Nothing is recorded here, so the program really starts. The script writes each argument followed
// by '|' into the file named by its first argument. The launch must succeed even though the file
// lacks the execute bit.
TEST_F(PosixLaunchTest, StartsTheProgramDetachedWithItsArguments) {
  // Unpacked without execute permission, as the extraction writes every file.
  ASSERT_TRUE(directory.WriteFile("setup.sh", "#!/bin/sh\nprintf '%s|' \"$@\" > \"$1\"\n"));
  const std::string out = Native("out.txt");
  EXPECT_TRUE(LaunchCommand((directory / "setup.sh") + " " + out + " \"two words\" x"));
  ASSERT_TRUE(AppearsWithin(out, std::chrono::seconds(30)));
  std::ifstream written(out);
  std::stringstream content;
  content << written.rdbuf();
  EXPECT_EQ(content.str(), out + "|two words|x|");
}

// The file has the execute bit but is no runnable program: the launch must report failure instead
// of starting something that dies unseen.
TEST_F(PosixLaunchTest, AFileThatCannotBeExecutedIsNotStarted) {
  MakeExecutable("garbage.bin", std::string("\x7F" "ELF\x01\x02 not a program", 20));
  EXPECT_FALSE(LaunchCommand(directory / "garbage.bin"));
}

// The ANSI code page decides how path bytes change at the boundary: backslash paths in that code
// page become slash paths in UTF-8, and back. Under UTF-8 the bytes pass unchanged. A character
// with no byte in the code page gives no path at all.
TEST(PosixBoundaryTest, PathsAndTextsChangeAtTheBoundary) {
  SetAnsiCodePage(1250);
  EXPECT_EQ(detail::ToPosixPath("\\tmp\\Pam\xEC\x9D\\x"), "/tmp/Pam\xC4\x9B\xC5\xA5/x");
  EXPECT_EQ(detail::ToWindowsPath("/tmp/Pam\xC4\x9B\xC5\xA5/x"), "\\tmp\\Pam\xEC\x9D\\x");
  SetAnsiCodePage(Utf8CodePage);
  EXPECT_EQ(detail::ToPosixPath("\\a\\\xC4\x9B"), "/a/\xC4\x9B");
  SetAnsiCodePage(DefaultAnsiCodePage);
  EXPECT_EQ(detail::ToWindowsPath("/a/\xC4\x9B"), std::nullopt) << "no look-alike where 1252 has no byte";
}

// LZSFX_CODEPAGE picks the code page and LC_ALL=C gives the '.' separator. An unknown code page
// falls back to the default. Both variables are unset afterwards so later tests see neither.
TEST(PosixBoundaryTest, InitializeLocaleReadsTheEnvironment) {
  setenv("LZSFX_CODEPAGE", "1250", 1);
  setenv("LC_ALL", "C", 1);
  InitializeLocale();
  EXPECT_EQ(AnsiCodePage(), 1250);
  EXPECT_EQ(DecimalSeparator(), '.');
  setenv("LZSFX_CODEPAGE", "12345", 1);
  InitializeLocale();
  EXPECT_EQ(AnsiCodePage(), DefaultAnsiCodePage) << "an unsupported code page";
  unsetenv("LZSFX_CODEPAGE");
  unsetenv("LC_ALL");
}

// The destination is the user's alone: TMPDIR when it is, else a fresh folder of the
// stub's own (mode 0700), the same one for the rest of the process, inside TMPDIR or /tmp
// when no one else can rename it there, else inside $XDG_RUNTIME_DIR or /tmp.
TEST(PosixBoundaryTest, TempDirectoryIsTheUsersAlone) {
  namespace fs = std::filesystem;
  ScratchDirectory scratch;
  ASSERT_TRUE(scratch.Created());
  const fs::path root = NativePath(scratch / "");
  const auto folder = [&](const std::string& name, fs::perms permissions) {
    fs::create_directories(root / name);
    fs::permissions(root / name, permissions);
    return (root / name).string();
  };
  const std::string own = folder("own", fs::perms::owner_all);
  const std::string shared = folder("shared", fs::perms::all | fs::perms::sticky_bit);
  const std::string group = folder("group", fs::perms::owner_all | fs::perms::group_all);
  const std::string open = folder("open", fs::perms::all);
  const std::string theirs = folder("theirs", fs::perms::owner_all);
  // Without privilege chown fails and the case below uses the open folder in place of this one.
  const bool canGiveAway = chown(theirs.c_str(), OtherUser, OtherUser) == 0;  // as root only
  const std::string runtime = folder("runtime", fs::perms::owner_all);
  const std::string unnamed = folder("\xC4\x8Dt", fs::perms::owner_all);  // c with caron: no byte in 1252
  // Two long components under the scratch root make the path longer than the 259 characters a
  // 260-byte buffer holds.
  const std::string tooLong = folder(std::string(200, 'x') + "/" + std::string(80, 'y'), fs::perms::owner_all);
  const struct {
    std::string tmpdir;
    std::string runtimeDirectory;  // XDG_RUNTIME_DIR, unset when empty
    int codePage;
    std::string expected;  // "": a folder of the stub's own, inside `inside`
    std::string inside;
  } cases[] = {
      {own, "", 1252, CorePath(own) + "\\", ""},
      {own, runtime, 1252, CorePath(own) + "\\", ""},
      {shared, runtime, 1252, "", shared},
      // Others may rename what is in it: passed over.
      {group, "", 1252, "", "/tmp"},
      {open, runtime, 1252, "", runtime},
      {canGiveAway ? theirs : open, runtime, 1252, "", runtime},
      {"relative", "", 1252, "", "/tmp"},
      {(root / "missing").string(), "", 1252, "", "/tmp"},
      {unnamed, "", 1250, CorePath(root.string()) + "\xE8t\\", ""},
      {unnamed, "", 1252, "", "/tmp"},
      {tooLong, "", 1252, "", "-"},  // does not fit the 260-byte buffer: nothing
  };
  // The environment is saved here and restored after the loop, since each case overwrites TMPDIR
  // and XDG_RUNTIME_DIR.
  const char* saved = std::getenv("TMPDIR");
  const std::string previous = saved ? saved : "";
  const char* savedRuntime = std::getenv("XDG_RUNTIME_DIR");
  const std::string previousRuntime = savedRuntime ? savedRuntime : "";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tmpdir + " (XDG_RUNTIME_DIR " + c.runtimeDirectory + ") in " + std::to_string(c.codePage));
    setenv("TMPDIR", c.tmpdir.c_str(), 1);
    c.runtimeDirectory.empty() ? unsetenv("XDG_RUNTIME_DIR") : setenv("XDG_RUNTIME_DIR", c.runtimeDirectory.c_str(), 1);
    SetAnsiCodePage(c.codePage);
    const Text first = TempDirectory();
    EXPECT_EQ(TempDirectory(), first) << "once per process";
    if (!c.expected.empty()) {
      EXPECT_EQ(first, c.expected);
      EXPECT_FALSE(TempDirectoryIsRunFolder());
    } else if (c.inside == "-") {
      EXPECT_EQ(first, "");
    } else {
      // The reported path ends in '\\', so the native path keeps a trailing separator. The first
      // parent_path only strips that, and the second gives the folder the run folder was made in.
      const fs::path made = NativePath(first);
      EXPECT_EQ(made.parent_path().parent_path(), fs::path(c.inside)) << first;
      struct stat status;
      ASSERT_EQ(stat(made.c_str(), &status), 0);
      // Only the owner may enter it, and it belongs to the effective user running the test.
      EXPECT_EQ(status.st_mode & 0777, 0700u);
      EXPECT_EQ(status.st_uid, geteuid());
      EXPECT_TRUE(TempDirectoryIsRunFolder());
      // An empty run folder goes at the end of the run; one with files in it stays.
      std::ofstream(made / "left") << "x";
      // A file left inside keeps the run folder; only once it is empty does the second call remove
      // it.
      RemoveRunTempDirectory();
      EXPECT_TRUE(fs::exists(made));
      fs::remove(made / "left");
      RemoveRunTempDirectory();
      EXPECT_FALSE(fs::exists(made));
    }
  }
  // Restores or unsets each variable depending on whether it was set before the test.
  savedRuntime ? setenv("XDG_RUNTIME_DIR", previousRuntime.c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
  SetAnsiCodePage(DefaultAnsiCodePage);
  saved ? setenv("TMPDIR", previous.c_str(), 1) : unsetenv("TMPDIR");
}

namespace fs = std::filesystem;

// Reads the whole file as raw bytes, or gives an empty string when it cannot be opened.
std::string ReadNative(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Links planted at a target: nothing that writes or changes a file goes through them.
TEST(PosixLinkTest, LinksAreNeverFollowedToWriteOrChange) {
  ScratchDirectory directory;
  ASSERT_TRUE(directory.Created());
  const fs::path outside = NativePath(directory / "outside");
  fs::create_directory(outside);
  std::ofstream(outside / "kept.txt") << "kept";
  std::ofstream(outside / "locked.txt") << "locked";
  fs::permissions(outside / "locked.txt", fs::perms::owner_read);
  const auto keptTime = fs::last_write_time(outside / "kept.txt");

  const struct {
    const char* name;
    const char* target;
    bool countsAsFile;
  } links[] = {
      {"dangling", "missing.txt", true},
      {"to a file", "kept.txt", true},
      {"to a read-only file", "locked.txt", true},
      {"to a directory", ".", false},
  };
  // The same link name is planted anew for each row. The row ends by removing it, since planting
  // it again while it exists would fail.
  for (const auto& row : links) {
    SCOPED_TRACE(row.name);
    const std::string link = directory / "LINK.TXT";
    fs::create_symlink(outside / row.target, NativePath(link));
    // A dangling link or a link to a file counts as a file; a link to a folder does not.
    EXPECT_EQ(FileExists(link), row.countsAsFile);
    for (const FileHandle writer : {CreateForWriting(link), OpenForWriting(link)}) {
      EXPECT_EQ(writer, InvalidFileHandle);
      Close(writer);
    }
    EXPECT_FALSE(SetLastWriteDosTime(link, 0x2A2C6000));  // 2001-01-12 12:00:00
    // Their results are not checked: whatever they return, the checks below require the targets'
    // permissions to be unchanged.
    SetAttributes(link, 0);
    SetAttributes(link, AttributeReadOnly);
    EXPECT_TRUE(RemoveFile(link));
    EXPECT_FALSE(fs::exists(fs::symlink_status(NativePath(link)))) << "the link itself is deleted";

    EXPECT_FALSE(fs::exists(outside / "missing.txt"));
    EXPECT_EQ(ReadNative(outside / "kept.txt"), "kept");
    EXPECT_EQ(fs::last_write_time(outside / "kept.txt"), keptTime);
    EXPECT_NE(fs::status(outside / "kept.txt").permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(ReadNative(outside / "locked.txt"), "locked");
    EXPECT_EQ(fs::status(outside / "locked.txt").permissions() & fs::perms::owner_write, fs::perms::none);
  }
}

// Every hook is reset after each test so overrides made here do not leak.
class PosixHooksTest : public ::testing::Test {
 protected:
  void TearDown() override { testing::ResetAll(); }
};

TEST_F(PosixHooksTest, OverridesAndResetAll) {
  testing::SetProgramPath("\\opt\\app\\setup.exe");
  testing::SetTempDirectory("\\scratch\\");
  testing::SetStringResource(1, "000004096");
  testing::SetStringResource(77, "new");
  testing::RemoveStringResource(65439);
  EXPECT_EQ(ProgramPath(255), "\\opt\\app\\setup.exe");
  // The buffer size counts the terminating byte: a path that needs more than five bytes gives
  // nothing, and a size of 4 below leaves three characters.
  EXPECT_EQ(ProgramPath(5), "") << "does not fit";
  EXPECT_EQ(TempDirectory(), "\\scratch\\");
  EXPECT_EQ(LoadStringResource(1, 255), "000004096");
  EXPECT_EQ(LoadStringResource(1, 4), "000");
  EXPECT_EQ(LoadStringResource(77, 255), "new");
  EXPECT_EQ(LoadStringResource(65439, 255), "");

  // After the reset the built-in resources and the real program path are back.
  testing::ResetAll();
  EXPECT_EQ(LoadStringResource(1, 255), "000000000");
  EXPECT_EQ(LoadStringResource(65439, 255), "Chyba aplikace");
  EXPECT_NE(ProgramPath(255), "\\opt\\app\\setup.exe");
}

TEST_F(PosixHooksTest, ScriptedMessageBoxesAreAnsweredInOrderAndRecorded) {
  // Answers are used in script order, one per box. Once they run out a box gives 0, and every box
  // is recorded with its result.
  testing::ScriptMessageBoxAnswers({IdNo, IdCancel});
  EXPECT_EQ(ShowMessageBox("a exists. Overwrite?", "File Exists", MbYesNoCancel | MbIconQuestion), IdNo);
  EXPECT_EQ(ShowMessageBox("b", "File Exists", MbYesNoCancel | MbIconQuestion), IdCancel);
  EXPECT_EQ(ShowMessageBox("c", "Error", MbOk | MbIconExclamation), 0) << "the script has run out";
  const auto& boxes = testing::MessageBoxesShown();
  ASSERT_EQ(boxes.size(), 3u);
  // The recorded style is the bitwise OR of the flags passed to the first box.
  EXPECT_EQ(boxes[0].style, 0x23u);
  EXPECT_EQ(boxes[0].caption, "File Exists");
  EXPECT_EQ(boxes[0].text, "a exists. Overwrite?");
  EXPECT_EQ(boxes[0].result, IdNo);
  EXPECT_EQ(boxes[2].result, 0);
}

// With LZSFX_MESSAGEBOX_LOG set, each box appends one tab-separated line: the style in hex, the
// caption, the text and the answer's number. The text is converted from code page 1250 to UTF-8.
// Tab, newline and backslash are escaped so a box never spans two lines.
TEST_F(PosixHooksTest, MessageBoxLogHasOneEscapedLinePerBox) {
  ScratchDirectory directory;
  ASSERT_TRUE(directory.Created());
  const std::string log = NativePath(directory / "boxes.log").string();
  setenv("LZSFX_MESSAGEBOX_LOG", log.c_str(), 1);
  SetAnsiCodePage(1250);
  testing::ScriptMessageBoxAnswers({IdOk, IdYes});
  ShowMessageBox("V\xFDjimka\tx\n\\y", "Chyba aplikace", MbTaskModal | MbIconError);
  ShowMessageBox("q", "", MbYesNoCancel);
  unsetenv("LZSFX_MESSAGEBOX_LOG");
  SetAnsiCodePage(DefaultAnsiCodePage);

  std::ifstream lines(log);
  std::string first, second, none;
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_EQ(first, "0x2010\tChyba aplikace\tV\xC3\xBDjimka\\tx\\n\\\\y\t1");
  EXPECT_EQ(second, "0x3\t\tq\t6");
  EXPECT_FALSE(std::getline(lines, none));
}

}  // namespace
}  // namespace lzsfx::platform
