// ReadCatalog in-process, over the POSIX platform with its test hooks: string resource 1,
// the program path and the message boxes are the hooks'; the program file is real.
#include "extract/program_catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "archive/archive_writer.h"
#include "archive/catalog_reader.h"
#include "archive/entry_table.h"
#include "archive/worked_example.h"
#include "extract/extraction_run.h"
#include "common/failure.h"
#include "common/number_text.h"
#include "common/runtime_text.h"
#include "platform/system.h"
#include "support/archive_builder.h"
#include "support/posix_test_hooks.h"

namespace lzsfx {
namespace {

namespace hooks = platform::testing;

// The archive offset of the worked example; "000046592" in SetOffsetText is the same value as nine
// decimal digits, so the catalog lands where string resource 1 says it is.
constexpr std::int32_t ExampleOffset = 46592;

// Turns the generic path into backslash separators, the form in which SetProgramPath is given the
// path and in which run_.ArchivePath is compared.
std::string WindowsPath(const std::filesystem::path& path) {
  std::string text = path.string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

// Each test gets its own directory, named from the run's random seed and the test's name, so that
// repeated or parallel runs do not share a program file; the hooks are reset both before and after
// each test.
class ReadCatalogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = std::filesystem::temp_directory_path() /
                 ("lzsfx-read-catalog-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory_);
    program_ = WindowsPath(directory_ / "setup.exe");
    hooks::ResetAll();
    // One scripted OK answer, for the single failure box a failing read shows.
    hooks::ScriptMessageBoxAnswers({platform::IdOk});
    hooks::SetProgramPath(program_);
    run_.Entries.Clear();
  }

  void TearDown() override {
    hooks::ResetAll();
    run_.Entries.Clear();
    std::filesystem::remove_all(directory_);
  }

  // The program file: a zeroed image of offset bytes, then the catalog, then data.
  void WriteProgram(std::int32_t offset, const ByteBuffer& archive) {
    test_support::WriteProgramFile((directory_ / "setup.exe").string(), {'M', 'Z'}, offset, archive);
  }

  // String resource 1 carries the archive offset as decimal text, which ReadCatalog converts to
  // find the catalog.
  void SetOffsetText(const std::string& text) { hooks::SetStringResource(1, text); }

  // A failing read must show exactly one box, with the damaged-installer text, caption and style,
  // and no second message.
  void ExpectOneFailureBox() {
    const auto& boxes = hooks::MessageBoxesShown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, RuntimeTextSource(RuntimeTextId::DamagedInstaller));
    EXPECT_EQ(boxes[0].caption, "Damaged installer");
    EXPECT_EQ(boxes[0].style, 0x10u);
  }

