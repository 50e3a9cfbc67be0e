// The tool's parts in-process: configuration text, stored names, entry paths, dates, the
// command line, and reading hostile self-extracting files made here byte by byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "archive/archive_writer.h"
#include "archive/configuration_format.h"
#include "build/input_tree.h"
#include "build/installer_builder.h"
#include "cli/command_line.h"
#include "cli/progress_meter.h"
#include "extract/native_path.h"
#include "extract/sfx_fixture.h"
#include "files/file_date.h"
#include "files/stream_spool.h"
#include "files/tool_error.h"
#include "files/tool_files.h"
#include "image/stub_image.h"
#include "lzhuf/lzhuf_encoder.h"
#include "platform/system.h"
#include "read/entry_extractor.h"
#include "read/installer_reader.h"
#include "tool/synthetic_stubs.h"

namespace lzsfx::tool {
namespace {

namespace fs = std::filesystem;
using testing_stubs::Bytes;

TEST(Configuration, TextIsTheSectionTheKeysAndAnEmptyLine) {
  BuildOptions options;
  EXPECT_EQ(MakeConfigurationText(options, "bin\\setup.exe", "/S <TD>"),
            "[VESK Configuration]\r\nUseDirs=1\r\nOverWrite=1\r\nAttributes=1\r\nFileDate=1\r\n"
            "Executable=bin\\setup.exe\r\nParameters=/S <TD>\r\n\r\n");
  options.useDirs = options.overWrite = options.attributes = options.fileDate = false;
  EXPECT_EQ(MakeConfigurationText(options, "", ""),
            "[VESK Configuration]\r\nUseDirs=0\r\nOverWrite=0\r\nAttributes=0\r\nFileDate=0\r\n\r\n");
}

// The stub's profile reader takes a pair of enclosing quotes away: a value with its own pair
// is written so that it reads back whole, and any other value as it is.
TEST(Configuration, ValuesReadBackAsGiven) {
  const fs::path file = fs::temp_directory_path() /
                        ("lzsfx-config-quotes-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".ini");
  BuildOptions options;
  for (const std::string parameters : {"\"C:\\my files\\a.txt\"", "'x'", "\"a\" b \"c\"", "\"a\" b", "\"", "''", "x \"y\""}) {
    std::ofstream(file, std::ios::binary) << MakeConfigurationText(options, "'setup.exe'", parameters);
    const std::string path = CorePath(file);
    EXPECT_EQ(platform::ReadProfileString(ConfigurationSection, ParametersKey, "", path, ConfigValueBufferSize), parameters);
    EXPECT_EQ(platform::ReadProfileString(ConfigurationSection, ExecutableKey, "", path, ConfigValueBufferSize), "'setup.exe'");
  }
  fs::remove(file);
}

TEST(Configuration, ParametersWarnOfWhatTheStubLeavesAsItIs) {
  const struct {
    const char* parameters;
    std::vector<std::string> warningsAbout;  // the text each warning quotes, in order
  } rows[] = {
      {"/lang=cs <AD> <wd> <SD> <TD>", {}},
      {"a < b, c<5, <>", {}},
      {"<XD>", {"<XD>"}},
      {"/dir=<TD", {"<TD"}},
      {"<TD>x<TDx", {"<TDx"}},
      {"<AD> and <ad> again", {"<AD>"}},
      {"<XD> <TD <AD>", {"<XD>", "<TD"}},
  };
  for (const auto& row : rows) {
    const std::vector<std::string> warnings = ParameterWarnings(row.parameters);
    ASSERT_EQ(warnings.size(), row.warningsAbout.size()) << row.parameters;
    for (std::size_t i = 0; i < warnings.size(); ++i) {
      EXPECT_NE(warnings[i].find(row.warningsAbout[i]), std::string::npos) << row.parameters << ": " << warnings[i];
    }
  }
}

TEST(ToolErrors, CarryTheirExitCodeAndNameTheirFileOnce) {
  ToolError error("cannot open: No such file or directory");
  EXPECT_EQ(error.ExitCode(), 1);
  EXPECT_STREQ(error.what(), "cannot open: No such file or directory");
  error.NameFile("a.exe");
  error.NameFile("outer.exe");  // the first name given is the one that concerns the failure
  EXPECT_STREQ(error.what(), "a.exe: cannot open: No such file or directory");
  EXPECT_EQ(ToolError("x", ExitKind::Usage).ExitCode(), 2);
  EXPECT_EQ(ToolError("x", ExitKind::Interrupted).ExitCode(), 130);
  EXPECT_STREQ(FileError("out/x.exe", "write", ENOSPC).what(), "out/x.exe: cannot write: No space left on device");

  // Context said on the way out keeps the kind (a usage mistake stays exit code 2) and the file.
  ToolError usage("version \"70000\": each number must be at most 65535", ExitKind::Usage);
  usage.NameFile("setup.exe");
  usage.AddContext("the stub's resources cannot be changed");
  EXPECT_EQ(usage.ExitCode(), 2);
  EXPECT_STREQ(usage.what(), "setup.exe: the stub's resources cannot be changed: version \"70000\": each number must be at most 65535");
}

TEST(ProgressLine, TimeLeftAtTheRateSoFar) {
  const struct {
    std::uint64_t done, total;
    double seconds;
    const char* text;
  } rows[] = {
      {0, 100, 5, "--:-- left"},     {50, 100, 0.5, "--:-- left"}, {100, 100, 9, "--:-- left"},
      {50, 100, 10, "0:10 left"},    {25, 100, 20, "1:00 left"},   {1, 100, 60, "1:39:00 left"},
  };
  for (const auto& row : rows) EXPECT_EQ(TimeLeftText(row.done, row.total, row.seconds), row.text) << row.text;
}

TEST(StoredNames, AnyScriptUnlessUnsafe) {
  EXPECT_EQ(StoredName("docs/read me.txt"), "docs\\read me.txt");
  EXPECT_EQ(StoredName("\xE6\x97\xA5/\xD0\x94.txt"), "\xE6\x97\xA5\\\xD0\x94.txt");  // 日/Д.txt
  for (const char* refused : {"CON", "a\\..\\b", "c:evil", "tab\there", "what?", "bad\xC3", "rlo\xE2\x80\xAEtxt.exe",
                              "c1\xC2\x85", "COM\xC2\xB9.txt"}) {
    EXPECT_THROW(StoredName(refused), ToolError) << refused;
  }
}

// The classic name: the code page's where it holds the name, else an ASCII stand-in that
// keeps folders and extensions, one per folder, unique as Windows compares names.
TEST(ClassicNames, CodePageOrStandIn) {
  const auto classic = [](std::vector<std::string> names, int codePage) {
    std::vector<InputItem> items;
    for (auto& name : names) items.push_back(InputItem{.source = {}, .name = {}, .unicodeName = name});
    AssignClassicNames(items, codePage);
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.name);
    return out;
  };
  const auto cafe = classic({"caf\xC3\xA9.txt", "k\xC5\xAF\xC5\x88.txt", "docs\\plain.txt"}, 1250);
  EXPECT_EQ(cafe[0], "caf\xE9.txt");
  EXPECT_EQ(cafe[1], "k\xF9\xF2.txt");  // ků ň in 1250
  EXPECT_EQ(cafe[2], "docs\\plain.txt");

  const auto standIns = classic({"\xE8\xAA\xAC\\a.txt", "\xE8\xAA\xAC\\\xE6\x97\xA5.TXT", "\xF0\x9F\x98\x80.tar.gz",
                                 "\xCE\xB1\\", "e\xCC\x81.txt"},
                                1252);
  const std::string folder = standIns[0].substr(0, standIns[0].find('\\'));
  EXPECT_EQ(folder.size(), 8u);
  EXPECT_EQ(folder.substr(0, 2), "_u");
  EXPECT_EQ(standIns[0], folder + "\\a.txt");                      // the folder's stand-in, the file's own name
  EXPECT_TRUE(standIns[1].starts_with(folder + "\\_u") && standIns[1].ends_with(".TXT"));
  EXPECT_TRUE(standIns[2].starts_with("_u") && standIns[2].ends_with(".gz"));
  EXPECT_TRUE(standIns[3].starts_with("_u") && standIns[3].ends_with("\\"));  // a folder entry stays one
  EXPECT_TRUE(standIns[4].starts_with("_u"));  // decomposed: e and a combining accent, not in 1252
  for (const auto& name : standIns) {
    for (char c : name) EXPECT_GT(c, 0) << name;
  }
  // 65001 keeps ASCII components only.
  EXPECT_EQ(classic({"plain\\caf\xC3\xA9.txt"}, Utf8CodePage)[0].substr(0, 8), "plain\\_u");

  // A name of the payload that looks like a stand-in does not make two classic names one.
  std::vector<std::string> names = {"\xE6\x97\xA5.txt"};
  names.push_back(classic(names, 1252)[0]);
  const auto both = classic(names, 1252);
  EXPECT_NE(WindowsNameKey(both[0], 1252), WindowsNameKey(both[1], 1252));
}

TEST(EntryPaths, StayBelowTheDestination) {
  const struct {
    const char* name;
    const char* expected;  // "" when refused
  } cases[] = {
      {"a\\b.txt", "a/b.txt"}, {"\\lead.txt", "lead.txt"}, {"a\\.\\b", "a/b"}, {"a//b", "a/b"},
      {"..\\x", ""},         {"a\\..\\..\\x", ""},   {"a\\..\\b", ""}, {"", ""},
      {".", ""},               {"\\", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(EntryRelativePath(c.name), c.expected) << c.name;
}

TEST(Dates, DayCountsAndFileTimes) {
  EXPECT_EQ(FormatDayCount(36201.514537037L), "1999-02-10 12:20:56");
  EXPECT_EQ(FormatDayCount(36201), "1999-02-10 00:00:00");
  EXPECT_EQ(FormatDayCount(0), "1899-12-30 00:00:00");
  EXPECT_EQ(FormatDayCount(NAN), "-");
  for (long double day : {36201.514537037L, 44197.5L, 47000.999988426L}) {
    const auto time = FileTimeFromDayCount(day);
    ASSERT_TRUE(time) << static_cast<double>(day);
    const auto back = DayCountFromFileTime(*time, {});
    ASSERT_TRUE(back);
    EXPECT_NEAR(static_cast<double>(*back), static_cast<double>(day), 1.0 / 86400 / 2);
  }
}

// With SOURCE_DATE_EPOCH, dates are UTC (whatever the time zone: the round-trip test
// builds in two) and none lies after it.
TEST(Dates, SourceDateEpochClampsAndTakesUtc) {
  using namespace std::chrono;
  constexpr std::int64_t epoch = 915'148'800;  // 1999-01-01 00:00:00 UTC, day 36161
  const DatePolicy reproducible{epoch};
  const auto at = [](std::int64_t seconds) { return file_clock::from_sys(sys_seconds(std::chrono::seconds(seconds))); };
  EXPECT_EQ(DayCountFromFileTime(at(epoch + 86'400 * 400), reproducible), 36161.0L);
  EXPECT_EQ(DayCountFromFileTime(at(epoch - 43'200), reproducible), 36160.5L);

  // putenv keeps these strings: they must outlive the test. An empty value counts as unset
  // (it is how the Windows run-time removes a variable).
  static char set[] = "SOURCE_DATE_EPOCH=915148800", word[] = "SOURCE_DATE_EPOCH=soon",
              negative[] = "SOURCE_DATE_EPOCH=-1", trailing[] = "SOURCE_DATE_EPOCH=12x", unset[] = "SOURCE_DATE_EPOCH=";
  putenv(set);
  EXPECT_EQ(DatePolicy::FromEnvironment().sourceDateEpoch, epoch);
  for (char* bad : {word, negative, trailing}) {
    putenv(bad);
    EXPECT_THROW(DatePolicy::FromEnvironment(), ToolError) << bad;
  }
  putenv(unset);
  EXPECT_FALSE(DatePolicy::FromEnvironment().sourceDateEpoch);
}

// The variables a small command's options fill.
struct BoundSettings {
  std::optional<std::string> output;
  bool quiet = false;
  std::vector<std::string> define;
  IntegerArgument jobs;
};

std::vector<OptionDefinition> BoundOptions(BoundSettings& settings) {
  return {{"output", 'o', &settings.output, "OUT", ""},
          {"quiet", 'q', &settings.quiet, nullptr, ""},
          {"define", 'D', &settings.define, "KEY=VALUE", ""},
          {"jobs", 'j', &settings.jobs, "N", ""}};
}

TEST(CommandLines, OptionsFillTheirVariables) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<std::string> output;
    bool quiet;
    std::vector<std::string> define;
    int jobs;  // -1: not given
    std::vector<std::string> operands;
  };
  const std::vector<Case> cases = {
      {{"-o", "a.exe", "in1", "--quiet", "--", "--output=in2"}, "a.exe", true, {}, -1, {"in1", "--output=in2"}},
      {{"--output=b", "-q", "-q"}, "b", true, {}, -1, {}},
      {{"-oquiet.exe"}, "quiet.exe", false, {}, -1, {}},
      // The last value wins; a repeated list option keeps every value, in order.
      {{"-o", "first", "--output", "last", "-Da=1", "--define", "b=2", "-D", "a=3"}, "last", false, {"a=1", "b=2", "a=3"}, -1, {}},
      {{"-j4", "x", "--jobs=7", "-"}, std::nullopt, false, {}, 7, {"x", "-"}},
      {{"--output="}, "", false, {}, -1, {}},
  };
  for (const Case& row : cases) {
    BoundSettings settings;
    const std::vector<std::string> operands = ParseCommandLine(row.arguments, BoundOptions(settings));
    const std::string shown = row.arguments.front();
    EXPECT_EQ(settings.output, row.output) << shown;
    EXPECT_EQ(settings.quiet, row.quiet) << shown;
    EXPECT_EQ(settings.define, row.define) << shown;
    EXPECT_EQ(settings.jobs.ValueOr(-1), row.jobs) << shown;
    EXPECT_EQ(operands, row.operands) << shown;
  }
  // An integer's text is checked when it is read, and the error names the long option.
  BoundSettings settings;
  ParseCommandLine({"-j", "many"}, BoundOptions(settings));
  try {
    settings.jobs.ValueOr(1);
    ADD_FAILURE() << "-j many";
  } catch (const ToolError& error) {
    EXPECT_EQ(error.ExitCode(), 2);
    EXPECT_STREQ(error.what(), "--jobs needs a number, not \"many\"");
  }
}

TEST(CommandLines, MistakesAreUsageErrors) {
  for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
           {"--bogus"}, {"-o"}, {"--quiet=yes"}, {"-qx"}, {"-x"}, {"-output", "a.exe"}, {"-output=a.exe"}}) {
    BoundSettings settings;
    try {
      ParseCommandLine(wrong, BoundOptions(settings));
      ADD_FAILURE() << wrong.front();
    } catch (const ToolError& error) {
      EXPECT_EQ(error.ExitCode(), 2) << wrong.front();
    }
  }
  // A long option with one dash names the two-dash form.
  BoundSettings settings;
  try {
    ParseCommandLine({"-output", "a.exe"}, BoundOptions(settings));
    ADD_FAILURE();
  } catch (const ToolError& error) {
    EXPECT_NE(std::string(error.what()).find("--output"), std::string::npos) << error.what();
  }
}

// A folder of the test's own, removed afterwards.
class FolderTest : public testing::Test {
 protected:
  void SetUp() override {
    directory_ = fs::temp_directory_path() / ("lzsfx-parts-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    RemoveFolder();
    fs::create_directories(directory_);
  }
  void TearDown() override { RemoveFolder(); }

  // Read-only files too: Windows removes none without its write permission.
  void RemoveFolder() {
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(directory_, error)) {
      if (!entry.is_symlink(error)) fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, error);
    }
    fs::remove_all(directory_, error);
  }

  fs::path directory_;
};

// A self-extracting file made here: a synthetic ELF stub, the catalog exactly as given and
// the data bytes.
class HostileInstallers : public FolderTest {
 protected:

  fs::path Write(const std::vector<CatalogEntry>& entries, const Bytes& data) {
    const fs::path path = directory_ / "installer";
    test_fixture::WriteWholeFile(path.string(), test_fixture::Assemble(testing_stubs::MakeElf(true), {entries, {data}, {}}));
    return path;
  }
};

CatalogEntry Entry(const char* name, std::int32_t original, std::int32_t compressed, std::int32_t offset) {
  return CatalogEntry{name, original, compressed, offset, 0x20, 36201.5L};
}

TEST_F(HostileInstallers, EntriesAreCheckedAgainstTheCatalog) {
  const std::string text(5000, 'x');
  const std::vector<std::uint8_t> stream = EncodeBuffer(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  const auto size = static_cast<std::int32_t>(stream.size());
  const fs::path path = Write({Entry("sound.txt", 5000, size, 0), Entry("shorter.txt", 100, size, 0),
                               Entry("longer.txt", 6000, size, 0), Entry("past-end.txt", 5000, size + 1, 0),
                               Entry("negative.txt", 5000, size, -1), Entry("setup.ini", 5000, size, 0)},
                              Bytes(stream.begin(), stream.end()));
  const Installer installer = OpenInstaller(path, 1252);
  ASSERT_EQ(installer.entries.size(), 6u);
  const struct {
    std::size_t index;
    std::size_t handedOn;  // bytes the sink receives
    const char* problem;   // "" when sound
  } cases[] = {{0, 5000, ""}, {1, 100, ""}, {2, 5000, "decodes to 5000"}, {3, 0, "reaches past the end"}, {4, 0, "negative"}};
  for (const auto& c : cases) {
    std::size_t received = 0;
    const EntryCheck check = DecodeEntry(installer, c.index, [&](std::span<const std::uint8_t> b) { received += b.size(); });
    EXPECT_EQ(received, c.handedOn) << c.index;
    if (*c.problem) {
      EXPECT_NE(check.problem.find(c.problem), std::string::npos) << c.index << ": " << check.problem;
    } else {
      EXPECT_EQ(check.problem, "") << c.index;
    }
  }

  // Extraction writes the sound ones, removes what the damaged ones began.
  std::vector<std::string> reported;
  const std::size_t problems = ExtractInstaller(installer, {directory_ / "out", false},
                                                [&](const std::string& name, const std::string&) { reported.push_back(name); });
  EXPECT_EQ(problems, 3u);
  EXPECT_EQ(reported, (std::vector<std::string>{"longer.txt", "past-end.txt", "negative.txt"}));
  EXPECT_EQ(fs::file_size(directory_ / "out" / "sound.txt"), 5000u);
  EXPECT_EQ(fs::file_size(directory_ / "out" / "shorter.txt"), 100u);
  for (const char* absent : {"longer.txt", "past-end.txt", "negative.txt", "setup.ini"}) {
    EXPECT_FALSE(fs::exists(directory_ / "out" / absent)) << absent;
  }
}

TEST_F(HostileInstallers, BadCatalogsAndOffsetsAreRefused) {
  // What the stub refuses as a damaged archive, the tool refuses too.
  const struct {
    const char* what;
    std::vector<CatalogEntry> entries;
    bool refused;
  } catalogs[] = {
      {"unsafe name", {Entry("..\\escape.txt", 0, 0, 0), Entry("setup.ini", 0, 0, 0)}, true},
      {"no entries", {}, true},
      {"configuration over the limit", {Entry("a.txt", 0, 0, 0), Entry("setup.ini", MaxConfigurationSize + 1, 0, 0)}, true},
      {"configuration at the limit", {Entry("setup.ini", MaxConfigurationSize, 0, 0)}, false},
  };
  for (const auto& c : catalogs) {
    const fs::path path = Write(c.entries, {});
    if (c.refused) {
      EXPECT_THROW(OpenInstaller(path, 1252), ToolError) << c.what;
    } else {
      EXPECT_NO_THROW(OpenInstaller(path, 1252)) << c.what;
    }
  }
  EXPECT_FALSE(fs::exists(directory_.parent_path() / "escape.txt"));

  Bytes bare = testing_stubs::MakeElf(true, "000000000");
  const fs::path stubOnly = directory_ / "stub-only";
  std::ofstream(stubOnly, std::ios::binary).write(reinterpret_cast<const char*>(bare.data()), static_cast<std::streamsize>(bare.size()));
  EXPECT_THROW(OpenInstaller(stubOnly, 1252), ToolError);

  for (const char* offset : {"999999999", "000000010", "abc"}) {
    Bytes file = testing_stubs::MakeElf(true, offset);
    file.push_back(1);
    file.push_back(0);
    const fs::path path = directory_ / "offset";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    EXPECT_THROW(OpenInstaller(path, 1252), ToolError) << offset;
  }
}

// The folder extracted into, prepared by someone else: neither what a link leads to nor
// anything beyond a linked folder is written, made writable or replaced, and a FIFO is
// never opened. With --force a link or FIFO in a file's place is replaced itself.
TEST_F(HostileInstallers, PreparedDestinationsAreNeverWrittenThrough) {
  const std::string text = "new";
  const std::vector<std::uint8_t> stream = EncodeBuffer(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  const auto size = static_cast<std::int32_t>(stream.size());
  const fs::path outside = directory_ / "outside", out = directory_ / "out";
  fs::create_directories(outside);
  fs::create_directories(out / "real");
  std::ofstream(outside / "victim.txt") << "old";
  fs::permissions(outside / "victim.txt", fs::perms::owner_read);

  enum class Planted { FolderLink, FileLink, FifoFile };
  const struct {
    const char* what;
    const char* entry;
    const char* planted;  // below out
    Planted kind;
    fs::path target;
    bool replacedWithForce;
  } cases[] = {
      {"a link as a folder", "linked\\inside.txt", "linked", Planted::FolderLink, outside, false},
      {"a link as a deeper folder", "real\\linked\\inside.txt", "real/linked", Planted::FolderLink, outside, false},
      {"a link to the folder above", "up\\escaped.txt", "up", Planted::FolderLink, "..", false},
      {"a link as the file", "victim.txt", "victim.txt", Planted::FileLink, outside / "victim.txt", true},
      {"a dangling link", "dangling.txt", "dangling.txt", Planted::FileLink, outside / "created.txt", true},
#ifndef _WIN32
      {"a FIFO", "pipe.txt", "pipe.txt", Planted::FifoFile, {}, true},
#endif
  };
  std::vector<CatalogEntry> entries;
  for (const auto& c : cases) entries.push_back(Entry(c.entry, 3, size, 0));
  entries.push_back(Entry("setup.ini", 0, 0, 0));
  const Installer installer = OpenInstaller(Write(entries, Bytes(stream.begin(), stream.end())), 1252);
  for (const auto& c : cases) {
    std::error_code error;
    if (c.kind == Planted::FolderLink) fs::create_directory_symlink(c.target, out / c.planted, error);
    if (c.kind == Planted::FileLink) fs::create_symlink(c.target, out / c.planted, error);
#ifndef _WIN32
    if (c.kind == Planted::FifoFile && mkfifo((out / c.planted).c_str(), 0666) != 0) error.assign(errno, std::generic_category());
#endif
    if (error) GTEST_SKIP() << "this system makes no " << c.what << " here: " << error.message();
  }

  for (const bool force : {false, true}) {
    std::vector<std::string> reported;
    ExtractInstaller(installer, {out, force}, [&](const std::string& name, const std::string&) { reported.push_back(name); });
    for (const auto& c : cases) {
      const bool replaced = force && c.replacedWithForce;
      EXPECT_EQ(std::count(reported.begin(), reported.end(), c.entry), replaced ? 0 : 1) << c.what << ", force " << force;
      if (replaced) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out / c.planted))) << c.what;
        EXPECT_EQ(fs::file_size(out / c.planted), 3u) << c.what;
      }
    }
    EXPECT_EQ(fs::status(outside / "victim.txt").permissions(), fs::perms::owner_read) << force;
    EXPECT_EQ(std::ifstream(outside / "victim.txt").rdbuf()->sgetc(), 'o') << force;
    for (const char* absent : {"inside.txt", "created.txt"}) EXPECT_FALSE(fs::exists(outside / absent)) << absent;
    EXPECT_FALSE(fs::exists(directory_ / "escaped.txt")) << force;
  }
}

TEST(ShownText, ControlsAndReorderingCharactersAreEscaped) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"plain caf\xC3\xA9", "plain caf\xC3\xA9"},
      {"\x1B]0;title\x07\x1B[2J", "\\x1B]0;title\\x07\\x1B[2J"},
      {"tab\tdel\x7F", "tab\\x09del\\x7F"},
      {"c1 \xC2\x9B" "31m", "c1 \\u009B31m"},
      {"exe.\xE2\x80\xAEtxt.scr", "exe.\\u202Etxt.scr"},
      {"bad \xFF\xC3", "bad \\xFF\\xC3"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShowableText(c.text), c.shown) << c.shown;
}

InputRules Rules(const fs::path& output, OutputAmongInputs among = OutputAmongInputs::Refuse,
                 LinkPolicy links = LinkPolicy::Refuse) {
  InputRules rules;
  rules.output = output;
  rules.outputAmongInputs = among;
  rules.links = links;
  return rules;
}

class BuilderFiles : public FolderTest {
 protected:
  // A fresh folder holding the files at the given relative paths.
  fs::path Folder(const std::string& name, const std::vector<std::string>& files) {
    const fs::path folder = directory_ / name;
    for (const std::string& file : files) {
      const fs::path path = folder / PathFromUtf8(file);
      std::error_code error;  // a file system that merges names may refuse a folder here
      fs::create_directories(path.parent_path(), error);
      std::ofstream(path) << file;
    }
    return folder;
  }
};

// Reads at scattered positions, as the catalog, the record and the streams of an installer
// are read: small ones and large ones, across the ends of what was read ahead, back and
// forth, to the last byte; past the end nothing.
TEST_F(BuilderFiles, InputFilesGiveTheBytesAtEveryPosition) {
  std::string content(200000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 13 + i / 257) & 0xFF);
  const fs::path path = directory_ / "data";
  std::ofstream(path, std::ios::binary) << content;
  const InputFile file(path);
  ASSERT_EQ(file.Size(), content.size());
  const struct {
    std::uint64_t position;
    std::size_t count;
  } reads[] = {{0, 1}, {1, 10}, {65530, 20}, {65540, 3}, {10, 5}, {100000, 70000}, {65536, 65536},
               {199990, 10}, {131000, 2000}, {5, 1}, {199999, 1}, {0, 200000}};
  for (const auto& read : reads) {
    std::vector<std::uint8_t> bytes(read.count);
    ASSERT_TRUE(file.ReadAt(read.position, bytes)) << read.position << ", " << read.count;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content.substr(read.position, read.count))
        << read.position << ", " << read.count;
  }
  std::vector<std::uint8_t> beyond(2);
  EXPECT_FALSE(file.ReadAt(199999, beyond));
  EXPECT_FALSE(file.ReadAt(200001, std::span(beyond.data(), 0)));
}

