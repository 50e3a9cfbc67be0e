// The extraction run in-process over the POSIX layer: the program file and its archive
// offset come through the layer's test hooks, the window is the recording one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "archive/integrity_record.h"
#include "extract/extraction_run.h"
#include "common/failure.h"
#include "extract/extracted_files.h"
#include "extract/extraction_driver.h"
#include "extract/native_path.h"
#include "platform/files.h"
#include "support/archive_builder.h"
#include "support/posix_test_hooks.h"
#include "support/recording_progress_dialog.h"

namespace lzsfx {
namespace {

namespace fs = std::filesystem;
using namespace test_support;

class RunExtractionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = fs::temp_directory_path() /
            ("lzsfx-run-extraction-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "-" + std::to_string(getpid()));
    fs::remove_all(work_);
    fs::create_directories(work_ / "out");
    platform::testing::SetStringResource(1, "000000000");
    platform::testing::SetProgramPath(CorePath(work_ / "program"));
  }
  void TearDown() override {
    platform::testing::ResetAll();
    fs::remove_all(work_);
  }

  void WriteProgram(const ByteBuffer& archive) { WriteProgramFile((work_ / "program").string(), {}, 0, archive); }
  std::string Destination() const { return CorePath(work_ / "out") + "\\"; }
  // The destination as messages and the launch command show it.
  std::string ShownDestination() const { return (work_ / "out").string() + "/"; }

  fs::path work_;
  ExtractionRun run_;
};

// The window is about to go when the run ends; after a failure it is still up behind the
// report and stays the run's.
TEST_F(RunExtractionTest, ProgressWindowIsTheRunsOnlyWhileItLasts) {
  RecordingProgressDialog window;
  WriteProgram(BuildArchive({{"A.TXT", "alpha"}}, "[VESK Configuration]\r\nExecutable=A.TXT\r\n"));
  EXPECT_EQ(RunExtraction(run_, &window, Destination()).LaunchCommand, "\"" + ShownDestination() + "A.TXT\"");
  EXPECT_EQ(run_.Progress.Window, nullptr);
  EXPECT_FALSE(window.textChanges.empty()) << "the run reported to the window";

  ByteBuffer cut = BuildArchive({{"A.TXT", std::string(5000, 'a')}}, "[VESK Configuration]\r\n");
  cut.resize(cut.size() - 20);  // inside the configuration entry
  WriteProgram(cut);
  EXPECT_THROW(RunExtraction(run_, &window, Destination()), Exception);
  EXPECT_EQ(run_.Progress.Window, &window);
}

// An archive as the builder writes it, integrity record included; the record's CRC of the
// entry wrongCrc (if any) is off by one bit.
ByteBuffer ArchiveWithRecord(const std::vector<ArchiveFile>& files, const std::string& configurationText,
                             std::size_t wrongCrc = SIZE_MAX) {
  ArchiveParts parts = CompressArchive(files, configurationText);
  if (wrongCrc < parts.Crcs.size()) parts.Crcs[wrongCrc] ^= 1;
  return ArchiveBytes(parts, WithRecord::Yes);
}

// The record is checked as each entry is written: a wrong CRC ends the run naming the file
// and leaves no file of that entry. The same installer without a record is read through the
// same paths, unchecked.
TEST_F(RunExtractionTest, EntryCrcFromTheIntegrityRecord) {
  RecordingProgressDialog window;
  const std::vector<ArchiveFile> files = {{"A.TXT", "alpha"}, {"B.TXT", std::string(9000, 'b')}, {"C.TXT", "gamma"}};
  const std::string configuration = "[VESK Configuration]\r\nExecutable=A.TXT\r\n";

  WriteProgram(ArchiveWithRecord(files, configuration));
  EXPECT_FALSE(RunExtraction(run_, &window, Destination()).LaunchCommand.empty());
  EXPECT_EQ(run_.IntegrityRecordAt, static_cast<std::int64_t>(fs::file_size(work_ / "program")) -
                                         static_cast<std::int64_t>(IntegrityRecordSize(4)));

  fs::remove_all(work_ / "out");
  fs::create_directories(work_ / "out");
  WriteProgram(ArchiveWithRecord(files, configuration, 1));
  try {
    RunExtraction(run_, &window, Destination()).LaunchCommand;
    ADD_FAILURE() << "a wrong CRC passed";
  } catch (const Exception& failure) {
    EXPECT_EQ(std::string(failure.Message().data(), failure.Message().size()),
              "The archive data of " + ShownDestination() + "B.TXT does not match its CRC-32: the installer is damaged");
  }
  EXPECT_TRUE(fs::exists(work_ / "out/A.TXT"));
  EXPECT_FALSE(fs::exists(work_ / "out/B.TXT")) << "the damaged entry's file stays";
  EXPECT_FALSE(fs::exists(work_ / "out/C.TXT"));

  fs::remove_all(work_ / "out");
  fs::create_directories(work_ / "out");
  WriteProgram(ArchiveBytes(CompressArchive(files, configuration), WithRecord::No));
  EXPECT_FALSE(RunExtraction(run_, &window, Destination()).LaunchCommand.empty());
  EXPECT_EQ(run_.IntegrityRecordAt, 0) << "no record is checked";
  EXPECT_EQ(fs::file_size(work_ / "out/B.TXT"), 9000u);
  EXPECT_TRUE(fs::exists(work_ / "out/C.TXT"));
}

// A record that is there but damaged refuses the installer before anything is written.
TEST_F(RunExtractionTest, DamagedIntegrityRecordWritesNothing) {
  RecordingProgressDialog window;
  ByteBuffer archive = ArchiveWithRecord({{"A.TXT", "alpha"}}, "[VESK Configuration]\r\n");
  archive[archive.size() - 2] ^= 0x10;  // the record's own CRC
  WriteProgram(archive);
  EXPECT_THROW(RunExtraction(run_, &window, Destination()), Exception);
  EXPECT_TRUE(fs::is_empty(work_ / "out"));
}

}  // namespace
}  // namespace lzsfx

