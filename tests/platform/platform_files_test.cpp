// The file operations of the seam, with the results the Win32 calls give: natively over
// the POSIX layer and under wine64 over the real calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <vector>

#include "platform/files.h"
#include "scratch_directory.h"

namespace lzsfx::platform {
namespace {

class PlatformFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(directory.Created()); }
  ScratchDirectory directory;
};

std::string ReadAll(FileHandle file, std::uint32_t count) {
  std::string bytes(count, '\0');
  std::uint32_t got = 0;
  if (!Read(file, bytes.data(), count, got)) return "<failed>";
  bytes.resize(got);
  return bytes;
}

TEST_F(PlatformFilesTest, WritesReadsAndSeeks) {
  const std::string path = directory / "data.bin";
  FileHandle file = CreateForWriting(path);
  ASSERT_NE(file, InvalidFileHandle);
  std::uint32_t written = 0;
  ASSERT_TRUE(Write(file, "0123456789", 10, written));
  EXPECT_EQ(written, 10u);
  EXPECT_EQ(FileSize(file), 10);
  EXPECT_EQ(Tell(file), 10);
  Close(file);

  file = OpenForReading(path);
  ASSERT_NE(file, InvalidFileHandle);
  EXPECT_TRUE(Seek(file, 4));
  EXPECT_EQ(ReadAll(file, 3), "456");
  EXPECT_FALSE(Seek(file, -1));
  EXPECT_EQ(Tell(file), 7) << "a failed seek leaves the position";
  EXPECT_EQ(ReadAll(file, 100), "789") << "fewer bytes at the end of the file";
  EXPECT_EQ(ReadAll(file, 100), "");
  Close(file);

  // A file is only ever created new: what is there must be removed first.
  EXPECT_EQ(CreateForWriting(path), InvalidFileHandle);
  ASSERT_TRUE(RemoveFile(path));
  file = CreateForWriting(path);
  EXPECT_EQ(FileSize(file), 0);
  Close(file);
}

