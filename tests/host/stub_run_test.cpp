// End-to-end runs of the host stub: a self-extracting file is built from the real stub
// program, run as its own process with a private temporary directory (TMPDIR), and the
// files, message boxes (LZSFX_MESSAGEBOX_LOG), launches and exit code are checked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "extract/native_path.h"
#include "extract/sfx_fixture.h"

namespace lzsfx {
namespace {

namespace fs = std::filesystem;
using namespace test_fixture;

// A message box as the POSIX layer logged it.
struct Box {
  unsigned style = 0;
  std::string caption;
  std::string text;
};

struct RunResult {
  int exitCode = -1;
  std::vector<Box> boxes;
  std::vector<std::string> launches;  // command lines
  long maxResidentKiB = 0;
  double seconds = 0;
};

struct RunOptions {
  std::string answers = {};      // LZSFX_MESSAGEBOX_ANSWERS
  std::string shellPrefix = {};  // shell commands run before the stub (limits, traps)
  std::function<void(pid_t)> whileRunning = {};
  // Runs the stub under /usr/bin/time: a process forked from this large test process would
  // carry its resident size into the figure.
  bool measureMemory = false;
  std::string programName = "setup-sfx";  // below the test's directory, in UTF-8
  std::string terminal = {};  // a terminal device for the stub's standard error
  const char* timeZone = "UTC";  // TZ; none (nullptr) leaves the system's, /etc/localtime
};

std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    out += next == 't' ? '\t' : next == 'r' ? '\r' : next == 'n' ? '\n' : next;
  }
  return out;
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  std::string field;
  while (std::getline(stream, field, '\t')) fields.push_back(Unescape(field));
  return fields;
}

std::vector<std::vector<std::string>> ReadLog(const fs::path& path) {
  std::vector<std::vector<std::string>> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(SplitTabs(line));
  return lines;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const ByteBuffer& HostStub() {
  static const ByteBuffer stub = ReadWholeFile(LZSFX_HOST_STUB);
  return stub;
}

// Seconds since the epoch of a local time that is UTC (the runs set TZ=UTC).
std::time_t UtcTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  return timegm(&parts);
}

// The stored date (days since 1899-12-30) of a local date and time.
long double StoredDate(int year, int month, int day, int hour, int minute, int second) {
  constexpr long double DaysBefore1970 = 25569;
  return DaysBefore1970 + UtcTime(year, month, day, hour, minute, second) / 86400.0L;
}

std::time_t ModificationTime(const fs::path& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? status.st_mtime : 0;
}

bool IsReadOnly(const fs::path& path) {
  return (fs::status(path).permissions() & fs::perms::owner_write) == fs::perms::none;
}

// Dates of the fixture files: 1999-02-10 12:20:57, and two that no packed date holds.
constexpr long double Date1999 = 36201 + (12 * 3600 + 20 * 60 + 57) / 86400.0L;
constexpr long double Date1979 = 29000.25L;
constexpr long double Date2100 = 73100.75L;

// A script that writes each of its arguments on a line of the file named by the first.
constexpr char RecorderScript[] = "#!/bin/sh\nout=$1\nshift\nprintf '%s\\n' \"$@\" > \"$out.part\" && mv \"$out.part\" \"$out\"\n";

class StubRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0) << std::strerror(errno);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    work_ = fs::temp_directory_path() / ("lzsfx-stub-run-" + std::string(info->name()) + "-" + std::to_string(getpid()));
    Reset();
  }
  void TearDown() override {
    MakeWritable();
    fs::remove_all(work_);
  }

  void Reset() {
    MakeWritable();
    fs::remove_all(work_);
    fs::create_directories(tmp());
  }

  // Read-only files left by a run would stop remove_all.
  void MakeWritable() {
    std::error_code ignored;
    if (!fs::exists(work_)) return;
    for (const auto& item : fs::recursive_directory_iterator(work_, ignored)) {
      fs::permissions(item.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }

  fs::path tmp() const { return work_ / "tmp"; }
  std::string NativeTmp() const { return tmp().string() + "/"; }

  // Returns once the stub and every program it started have ended.
  RunResult Run(const ByteBuffer& program, const RunOptions& options = {}) {
    const fs::path sfx = work_ / options.programName;
    fs::create_directories(sfx.parent_path());
    WriteWholeFile(sfx.string(), program);
    fs::permissions(sfx, fs::perms::owner_all);
    fs::remove(work_ / "boxes.log");
    fs::remove(work_ / "launch.log");
    const std::string timer = options.measureMemory ? "/usr/bin/time -f %M -o '" + (work_ / "rss.txt").string() + "' " : "";
    const std::string errors = options.terminal.empty() ? "2>&1" : "2>'" + options.terminal + "'";
    const std::string command = options.shellPrefix + " exec " + timer + "'" + sfx.string() + "' </dev/null >'" +
                                (work_ / "output.txt").string() + "' " + errors;
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("TMPDIR", tmp().c_str(), 1);
      if (options.timeZone != nullptr) setenv("TZ", options.timeZone, 1);
      else unsetenv("TZ");
      setenv("LZSFX_MESSAGEBOX_ANSWERS", options.answers.c_str(), 1);
      setenv("LZSFX_MESSAGEBOX_LOG", (work_ / "boxes.log").c_str(), 1);
      setenv("LZSFX_LAUNCH_LOG", (work_ / "launch.log").c_str(), 1);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    const auto start = std::chrono::steady_clock::now();
    if (options.whileRunning) options.whileRunning(pid);
    int status = 0;
    waitpid(pid, &status, 0);
    AwaitStartedPrograms();

    RunResult result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (options.measureMemory) std::ifstream(work_ / "rss.txt") >> result.maxResidentKiB;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    for (const auto& fields : ReadLog(work_ / "boxes.log")) {
      if (fields.size() >= 3) result.boxes.push_back({static_cast<unsigned>(std::stoul(fields[0], nullptr, 16)), fields[1], fields[2]});
    }
    for (const auto& fields : ReadLog(work_ / "launch.log")) {
      if (!fields.empty()) result.launches.push_back(fields[0]);
    }
    return result;
  }

  RunResult Run(const Fixture& fixture, const RunOptions& options = {}) {
    return Run(BuildSelfExtractor(HostStub(), fixture), options);
  }

  // A started program runs on, detached, after the stub has ended, and may still be writing
  // into the folder that the next case removes. This process is the subreaper of all it
  // starts (SetUp), so an orphaned program becomes its child and is waited for like the stub.
  static void AwaitStartedPrograms() {
    for (;;) {
      if (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) continue;
      if (errno == ECHILD) return;
      ADD_FAILURE() << "waitpid: " << std::strerror(errno);
      return;
    }
  }

  fs::path work_;
};

// The three dated files of the configuration tests and the recorder script.
Fixture DatedFiles(std::vector<std::string> configLines) {
  Fixture fixture;
  fixture.Files = {
      {"SUB\\DIR\\A.TXT", "alpha", ReadOnlyArchive, Date1999},
      {"B.TXT", "bravo", ArchiveBit, Date1979},
      {"\\LEAD\\C.TXT", std::string(10000, 'c'), ArchiveBit, Date2100},
  };
  fixture.ConfigText = ConfigText(configLines);
  return fixture;
}

struct ConfigRow {
  const char* name;
  std::vector<std::string> lines;
  bool useDirs;
  bool attributes;
  bool fileDate;
};

const ConfigRow ConfigRows[] = {
    {"section only: all on", {}, true, true, true},
    {"all on spelt out", {"UseDirs=1", "OverWrite=1", "Attributes=1", "FileDate=1"}, true, true, true},
    {"not exactly 0 stays on", {"UseDirs=00", "Attributes=no", "FileDate=false"}, true, true, true},
    {"UseDirs off", {"UseDirs=0"}, false, true, true},
    {"Attributes off", {"Attributes=0"}, true, false, true},
    {"FileDate off", {"FileDate=0"}, true, true, false},
};

TEST_F(StubRun, ConfigurationOptionsShapeTheFiles) {
  for (const ConfigRow& row : ConfigRows) {
    SCOPED_TRACE(row.name);
    Reset();
    const std::time_t before = std::time(nullptr);
    const RunResult result = Run(DatedFiles(row.lines));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.boxes.empty());
    EXPECT_TRUE(result.launches.empty());
    EXPECT_FALSE(fs::exists(tmp() / "SETUP.INI")) << "the configuration file is deleted";

    const fs::path a = row.useDirs ? tmp() / "SUB/DIR/A.TXT" : tmp() / "A.TXT";
    const fs::path c = row.useDirs ? tmp() / "LEAD/C.TXT" : tmp() / "C.TXT";
    ASSERT_EQ(ReadText(a), "alpha");
    EXPECT_EQ(ReadText(tmp() / "B.TXT"), "bravo");
    EXPECT_EQ(ReadText(c), std::string(10000, 'c'));
    EXPECT_EQ(fs::exists(tmp() / "SUB"), row.useDirs);

    EXPECT_EQ(IsReadOnly(a), row.attributes);
    EXPECT_FALSE(IsReadOnly(tmp() / "B.TXT"));
    // 12:20:57 is stored with two-second precision; 1979 and 2100 have no packed date, so
    // those files keep the time at which they were written.
    if (row.fileDate) EXPECT_EQ(ModificationTime(a), UtcTime(1999, 2, 10, 12, 20, 56));
    else EXPECT_GE(ModificationTime(a), before);
    EXPECT_GE(ModificationTime(tmp() / "B.TXT"), before);
    EXPECT_GE(ModificationTime(c), before);
  }
}

