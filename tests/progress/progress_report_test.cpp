/*
 * Tests the progress report against a recording dialog: the integer percentage from read and total
 * counts, when a report writes the path label and bar text, how often it measures and pumps, and
 * how a cancel becomes Aborted. Reporting points a reporter at the recording window with
 * FirstProgress set. Each Report call sets both totals and then calls ReportProgress once, so
 * changes, measures and pumps can be counted per report. Item texts are checked for how they read
 * as numbers and how long text is cut.
 */
#include "progress/progress_report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "progress/progress_dialog.h"
#include "progress/dialog_item_text.h"
#include "support/recording_progress_dialog.h"

namespace lzsfx {
namespace {

using test_support::RecordingProgressDialog;
using TextChange = RecordingProgressDialog::TextChange;

TEST(ProgressPercentage, TruncatesTheExtendedPrecisionResult) {
  constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
  const struct {
    std::int32_t read, total, percentage;
  } rows[] = {
      {53, 100, 52}, {59, 100, 58},  // one below exact arithmetic
      {1, 2, 50},    {2, 3, 66},      {100, 100, 100}, {most, most, 100}, {0, 100, 0},
      // Nothing to divide by yet: 0, and never a failure.
      {0, 0, 0},     {5, 0, 0},       {5, -10, 0},
      {most, 1, most},  // far more read than announced stays in range
  };
  // The row {most, 1, most} shows the result is not clamped to 100 when far more is read than
  // announced.
  for (const auto& row : rows) {
    EXPECT_EQ(ProgressPercentage(row.read, row.total), row.percentage) << row.read << " of " << row.total;
  }
}

class Reporting : public ::testing::Test {
 protected:
  void SetUp() override {
    progress.Window = &window;
    progress.FirstProgress = true;
    // A width of 1000 lets every path here fit whole, so the label shows the path as given.
    window.labelWidth = 1000;
  }
  // One report with the given totals.
  void Report(std::string_view path, std::int32_t totalRead, std::int32_t totalCompressed) {
    progress.TotalRead = totalRead;
    progress.TotalCompressed = totalCompressed;
    ReportProgress(progress, path);
  }
  RecordingProgressDialog window;
  ProgressReporter progress;
};

// Reports write a text only when it changes; every report measures and pumps.
TEST_F(Reporting, WritesOnlyOnChange) {
  Report("C:\\TEMP\\A.TXT", 0, 100);
  EXPECT_EQ(window.invalidations, 1);
  EXPECT_FALSE(progress.FirstProgress);
  // No label change follows this report in the expected list, so a path that differs only in case
  // counts as unchanged.
  Report("c:\\temp\\a.txt", 0, 100);  // letter case only
  Report("C:\\TEMP\\A.TXT", 1, 100);
  Report("C:\\TEMP\\A.TXT", 1, 100);
  Report("C:\\TEMP\\B.TXT", 100, 100);

  // The second and fourth reports add nothing, since neither text changes; 1 of 100 gives "1" and
  // 100 of 100 gives "100".
  const std::vector<TextChange> expected = {
      {PathLabel, "C:\\TEMP\\A.TXT"},  // 0 % leaves the bar's text empty
      {PercentBar, "1"},
      {PathLabel, "C:\\TEMP\\B.TXT"},
      {PercentBar, "100"},
  };
  EXPECT_EQ(window.textChanges, expected);
  EXPECT_EQ(window.invalidations, 1);
  // Five reports give five measures and five pumps, but only the first report, made while
  // FirstProgress was set, invalidates.
  EXPECT_EQ(window.measures, 5);
  EXPECT_EQ(window.pumps, 5);
}

TEST_F(Reporting, ShowsTheCompactedPath) {
  // Width 16 fits "C:\...\LOGO.BMP" (15 characters) but not "C:\...\TEMP\LOGO.BMP" (20).
  window.labelWidth = 16;
  Report("C:\\WINDOWS\\TEMP\\LOGO.BMP", 0, 100);
  EXPECT_EQ(window.Text(PathLabel), "C:\\...\\LOGO.BMP");
}

TEST_F(Reporting, EmptyArchiveShowsZeroAndStillPumps) {
  Report("C:\\TEMP\\A.TXT", 0, 0);
  Report("C:\\TEMP\\A.TXT", 10, 0);
  // A total of 0 gives 0 %, which matches the bar's empty starting text, so the bar is never
  // written.
  EXPECT_EQ(window.TextsSet(PercentBar), std::vector<std::string>{});
  EXPECT_EQ(window.pumps, 2);
}

// A percentage that goes back down is written too: the bar shows what the counts say.
TEST_F(Reporting, PercentageGoingDownIsWritten) {
  Report("C:\\A", 50, 100);
  Report("C:\\A", 50, 200);
  EXPECT_EQ(window.TextsSet(PercentBar), (std::vector<std::string>{"50", "25"}));
}

TEST_F(Reporting, CancelDuringThePumpSetsAborted) {
  // The second pump reports a cancel, so only the second report sets Aborted.
  window.cancelAtPump = 2;
  Report("C:\\A", 1, 10);
  EXPECT_FALSE(progress.Aborted);
  Report("C:\\A", 2, 10);
  EXPECT_TRUE(progress.Aborted);
}

TEST(ReportingWithoutWindow, DoesNothing) {
  // With no Window the report returns early and leaves FirstProgress untouched.
  ProgressReporter progress{.FirstProgress = true};
  ReportProgress(progress, "C:\\A");
  EXPECT_TRUE(progress.FirstProgress);
}

TEST(ItemTexts, ReadAsNumbersLikeDialogItems) {
  const struct {
    const char* text;
    std::int32_t value;
  } rows[] = {{"", 0},         {"37", 37},          {"-5", -5},         {"+7", 7},
              {"  12  ", 12},  {"1x", 0},           {"-", 0},           {"2147483647", 2147483647},
              {"2147483648", 0}, {"-2147483648", std::numeric_limits<std::int32_t>::min()}, {"-2147483649", 0}};
  // Surrounding spaces and a leading sign are accepted; any other character, or a value outside
  // the int32 range, gives 0.
  for (const auto& row : rows) {
    EXPECT_EQ(ItemTextToInt(row.text), row.value) << '"' << row.text << '"';
  }
}

TEST(ItemTexts, ReadBackIsCutToTheBuffer) {
  const std::string longText(300, 'x');
  // The read-back keeps ItemTextBufferSize - 1 characters, leaving room for the terminator.
  EXPECT_EQ(CutToItemTextBuffer(longText), std::string(ItemTextBufferSize - 1, 'x'));
}

}  // namespace
}  // namespace lzsfx