// A file read through gives all its bytes whatever size it was expected to have: one that
// grew or shrank since it was listed is read to its real end, so that the builder sees
// the difference.
TEST_F(BuilderFiles, SequentialFilesAreReadToTheirRealEnd) {
  const struct {
    std::size_t size;
    std::uint64_t expected;
    std::size_t chunk;
  } cases[] = {{0, 0, 100}, {1000, 1000, 4096}, {4096, 4096, 4096}, {10000, 10000, 4096},
               {1000, 500, 4096}, {1000, 999, 1000}, {1000, 2000, 4096}, {10000, 8192, 4096}};
  for (const auto& c : cases) {
    std::string content(c.size, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + 3);
    const fs::path path = directory_ / "through";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    SequentialFile file(path, c.expected);
    std::string read;
    std::vector<std::uint8_t> buffer(c.chunk);
    while (const std::size_t got = file.Read(buffer)) read.append(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
    EXPECT_EQ(read, content) << c.size << " bytes, " << c.expected << " expected";
    EXPECT_EQ(file.Read(buffer), 0u);
  }
  EXPECT_THROW(SequentialFile(directory_ / "missing", 0), ToolError);
}

// Response files that could hold the command without end are refused: files that name
// each other, one that names another many times, a device or a FIFO instead of a file.
TEST_F(BuilderFiles, ResponseFilesAreBounded) {
  const auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(directory_ / name, std::ios::binary) << text;
    return "@" + Utf8FromPath(directory_ / name);
  };
  const std::string leaf = write("leaf.rsp", "--quiet\ninput\n");
  EXPECT_EQ(ExpandResponseFiles({leaf, "-j2"}), (std::vector<std::string>{"--quiet", "input", "-j2"}));

  const std::string loop = write("loop.rsp", "x\n@" + Utf8FromPath(directory_ / "loop.rsp") + "\n");
  std::string fanOut = leaf;  // each level names the one below 16 times: 16^4 files to read
  for (int level = 0; level < 4; ++level) {
    std::string text;
    for (int i = 0; i < 16; ++i) text += fanOut + "\n";
    fanOut = write("fan" + std::to_string(level) + ".rsp", text);
  }
  std::string many;  // one file, 150,000 arguments
  for (int i = 0; i < 150000; ++i) many += "a\n";
  const std::string manyArguments = write("many.rsp", many);
  const std::string folder = "@" + Utf8FromPath(directory_);
  std::vector<std::string> refused = {loop, fanOut, manyArguments, folder, "@/dev/zero"};
#ifndef _WIN32
  const fs::path fifo = directory_ / "fifo";
  if (::mkfifo(fifo.c_str(), 0600) == 0) refused.push_back("@" + Utf8FromPath(fifo));
#endif
  for (const std::string& argument : refused) {
    EXPECT_THROW(ExpandResponseFiles({argument}), ToolError) << argument;
  }
}

