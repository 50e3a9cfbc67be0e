/*
 * Draws a self-overwriting progress line on stderr for long operations. ProgressMeter keeps
 * running counts of files and bytes, and each Advance or FileDone asks Draw to redraw. Draw does
 * nothing unless the meter is enabled and 200 ms have passed since the last drawing. Each drawing
 * starts with a carriage return and records its width, so Finish, which the destructor also calls,
 * can blank the whole line. TimeLeftText extrapolates the rate so far to the bytes still to do.
 */
#include "cli/progress_meter.h"

#include <cstdio>

#include "cli/console_output.h"
#include "platform/system.h"

namespace lzsfx::tool {
namespace {

constexpr auto RedrawInterval = std::chrono::milliseconds(200);
constexpr int BarWidth = 24;  // characters
constexpr double Mebibyte = 1024.0 * 1024.0;

}  // namespace

std::string TimeLeftText(std::uint64_t done, std::uint64_t total, double secondsSoFar) {
  // The rate of the first moments says little; the estimate waits for a second of work.
  if (done == 0 || done >= total || secondsSoFar < 1.0) return "--:-- left";
  // The time so far is scaled by the ratio of work left to work done: 30 s for 100 of 400 bytes
  // gives 30 * 300 / 100 = 90 s.
  const double left = secondsSoFar * static_cast<double>(total - done) / static_cast<double>(done);
  // The estimate is rounded to whole seconds, so 90 gives "1:30 left" and 3723 gives "1:02:03
  // left".
  const auto whole = static_cast<unsigned long long>(left + 0.5);
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu left", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu left", whole / 60, whole % 60);
  }
  return text;
}

ProgressMeter::ProgressMeter(bool enabled, std::uint64_t totalFiles, std::uint64_t totalBytes)
    : enabled_(enabled && platform::StandardErrorIsTerminal()),
      totalFiles_(totalFiles),
      totalBytes_(totalBytes),
      start_(std::chrono::steady_clock::now()),
      lastDraw_(start_) {}

ProgressMeter::~ProgressMeter() { Finish(); }

void ProgressMeter::Advance(std::uint64_t bytes) {
  bytes_ += bytes;
  Draw(false);
}

void ProgressMeter::FileDone() {
  ++files_;
  Draw(false);
}

void ProgressMeter::Finish() {
  // Writes as many spaces as the last line took and returns to the start of the line, leaving the
  // terminal where it was before the first draw.
  if (enabled_ && drawn_) PrintF(stderr, "\r%*s\r", drawnWidth_, "");
  drawn_ = false;
  // After Finish, later Advance or FileDone calls draw nothing, and the destructor's own call to
  // Finish does nothing.
  enabled_ = false;
}

void ProgressMeter::Draw(bool force) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  // lastDraw_ starts at start_, so without force the first drawing comes only once 200 ms have
  // passed since construction.
  if (!force && now - lastDraw_ < RedrawInterval) return;
  lastDraw_ = now;
  // With nothing to do the bar shows as full rather than dividing by zero.
  const double fraction = totalBytes_ ? static_cast<double>(bytes_) / static_cast<double>(totalBytes_) : 1.0;
  const int filled = static_cast<int>(fraction * BarWidth);
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double rate = seconds > 0 ? static_cast<double>(bytes_) / Mebibyte / seconds : 0;
  // %.*s prints `filled` characters of the run of # and %*s pads the rest with spaces, so a
  // fraction of 0.5 gives 12 of each. The byte count PrintF returns is kept for Finish.
  drawnWidth_ = PrintF(stderr, "\r[%.*s%*s] %3d%%  %llu/%llu files  %.1f/%.1f MiB  %.1f MiB/s  %s ", filled,
               "########################", BarWidth - filled, "", static_cast<int>(fraction * 100),
               static_cast<unsigned long long>(files_), static_cast<unsigned long long>(totalFiles_),
               static_cast<double>(bytes_) / Mebibyte, static_cast<double>(totalBytes_) / Mebibyte, rate,
               TimeLeftText(bytes_, totalBytes_, seconds).c_str());
  std::fflush(stderr);
  drawn_ = true;
}

}  // namespace lzsfx::tool
