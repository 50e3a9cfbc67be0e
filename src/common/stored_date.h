// Dates as the archive stores them: local time as a day count since 1899-12-30 (day 0),
// the time of day as the fraction (0.5 is noon). The catalog holds the count as an 80-bit
// float; the stub applies it as a packed MS-DOS date and time, and the builder converts it
// to and from the calendar fields of a local time. Every conversion between the three
// lives here, so the stub and the builder read a date alike.
//
// A day count becomes calendar fields by one rounding to the millisecond; the seconds are
// then whole (the fraction of a second is dropped, never rounded up), so a date a
// fraction of a millisecond before midnight belongs to the next day and one half a second
// before it does not. Hostile values (NaN, infinities, huge counts) give no date.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

namespace lzsfx {

// A calendar date and time of day in the proleptic Gregorian calendar, local time.
struct DateTime {
  int Year = 0;
  int Month = 0;   // 1..12
  int Day = 0;     // 1..31
  int Hour = 0;    // 0..23
  int Minute = 0;  // 0..59
  int Second = 0;  // 0..59
  int Millisecond = 0;

  bool operator==(const DateTime&) const = default;
};

// The C library's form of the fields, for mktime: the local time of that date, with
// summer or winter time as the time zone has it on that date (tm_isdst -1).
std::tm ToLocalTm(const DateTime& time);

// The years a stored date may name: those of Windows file times.
inline constexpr int FirstStoredYear = 1601;
inline constexpr int LastStoredYear = 9999;

// The calendar fields of a day count; empty for a value that is no date (not finite, or
// outside the years FirstStoredYear..LastStoredYear).
std::optional<DateTime> DateTimeFromDayCount(long double days);

// The day count of calendar fields, which the caller keeps valid.
long double DayCountFromDateTime(const DateTime& time);

// True for a real date and time of day: month 1..12, a day that the month has (leap years
// included), hour, minute and second in range.
bool IsValidDateTime(const DateTime& time);

// The packed MS-DOS date (high 16 bits) and time (low 16 bits, seconds halved) of a day
// count; 0 when its year lies outside 1980..2099 or the value is no date at all.
std::uint32_t PackDosDateTime(long double days);

// The calendar fields of a packed MS-DOS date and time; empty when they do not form a
// real date and time of day (DosDateTimeToFileTime's rule).
std::optional<DateTime> UnpackDosDateTime(std::uint32_t packed);

// The day count of a moment given in seconds since 1970-01-01 00:00, taken as the local
// time of the day count itself (no time zone is applied).
long double DayCountFromEpochSeconds(std::int64_t seconds);

}  // namespace lzsfx