// Names that Windows takes for one file, or a file that would have to be a folder too.
TEST_F(BuilderFiles, NamesWindowsWouldMergeAreRefused) {
  const struct {
    std::vector<std::string> files;
    int codePage;
    bool refused;
  } cases[] = {
      {{"readme", "readme."}, 1252, true},
      {{"readme", "readme "}, 1252, true},
      {{"readme", "README. ."}, 1252, true},
      {{"caf\xC3\xA9.txt", "CAF\xC3\x89.txt"}, 1252, true},                 // é and É
      {{"\xD0\xB4.txt", "\xD0\x94.txt"}, 1251, true},                        // д and Д
      {{"X", "x/inside.txt"}, 1252, true},
      {{"docs/a.txt", "DOCS/b.txt"}, 1252, false},                           // one folder, two files
      {{"readme", "readme.txt", ".readme"}, 1252, false},
  };
  int index = 0;
  for (const auto& c : cases) {
    const fs::path folder = Folder(std::to_string(index++), c.files);
    std::size_t made = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) made += entry.is_regular_file();
    if (made < c.files.size()) continue;  // this file system merged the names itself
    if (c.refused) {
      EXPECT_THROW(CollectInputs({Utf8FromPath(folder)}, c.codePage, Rules(directory_ / "out.exe")), ToolError) << c.files[1];
    } else {
      EXPECT_EQ(CollectInputs({Utf8FromPath(folder)}, c.codePage, Rules(directory_ / "out.exe")).size(), c.files.size());
    }
  }
}

