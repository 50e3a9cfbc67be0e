// The text of the top-level failure report.
#include "extract/failure_report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/failure.h"
#include "common/runtime_text.h"
#ifndef _WIN32
#include "support/posix_test_hooks.h"
#endif

namespace lzsfx {
namespace {

// Turns a plain number into a pointer, so the tables can give exact addresses that are only
// printed and never dereferenced.
const void* Address(std::uintptr_t value) { return reinterpret_cast<const void*>(value); }

struct ReportCase {
  const char* name;
  const char* programPath;
  std::uintptr_t address;
  const char* message;
  const char* expectedTail;  // what follows "Exception in " in the simple pattern below
};

// A pattern with the same five directives as the real one, in plain ASCII.
constexpr char Pattern[] = "%s in %s at %p.\n%s%s";

// The program path is reduced to its last component and cut to 63 characters. The address is
// printed as at least eight upper-case hex digits. A non-empty message gets a final '.' unless it
// already ends with one, and an empty message gets nothing.
const ReportCase ReportCases[] = {
    {"adds the final stop", "C:\\INSTALL\\STUB.EXE", 0x401A2B, "This is not a valid directory name",
     "STUB.EXE at 00401A2B.\nThis is not a valid directory name."},
    {"keeps an existing stop", "STUB.EXE", 0xDEADBEEF, "Done.", "STUB.EXE at DEADBEEF.\nDone."},
    {"empty message gets no stop", "D:\\A\\B\\S.EXE", 0, "", "S.EXE at 00000000.\n"},
    {"name cut to 63 characters", "C:\\0123456789012345678901234567890123456789012345678901234567890123456789.EXE", 1, "x",
     "012345678901234567890123456789012345678901234567890123456789012 at 00000001.\nx."},
};

TEST(FormatFailureReport, FillsClassFileAddressMessageAndStop) {
  for (const ReportCase& row : ReportCases) {
    EXPECT_EQ(FormatFailureReport(Pattern, "Exception", row.programPath, Address(row.address), row.message),
              std::string("Exception in ") + row.expectedTail)
        << row.name;
  }
}

TEST(FormatFailureReport, WideAddressesKeepAllDigits) {
  // On 64-bit builds an address wider than eight hex digits keeps all of them, here eleven.
  if (sizeof(void*) < 8) GTEST_SKIP() << "32-bit addresses";
  EXPECT_EQ(FormatFailureReport("%s%s%p", "", "", Address(0x12345678ABull << 4), ""), "12345678AB0");
}

TEST(FormatFailureReport, FillsTheSystemsOwnPattern) {
  // The runtime text's own pattern is filled the same way as the simple one: class, module name,
  // address, and the message with its stop.
  const Text text = FormatFailureReport(RuntimeTextSource(RuntimeTextId::FailureReport), "EConvertError",
                                               "C:\\STUB.EXE", Address(0xABCDEF12),
                                               "'12 ' nie je platn\341 integer hodnota");
  EXPECT_EQ(text, "V\375jimka EConvertError v modulu STUB.EXE na ABCDEF12.\n'12 ' nie je platn\341 integer hodnota.");
}

// The third field of an access-violation record picks the word (0 Read, 1 Write, 8 Execute), and
// the fourth gives the address reported. Any other code becomes EExternalException with the code
// in eight hex digits.
TEST(DescribeFault, AccessViolationsAndOtherFaults) {
  const struct {
    FaultRecord fault;
    const char* className;
    const char* message;
  } cases[] = {
      {{AccessViolationCode, Address(0x40102A), 0, nullptr}, "EAccessViolation",
       "Access violation at address 0040102A. Read of address 00000000"},
      {{AccessViolationCode, Address(0x40102A), 1, Address(0x1C)}, "EAccessViolation",
       "Access violation at address 0040102A. Write of address 0000001C"},
      {{AccessViolationCode, Address(0x1234), 8, Address(0x1234)}, "EAccessViolation",
       "Access violation at address 00001234. Execute of address 00001234"},
      {{0xC0000094, Address(0x401000), 0, nullptr}, "EExternalException", "External exception C0000094"},
  };
  for (const auto& row : cases) {
    const FaultDescription description = DescribeFault(row.fault);
    EXPECT_EQ(description.className, row.className) << row.message;
    EXPECT_EQ(description.message, row.message);
  }
  // As the report shows it, in the system's own pattern.
  const FaultDescription fault = DescribeFault(cases[0].fault);
  // The report's address is the faulting instruction, the same one the description's message
  // names, and the description's message gains the final stop.
  EXPECT_EQ(FormatFailureReport(RuntimeTextSource(RuntimeTextId::FailureReport), fault.className, "C:\\STUB.EXE",
                                Address(0x40102A), fault.message),
            "V\375jimka EAccessViolation v modulu STUB.EXE na 0040102A.\n"
            "Access violation at address 0040102A. Read of address 00000000.");
}

#ifndef _WIN32
// The report a stub shows itself for a raised failure (through the failure handler): the
// failure report, except for a damaged installer, which gets its own message.
TEST(ShowFailureReport, StopBoxWithTheFailureOrTheDamageMessage) {
  const struct {
    const char* name;
    FailureClass failureClass;
    const char* expectedCaption;
    const char* expectedPart;
    unsigned expectedStyle;
  } cases[] = {
      {"raised failure", FailureClass::EConvertError, "Chyba aplikace", "EConvertError v modulu", 0x2010},
      {"damaged installer", FailureClass::EDamagedInstaller, "Damaged installer", "Download it again", 0x10},
  };
  for (const auto& row : cases) {
    // Each row starts from an empty answer script and ends with ResetAll, so boxes from one row
    // never count in the next.
    platform::testing::ScriptMessageBoxAnswers({});
    ShowFailureReport(row.failureClass, "'x' is no number", nullptr);
    const auto& boxes = platform::testing::MessageBoxesShown();
    ASSERT_EQ(boxes.size(), 1u) << row.name;
    EXPECT_EQ(boxes[0].caption, row.expectedCaption) << row.name;
    EXPECT_NE(boxes[0].text.find(row.expectedPart), std::string::npos) << row.name << ": " << boxes[0].text;
    // The raised text appears in the box for an ordinary failure only; the damaged-installer box
    // leaves it out.
    EXPECT_EQ(boxes[0].text.find("'x'") != std::string::npos, row.failureClass != FailureClass::EDamagedInstaller)
        << row.name << ": the damage message leaves the detail to the log";
    EXPECT_EQ(boxes[0].style, row.expectedStyle) << row.name;
    platform::testing::ResetAll();
  }
}
#endif

TEST(FormatFailureReport, PercentSignsAndUnknownDirectives) {
  // '%%' writes one percent sign. An unknown directive such as %d is copied as it stands and takes
  // no argument, so the following %s still gets the class name "E".
  EXPECT_EQ(FormatFailureReport("100%% %d %s", "E", "", nullptr, ""), "100% %d E");
}

}  // namespace
}  // namespace lzsfx
