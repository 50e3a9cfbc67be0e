// The folder the builder extracts into, prepared by someone else: links planted in it
// beforehand, and swapped in between a check and the create or while a file is open.
// Nothing outside it is written, replaced or changed. Natively and under wine64.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/destination_folder.h"
#include "scratch_directory.h"

namespace lzsfx::platform {
namespace {

namespace fs = std::filesystem;

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string ReadNative(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::error_code LinkOnTheWay = std::make_error_code(std::errc::too_many_symbolic_link_levels);

class DestinationFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(directory_.Created());
    base_ = NativePath(directory_ / "x").parent_path();
    fs::create_directories(base_ / "dest");
    fs::create_directories(base_ / "outside");
    std::ofstream(base_ / "outside" / "victim") << "old";
    fs::permissions(base_ / "outside" / "victim", fs::perms::owner_read);
  }

  // Plants a link; false when this system makes none here.
  bool Link(const fs::path& target, const std::string& name, bool toFolder) {
    std::error_code error;
    if (toFolder) {
      fs::create_directory_symlink(target, base_ / "dest" / name, error);
    } else {
      fs::create_symlink(target, base_ / "dest" / name, error);
    }
    if (error) linkError_ = error.message();
    return !error;
  }

  // Only the victim is outside, unchanged and still read-only.
  void ExpectOutsideUntouched() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(base_ / "outside")) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"victim"});
    EXPECT_EQ(ReadNative(base_ / "outside" / "victim"), "old");
    EXPECT_EQ(fs::status(base_ / "outside" / "victim").permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_FALSE(fs::exists(base_ / "escaped"));
  }

  ScratchDirectory directory_;
  fs::path base_;
  std::string linkError_;
};

TEST_F(DestinationFolderTest, PlantedLinksAreNeverFollowed) {
  if (!Link(base_ / "outside", "folder", true) || !Link(base_ / "outside" / "victim", "file", false) ||
      !Link(base_ / "outside" / "missing", "dangling", false) || !Link(base_, "up", true)) {
    GTEST_SKIP() << "this system makes no links here: " << linkError_;
  }
  DestinationFolder destination(Utf8(base_ / "dest"));
  ASSERT_FALSE(destination.OpenError()) << destination.OpenError().message();

  const struct {
    const char* relative;
    std::error_code create;  // what creating a file there gives
  } places[] = {
      {"folder/new", LinkOnTheWay},
      {"up/escaped", LinkOnTheWay},
      {"file", std::make_error_code(std::errc::file_exists)},
      {"dangling", std::make_error_code(std::errc::file_exists)},
  };
  for (const auto& place : places) {
    NewFile file;
    EXPECT_EQ(destination.CreateNewFile(place.relative, file), place.create) << place.relative;
  }
  EXPECT_EQ(destination.MakeFolder("folder/sub"), LinkOnTheWay);
  EXPECT_EQ(destination.MakeFolder("folder"), LinkOnTheWay) << "a link to a folder is no folder";
  EXPECT_EQ(destination.RemoveName("folder/victim"), LinkOnTheWay);
  for (const char* name : {"folder", "file", "dangling", "up"}) EXPECT_EQ(destination.KindOf(name), NameKind::Other) << name;

  // A link is removed itself, and then the name is free for a file of our own.
  for (const char* name : {"file", "dangling", "folder"}) {
    EXPECT_FALSE(destination.RemoveName(name)) << name;
    EXPECT_EQ(destination.KindOf(name), NameKind::Missing) << name;
  }
  NewFile file;
  EXPECT_FALSE(destination.CreateNewFile("file", file));
  ExpectOutsideUntouched();
}

// Without links: files are only made new, dated and made read-only through their handle,
// and replaced by removing the name, read-only or not; a folder is never removed.
TEST_F(DestinationFolderTest, FilesAreMadeNewAndReplacedByName) {
  DestinationFolder destination(Utf8(base_ / "dest"));
  ASSERT_FALSE(destination.OpenError()) << destination.OpenError().message();
  ASSERT_FALSE(destination.MakeFolder("sub"));
  EXPECT_FALSE(destination.MakeFolder("sub")) << "an existing folder is fine";
  NewFile file;
  ASSERT_FALSE(destination.CreateNewFile("sub/file", file));
  const std::string text = "new";
  EXPECT_FALSE(file.Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
  const auto lastWrite = std::chrono::sys_seconds(std::chrono::seconds(946728000));  // 2000-01-01 12:00 UTC
  EXPECT_FALSE(file.Finish(lastWrite, AttributeReadOnly));
  const fs::path made = base_ / "dest" / "sub" / "file";
  EXPECT_EQ(ReadNative(made), "new");
  EXPECT_EQ(fs::status(made).permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_EQ(std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(fs::last_write_time(made))),
            lastWrite);
  EXPECT_EQ(destination.KindOf("sub/file"), NameKind::File);
  EXPECT_EQ(destination.KindOf("sub"), NameKind::Folder);

  EXPECT_EQ(destination.CreateNewFile("sub/file", file), std::make_error_code(std::errc::file_exists));
  EXPECT_TRUE(destination.MakeFolder("sub/file")) << "a file is no folder";
  EXPECT_TRUE(destination.CreateNewFile("sub/file/below", file));
  EXPECT_TRUE(destination.RemoveName("sub")) << "a folder is never removed";
  EXPECT_FALSE(destination.RemoveName("sub/file")) << "a read-only file is replaced too";
  EXPECT_EQ(destination.KindOf("sub/file"), NameKind::Missing);
  for (const char* unplain : {"", "/abs", "sub/../x", "./x", "sub//x", "sub/"}) {
    EXPECT_EQ(destination.CreateNewFile(unplain, file), std::make_error_code(std::errc::invalid_argument)) << unplain;
  }
  EXPECT_FALSE(fs::exists(base_ / "x"));
  EXPECT_TRUE(DestinationFolder(Utf8(base_ / "missing")).OpenError());
}

// Whatever a check found, the create itself never follows a link: one planted after the
// check, or a folder on the way swapped for a link after it was made, makes it fail.
TEST_F(DestinationFolderTest, LinksSwappedInAfterTheCheckAreNeverFollowed) {
  DestinationFolder destination(Utf8(base_ / "dest"));
  ASSERT_FALSE(destination.MakeFolder("sub"));
  ASSERT_EQ(destination.KindOf("sub/name"), NameKind::Missing);
  if (!Link(base_ / "outside" / "victim", "sub/name", false)) GTEST_SKIP() << "this system makes no links here: " << linkError_;
  NewFile file;
  EXPECT_EQ(destination.CreateNewFile("sub/name", file), std::make_error_code(std::errc::file_exists));

  fs::rename(base_ / "dest" / "sub", base_ / "dest" / "moved");
  ASSERT_TRUE(Link(base_ / "outside", "sub", true));
  EXPECT_EQ(destination.CreateNewFile("sub/other", file), LinkOnTheWay);
  EXPECT_EQ(destination.MakeFolder("sub/deeper"), LinkOnTheWay);
  ExpectOutsideUntouched();
}

}  // namespace
}  // namespace lzsfx::platform
