// The rules of the configuration entry, read from real profile files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "extract/extraction_driver.h"
#include "extract/native_path.h"
#include "platform/system.h"

namespace lzsfx {
namespace {

// One profile case: the body under the section line, the launch command expected, and the options
// expected after reading.
struct ConfigCase {
  const char* name;
  const char* body;  // lines after the section line
  const char* command;
  ExtractionOptions options;
};

// All four options on is also what an absent file, section or key yields, as the rows without
// settings show.
constexpr ExtractionOptions AllOn{true, true, true, true};
constexpr char Destination[] = "C:\\TEMP";

// An option turns off only for the exact value 0; "00", "false", "no" and an empty value keep it
// on. Executable is appended to the destination after one backslash, as written, and quoted.
// Parameters follow after a blank only when an Executable is set.
const ConfigCase ConfigCases[] = {
    {"everything", "UseDirs=1\r\nOverWrite=1\r\nAttributes=1\r\nFileDate=1\r\nExecutable=SETUP.EXE\r\n", "\"C:\\TEMP\\SETUP.EXE\"", AllOn},
    {"section only", "", "", AllOn},
    {"each option off", "UseDirs=0\r\nOverWrite=0\r\nAttributes=0\r\nFileDate=0\r\n", "", {false, false, false, false}},
    {"off only for exactly 0", "UseDirs=00\r\nOverWrite=false\r\nAttributes=no\r\nFileDate=\r\n", "", AllOn},
    {"one option off", "OverWrite=0\r\n", "", {true, false, true, true}},
    {"parameters after one blank", "Executable=BIN\\SETUP.EXE\r\nParameters=/s <TD>\r\n", "\"C:\\TEMP\\BIN\\SETUP.EXE\" /s <TD>", AllOn},
    {"parameters without executable", "Parameters=/s\r\n", "", AllOn},
    {"executable taken as written", "Executable=\\ABS.EXE\r\n", "\"C:\\TEMP\\\\ABS.EXE\"", AllOn},
    {"a blank in the path stays inside the quotes", "Executable=MY SETUP.EXE\r\nParameters=a b\r\n", "\"C:\\TEMP\\MY SETUP.EXE\" a b", AllOn},
};

class ConfigurationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test name is part of the file name, so tests in this fixture never share a profile file.
    path_ = platform::TempDirectory() + "lzsfx-config-" + info->name() + ".ini";
  }
  // Removing a file that was never written just returns false, so MissingFileOrSectionReadsEmpty
  // needs no special case.
  void TearDown() override { std::filesystem::remove(NativePath(path_)); }

  void Write(const std::string& text) {
    // Binary mode keeps the CRLF line ends exactly as given, and trunc replaces the previous row's
    // file contents.
    std::ofstream file(NativePath(path_), std::ios::binary | std::ios::trunc);
    file << text;
  }

  std::string path_;
};

TEST_F(ConfigurationTest, OptionsAndLaunchCommand) {
  for (const ConfigCase& row : ConfigCases) {
    // Each row's body is placed below the section line, followed by one more line end.
    Write(std::string("[VESK Configuration]\r\n") + row.body + "\r\n");
    const Configuration configuration = ReadConfiguration(path_, Destination);
    // The program's path as the system writes paths (the rows' Parameters hold no '\').
    EXPECT_EQ(configuration.LaunchCommand, platform::UserVisiblePath(row.command)) << row.name;
    EXPECT_EQ(configuration.Options.UseDirs, row.options.UseDirs) << row.name;
    EXPECT_EQ(configuration.Options.OverWrite, row.options.OverWrite) << row.name;
    EXPECT_EQ(configuration.Options.Attributes, row.options.Attributes) << row.name;
    EXPECT_EQ(configuration.Options.FileDate, row.options.FileDate) << row.name;
  }
}

TEST_F(ConfigurationTest, MissingFileOrSectionReadsEmpty) {
  Configuration missing = ReadConfiguration(path_, Destination);
  EXPECT_EQ(missing.LaunchCommand, "");
  EXPECT_TRUE(missing.Options.UseDirs && missing.Options.OverWrite && missing.Options.Attributes && missing.Options.FileDate);

  // Keys under another section are ignored, so the options stay on and no command is built.
  Write("[Other]\r\nExecutable=X.EXE\r\nUseDirs=0\r\n");
  Configuration otherSection = ReadConfiguration(path_, Destination);
  EXPECT_EQ(otherSection.LaunchCommand, "");
  EXPECT_TRUE(otherSection.Options.UseDirs);
}

TEST_F(ConfigurationTest, ValuesAreCutTo259Characters) {
  const std::string longValue(300, 'p');
  Write("[VESK Configuration]\r\nParameters=" + longValue + "\r\n");
  // Reading the raw value shows the cut directly: 300 'p' characters come back as the first 259.
  EXPECT_EQ(ReadConfigValue(ConfigurationSection, "Parameters", "", path_), longValue.substr(0, 259));
}

}  // namespace
}  // namespace lzsfx