// A stored date is local time in the zone that TZ names (a zone file, or a rule of its
// own), else in /etc/localtime's. A time that the change to summer time skips is read
// with the offset before the change; one that the change back repeats is the later one.
struct ZoneDate {
  int local[6];  // year, month, day, hour, minute, second (even: two-second steps)
  int utc[6];    // the instant, in UTC
};

struct ZoneRow {
  const char* timeZone;
  std::vector<ZoneDate> dates;
};

const ZoneRow ZoneRows[] = {
    {"Europe/Berlin",
     {{{1999, 1, 12, 12, 20, 58}, {1999, 1, 12, 11, 20, 58}},
      {{2021, 7, 1, 12, 0, 0}, {2021, 7, 1, 10, 0, 0}},
      {{2021, 3, 28, 2, 30, 0}, {2021, 3, 28, 1, 30, 0}},    // skipped: 03:30 summer time
      {{2021, 10, 31, 2, 30, 0}, {2021, 10, 31, 1, 30, 0}},  // repeated: the winter-time one
      {{2099, 7, 1, 12, 0, 0}, {2099, 7, 1, 10, 0, 0}}}},    // past the zone file's table
    {"America/New_York",
     {{{1985, 7, 1, 12, 0, 0}, {1985, 7, 1, 16, 0, 0}},
      {{2021, 3, 14, 2, 30, 0}, {2021, 3, 14, 7, 30, 0}},
      {{2021, 11, 7, 1, 30, 0}, {2021, 11, 7, 6, 30, 0}}}},
    {"Australia/Lord_Howe",  // half an hour of summer time, in January
     {{{2021, 1, 15, 12, 0, 0}, {2021, 1, 15, 1, 0, 0}},
      {{2021, 10, 3, 2, 14, 0}, {2021, 10, 2, 15, 44, 0}},
      {{2021, 4, 4, 1, 44, 0}, {2021, 4, 3, 15, 14, 0}}}},
    {"CET-1CEST,M3.5.0,M10.5.0/3",
     {{{2021, 1, 15, 12, 0, 0}, {2021, 1, 15, 11, 0, 0}},
      {{2021, 7, 1, 12, 0, 0}, {2021, 7, 1, 10, 0, 0}},
      {{2021, 3, 28, 2, 30, 0}, {2021, 3, 28, 1, 30, 0}}}},
};

