// Stored dates (common/stored_date.h) and the files of the system the tool runs on. The
// builder keeps whole seconds, the precision that file systems and the stub (which applies
// two-second MS-DOS times) have in common.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace lzsfx::tool {

// How the builder turns file times into stored dates. Without SOURCE_DATE_EPOCH a date is
// the file's local time. With it (reproducible builds), a date later than the epoch is
// clamped to it and time is taken as UTC, so that machines in different time zones write
// the same bytes.
struct DatePolicy {
  std::optional<std::int64_t> sourceDateEpoch;  // seconds since 1970-01-01 00:00 UTC

  // SOURCE_DATE_EPOCH of the environment; a usage ToolError when it is set but not a count of
  // seconds.
  static DatePolicy FromEnvironment();
};

// The stored day count of a file time, to the second. Empty when the time cannot be
// expressed in local time (before 1970 on some systems, far future).
std::optional<long double> DayCountFromFileTime(std::filesystem::file_time_type time, const DatePolicy& policy);

// The file time of a local day count, to the whole second as the stub reads it. Empty for
// a value that is no date (NaN, out of the years 1601..9999).
std::optional<std::filesystem::file_time_type> FileTimeFromDayCount(long double days);

// "1999-02-10 12:20:56"; "-" for a value that is no date.
std::string FormatDayCount(long double days);

}  // namespace lzsfx::tool
