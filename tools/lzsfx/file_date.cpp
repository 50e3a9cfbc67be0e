/*
 * Converts between file times and day counts, fractional days since DayZero, and formats day
 * counts as text. Every conversion goes through whole seconds and is limited to the years
 * FirstYear to LastYear. Without SOURCE_DATE_EPOCH, file times are read as local time. With it,
 * they are read in UTC and capped at that epoch, so the stored dates do not depend on the clock or
 * the time zone. Turning a day count back into a file time always reads it as local time.
 */
#include "file_date.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "tool_files.h"

namespace lzsfx::tool {
namespace {

using namespace std::chrono;

constexpr std::int64_t SecondsPerDay = 86'400;
constexpr int FirstYear = 1601;  // the range of Windows file times
constexpr int LastYear = 9999;
constexpr sys_days DayZero = sys_days(year(1899) / December / 30);

struct LocalTime {
  sys_days day;          // the calendar day of the local date (as a plain day count)
  std::int64_t seconds;  // since local midnight
};

// Splits a day count into its calendar day and second of the day, rounding to the second.
std::optional<LocalTime> SplitDayCount(long double days) {
  if (!std::isfinite(days)) return std::nullopt;
  // Rounding to a whole second comes before the split, so a value a hair below midnight moves to
  // the next day instead of giving 86400 seconds.
  const long double totalSeconds = std::round(days * SecondsPerDay);
  // floor keeps the seconds in [0, 86400) for negative counts too. For example, -0.25 gives -21600
  // seconds, day -1 (1899-12-29) and 64800 seconds, 18:00.
  const auto whole = static_cast<std::int64_t>(std::floor(totalSeconds / SecondsPerDay));
  LocalTime local{DayZero + std::chrono::days(whole), static_cast<std::int64_t>(totalSeconds) - whole * SecondsPerDay};
  const int y = static_cast<int>(year_month_day(local.day).year());
  if (y < FirstYear || y > LastYear) return std::nullopt;
  return local;
}

}  // namespace

DatePolicy DatePolicy::FromEnvironment() {
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  // An unset or empty variable leaves the policy without an epoch.
  if (text == nullptr || *text == '\0') return {};
  std::int64_t value = 0;
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, value);
  // from_chars takes no sign or space, and the stop check refuses trailing text, so only a whole
  // nonnegative decimal is accepted.
  if (error != std::errc() || stop != end || value < 0) {
    throw UsageError(std::string("SOURCE_DATE_EPOCH must be a number of seconds, not \"") + text + "\"");
  }
  return DatePolicy{value};
}

std::optional<long double> DayCountFromFileTime(std::filesystem::file_time_type time, const DatePolicy& policy) {
  // The time is cut to whole seconds here, so the day count never carries a fraction of a second.
  const auto system = time_point_cast<seconds>(file_clock::to_sys(time));
  std::time_t value = system_clock::to_time_t(system_clock::time_point(system.time_since_epoch()));
  if (policy.sourceDateEpoch) value = std::min<std::time_t>(value, static_cast<std::time_t>(*policy.sourceDateEpoch));
  // With an epoch, gmtime gives UTC; otherwise localtime gives the local clock. Either one can
  // fail, and then no date is given.
  const std::tm* local = policy.sourceDateEpoch ? std::gmtime(&value) : std::localtime(&value);
  if (local == nullptr) return std::nullopt;
  const sys_days day = sys_days(year(local->tm_year + 1900) / month(local->tm_mon + 1) / local->tm_mday);
  // A leap second of 60 is held at 59, so the second of the day stays below 86400.
  const std::int64_t second = local->tm_hour * 3600 + local->tm_min * 60 + std::min(local->tm_sec, 59);
  return static_cast<long double>((day - DayZero).count()) + static_cast<long double>(second) / SecondsPerDay;
}

std::optional<std::filesystem::file_time_type> FileTimeFromDayCount(long double days) {
  const std::optional<LocalTime> local = SplitDayCount(days);
  if (!local) return std::nullopt;
  const year_month_day date(local->day);
  std::tm broken{};
  broken.tm_year = static_cast<int>(date.year()) - 1900;
  broken.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
  broken.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
  broken.tm_hour = static_cast<int>(local->seconds / 3600);
  broken.tm_min = static_cast<int>(local->seconds / 60 % 60);
  broken.tm_sec = static_cast<int>(local->seconds % 60);
  broken.tm_isdst = -1;  // let the system decide whether daylight saving time applies
  const std::time_t value = std::mktime(&broken);
  // A result of -1 from mktime is taken as failure.
  if (value == static_cast<std::time_t>(-1)) return std::nullopt;
  return file_clock::from_sys(system_clock::from_time_t(value));
}

std::string FormatDayCount(long double days) {
  const std::optional<LocalTime> local = SplitDayCount(days);
  // A non-finite or out-of-range count is shown as "-".
  if (!local) return "-";
  const year_month_day date(local->day);
  // Within the checked years the text fills 19 characters, well inside the buffer.
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(local->seconds / 3600), static_cast<int>(local->seconds / 60 % 60),
                static_cast<int>(local->seconds % 60));
  return text;
}

}  // namespace lzsfx::tool
