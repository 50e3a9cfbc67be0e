/*
 * Converts between file system timestamps and the stored day counts of common/stored_date.h, and
 * formats a day count for display. DatePolicy::FromEnvironment reads SOURCE_DATE_EPOCH once, and
 * the policy it gives decides how DayCountFromFileTime works: it either clamps the moment to that
 * epoch and counts in UTC, or breaks the time into local fields. FileTimeFromDayCount always goes
 * back through local time with mktime.
 */
#include "files/file_date.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/stored_date.h"
#include "files/tool_files.h"

namespace lzsfx::tool {

using namespace std::chrono;

DatePolicy DatePolicy::FromEnvironment() {
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  // An unset or empty variable gives a policy with no epoch, so dates come from local time.
  if (text == nullptr || *text == '\0') return {};
  // 64 bits: the epoch passes 2^31 seconds in 2038.
  std::int64_t value = 0;
  const char* end = text + std::strlen(text);
  // from_chars must use up the whole text: for "12a" it stops at 'a', and "-5" parses but is
  // negative, so both end in a usage error.
  const auto [stop, error] = std::from_chars(text, end, value);
  if (error != std::errc() || stop != end || value < 0) {
    throw ToolError(std::string("SOURCE_DATE_EPOCH must be a number of seconds, not \"") + text + "\"", ExitKind::Usage);
  }
  return DatePolicy{value};
}

std::optional<long double> DayCountFromFileTime(std::filesystem::file_time_type time, const DatePolicy& policy) {
  // Cut to whole seconds on the system clock before either branch uses the count.
  const auto system = time_point_cast<seconds>(file_clock::to_sys(time));
  const std::int64_t secondsSinceEpoch = system.time_since_epoch().count();
  if (policy.sourceDateEpoch) {
    // Taken as UTC: the day count of the clamped moment itself, whatever the time zone.
    const long double days = DayCountFromEpochSeconds(std::min(secondsSinceEpoch, *policy.sourceDateEpoch));
    // The clamped count must still turn back into a date; a moment outside the stored years gives
    // empty.
    if (!DateTimeFromDayCount(days)) return std::nullopt;
    return days;
  }
  const auto value = static_cast<std::time_t>(secondsSinceEpoch);
  // The reentrant form: glibc's localtime looks at the zone's file again on every call.
  std::tm fieldsOfValue;
#ifdef _WIN32
  const std::tm* local = localtime_s(&fieldsOfValue, &value) == 0 ? &fieldsOfValue : nullptr;
#else
  const std::tm* local = localtime_r(&value, &fieldsOfValue);
#endif
  if (local == nullptr) return std::nullopt;
  // A leap second is stored as the second before it.
  const DateTime fields{local->tm_year + 1900, local->tm_mon + 1, local->tm_mday, local->tm_hour,
                        local->tm_min,         std::min(local->tm_sec, 59), 0};
  // Years outside FirstStoredYear..LastStoredYear give empty instead of a day count.
  if (fields.Year < FirstStoredYear || fields.Year > LastStoredYear) return std::nullopt;
  return DayCountFromDateTime(fields);
}

std::optional<std::filesystem::file_time_type> FileTimeFromDayCount(long double days) {
  const std::optional<DateTime> fields = DateTimeFromDayCount(days);
  if (!fields) return std::nullopt;
  std::tm local = ToLocalTm(*fields);
  // mktime reads the fields as local time, so a day count written in UTC under SOURCE_DATE_EPOCH
  // is read back as local time here.
  const std::time_t value = std::mktime(&local);
  if (value == static_cast<std::time_t>(-1)) return std::nullopt;
  return file_clock::from_sys(system_clock::from_time_t(value));
}

std::string FormatDayCount(long double days) {
  const std::optional<DateTime> fields = DateTimeFromDayCount(days);
  if (!fields) return "-";
  // Four-digit years need 19 characters and the terminator; snprintf cuts anything longer rather
  // than writing past the buffer.
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", fields->Year, fields->Month, fields->Day,
                fields->Hour, fields->Minute, fields->Second);
  return text;
}

}  // namespace lzsfx::tool