// Reads of every size at scattered positions, as a run makes them (catalog fields, a word
// of the integrity record, blocks of entry data), and two files read in turn: each read
// gives the file's bytes at the position Seek set or the previous read left.
TEST_F(PlatformFilesTest, ScatteredReadsGiveTheBytesAtTheirPosition) {
  std::string content(100000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  ASSERT_TRUE(directory.WriteFile("big", content));
  ASSERT_TRUE(directory.WriteFile("small", "abcdefgh"));
  const FileHandle big = OpenForReading(directory / "big");
  const FileHandle small = OpenForReading(directory / "small");
  ASSERT_NE(big, InvalidFileHandle);
  ASSERT_NE(small, InvalidFileHandle);

  const struct {
    std::int32_t seekTo;  // -1: read on from where the last read ended
    std::uint32_t count;
  } reads[] = {
      {0, 1},        {-1, 2},   {-1, 255},  {99990, 4}, {300, 4096}, {-1, 1},     {99996, 4},
      {8190, 5},     {-1, 20000}, {-1, 3},  {65530, 100}, {99990, 50}, {-1, 10}, {100000, 1},
      {4, 1},        {-1, 70000},
  };
  std::int64_t position = 0;
  char smallByte = 'a';
  for (const auto& read : reads) {
    if (read.seekTo >= 0) {
      ASSERT_TRUE(Seek(big, read.seekTo));
      position = read.seekTo;
    }
    const std::string expected = content.substr(std::min<std::size_t>(position, content.size()), read.count);
    EXPECT_EQ(ReadAll(big, read.count), expected) << "at " << position << ", " << read.count << " bytes";
    position += static_cast<std::int64_t>(expected.size());
    EXPECT_EQ(Tell(big), position);
    // The other file keeps its own position meanwhile.
    if (smallByte <= 'h') {
      EXPECT_EQ(ReadAll(small, 1), std::string(1, smallByte++));
    }
  }
  Close(big);
  Close(small);

  // A file both written and read: what is read is what was written at that position.
  const FileHandle both = CreateForWriting(directory / "both");
  ASSERT_NE(both, InvalidFileHandle);
  std::uint32_t written = 0;
  ASSERT_TRUE(Write(both, "0123456789", 10, written));
  ASSERT_TRUE(Seek(both, 2));
  EXPECT_EQ(ReadAll(both, 3), "234");
  ASSERT_TRUE(Write(both, "xy", 2, written));
  EXPECT_EQ(Tell(both), 7);
  EXPECT_EQ(ReadAll(both, 10), "789");
  ASSERT_TRUE(Seek(both, 0));
  EXPECT_EQ(ReadAll(both, 10), "01234xy789");
  Close(both);
}

// Folders below the write root that change between two calls: one removed and made anew
// is written into again, and one renamed away with a link planted in its place leads no
// write outside the root.
TEST_F(PlatformFilesTest, FoldersChangedBetweenWritesBelowTheWriteRoot) {
  namespace fs = std::filesystem;
  ASSERT_TRUE(NewDirectory(directory / "outside"));
  ASSERT_TRUE(NewDirectory(directory / "dest"));
  const std::string dest = directory / "dest\\";
  ASSERT_TRUE(SetWriteRoot(dest));
  const auto create = [](const std::string& path) {
    const FileHandle file = CreateForWriting(path);
    Close(file);
    return file != InvalidFileHandle;
  };

  ASSERT_TRUE(NewDirectory(dest + "again"));
  ASSERT_TRUE(create(dest + "again\\first"));
  ASSERT_TRUE(RemoveFile(dest + "again\\first"));
  ASSERT_TRUE(RemoveEmptyDirectory(dest + "again"));
  ASSERT_TRUE(NewDirectory(dest + "again"));
  EXPECT_TRUE(create(dest + "again\\second"));
  EXPECT_TRUE(fs::exists(NativePath(dest + "again\\second")));

  ASSERT_TRUE(NewDirectory(dest + "moved"));
  ASSERT_TRUE(create(dest + "moved\\first"));
  std::error_code error;
  fs::rename(NativePath(dest + "moved"), NativePath(dest + "elsewhere"), error);
  if (!error) fs::create_directory_symlink(NativePath(directory / "outside"), NativePath(dest + "moved"), error);
  if (error) GTEST_SKIP() << "this system makes no links here: " << error.message();
  create(dest + "moved\\second");
  SetLastWriteDosTime(dest + "moved\\first", 0x2A4A6000);
  NewDirectory(dest + "moved\\sub");
  ASSERT_TRUE(SetWriteRoot({}));
  EXPECT_TRUE(fs::is_empty(NativePath(directory / "outside")));
}

// Links planted in the folder the extraction writes below: whatever is asked, nothing
// outside it is created, written, removed, re-dated or given other attributes, and the
// folder itself keeps its own.
TEST_F(PlatformFilesTest, NothingBelowTheWriteRootGoesThroughALink) {
  namespace fs = std::filesystem;
  ASSERT_TRUE(NewDirectory(directory / "outside"));
  ASSERT_TRUE(NewDirectory(directory / "dest"));
  ASSERT_TRUE(directory.WriteFile("outside\\victim", "old"));
  ASSERT_TRUE(SetAttributes(directory / "outside\\victim", AttributeReadOnly));
  std::error_code error;
  fs::create_directory_symlink(NativePath(directory / "outside"), NativePath(directory / "dest\\folder"), error);
  if (!error) fs::create_symlink(NativePath(directory / "outside\\victim"), NativePath(directory / "dest\\file"), error);
  if (error) GTEST_SKIP() << "this system makes no links here: " << error.message();
  const std::string dest = directory / "dest\\";
  ASSERT_TRUE(SetWriteRoot(dest));

  const struct {
    const char* what;
    bool (*attempt)(const std::string& dest);
  } attempts[] = {
      {"create through a folder link", [](const std::string& d) { return CreateForWriting(d + "folder\\new") != InvalidFileHandle; }},
      {"create a folder through it", [](const std::string& d) { return NewDirectory(d + "folder\\sub"); }},
      {"create at a file link", [](const std::string& d) { return CreateForWriting(d + "file") != InvalidFileHandle; }},
      {"open a file link to write", [](const std::string& d) { return OpenForWriting(d + "file") != InvalidFileHandle; }},
      {"date through a file link", [](const std::string& d) { return SetLastWriteDosTime(d + "file", 0x2A4A6000); }},
      {"date through a folder link", [](const std::string& d) { return SetLastWriteDosTime(d + "folder\\victim", 0x2A4A6000); }},
      {"clear attributes through a folder link", [](const std::string& d) { return SetAttributes(d + "folder\\victim", 0); }},
      {"remove through a folder link", [](const std::string& d) { return RemoveFile(d + "folder\\victim"); }},
      {"attributes of the folder itself", [](const std::string& d) { return SetAttributes(d, AttributeHidden); }},
  };
  for (const auto& a : attempts) EXPECT_FALSE(a.attempt(dest)) << a.what;
  // A file link's own attributes are not its target's, and removing it removes the link.
  SetAttributes(dest + "file", 0);
  EXPECT_TRUE(RemoveFile(dest + "file"));
  ASSERT_TRUE(SetWriteRoot({}));

  EXPECT_EQ(GetAttributes(directory / "outside\\victim") & AttributeReadOnly, AttributeReadOnly);
  EXPECT_EQ(GetAttributes(dest) & AttributeHidden, 0u);
  EXPECT_EQ(fs::file_size(NativePath(directory / "outside\\victim")), 3u);
  std::vector<std::string> outside;
  for (const auto& entry : fs::directory_iterator(NativePath(directory / "outside"))) {
    outside.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(outside, std::vector<std::string>{"victim"});
  EXPECT_FALSE(fs::exists(fs::symlink_status(NativePath(dest + "file"))));
}

TEST_F(PlatformFilesTest, OpenFailsForMissingFilesAndDirectories) {
  EXPECT_EQ(OpenForReading(directory / "missing"), InvalidFileHandle);
  EXPECT_EQ(OpenForWriting(directory / "missing"), InvalidFileHandle);
  ASSERT_TRUE(NewDirectory(directory / "sub"));
  EXPECT_EQ(OpenForReading(directory / "sub"), InvalidFileHandle);
  EXPECT_EQ(CreateForWriting(directory / "sub"), InvalidFileHandle);
  EXPECT_EQ(CreateForWriting(directory / "missing\\file"), InvalidFileHandle);
}

TEST_F(PlatformFilesTest, DirectoriesAreNoFiles) {
  EXPECT_TRUE(NewDirectory(directory / "sub"));
  EXPECT_FALSE(NewDirectory(directory / "sub")) << "it exists already";
  EXPECT_FALSE(NewDirectory(directory / "a\\b")) << "no parents are made";
  EXPECT_EQ(GetAttributes(directory / "sub"), AttributeDirectory);
  EXPECT_FALSE(FileExists(directory / "sub"));
  EXPECT_FALSE(RemoveFile(directory / "sub"));

  ASSERT_TRUE(directory.WriteFile("f", "x"));
  EXPECT_TRUE(FileExists(directory / "f"));
  EXPECT_FALSE(FileExists(directory / "g"));
  EXPECT_EQ(GetAttributes(directory / "g"), InvalidFileAttributes);
}

TEST_F(PlatformFilesTest, ReadOnlyFileCanBeNeitherWrittenNorDeleted) {
  const std::string path = directory / "f";
  ASSERT_TRUE(directory.WriteFile("f", "x"));
  EXPECT_EQ(GetAttributes(path), AttributeArchive);

  ASSERT_TRUE(SetAttributes(path, AttributeReadOnly | AttributeArchive));
  EXPECT_EQ(GetAttributes(path), AttributeReadOnly | AttributeArchive);
#ifndef _WIN32
  // Windows refuses these too; Wine decides by the Unix permissions, which do not stop
  // root, and the tests may run as root.
  for (const FileHandle writer : {OpenForWriting(path), CreateForWriting(path)}) {
    EXPECT_EQ(writer, InvalidFileHandle);
    Close(writer);
  }
#endif
  EXPECT_FALSE(RemoveFile(path));
  const FileHandle reader = OpenForReading(path);
  EXPECT_NE(reader, InvalidFileHandle) << "reading is still allowed";
  Close(reader);

  // Value 0 clears the read-only bit, as the extraction does before it replaces a file.
  ASSERT_TRUE(SetAttributes(path, 0));
  EXPECT_EQ(GetAttributes(path) & AttributeReadOnly, 0u);
  EXPECT_TRUE(RemoveFile(path));
  EXPECT_FALSE(FileExists(path));
  EXPECT_FALSE(SetAttributes(path, 0)) << "nothing there";
}

// Packed MS-DOS date and time: date in the high 16 bits, time of day in the low 16.
constexpr std::uint32_t PackDos(int year, int month, int day, int hour, int minute, int second) {
  const std::uint32_t date = day + month * 32 + (year - 1980) * 512;
  const std::uint32_t time = second / 2 + minute * 32 + hour * 2048;
  return date << 16 | time;
}

std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

std::time_t LastWriteTime(const std::string& path) {
  const auto written = std::filesystem::last_write_time(NativePath(path));
  return std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
}

TEST_F(PlatformFilesTest, DosTimeSetsTheLastWriteTimeAsLocalTime) {
  const std::string path = directory / "f";
  ASSERT_TRUE(directory.WriteFile("f", "x"));
  // Winter dates: the local offset of the date and of today agree in every zone rule.
  ASSERT_TRUE(SetLastWriteDosTime(path, PackDos(1999, 1, 12, 12, 20, 58)));
  EXPECT_EQ(LastWriteTime(path), LocalTime(1999, 1, 12, 12, 20, 58));
  ASSERT_TRUE(SetLastWriteDosTime(path, PackDos(2099, 12, 31, 23, 59, 59)));
  EXPECT_EQ(LastWriteTime(path), LocalTime(2099, 12, 31, 23, 59, 58)) << "two-second steps";
}

TEST_F(PlatformFilesTest, InvalidDosTimeSetsNothing) {
  const std::string path = directory / "f";
  ASSERT_TRUE(directory.WriteFile("f", "x"));
  ASSERT_TRUE(SetLastWriteDosTime(path, PackDos(2001, 2, 3, 4, 5, 6)));
  const std::time_t before = LastWriteTime(path);
  // Fields out of their range: the POSIX layer refuses them rather than move the time
  // to another day; the system's own call may normalize them instead (Wine does), so
  // there only the values without any reading are checked.
  enum class Refused { Everywhere, ByPosixLayer };
  const struct {
    const char* name;
    std::uint32_t packed;
    Refused refused;
  } invalid[] = {
      {"zero", 0, Refused::Everywhere},
      {"month 0", PackDos(2001, 0, 3, 4, 5, 6), Refused::Everywhere},
      {"month 13", PackDos(2001, 13, 3, 4, 5, 6), Refused::Everywhere},
      {"day 0", PackDos(2001, 2, 0, 4, 5, 6), Refused::Everywhere},
      {"February 29 of a common year", PackDos(2001, 2, 29, 4, 5, 6), Refused::ByPosixLayer},
      {"hour 24", PackDos(2001, 2, 3, 24, 5, 6), Refused::ByPosixLayer},
      {"minute 60", PackDos(2001, 2, 3, 4, 60, 6), Refused::ByPosixLayer},
      {"second 62", PackDos(2001, 2, 3, 4, 5, 62), Refused::ByPosixLayer},
  };
#ifdef _WIN32
  constexpr bool posixLayer = false;
#else
  constexpr bool posixLayer = true;
#endif
  for (const auto& row : invalid) {
    if (row.refused == Refused::ByPosixLayer && !posixLayer) continue;
    EXPECT_FALSE(SetLastWriteDosTime(path, row.packed)) << row.name;
    EXPECT_EQ(LastWriteTime(path), before) << row.name;
  }
  EXPECT_TRUE(SetLastWriteDosTime(path, PackDos(2004, 2, 29, 0, 0, 0))) << "leap day";
  EXPECT_FALSE(SetLastWriteDosTime(directory / "missing", PackDos(2004, 2, 29, 0, 0, 0)));
}

}  // namespace
}  // namespace lzsfx::platform
