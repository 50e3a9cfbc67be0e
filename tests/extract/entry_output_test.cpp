// Target paths and directory creation of the entry output.
#include "extract/entry_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdint>
#include <string>

#include "archive/entry_table.h"
#include "common/failure.h"
#include "extract/native_path.h"
#include "platform/files.h"
#include "platform/system.h"

namespace lzsfx {
namespace {

struct TargetCase {
  const char* name;
  const char* directory;
  const char* entryName;
  bool useDirs;
  const char* expected;
};

const TargetCase TargetCases[] = {
    {"keeps directories", "C:\\TEMP\\", "SUB\\DIR\\FILE.DAT", true, "C:\\TEMP\\SUB\\DIR\\FILE.DAT"},
    {"flattens without UseDirs", "C:\\TEMP\\", "SUB\\DIR\\FILE.DAT", false, "C:\\TEMP\\FILE.DAT"},
    {"drops one leading backslash", "C:\\TEMP\\", "\\SUB\\FILE.DAT", true, "C:\\TEMP\\SUB\\FILE.DAT"},
    {"drops only one", "C:\\TEMP\\", "\\\\FILE.DAT", true, "C:\\TEMP\\\\FILE.DAT"},
    {"adds the separator", "C:\\TEMP", "FILE.DAT", true, "C:\\TEMP\\FILE.DAT"},
    {"directory entry", "C:\\TEMP\\", "SUB\\", true, "C:\\TEMP\\SUB\\"},
    {"directory entry flattened", "C:\\TEMP\\", "SUB\\", false, "C:\\TEMP\\"},
};

TEST(TargetPath, JoinsNameBelowDirectory) {
  for (const TargetCase& row : TargetCases) {
    EXPECT_EQ(TargetPath(row.directory, row.entryName, row.useDirs), row.expected) << row.name;
  }
}

// A fresh directory below the system's temporary directory, removed again at the end.
class EnsureDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = platform::TempDirectory() + "lzsfx-extract-" + info->name();
    std::filesystem::remove_all(NativePath(root_));
    ASSERT_TRUE(platform::NewDirectory(root_));
  }
  void TearDown() override {
    platform::SetWriteRoot({});  // lets go of the folders the run made and holds
    std::filesystem::remove_all(NativePath(root_));
  }

  std::string root_;
  ExtractionRun run_;  // records the folders made
};

void ExpectInvalidDirectory(ExtractionRun& run, const std::string& path) {
  try {
    EnsureDirectory(run, path);
    ADD_FAILURE() << "no failure for " << path;
  } catch (const Exception& failure) {
    EXPECT_EQ(failure.Message(), "This is not a valid directory name");
    EXPECT_STREQ(failure.ClassName(), "Exception");
  }
}

TEST_F(EnsureDirectoryTest, CreatesMissingParentsOutermostFirst) {
  EnsureDirectory(run_, root_ + "\\A\\B\\C\\");
  EXPECT_TRUE(IsDirectory(root_ + "\\A"));
  EXPECT_TRUE(IsDirectory(root_ + "\\A\\B\\C"));
  EnsureDirectory(run_, root_ + "\\A\\B\\C");  // existing: nothing to do
  // The run records them in that order, so that its cleanup removes the innermost first.
  const std::string a = root_ + "\\A";
  EXPECT_EQ(std::string(run_.CreatedFolders.data(), run_.CreatedFolders.size()),
            a + '\0' + a + "\\B" + '\0' + a + "\\B\\C" + '\0');
}

TEST_F(EnsureDirectoryTest, EntryTargetPathCreatesTheTargetsDirectory) {
  EXPECT_EQ(EntryTargetPath(run_, root_, "\\A\\B\\FILE", true), root_ + "\\A\\B\\FILE");
  EXPECT_TRUE(IsDirectory(root_ + "\\A\\B"));
  EXPECT_FALSE(IsDirectory(root_ + "\\A\\B\\FILE"));
}

TEST_F(EnsureDirectoryTest, ShortPathsCountAsExisting) {
  for (const char* path : {"C:\\", "C:", "\\", "X"}) EXPECT_NO_THROW(EnsureDirectory(run_, path)) << path;
}

TEST_F(EnsureDirectoryTest, RefusesWhatCannotBeADirectory) {
  ExpectInvalidDirectory(run_, "");
  ExpectInvalidDirectory(run_, "relative\\path");  // its outermost parent is empty
  FileHandle file = platform::CreateForWriting(root_ + "\\FILE");
  ASSERT_NE(file, InvalidFileHandle);
  platform::Close(file);
  ExpectInvalidDirectory(run_, root_ + "\\FILE\\X");  // a file stands in the way
}

// Names that the catalog reader refuses too; the extraction refuses them again, before
// anything is created.
TEST_F(EnsureDirectoryTest, UnsafeNamesAreRefusedBeforeAnythingIsCreated) {
  const ExtractionOptions options;
  for (const char* name : {"..\\ESCAPED", "A\\..\\..\\ESCAPED", "C:\\ESCAPED", "A\\B:STREAM", "CON"}) {
    run_.Entries.Clear();
    ASSERT_TRUE(run_.Entries.Add(std::string(name) + "\t5\t1\t32\t36526\t0"));
    try {
      ExtractEntry(run_, 0, root_ + "\\A", options);
      ADD_FAILURE() << "no failure for " << name;
    } catch (const Exception& failure) {
      EXPECT_NE(failure.Message().find(name), std::string::npos) << failure.Message();
    }
  }
  EXPECT_FALSE(std::filesystem::exists(NativePath(root_ + "\\A")));
  EXPECT_FALSE(std::filesystem::exists(NativePath(root_ + "\\ESCAPED")));
}

}  // namespace
}  // namespace lzsfx