namespace lzsfx {
namespace {

// The run's own folder is always a new one: a name that is taken, by a link to a folder
// elsewhere, by a folder or by a file, is passed over, and what was there stays as it was.
TEST(RunFolder, IsCreatedNewPastWhateverHoldsItsName) {
  const fs::path parent = fs::temp_directory_path() / ("lzsfx-run-folder-" + std::to_string(getpid()));
  const fs::path outside = parent / "outside";
  fs::create_directories(outside);
  const std::string core = CorePath(parent);
  constexpr std::uint32_t Seed = 0x1234;
  ExtractionRun run;

  const std::string first = CreateRunFolder(run, core, Seed).c_str();
  ASSERT_FALSE(first.empty());
  fs::remove(NativePath(first));
  fs::create_directory_symlink(outside, NativePath(first.substr(0, first.size() - 1)));
  const std::string second = CreateRunFolder(run, core, Seed).c_str();
  ASSERT_FALSE(second.empty());
  EXPECT_NE(second, first);
  fs::remove(NativePath(second));
  fs::create_directory(NativePath(second));
  fs::create_directory(NativePath(second) / "theirs");
  const std::string third = CreateRunFolder(run, core, Seed).c_str();
  EXPECT_NE(third, first);
  EXPECT_NE(third, second);

  const fs::path made = NativePath(third.substr(0, third.size() - 1));
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(made)));
  EXPECT_TRUE(fs::is_empty(made));
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_TRUE(fs::exists(NativePath(second) / "theirs"));

  // Cleanup removes only the folder this run made; the link and the other folder stay.
  ASSERT_TRUE(platform::SetWriteRoot(core));
  RemoveExtractedFiles(run);
  EXPECT_FALSE(fs::exists(made));
  EXPECT_TRUE(fs::is_symlink(NativePath(first.substr(0, first.size() - 1))));
  EXPECT_TRUE(fs::exists(NativePath(second) / "theirs"));
  fs::remove_all(parent);
}

}  // namespace
}  // namespace lzsfx