TEST_F(StubRun, FileDatesAreLocalTimeOfTheTimeZone) {
  auto instant = [](const int (&fields)[6]) {
    return UtcTime(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
  };
  auto fixtureOf = [](const std::vector<ZoneDate>& dates) {
    Fixture fixture;
    for (std::size_t i = 0; i < dates.size(); ++i) {
      const int(&local)[6] = dates[i].local;
      fixture.Files.push_back({"F" + std::to_string(i), "x", ArchiveBit,
                               StoredDate(local[0], local[1], local[2], local[3], local[4], local[5])});
    }
    return fixture;
  };
  for (const ZoneRow& row : ZoneRows) {
    SCOPED_TRACE(row.timeZone);
    Reset();
    ASSERT_EQ(Run(fixtureOf(row.dates), {.timeZone = row.timeZone}).exitCode, 0);
    for (std::size_t i = 0; i < row.dates.size(); ++i) {
      EXPECT_EQ(ModificationTime(tmp() / ("F" + std::to_string(i))), instant(row.dates[i].utc)) << "date " << i;
    }
  }

  // Without TZ: the system's zone, as this process reads it.
  Reset();
  const ZoneDate summer = {{2021, 7, 1, 12, 0, 0}, {}};
  ASSERT_EQ(Run(fixtureOf({summer}), {.timeZone = nullptr}).exitCode, 0);
  unsetenv("TZ");
  tzset();
  std::tm local{};
  local.tm_year = 2021 - 1900;
  local.tm_mon = 6;
  local.tm_mday = 1;
  local.tm_hour = 12;
  local.tm_isdst = -1;
  EXPECT_EQ(ModificationTime(tmp() / "F0"), std::mktime(&local));
}

TEST_F(StubRun, DirectoryEntriesMakeDirectoriesOnly) {
  Fixture fixture;
  // A read-only directory stays writable here: its files follow it.
  fixture.Files = {{"EMPTY\\", ""}, {"DEEP\\ER\\", ""}, {"RO\\", "", ReadOnlyArchive}, {"RO\\F.TXT", "in"}, {"F.TXT", "f"}};
  EXPECT_EQ(Run(fixture).exitCode, 0);
  EXPECT_TRUE(fs::is_directory(tmp() / "EMPTY"));
  EXPECT_TRUE(fs::is_directory(tmp() / "DEEP/ER"));
  EXPECT_EQ(ReadText(tmp() / "F.TXT"), "f");
  EXPECT_EQ(ReadText(tmp() / "RO/F.TXT"), "in");
  EXPECT_FALSE(IsReadOnly(tmp() / "RO"));

  Reset();
  fixture.ConfigText = ConfigText({"UseDirs=0"});
  EXPECT_EQ(Run(fixture).exitCode, 0);
  EXPECT_FALSE(fs::exists(tmp() / "EMPTY"));
  EXPECT_EQ(ReadText(tmp() / "F.TXT"), "f");
}

struct OverwriteRow {
  const char* answers;       // one a question, in order
  std::size_t questions;     // asked
  const char* firstContent;  // B.TXT afterwards
  const char* secondContent;  // C.TXT afterwards
  bool laterEntryWritten;
  bool launched;
  int exitCode;  // a cancel says so
};

// Two existing files, B.TXT and C.TXT; an answer for all asks no more.
const OverwriteRow OverwriteRows[] = {
    {"yes,no", 2, "new", "old", true, true, 0},
    {"no,yes", 2, "old", "new", true, true, 0},
    {"cancel", 1, "old", "old", false, false, 2},
    {"none,none", 2, "new", "new", true, true, 0},  // a box that cannot be shown counts as Yes
    {"yes-to-all", 1, "new", "new", true, true, 0},
    {"no-to-all", 1, "old", "old", true, true, 0},
    {"no,yes-to-all", 2, "old", "new", true, true, 0},
};

TEST_F(StubRun, OverwriteQuestionAnswers) {
  for (const OverwriteRow& row : OverwriteRows) {
    SCOPED_TRACE(row.answers);
    Reset();
    std::ofstream(tmp() / "B.TXT") << "old";
    std::ofstream(tmp() / "C.TXT") << "old";
    Fixture fixture;
    fixture.Files = {{"B.TXT", "new"}, {"C.TXT", "new"}, {"LATER.TXT", "later"}, {"REC.SH", RecorderScript}};
    fixture.ConfigText = ConfigText({"OverWrite=0", "Executable=REC.SH", "Parameters=<TD>argv.txt"});
    const RunResult result = Run(fixture, {.answers = row.answers});
    EXPECT_EQ(result.exitCode, row.exitCode);
    ASSERT_EQ(result.boxes.size(), row.questions);
    EXPECT_EQ(result.boxes[0].text, NativeTmp() + "B.TXT exists. Overwrite?");
    EXPECT_EQ(result.boxes[0].caption, "File Exists");
    EXPECT_EQ(result.boxes[0].style, 0x27u);  // Yes, Yes to all, No, No to all, Cancel
    EXPECT_EQ(ReadText(tmp() / "B.TXT"), row.firstContent);
    EXPECT_EQ(ReadText(tmp() / "C.TXT"), row.secondContent);
    EXPECT_EQ(fs::exists(tmp() / "LATER.TXT"), row.laterEntryWritten);
    EXPECT_EQ(result.launches.size(), row.launched ? 1u : 0u);
  }
}

TEST_F(StubRun, OverWriteReplacesReadOnlyFileSilently) {
  std::ofstream(tmp() / "B.TXT") << "old";
  fs::permissions(tmp() / "B.TXT", fs::perms::owner_read);
  std::ofstream(tmp() / "SETUP.INI") << "stale";
  Fixture fixture;
  fixture.Files = {{"B.TXT", "new"}};
  fixture.ConfigText = ConfigText({"OverWrite=0", "Attributes=0"});  // the configuration itself is always replaced
  const RunResult result = Run(fixture, {.answers = "cancel"});
  EXPECT_EQ(result.exitCode, 2);
  ASSERT_EQ(result.boxes.size(), 1u);  // only B.TXT is asked about
  EXPECT_EQ(ReadText(tmp() / "B.TXT"), "old");

  Reset();
  std::ofstream(tmp() / "B.TXT") << "old";
  fs::permissions(tmp() / "B.TXT", fs::perms::owner_read);
  fixture.ConfigText = ConfigText({"Attributes=0"});
  EXPECT_EQ(Run(fixture).boxes.size(), 0u);
  EXPECT_EQ(ReadText(tmp() / "B.TXT"), "new");
}

// Links planted at the targets are replaced, never written through.
TEST_F(StubRun, LinksAtTargetsAreReplacedNotFollowed) {
  const fs::path outside = work_ / "outside";
  fs::create_directory(outside);
  std::ofstream(outside / "B.TXT") << "outside";
  fs::permissions(outside / "B.TXT", fs::perms::owner_read);
  fs::create_symlink(outside / "A.TXT", tmp() / "A.TXT");  // dangling
  fs::create_symlink(outside / "B.TXT", tmp() / "B.TXT");
  Fixture fixture;
  fixture.Files = {{"A.TXT", "alpha", ArchiveBit, Date1999}, {"B.TXT", "bravo", ReadOnlyArchive, Date1999}};
  const RunResult result = Run(fixture);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(result.boxes.empty());
  for (const char* name : {"A.TXT", "B.TXT"}) EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(tmp() / name))) << name;
  EXPECT_EQ(ReadText(tmp() / "A.TXT"), "alpha");
  EXPECT_EQ(ReadText(tmp() / "B.TXT"), "bravo");
  EXPECT_FALSE(fs::exists(outside / "A.TXT"));
  EXPECT_EQ(ReadText(outside / "B.TXT"), "outside");
  EXPECT_TRUE(IsReadOnly(outside / "B.TXT"));
  EXPECT_NE(ModificationTime(outside / "B.TXT"), UtcTime(1999, 2, 10, 12, 20, 56));
}

// A folder link planted in the destination: an entry below it is not written there, the
// run ends as a failure, and nothing is started.
TEST_F(StubRun, AFolderLinkInTheDestinationIsNeverEntered) {
  const fs::path outside = work_ / "outside";
  fs::create_directory(outside);
  std::ofstream(outside / "X.TXT") << "outside";
  fs::permissions(outside / "X.TXT", fs::perms::owner_read);
  fs::create_directory_symlink(outside, tmp() / "EVIL");
  Fixture fixture;
  fixture.Files = {{"EVIL\\X.TXT", "replaced", ArchiveBit, Date1999}, {"EVIL\\NEW.TXT", "new"},
                   {"BIN\\REC.SH", RecorderScript}};
  fixture.ConfigText = ConfigText({"Executable=BIN\\REC.SH"});
  const RunResult result = Run(fixture);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.boxes.size(), 1u);
  EXPECT_TRUE(result.launches.empty());
  EXPECT_EQ(ReadText(outside / "X.TXT"), "outside");
  EXPECT_TRUE(IsReadOnly(outside / "X.TXT"));
  EXPECT_FALSE(fs::exists(outside / "NEW.TXT"));
  EXPECT_TRUE(fs::is_symlink(tmp() / "EVIL"));
}

// Every placeholder gives the program a path as Linux writes it; the rest of the
// parameters is passed as written.
TEST_F(StubRun, LaunchesCommandWithNativePlaceholders) {
  Fixture fixture;
  fixture.Files = {{"BIN\\REC.SH", RecorderScript}};
  fixture.ConfigText =
      ConfigText({"Executable=BIN\\REC.SH", "Parameters=<TD>argv.txt <ad> <WD> <SD> <ED> <TD> \"two words\" SUB\\X"});
  const RunResult result = Run(fixture);
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_EQ(result.launches.size(), 1u);
  const std::string work = work_.string() + "/";
  EXPECT_EQ(result.launches[0], "\"" + NativeTmp() + "BIN/REC.SH\" " + NativeTmp() + "argv.txt " + work +
                                    " /etc/ /usr/lib/ " + NativeTmp() + " <TD> \"two words\" SUB\\X");
  EXPECT_EQ(ReadText(tmp() / "argv.txt"), work + "\n/etc/\n/usr/lib/\n" + NativeTmp() + "\n<TD>\ntwo words\nSUB\\X\n");
}