// The output never replaces a file the build stores: a previous build in the input folder
// is left out, any other file there refused, and the output given as an input refused.
TEST_F(BuilderFiles, TheOutputIsNeverItsOwnInput) {
  const fs::path folder = Folder("in", {"a.txt", "setup.exe"});
  const fs::path output = folder / "setup.exe";
  const std::vector<InputItem> items =
      CollectInputs({Utf8FromPath(folder)}, 1252, Rules(output, OutputAmongInputs::LeaveOut));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].name, "a.txt");
  EXPECT_THROW(CollectInputs({Utf8FromPath(folder)}, 1252, Rules(output)), ToolError);
  EXPECT_THROW(CollectInputs({Utf8FromPath(output)}, 1252, Rules(output, OutputAmongInputs::LeaveOut)),
               ToolError);
  EXPECT_FALSE(IsInstallerFile(output));
}

// Links inside an input folder: all refused with their targets by default; followed on
// request, with a warning for each that leads outside, and never walked in a loop.
TEST_F(BuilderFiles, LinksAreRefusedOrFollowedOnRequest) {
  const fs::path folder = Folder("in", {"a.txt"});
  const fs::path outside = Folder("outside", {"secret.txt", "docs/guide.txt"});
  std::error_code error;
  fs::create_symlink(outside / "secret.txt", folder / "license.txt", error);
  if (error) GTEST_SKIP() << "this system makes no symbolic links here: " << error.message();
  fs::create_directory_symlink(outside / "docs", folder / "docs", error);
  ASSERT_FALSE(error);
  try {
    CollectInputs({Utf8FromPath(folder)}, 1252, Rules({}));
    ADD_FAILURE() << "links were stored";
  } catch (const ToolError& refusal) {
    const std::string message = refusal.what();
    EXPECT_NE(message.find("license.txt -> " + Utf8FromPath(outside / "secret.txt")), std::string::npos) << message;
    EXPECT_NE(message.find("docs -> " + Utf8FromPath(outside / "docs")), std::string::npos) << message;
  }

  std::vector<std::string> warnings;
  InputRules follow = Rules({}, OutputAmongInputs::Refuse, LinkPolicy::Follow);
  follow.warn = [&](const std::string& warning) { warnings.push_back(warning); };
  std::vector<std::string> names;
  for (const InputItem& item : CollectInputs({Utf8FromPath(folder)}, 1252, follow)) names.push_back(item.name);
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "docs\\guide.txt", "license.txt"}));
  EXPECT_EQ(warnings.size(), 2u);

  for (const auto& [link, target] : {std::pair{"loop", "."}, std::pair{"up", ".."}}) {
    const fs::path looped = Folder(link, {"a.txt"});
    fs::create_directory_symlink(target, looped / link);
    EXPECT_THROW(CollectInputs({Utf8FromPath(looped)}, 1252, follow), ToolError) << link;
  }
}

