// Bringing the progress window up to date while files are written: the path label, the
// percentage of the archive's compressed bytes consumed, and a drain of the window's
// messages. The extraction's output hook reports after every block it has written.
#pragma once

#include <cstdint>
#include <string_view>

namespace lzsfx {

class ProgressDialog;

// The progress of one run: the window it is shown in, the totals the bar is made of, and
// the cancel that the window (or the overwrite question) asks for. The run holds one and
// hands it to ReportProgress.
struct ProgressReporter {
  ProgressDialog* Window = nullptr;  // none: nothing is shown
  bool FirstProgress = false;        // the next report repaints the whole window first
  bool Aborted = false;              // a cancel was asked for; the run ends at the next entry
  std::int32_t TotalRead = 0;        // compressed bytes delivered in the whole run
  std::int32_t TotalCompressed = 0;  // the sum of all CompressedSize fields
};

// Updates progress.Window (nothing when there is none), in this order:
//  1. once per run (FirstProgress, then cleared): the whole window is invalidated;
//  2. PathLabel gets path, shortened to the label (CompactPath), unless it already shows
//     that text, letter case aside;
//  3. PercentBar gets ProgressPercentage(TotalRead, TotalCompressed) in decimal unless it
//     already holds that value (an empty text holds 0, so it stays empty below 1 %);
//  4. the window's pending messages are handled; a cancel asked for there sets Aborted.
void ReportProgress(ProgressReporter& progress, std::string_view path);

// totalRead / totalCompressed x 100 in 80-bit extended precision, each step rounded to
// nearest and the result truncated toward zero, so it can be one below exact arithmetic
// (53 of 100 gives 52). A total of 0 or below gives 0: there is nothing to divide by yet.
// Results beyond the 32-bit range are held at its ends.
std::int32_t ProgressPercentage(std::int32_t totalRead, std::int32_t totalCompressed);

}  // namespace lzsfx