// The program that starts is the one unpacked: a blank in its path selects no shorter
// path that was placed in the destination beforehand.
TEST_F(StubRun, APlantedProgramIsNotStartedInsteadOfTheUnpackedOne) {
  const std::string planted = "#!/bin/sh\ntouch \"$(dirname \"$0\")/planted-ran\"\n";
  std::ofstream(tmp() / "MY") << planted;
  fs::permissions(tmp() / "MY", fs::perms::owner_all);
  Fixture fixture;
  fixture.Files = {{"MY PROG\\REC.SH", RecorderScript}};
  fixture.ConfigText = ConfigText({"Executable=MY PROG\\REC.SH", "Parameters=<TD>argv.txt"});
  const RunResult result = Run(fixture);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(ReadText(tmp() / "argv.txt"), "\n") << "the recorder ran, with no arguments to record";
  EXPECT_FALSE(fs::exists(tmp() / "planted-ran"));
}

// Started with the report path and <ED>: writes the folder it was given and the names in
// it, optionally leaves a file of its own there, and ends with exit code 7.
constexpr char FolderScript[] =
    "#!/bin/sh\nout=$1\ndir=$2\n"
    "{ printf '%s\\n' \"$2\"; ls -A \"$dir\"; } > \"$out.part\" && mv \"$out.part\" \"$out\"\n"
    "[ \"$3\" = leave ] && echo mine > \"$dir/MINE.TXT\"\nexit 7\n";

TEST_F(StubRun, SubfolderWaitAndCleanup) {
  const struct {
    const char* name;
    std::vector<std::string> lines;
    const char* argument;
    int exitCode;
    bool ownFolder;
    std::vector<std::string> left;  // names below tmp afterwards, sorted
  } rows[] = {
      {"classic: loose files, no wait", {}, "", 0, false, {"KEEP.TXT", "PROG.SH", "SUB"}},
      {"subfolder, wait, cleanup", {"Subfolder=1", "Wait=1", "Cleanup=1"}, "", 7, true, {"KEEP.TXT"}},
      {"wait and cleanup without subfolder", {"Wait=1", "Cleanup=1"}, "", 7, false, {"KEEP.TXT"}},
      {"cleanup without wait does nothing", {"Subfolder=1", "Cleanup=1"}, "", 0, true, {"KEEP.TXT", "lzsfx-*"}},
      {"the program's own file stays", {"Subfolder=1", "Wait=1", "Cleanup=1"}, "leave", 7, true, {"KEEP.TXT", "lzsfx-*"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Reset();
    WriteWholeFile((tmp() / "KEEP.TXT").string(), ByteBuffer{'k'});
    Fixture fixture;
    fixture.Files = {{"PROG.SH", FolderScript}, {"SUB\\DATA.TXT", "data"}};
    std::vector<std::string> lines = row.lines;
    lines.push_back("Executable=PROG.SH");
    lines.push_back("Parameters=" + (work_ / "report.txt").string() + " <ED> " + row.argument);
    fixture.ConfigText = ConfigText(lines);
    const RunResult result = Run(fixture);
    EXPECT_EQ(result.exitCode, row.exitCode);

    // The program saw the folder its files were in, with all of them.
    const std::string report = ReadText(work_ / "report.txt");
    const std::string folder = report.substr(0, report.find('\n'));
    if (row.ownFolder) {
      EXPECT_EQ(folder.rfind(NativeTmp() + "lzsfx-", 0), 0u) << folder;
      EXPECT_EQ(folder.size(), NativeTmp().size() + 15) << folder;
    } else {
      EXPECT_EQ(folder, NativeTmp());
    }
    EXPECT_NE(report.find("\nPROG.SH\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\nSUB\n"), std::string::npos) << report;

    std::vector<std::string> left;
    for (const auto& item : fs::directory_iterator(tmp())) {
      const std::string name = item.path().filename().string();
      left.push_back(name.rfind("lzsfx-", 0) == 0 ? "lzsfx-*" : name);
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, row.left);
    if (std::string(row.argument) == "leave") {
      EXPECT_EQ(ReadText(fs::path(folder) / "MINE.TXT"), "mine\n");
      EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(folder)), fs::directory_iterator()), 1);
    }
    fs::remove(work_ / "report.txt");
  }
}

TEST_F(StubRun, ConfigurationWithoutExecutableStartsNothing) {
  Fixture fixture;
  fixture.Files = {{"REC.SH", RecorderScript}};
  fixture.ConfigText = ConfigText({"Parameters=/s"});
  const RunResult result = Run(fixture);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(result.launches.empty());
  EXPECT_TRUE(result.boxes.empty());
}

TEST_F(StubRun, LaunchThatFailsIsReported) {
  Fixture fixture;
  fixture.ConfigText = ConfigText({"Executable=MISSING.EXE", "Parameters=/q"});
  const RunResult result = Run(fixture);
  EXPECT_EQ(result.exitCode, 1);
  ASSERT_EQ(result.boxes.size(), 1u);
  EXPECT_EQ(result.boxes[0].caption, "Error");
  EXPECT_NE(result.boxes[0].text.find(NativeTmp() + "MISSING.EXE\" /q"), std::string::npos) << result.boxes[0].text;
}

// Bytes that compress a little, like typical program files: runs and repeats among noise.
std::string SampleData(std::size_t size) {
  std::string data(size, '\0');
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    data[i] = (state >> 28) < 6 ? static_cast<char>(state >> 16) : data[i >= 64 ? i - 64 : 0];
  }
  return data;
}

TEST_F(StubRun, MemoryStaysFlatWhateverTheEntrySize) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizer keeps freed memory in quarantine";
#endif
  long residentKiB[2] = {};
  const std::size_t sizes[2] = {1u << 20, 64u << 20};  // bytes
  for (int i = 0; i < 2; ++i) {
    Reset();
    Fixture fixture;
    fixture.Files = {{"DATA.BIN", SampleData(sizes[i])}};
    const RunResult result = Run(fixture, {.measureMemory = true});
    ASSERT_EQ(result.exitCode, 0);
    ASSERT_TRUE(ReadText(tmp() / "DATA.BIN") == fixture.Files[0].Data);
    residentKiB[i] = result.maxResidentKiB;
    std::printf("  entry of %zu MiB: max RSS %ld KiB, %.1f MiB/s\n", sizes[i] >> 20, result.maxResidentKiB,
                static_cast<double>(sizes[i]) / (1 << 20) / result.seconds);
  }
  // An entry is streamed: 63 MiB more data may not cost more than a little noise.
  constexpr long AllowedGrowthKiB = 2048;
  EXPECT_LT(residentKiB[1] - residentKiB[0], AllowedGrowthKiB);
}