// A regular file or a new name is replaced as a whole; a device or a link receives the
// bytes and stays what it is; nothing of the command is left beside it.
// Streams come back whole and in stream order wherever their pieces were kept: all in
// memory, all in the file, or split between the two (a stream of several pieces across
// the point where memory runs out), made by one worker or by two.
TEST_F(BuilderFiles, SpooledStreamsComeBackInOrderFromMemoryAndFile) {
  const std::vector<std::size_t> sizes = {StreamSpool::PieceBytes * 5 / 2, 700, 1, StreamSpool::PieceBytes - 3, 90000};
  std::vector<std::vector<std::uint8_t>> streams;
  std::vector<std::uint8_t> expected;
  for (std::size_t s = 0; s < sizes.size(); ++s) {
    std::vector<std::uint8_t>& stream = streams.emplace_back(sizes[s]);
    for (std::size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<std::uint8_t>(i * 7 + s * 31 + i / 4093);
    expected.insert(expected.end(), stream.begin(), stream.end());
  }
  const std::vector<std::size_t> order = {0, 3, 4, 1, 2};  // the largest first, as the builder starts them
  for (const std::size_t memory : {std::size_t{0}, StreamSpool::PieceBytes * 2, StreamSpool::DefaultMemoryBytes}) {
    for (const unsigned workers : {1u, 2u}) {
      SCOPED_TRACE(std::to_string(memory) + " bytes of memory, " + std::to_string(workers) + " workers");
      ScratchFile file(directory_);
      StreamSpool spool(file, std::uint64_t{1} << 32, "too large", memory);
      spool.CompressAll(streams.size(), order, workers, [&](std::size_t index, StreamEncoder&, const ByteSink& sink) {
        const std::vector<std::uint8_t>& stream = streams[index];
        for (std::size_t done = 0; done < stream.size(); done += 65536) {
          sink(std::span(stream).subspan(done, std::min<std::size_t>(65536, stream.size() - done)));
        }
      });
      std::vector<std::uint8_t> back;
      spool.ReadBack([&](std::span<const std::uint8_t> bytes) { back.insert(back.end(), bytes.begin(), bytes.end()); });
      EXPECT_EQ(back, expected);
      for (std::size_t s = 0; s < sizes.size(); ++s) EXPECT_EQ(spool.Size(s), sizes[s]);
      EXPECT_EQ(spool.Bytes(), expected.size());
    }
  }
}

// Each worker encodes with an encoder of its own, kept from stream to stream (restarted,
// or set up anew for another level) and gone with its thread: the streams are those of
// fresh encoders, build after build, each build's threads ending before the next starts.
TEST_F(BuilderFiles, WorkersEncodeAsFreshEncodersDo) {
  std::vector<std::vector<std::uint8_t>> streams;
  std::vector<int> levels;
  std::vector<std::uint8_t> expected;
  for (std::size_t s = 0; s < 12; ++s) {
    std::vector<std::uint8_t>& stream = streams.emplace_back(3000 + s * 1700);
    for (std::size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<std::uint8_t>((i * (s + 3) / 5) ^ (i >> 7));
    levels.push_back(std::array{MinLevel, DefaultLevel, MaxLevel}[s % 3]);
    const std::vector<std::uint8_t> encoded = EncodeBuffer(stream, levels.back());
    expected.insert(expected.end(), encoded.begin(), encoded.end());
  }
  std::vector<std::size_t> order(streams.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  for (int build = 0; build < 16; ++build) {
    ScratchFile file(directory_);
    StreamSpool spool(file, std::uint64_t{1} << 32, "too large");
    spool.CompressAll(streams.size(), order, 4, [&](std::size_t index, StreamEncoder& encoder, const ByteSink& sink) {
      std::span<const std::uint8_t> left(streams[index]);
      encoder.Encode([&](std::span<std::uint8_t> buffer) {
        const std::size_t count = std::min(buffer.size(), left.size());
        std::copy_n(left.begin(), count, buffer.begin());
        left = left.subspan(count);
        return count;
      }, sink, levels[index]);
    });
    std::vector<std::uint8_t> back;
    spool.ReadBack([&](std::span<const std::uint8_t> bytes) { back.insert(back.end(), bytes.begin(), bytes.end()); });
    ASSERT_EQ(back, expected) << "build " << build;
  }
}

TEST_F(BuilderFiles, OutputsAreReplacedOnlyWhenTheyAreRegularFiles) {
  const std::vector<std::uint8_t> bytes = {'n', 'e', 'w'};
  const fs::path target = directory_ / "target", link = directory_ / "link", file = directory_ / "file";
  std::ofstream(target) << "old";
  std::ofstream(file) << "old";
  std::vector<fs::path> outputs = {file, directory_ / "new"};
  std::error_code error;
  fs::create_symlink(target, link, error);
  if (!error) outputs.push_back(link);  // where the system makes links
  const bool hasNullDevice = fs::is_character_file("/dev/null", error);
  if (hasNullDevice) outputs.push_back("/dev/null");
  for (const fs::path& path : outputs) {
    OutputFile output(path, OutputKind::Data);
    output.Write(bytes);
    output.Commit();
  }
  EXPECT_EQ(fs::file_size(file), 3u);
  EXPECT_EQ(fs::file_size(directory_ / "new"), 3u);
  if (fs::is_symlink(link)) {
    EXPECT_EQ(fs::file_size(target), 3u);
  }
  if (hasNullDevice) {
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
  }
  EXPECT_THROW(OutputFile(directory_, OutputKind::Data), ToolError);

  {
    OutputFile abandoned(directory_ / "abandoned", OutputKind::Data);
    abandoned.Write(bytes);
  }
  {
    ScratchFile spool(directory_);
    spool.Write(bytes);
    spool.Write(bytes);
    std::vector<std::uint8_t> back(bytes.size());
    spool.ReadAt(bytes.size(), back);
    EXPECT_EQ(back, bytes);
  }  // Windows keeps an open file's name: the spool's goes when it is closed
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory_)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected = {"file", "new", "target"};
  if (fs::is_symlink(link)) expected.insert(expected.begin() + 1, "link");
  EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace lzsfx::tool