  std::filesystem::path directory_;
  std::string program_;
  ExtractionRun run_;
};

// The example catalog, its end tag, and then 620 filler bytes, so that data follows the catalog as
// in a real program file.
ByteBuffer ExampleArchive() {
  ByteBuffer archive = test::ExampleCatalogStart;
  archive.push_back(TagEnd);
  archive.insert(archive.end(), 620, 0x5A);
  return archive;
}

TEST_F(ReadCatalogTest, ReadsTheCatalogAtTheStoredOffset) {
  WriteProgram(ExampleOffset, ExampleArchive());
  SetOffsetText("000046592");

  EXPECT_TRUE(ReadCatalog(run_));
  EXPECT_TRUE(hooks::MessageBoxesShown().empty());
  EXPECT_EQ(run_.ArchivePath, program_);
  // Data begins right after the catalog: the example catalog with its end tag takes 41 bytes, so
  // DataStart is 46592 + 41 = 46633.
  EXPECT_EQ(run_.DataStart, ExampleOffset + 41);
  ASSERT_EQ(run_.Entries.Count(), 1);
  EXPECT_EQ(run_.Entries.Line(0), test::ExampleLine);
}

TEST_F(ReadCatalogTest, BadCatalogShowsOneBoxAndKeepsTheLinesReadBefore) {
  ByteBuffer archive = test::ExampleCatalogStart;
  archive.push_back(0x07);  // no tag of the format where the next Name would begin
  WriteProgram(ExampleOffset, archive);
  SetOffsetText("000046592");
  // A preset DataStart shows that a failed read leaves it untouched, while the line read before
  // the bad byte stays in Entries.
  run_.DataStart = 12345;

  EXPECT_FALSE(ReadCatalog(run_));
  ExpectOneFailureBox();
  EXPECT_EQ(run_.ArchivePath, program_);
  EXPECT_EQ(run_.DataStart, 12345);
  ASSERT_EQ(run_.Entries.Count(), 1);
  EXPECT_EQ(run_.Entries.Line(0), test::ExampleLine);
}

// A run needs the configuration entry, and reads it whole: no entries, or a configuration
// entry beyond the limit, is a damaged archive like a bad catalog.
TEST_F(ReadCatalogTest, ArchivesARunCannotUseEndInTheFailureBox) {
  // Only the name and the original size vary. The third case accepts A.TXT above the limit, so the
  // limit applies only to the configuration entry, which is the last one in each case.
  const auto entry = [](const char* name, std::int32_t originalSize) {
    return CatalogEntry{name, originalSize, 0, 0, 0x20, 36201.0L};
  };
  const struct {
    const char* what;
    std::vector<CatalogEntry> entries;
    bool valid;
  } cases[] = {
      {"no entries", {}, false},
      {"configuration over the limit", {entry("A.TXT", 1), entry("SETUP.INI", MaxConfigurationSize + 1)}, false},
      {"configuration at the limit", {entry("A.TXT", MaxConfigurationSize + 1), entry("SETUP.INI", MaxConfigurationSize)}, true},
  };
  for (const auto& c : cases) {
    // The hooks are reset for each case, so the list of boxes starts empty and ExpectOneFailureBox
    // counts only this case's box.
    hooks::ResetAll();
    hooks::SetProgramPath(program_);
    SetOffsetText("000004096");
    run_.Entries.Clear();
    WriteProgram(4096, EncodeCatalog(c.entries));
    EXPECT_EQ(ReadCatalog(run_), c.valid) << c.what;
    if (c.valid) {
      EXPECT_TRUE(hooks::MessageBoxesShown().empty()) << c.what;
    } else {
      ExpectOneFailureBox();
    }
  }
}

TEST_F(ReadCatalogTest, OffsetsThatMissTheCatalogEndInTheFailureBox) {
  WriteProgram(ExampleOffset, ExampleArchive());
  // One byte early lands on the image's last zero byte; a negative offset, one far past the end of
  // the file, and zero, which points into the image, all miss the catalog too.
  for (const char* text : {"000046591", "-000000001", "999999999", "000000000"}) {
    hooks::ResetAll();
    hooks::SetProgramPath(program_);
    SetOffsetText(text);
    EXPECT_FALSE(ReadCatalog(run_)) << text;
    ExpectOneFailureBox();
  }
}

// The announcement of features is read before the archive; one this stub cannot read
// could promise what it does not check, so the installer is refused as damaged.
TEST_F(ReadCatalogTest, UnreadableAnnouncementIsABadCatalog) {
  WriteProgram(ExampleOffset, ExampleArchive());
  SetOffsetText("000046592");
  // 'G' is no digit, the seven-character text is one short, the empty text has nothing, and
  // "00000008" converts but is still refused; after all four, "00000001" lets the same program
  // read.
  for (const char* announcement : {"0000000G", "00000008", "0000001", ""}) {
    hooks::ResetAll();
    hooks::ScriptMessageBoxAnswers({platform::IdOk});
    hooks::SetProgramPath(program_);
    SetOffsetText("000046592");
    hooks::SetStringResource(2, announcement);
    EXPECT_FALSE(ReadCatalog(run_)) << announcement;
    ExpectOneFailureBox();
    // A failed read can keep the lines read before the failure, so Entries is emptied before the
    // next case.
    run_.Entries.Clear();
  }
  hooks::SetStringResource(2, "00000001");
  EXPECT_TRUE(ReadCatalog(run_));
}

TEST_F(ReadCatalogTest, OffsetTextThatDoesNotConvertIsNotCaught) {
  WriteProgram(ExampleOffset, ExampleArchive());
  // Text that is not plain decimal (empty, with a trailing space, or with a letter) makes the
  // conversion throw EConvertError out of ReadCatalog instead of showing the failure box; a
  // missing resource throws the same way, and the box list stays empty.
  for (const char* text : {"", "46592 ", "0004659x"}) {
    SetOffsetText(text);
    EXPECT_THROW(ReadCatalog(run_), EConvertError) << '"' << text << '"';
  }
  hooks::RemoveStringResource(1);
  EXPECT_THROW(ReadCatalog(run_), EConvertError);
  EXPECT_TRUE(hooks::MessageBoxesShown().empty());
}

TEST_F(ReadCatalogTest, ProgramThatCannotBeOpenedIsABadCatalog) {
  SetOffsetText("000046592");
  // A name that does not exist and a 300-character name both fail to open, and each one still ends
  // in exactly one box.
  const std::string longPath = WindowsPath(directory_ / std::string(300, 'p'));
  for (const std::string& path : {WindowsPath(directory_ / "missing.exe"), longPath}) {
    hooks::ResetAll();
    SetOffsetText("000046592");
    hooks::SetProgramPath(path);
    EXPECT_FALSE(ReadCatalog(run_)) << path;
    ExpectOneFailureBox();
    EXPECT_LE(run_.ArchivePath.size(), 254u);  // what a 255-byte buffer holds
  }
}

TEST_F(ReadCatalogTest, BuiltArchiveReadsBackInCatalogOrder) {
  // The configuration entry is named explicitly and comes last, at index 2. Attributes 0x21 read
  // back as the decimal text "33".
  const ByteBuffer archive = test_support::BuildArchive(
      {{"README.TXT", "hello"}, {"APP\\SETUP.EXE", std::string(5000, 'x'), 0x21, 36201.0L}},
      "[VESK Configuration]\r\n\r\n", "LZSFX.INI");
  WriteProgram(4096, archive);
  SetOffsetText("000004096");

  ASSERT_TRUE(ReadCatalog(run_));
  ASSERT_EQ(run_.Entries.Count(), 3);
  EXPECT_EQ(ExtractField(run_.Entries.Line(0), "\t", FieldName), "README.TXT");
  EXPECT_EQ(ExtractField(run_.Entries.Line(1), "\t", FieldAttributes), "33");
  EXPECT_EQ(ExtractField(run_.Entries.Line(1), "\t", FieldDate), "36201");
  EXPECT_EQ(ExtractField(run_.Entries.Line(2), "\t", FieldName), "LZSFX.INI");
  // Entry offsets count from DataStart: the last entry's data ends exactly at the end of the file,
  // so DataStart + offset + compressed size equals the file size.
  const std::int32_t lastOffset = ParseDecimal(ExtractField(run_.Entries.Line(2), "\t", FieldOffset));
  const std::int32_t lastSize = ParseDecimal(ExtractField(run_.Entries.Line(2), "\t", FieldCompressedSize));
  EXPECT_EQ(run_.DataStart + lastOffset + lastSize,
            static_cast<std::int32_t>(std::filesystem::file_size(directory_ / "setup.exe")));
}

}  // namespace
}  // namespace lzsfx