// Sends the stub a signal (by default the terminal's interrupt, a cancel) as soon as the
// target has its first bytes; sizeWhenCancelled tells how far it had got.
std::function<void(pid_t)> CancelOnceWritten(const fs::path& target, std::uintmax_t& sizeWhenCancelled,
                                             int signal = SIGINT) {
  return [target, &sizeWhenCancelled, signal](pid_t pid) {
    std::error_code error;
    for (int attempt = 0; attempt < 100000; ++attempt) {
      if (fs::file_size(target, error) > 0 && !error) break;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    // Frozen while the size is read, so the cancel arrives mid-entry if the size says so.
    kill(pid, SIGSTOP);
    sizeWhenCancelled = fs::file_size(target, error);
    kill(pid, signal);
    kill(pid, SIGCONT);
  };
}

// A cancel mid-entry: the entries before it stay as written, the interrupted one's file is
// removed (it would look complete), nothing after it is written or started, exit code 2.
TEST_F(StubRun, CancelStopsInsideALargeEntry) {
  constexpr std::size_t LargeSize = 16u << 20;  // bytes: long enough to be caught mid-way
  const std::string large = SampleData(LargeSize);
  Fixture fixture;
  fixture.Files = {{"BEFORE.TXT", "before"}, {"LARGE.BIN", large}, {"AFTER.TXT", "after"}, {"REC.SH", RecorderScript}};
  fixture.ConfigText = ConfigText({"Executable=REC.SH", "Parameters=<TD>argv.txt"});
  const ByteBuffer program = BuildSelfExtractor(HostStub(), fixture);

  std::uintmax_t sizeWhenCancelled = 0;
  const RunResult result = Run(program, {.whileRunning = CancelOnceWritten(tmp() / "LARGE.BIN", sizeWhenCancelled)});
  if (sizeWhenCancelled >= LargeSize) GTEST_SKIP() << "the entry was complete before the cancel";
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_TRUE(result.boxes.empty()) << "a cancel ends quietly";
  EXPECT_TRUE(result.launches.empty());
  EXPECT_EQ(ReadText(tmp() / "BEFORE.TXT"), "before");
  EXPECT_EQ(ModificationTime(tmp() / "BEFORE.TXT"), UtcTime(2000, 1, 1, 12, 0, 0)) << "a finished entry keeps its date";
  EXPECT_FALSE(fs::exists(tmp() / "LARGE.BIN")) << "the interrupted entry's file stays";
  EXPECT_FALSE(fs::exists(tmp() / "AFTER.TXT"));
}

// A processor fault ends the run with one line on the standard error and exit code 1.
TEST_F(StubRun, FaultSignalEndsTheRunWithALine) {
  constexpr std::size_t LargeSize = 16u << 20;  // bytes: long enough to be caught mid-way
  Fixture fixture;
  fixture.Files = {{"LARGE.BIN", SampleData(LargeSize)}, {"AFTER.TXT", "after"}};
  std::uintmax_t sizeWhenFaulted = 0;
  const RunResult result =
      Run(fixture, {.whileRunning = CancelOnceWritten(tmp() / "LARGE.BIN", sizeWhenFaulted, SIGSEGV)});
  if (sizeWhenFaulted >= LargeSize) GTEST_SKIP() << "the entry was complete before the signal";
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(ReadText(work_ / "output.txt"), "Access violation: the program ends.\n");
  EXPECT_TRUE(result.boxes.empty());
}

// A terminal whose output is suspended (as by Ctrl-S): a program's first write to it
// blocks until Resume().
class StoppedTerminal {
 public:
  StoppedTerminal() {
    controller_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    const char* name = controller_ >= 0 && grantpt(controller_) == 0 && unlockpt(controller_) == 0 ? ptsname(controller_) : nullptr;
    if (name != nullptr) {
      path_ = name;
      device_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    stopped_ = device_ >= 0 && tcflow(device_, TCOOFF) == 0;
  }
  ~StoppedTerminal() {
    if (device_ >= 0) close(device_);
    if (controller_ >= 0) close(controller_);
  }
  StoppedTerminal(const StoppedTerminal&) = delete;
  StoppedTerminal& operator=(const StoppedTerminal&) = delete;

  bool IsStopped() const { return stopped_; }
  const std::string& Path() const { return path_; }

  // Lets the output flow and reads all of it, until the last program that writes to the
  // terminal has closed it.
  std::string ResumeAndRead() {
    tcflow(device_, TCOON);
    close(device_);
    device_ = -1;
    std::string shown;
    char buffer[4096];
    for (;;) {
      const ssize_t got = read(controller_, buffer, sizeof buffer);
      if (got > 0) shown.append(buffer, static_cast<std::size_t>(got));
      else if (got < 0 && errno == EINTR) continue;
      else return shown;  // EIO: no writer is left
    }
  }

 private:
  int controller_ = -1;
  int device_ = -1;
  std::string path_;
  bool stopped_ = false;
};

// Whether the process runs the given program and has its Ctrl-C handler in place; waits
// for either, and gives false when the process ends first.
bool AwaitInterruptHandler(pid_t pid, const fs::path& program) {
  const fs::path proc = "/proc/" + std::to_string(pid);
  const unsigned long interruptBit = 1ul << (SIGINT - 1);
  for (;;) {
    std::error_code error;
    const bool runsProgram = fs::read_symlink(proc / "exe", error) == program;
    std::ifstream status(proc / "status");
    std::string line;
    bool ended = !status;
    unsigned long caught = 0;
    while (std::getline(status, line)) {
      if (line.starts_with("State:") && line.find('Z') != std::string::npos) ended = true;
      if (line.starts_with("SigCgt:")) caught = std::stoul(line.substr(7), nullptr, 16);
    }
    if (ended) return false;
    if (runsProgram && (caught & interruptBit) != 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// A cancel inside the configuration entry, which is written first: what was written of it
// is removed, nothing else is extracted and nothing is started. The stub's standard error
// is a stopped terminal, so the stub waits in its first write there, right after it took
// over Ctrl-C; the cancel is then pending before the entry's first block is written, and
// the entry spans several blocks.
TEST_F(StubRun, CancelInsideTheConfigurationEntry) {
  StoppedTerminal terminal;
  ASSERT_TRUE(terminal.IsStopped()) << "no terminal: " << std::strerror(errno);
  Fixture fixture;
  fixture.Files = {{"FIRST.TXT", "first"}, {"REC.SH", RecorderScript}};
  fixture.ConfigText = ConfigText({"Executable=REC.SH", "Parameters=<TD>argv.txt"}) + "[Padding]\r\n" +
                       SampleData(MaxConfigurationSize / 2);
  ASSERT_LT(fixture.ConfigText.size(), MaxConfigurationSize);
  std::string shown;
  bool cancelled = false;
  const RunResult result = Run(fixture, {.whileRunning =
                                             [&](pid_t pid) {
                                               cancelled = AwaitInterruptHandler(pid, work_ / "setup-sfx");
                                               if (cancelled) kill(pid, SIGINT);
                                               shown = terminal.ResumeAndRead();
                                             },
                                         .terminal = terminal.Path()});
  ASSERT_TRUE(cancelled) << "the stub ended before it took over Ctrl-C: " << shown;
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(shown.find("tmp/SETUP.INI"), std::string::npos) << "the entry was begun: " << shown;
  EXPECT_TRUE(result.boxes.empty()) << "a cancel ends quietly";
  EXPECT_TRUE(result.launches.empty());
  EXPECT_FALSE(fs::exists(tmp() / "SETUP.INI"));
  EXPECT_FALSE(fs::exists(tmp() / "FIRST.TXT"));
  EXPECT_FALSE(fs::exists(tmp() / "REC.SH"));
}

// Archives that must end without anything started.
struct BrokenRow {
  const char* name;
  std::function<ByteBuffer(const ByteBuffer& stub)> build;
  int exitCode;
  const char* caption;
  const char* textPart;  // found in the box's text; "$TMP" stands for the destination
};

ByteBuffer WithOffsetText(ByteBuffer program, const char* text) {
  OverwriteOffsetText(program, text);
  return program;
}

// The parts with one entry's stream moved to the end of the data, where a cut lands.
ArchiveParts WithStreamLast(ArchiveParts parts, std::size_t index) {
  std::rotate(parts.Streams.begin() + static_cast<std::ptrdiff_t>(index),
              parts.Streams.begin() + static_cast<std::ptrdiff_t>(index) + 1, parts.Streams.end());
  std::vector<CatalogEntry> order = parts.Entries;
  std::rotate(order.begin() + static_cast<std::ptrdiff_t>(index), order.begin() + static_cast<std::ptrdiff_t>(index) + 1,
              order.end());
  std::int32_t offset = 0;
  for (const CatalogEntry& stored : order) {
    for (CatalogEntry& entry : parts.Entries) {
      if (entry.Name == stored.Name) entry.Offset = offset;
    }
    offset += stored.CompressedSize;
  }
  return parts;
}

Fixture PlainFiles() {
  Fixture fixture;
  fixture.Files = {{"FIRST.TXT", "first"}, {"DATA.BIN", std::string(5000, 'd') + "tail"}, {"REC.SH", RecorderScript}};
  fixture.ConfigText = ConfigText({"Executable=REC.SH", "Parameters=<TD>argv.txt"});
  return fixture;
}

const BrokenRow BrokenRows[] = {
    {"bad catalog",
     [](const ByteBuffer& stub) { return WithOffsetText(BuildSelfExtractor(stub, PlainFiles()), "000000001"); }, 1,
     "Damaged installer", "Download it again"},
    {"catalog without entries",
     [](const ByteBuffer& stub) { return Assemble(stub, {}); }, 1, "Damaged installer", "Download it again"},
    {"configuration entry over the limit",
     [](const ByteBuffer& stub) {
       ArchiveParts parts = Compress(PlainFiles());
       parts.Entries.back().OriginalSize = MaxConfigurationSize + 1;
       return Assemble(stub, parts);
     },
     1, "Damaged installer", "Download it again"},
    {"name that its cut would make a device, without UseDirs",
     [](const ByteBuffer& stub) {
       Fixture fixture = PlainFiles();
       fixture.Files.push_back({"DIR\\NUL" + std::string(252, ' ') + "X.TXT", "device"});
       fixture.ConfigText = ConfigText({"UseDirs=0"});
       return BuildSelfExtractor(stub, fixture);
     },
     1, "Chyba aplikace", "too long"},
    {"offset text that does not convert",
     [](const ByteBuffer& stub) { return WithOffsetText(BuildSelfExtractor(stub, PlainFiles()), "12345678x"); }, 1,
     "Chyba aplikace", "EConvertError"},
    {"archive cut short inside an entry",
     [](const ByteBuffer& stub) {
       ByteBuffer program = Assemble(stub, WithStreamLast(Compress(PlainFiles()), 1));
       program.resize(program.size() - 20);
       return program;
     },
     1, "Damaged installer", "Download it again"},
    {"stream shorter than its size says",
     [](const ByteBuffer& stub) {
       ArchiveParts parts = Compress(PlainFiles());
       parts.Entries[1].OriginalSize += 100;
       return Assemble(stub, parts);
     },
     1, "Damaged installer", "Download it again"},
};

TEST_F(StubRun, BrokenArchivesStartNothing) {
  for (const BrokenRow& row : BrokenRows) {
    SCOPED_TRACE(row.name);
    Reset();
    const RunResult result = Run(row.build(HostStub()));
    EXPECT_EQ(result.exitCode, row.exitCode);
    EXPECT_TRUE(result.launches.empty());
    ASSERT_EQ(result.boxes.size(), 1u);
    EXPECT_EQ(result.boxes[0].caption, row.caption);
    std::string part = row.textPart;
    if (part.starts_with("$TMP")) part = NativeTmp() + part.substr(4);
    EXPECT_NE(result.boxes[0].text.find(part), std::string::npos) << result.boxes[0].text;
    // No terminal answered the box: its text reached stderr.
    EXPECT_NE(ReadText(work_ / "output.txt").find(row.caption), std::string::npos);
    if (std::string(row.name).find("catalog") != std::string::npos || std::string(row.name).starts_with("configuration")) {
      EXPECT_TRUE(fs::is_empty(tmp())) << "nothing unpacked";
    }
  }
}

TEST_F(StubRun, ConfigurationCutShortIsReported) {
  ByteBuffer program = BuildSelfExtractor(HostStub(), PlainFiles());
  program.resize(program.size() - 20);
  const RunResult result = Run(program);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(result.launches.empty());
  ASSERT_EQ(result.boxes.size(), 1u);
  EXPECT_EQ(result.boxes[0].caption, "Damaged installer") << result.boxes[0].text;
}

TEST_F(StubRun, FullDiskEndsTheRun) {
  // 4 KiB per file: DATA.BIN (5004 bytes) cannot be written whole.
  const RunResult result = Run(PlainFiles(), {.shellPrefix = "ulimit -f 4; trap '' XFSZ;"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(result.launches.empty());
  ASSERT_EQ(result.boxes.size(), 1u);
  EXPECT_EQ(result.boxes[0].caption, "Chyba aplikace");
  EXPECT_EQ(result.boxes[0].style, 0x2010u);
  EXPECT_NE(result.boxes[0].text.find(NativeTmp() + "DATA.BIN"), std::string::npos) << result.boxes[0].text;
  EXPECT_FALSE(fs::exists(tmp() / "REC.SH")) << "no entry after the failing one";
}

TEST_F(StubRun, TargetThatCannotBeCreatedEndsTheRun) {
  fs::create_directory(tmp() / "DATA.BIN");
  const RunResult result = Run(PlainFiles());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(result.launches.empty());
  ASSERT_EQ(result.boxes.size(), 1u);
  EXPECT_NE(result.boxes[0].text.find(NativeTmp() + "DATA.BIN"), std::string::npos) << result.boxes[0].text;
  EXPECT_EQ(ReadText(tmp() / "FIRST.TXT"), "first");
}

TEST_F(StubRun, NothingIsWrittenPastOriginalSize) {
  ArchiveParts parts = Compress(PlainFiles());
  parts.Entries[1].OriginalSize -= 4;  // the stream decodes to four bytes more
  const RunResult result = Run(Assemble(HostStub(), parts));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(ReadText(tmp() / "DATA.BIN"), std::string(5000, 'd'));
}

// A configuration Name with a directory part: written, read and deleted at one path.
TEST_F(StubRun, ConfigurationNameWithDirectoryIsOneFile) {
  Fixture fixture = PlainFiles();
  fixture.ConfigText = ConfigText({"UseDirs=0", "Executable=REC.SH", "Parameters=<TD>argv.txt"});
  ArchiveParts parts = Compress(fixture);
  parts.Entries.back().Name = "CONF\\SETUP.INI";
  fs::create_directory(tmp() / "CONF");
  std::ofstream(tmp() / "CONF/SETUP.INI") << "[VESK Configuration]\r\nExecutable=NOTHING\r\n";
  const RunResult result = Run(Assemble(HostStub(), parts));
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_EQ(result.launches.size(), 1u);
  EXPECT_EQ(result.launches[0], "\"" + NativeTmp() + "REC.SH\" " + NativeTmp() + "argv.txt");
  EXPECT_FALSE(fs::exists(tmp() / "SETUP.INI"));
  EXPECT_TRUE(fs::exists(tmp() / "CONF/SETUP.INI")) << "a file of the same name elsewhere stays";
}

// A program path that the code page cannot name is not read under a look-alike name.
TEST_F(StubRun, ProgramPathWithoutAnsiFormIsNotRead) {
  const ByteBuffer program = BuildSelfExtractor(HostStub(), PlainFiles());
  fs::create_directory(work_ / "ct");
  WriteWholeFile((work_ / "ct/setup-sfx").string(), program);  // the look-alike
  const RunResult result = Run(program, {.programName = "\xC4\x8Dt/setup-sfx"});  // c with caron
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(result.launches.empty());
  ASSERT_EQ(result.boxes.size(), 1u);
  EXPECT_EQ(result.boxes[0].caption, "Damaged installer");
  EXPECT_TRUE(fs::is_empty(tmp()));
}

// A program path longer than the stub's 255-byte buffer is not read cut short: there
// another installer could lie in wait.
TEST_F(StubRun, ProgramPathLongerThanItsBufferIsNotReadCut) {
  constexpr std::size_t PathBufferCharacters = 254;
  const std::size_t used = CorePath(work_).size() + 1;  // and the '\\' after it
  const std::string folder(100, 'f');
  ASSERT_LT(used + folder.size(), PathBufferCharacters - 1);
  std::string name = folder + "/";
  name.resize(PathBufferCharacters + 20 - used, 'n');
  const std::string cut = name.substr(0, PathBufferCharacters - used);
  fs::create_directories(work_ / folder);
  WriteWholeFile((work_ / cut).string(), BuildSelfExtractor(HostStub(), PlainFiles()));  // the other installer
  const RunResult result = Run(BuildSelfExtractor(HostStub(), PlainFiles()), {.programName = name});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(result.launches.empty());
  ASSERT_EQ(result.boxes.size(), 1u);
  EXPECT_EQ(result.boxes[0].caption, "Damaged installer");
  EXPECT_TRUE(fs::is_empty(tmp()));
}

// The configuration entry is written without its stored attributes and date, so that a
// read-only one can still be deleted.
TEST_F(StubRun, ReadOnlyDatedConfigurationIsDeleted) {
  Fixture fixture = PlainFiles();
  fixture.ConfigText = ConfigText({"UseDirs=0", "Executable=REC.SH", "Parameters=<TD>argv.txt"});
  ArchiveParts parts = Compress(fixture);
  parts.Entries.back().Attributes = static_cast<std::int32_t>(ReadOnlyArchive);
  parts.Entries.back().Date = Date1999;
  const RunResult result = Run(Assemble(HostStub(), parts));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_FALSE(fs::exists(tmp() / "SETUP.INI"));
  EXPECT_EQ(result.launches.size(), 1u) << "its options were read";
}

// --- The run's folders against another user -----------------------------------------------

constexpr uid_t Attacker = 4343;  // a second user of the machine

// Runs a shell command as the attacker; false when it could not be run or failed.
bool RunAsAttacker(const std::string& command) {
  const std::string line = "setpriv --reuid " + std::to_string(Attacker) + " --regid " + std::to_string(Attacker) +
                           " --clear-groups sh -c '" + command + "'";
  return std::system(line.c_str()) == 0;
}

std::string Quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

// The names in a folder, each folder of the run's own as "lzsfx-*", sorted.
std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(folder)) {
    const std::string name = item.path().filename().string();
    names.push_back(name.rfind("lzsfx-", 0) == 0 ? "lzsfx-*" : name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The folder of the run's own in parent (lzsfx-XXXXXX), or an empty path.
fs::path RunFolderIn(const fs::path& parent) {
  for (const auto& item : fs::directory_iterator(parent)) {
    if (item.path().filename().string().rfind("lzsfx-", 0) == 0) return item.path();
  }
  return {};
}

// Started by the stub: writes its $0 to the file named by its first argument, ends with 7.
constexpr char MarkerScript[] = "#!/bin/sh\nprintf '%s\\n' \"$0\" > \"$1.part\" && mv \"$1.part\" \"$1\"\nexit 7\n";

// A TMPDIR in which another user could rename the run's folder is not used: the run goes
// into a folder of its own in $XDG_RUNTIME_DIR, and the stub says so and where the files
// stay.
TEST_F(StubRun, ATemporaryFolderOthersCanChangeIsNotUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
  const struct {
    const char* name;
    fs::perms permissions;
    bool theirs;
  } rows[] = {
      {"writable by all, not sticky", fs::perms::all, false},
      {"writable by the group", fs::perms::owner_all | fs::perms::group_all, false},
      {"another user's", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Reset();
    const fs::path hostile = work_ / "hostile", runtime = work_ / "runtime";
    fs::create_directories(hostile);
    fs::create_directories(runtime);
    fs::permissions(hostile, row.permissions);
    fs::permissions(runtime, fs::perms::owner_all);
    if (row.theirs) {
      ASSERT_EQ(chown(hostile.c_str(), Attacker, Attacker), 0);
    }
    Fixture fixture;
    fixture.Files = {{"PROG.SH", MarkerScript}};
    fixture.ConfigText = ConfigText({"Executable=PROG.SH", "Parameters=" + (work_ / "ran").string()});
    const RunResult result =
        Run(fixture, {.shellPrefix = "export TMPDIR=" + Quoted(hostile) + " XDG_RUNTIME_DIR=" + Quoted(runtime) + ";"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(fs::is_empty(hostile));
    const fs::path folder = RunFolderIn(runtime);
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"PROG.SH"});
    const std::string output = ReadText(work_ / "output.txt");
    EXPECT_NE(output.find("The temporary folder " + hostile.string() + " can be changed by other users and is not used."),
              std::string::npos) << output;
    EXPECT_NE(output.find("The unpacked files are in " + folder.string() + "/\n"), std::string::npos) << output;
  }
}

// Another user renames the run's folder while the stub writes into it and puts a link (or a
// folder of their own) in its place: the stub holds the folder by its descriptor, so the
// rest of the run, the program it starts and the cleanup stay in the folder it made, and
// nothing happens where the link leads. TMPDIR is the user's own folder in a parent that
// anyone may write into; the stub is frozen at the swap, in the middle of a large entry.
TEST_F(StubRun, ARunFolderSwappedByAnotherUserChangesNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
  constexpr std::size_t LargeSize = 16u << 20;  // bytes: long enough to be caught mid-way
  // Compressed once for all rows; the configuration, which differs, is small.
  Fixture fixture;
  fixture.Files = {{"PROG.SH", MarkerScript}, {"LARGE.BIN", SampleData(LargeSize)}, {"SUB\\LAST.TXT", "last"}};
  const ArchiveParts payload = Compress(fixture);
  const auto program = [&](bool subfolder) {
    std::vector<std::string> lines = {"Wait=1", "Cleanup=1", "Executable=PROG.SH",
                                      "Parameters=" + (work_ / "program-ran").string()};
    if (subfolder) lines.push_back("Subfolder=1");
    fixture.Files.clear();
    fixture.ConfigText = ConfigText(lines);
    ArchiveParts parts = payload;
    const ArchiveParts configuration = Compress(fixture);
    parts.Entries.back() = configuration.Entries.back();
    parts.Entries.back().Offset = payload.Entries.back().Offset;
    parts.Streams.back() = configuration.Streams.back();
    parts.Crcs.back() = configuration.Crcs.back();
    return Assemble(HostStub(), parts);
  };
  const struct {
    const char* name;
    const char* swap;  // run as the attacker in work_; "mine" is the stub's folder
    bool subfolder;
  } rows[] = {
      {"a link to the attacker's folder", "mv open/mine open/gone && ln -s ../theirs open/mine", false},
      {"the attacker's own folder", "mv open/mine open/gone && cp -r theirs open/mine", true},
      {"a link to a folder of the victim's", "mv open/mine open/gone && ln -s ../victim open/mine", false},
      {"a link to a folder of the victim's, with Subfolder", "mv open/mine open/gone && ln -s ../victim open/mine", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Reset();
    const fs::path open = work_ / "open", mine = open / "mine", theirs = work_ / "theirs", victim = work_ / "victim";
    fs::create_directories(mine);
    fs::permissions(open, fs::perms::all);  // anyone may rename in it
    fs::permissions(mine, fs::perms::owner_all);
    // The attacker's folder holds their own setup program under the payload's names.
    fs::create_directories(theirs);
    std::ofstream(theirs / "PROG.SH") << "#!/bin/sh\ntouch " << (work_ / "attacker-ran").string() << "\n";
    fs::permissions(theirs / "PROG.SH", fs::perms::all);
    ASSERT_EQ(chown(theirs.c_str(), Attacker, Attacker), 0);
    ASSERT_EQ(chown((theirs / "PROG.SH").c_str(), Attacker, Attacker), 0);
    // The victim's own files of the same names, which the cleanup must not take.
    fs::create_directories(victim / "SUB");
    for (const char* name : {"PROG.SH", "LARGE.BIN", "SUB/LAST.TXT"}) std::ofstream(victim / name) << "the victim's own";

    bool swapped = false, caught = false;
    // Frozen once the large entry is begun; the swap is made while it stands still.
    const auto swapMidway = [&](pid_t pid) {
      std::error_code error;
      fs::path target;
      for (int attempt = 0; attempt < 100000 && target.empty(); ++attempt) {
        for (const auto& item : fs::recursive_directory_iterator(mine, error)) {
          if (item.path().filename() == "LARGE.BIN") target = item.path();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
      kill(pid, SIGSTOP);
      caught = !target.empty() && fs::file_size(target, error) < LargeSize;
      swapped = RunAsAttacker("cd " + work_.string() + " && " + row.swap);
      kill(pid, SIGCONT);
    };
    const RunResult result =
        Run(program(row.subfolder), {.shellPrefix = "export TMPDIR=" + Quoted(mine) + ";", .whileRunning = swapMidway});
    if (!caught) GTEST_SKIP() << "the large entry was complete before the swap";
    ASSERT_TRUE(swapped);
    EXPECT_EQ(result.exitCode, 7) << ReadText(work_ / "output.txt");
    EXPECT_TRUE(fs::exists(work_ / "program-ran")) << "the unpacked program ran";
    EXPECT_FALSE(fs::exists(work_ / "attacker-ran")) << "the attacker's program ran";
    // Nothing was written where the link leads, and the cleanup took nothing there.
    EXPECT_EQ(NamesIn(theirs), std::vector<std::string>{"PROG.SH"});
    for (const char* name : {"PROG.SH", "LARGE.BIN", "SUB/LAST.TXT"}) {
      EXPECT_EQ(ReadText(victim / name), "the victim's own") << name;
    }
    // The run wrote and cleaned up in its own folder, now renamed.
    EXPECT_TRUE(fs::is_empty(open / "gone")) << NamesIn(open / "gone").size();
    fs::remove_all(open);  // the attacker's things in it
  }
}

// A folder made for the run goes with what the run put there after a cancel or a failure,
// and after the program with Cleanup (read-only files included); otherwise it stays and
// the stub says where. TMPDIR is shared (sticky, writable by all), so the stub makes a
// folder of its own in it; with Subfolder the run's folder is made in the user's own TMPDIR.
TEST_F(StubRun, TheRunsOwnFolderDoesNotOutliveTheRun) {
  const struct {
    const char* name;
    std::vector<std::string> lines;
    const char* answers;
    std::function<ByteBuffer(const Fixture&)> build;
    bool shared;  // TMPDIR is shared: the stub makes a folder of its own there
    int exitCode;
    bool stays;   // the run's folder stays, and the stub names it
  } rows[] = {
      {"completed", {}, "", nullptr, true, 0, true},
      {"completed, Wait and Cleanup", {"Wait=1", "Cleanup=1"}, "", nullptr, true, 7, false},
      {"cancelled at the overwrite question", {"OverWrite=0"}, "cancel", nullptr, true, 2, false},
      {"an entry fails", {}, "", [](const Fixture& fixture) {
         ArchiveParts parts = Compress(fixture);
         parts.Entries[1].OriginalSize += 100;
         return Assemble(HostStub(), parts);
       }, true, 1, false},
      {"a bad catalog", {}, "", [](const Fixture& fixture) {
         return WithOffsetText(BuildSelfExtractor(HostStub(), fixture), "000000001");
       }, true, 1, false},
      {"Subfolder, completed", {"Subfolder=1"}, "", nullptr, false, 0, true},
      {"Subfolder, Wait and Cleanup", {"Subfolder=1", "Wait=1", "Cleanup=1"}, "", nullptr, false, 7, false},
      {"Subfolder, cancelled", {"Subfolder=1", "OverWrite=0"}, "cancel", nullptr, false, 2, false},
      {"Subfolder, an entry fails", {"Subfolder=1"}, "", [](const Fixture& fixture) {
         ArchiveParts parts = Compress(fixture);
         parts.Entries[1].OriginalSize += 100;
         return Assemble(HostStub(), parts);
       }, false, 1, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Reset();
    const fs::path shared = work_ / "shared";
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    WriteWholeFile((tmp() / "KEEP.TXT").string(), ByteBuffer{'k'});
    Fixture fixture;
    // A read-only file, and the same name twice, so that OverWrite=0 asks.
    fixture.Files = {{"READONLY.TXT", "ro", ReadOnlyArchive},
                     {"SUB\\DATA.TXT", std::string(5000, 'd')},
                     {"PROG.SH", MarkerScript},
                     {"SUB\\DATA.TXT", "again"}};
    std::vector<std::string> lines = row.lines;
    lines.push_back("Executable=PROG.SH");
    lines.push_back("Parameters=" + (work_ / "program-ran").string());
    fixture.ConfigText = ConfigText(lines);
    const ByteBuffer program = row.build ? row.build(fixture) : BuildSelfExtractor(HostStub(), fixture);
    const RunResult result =
        Run(program, {.answers = row.answers, .shellPrefix = row.shared ? "export TMPDIR=" + Quoted(shared) + ";" : ""});
    EXPECT_EQ(result.exitCode, row.exitCode);
    const fs::path parent = row.shared ? shared : tmp();
    const fs::path folder = RunFolderIn(parent);
    EXPECT_EQ(!folder.empty(), row.stays) << folder;
    const std::vector<std::string> inTmp = !row.shared && row.stays ? std::vector<std::string>{"KEEP.TXT", "lzsfx-*"}
                                                                    : std::vector<std::string>{"KEEP.TXT"};
    EXPECT_EQ(NamesIn(tmp()), inTmp);
    if (row.shared && !row.stays) {
      EXPECT_TRUE(fs::is_empty(shared));
    }
    const std::string output = ReadText(work_ / "output.txt");
    const bool named = output.find("The unpacked files are in " + folder.string() + "/") != std::string::npos;
    EXPECT_EQ(named, row.stays) << output;
    if (row.stays) {
      EXPECT_EQ(NamesIn(folder), (std::vector<std::string>{"PROG.SH", "READONLY.TXT", "SUB"}));
    }
    fs::remove(work_ / "program-ran");
  }
}

}  // namespace
}  // namespace lzsfx
