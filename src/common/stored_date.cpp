#include "common/stored_date.h"


namespace lzsfx {
namespace {

constexpr std::int32_t SecondsPerDay = 86'400;
constexpr std::int32_t MillisecondsPerDay = 86'400'000;
constexpr long double MillisecondsPerDayFloat = 86'400'000.0L;
// Day 0, 1899-12-30, counted in days from 1970-01-01.
constexpr std::int32_t DayZeroFromEpoch = -25'569;
constexpr int FirstDosYear = 1980;
constexpr int LastDosYear = 2099;
// Day counts just outside the stored years: the range check runs before any conversion,
// so the millisecond count below cannot overflow, and the day number fits 32 bits.
constexpr long double BeforeFirstStoredDay = -109'206;  // 1600-12-31
constexpr long double AfterLastStoredDay = 2'958'466;   // 10000-01-01

struct CivilDay {
  int Year;
  int Month;
  int Day;
};

// Days since 1970-01-01 to the proleptic Gregorian calendar and back (the well-known era
// algorithms: 400-year eras of 146097 days, years starting in March).
CivilDay CivilFromDays(std::int32_t days) {
  days += 719'468;
  const std::int32_t era = (days >= 0 ? days : days - 146'096) / 146'097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146'097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
  const auto day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  const auto month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  const auto year = static_cast<int>(yearOfEra + era * 400) + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

std::int32_t DaysFromCivil(int year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const std::int32_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  const auto shiftedMonth = static_cast<unsigned>(month > 2 ? month - 3 : month + 9);
  const unsigned dayOfYear = (153 * shiftedMonth + 2) / 5 + static_cast<unsigned>(day) - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146'097 + static_cast<std::int32_t>(dayOfEra) - 719'468;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return Days[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

// The nearest integer, halves away from zero (llround's rule), for |value| < 2^62. The
// truncating conversion and the subtraction are exact, so no rounding mode is involved;
// done here because the stub links no floating-point library.
std::int64_t RoundHalfAwayFromZero(long double value) {
  std::int64_t whole = static_cast<std::int64_t>(value);
  const long double fraction = value - static_cast<long double>(whole);
  if (fraction >= 0.5L) ++whole;
  if (fraction <= -0.5L) --whole;
  return whole;
}

struct FloorQuotient {
  std::int64_t Quotient;
  std::int32_t Remainder;  // 0 <= Remainder < divisor
};

// Floor division (a negative count is a day before 1899-12-30 plus a positive time of
// day) without a 64-bit division, which the 32-bit stub would take from the compiler's
// library. The quotient in 64-bit-significand floating point is off by less than
// |dividend| x 2^-64 / divisor < 1/divisor, the least distance from a quotient that is no
// integer to the next integer, so its truncation is exact for every 64-bit dividend.
FloorQuotient FloorDivide(std::int64_t dividend, std::int32_t divisor) {
  auto quotient =
      static_cast<std::int64_t>(static_cast<long double>(dividend) / static_cast<long double>(divisor));
  auto remainder = static_cast<std::int32_t>(dividend - quotient * divisor);
  if (remainder < 0) {
    remainder += divisor;
    --quotient;
  }
  return {quotient, remainder};
}

}  // namespace

std::optional<DateTime> DateTimeFromDayCount(long double days) {
  // Hostile catalogs: NaN fails both comparisons.
  if (!(days > BeforeFirstStoredDay && days < AfterLastStoredDay)) return std::nullopt;
  const std::int64_t milliseconds = RoundHalfAwayFromZero(days * MillisecondsPerDayFloat);
  const FloorQuotient whole = FloorDivide(milliseconds, MillisecondsPerDay);
  const auto wholeDays = static_cast<std::int32_t>(whole.Quotient);
  const std::int32_t millisecondOfDay = whole.Remainder;
  const CivilDay civil = CivilFromDays(wholeDays + DayZeroFromEpoch);
  if (civil.Year < FirstStoredYear || civil.Year > LastStoredYear) return std::nullopt;
  const auto second = static_cast<int>(millisecondOfDay / 1000);
  return DateTime{civil.Year,   civil.Month, civil.Day, second / 3600, second / 60 % 60, second % 60,
                  millisecondOfDay % 1000};
}

long double DayCountFromDateTime(const DateTime& time) {
  const std::int64_t day = DaysFromCivil(time.Year, time.Month, time.Day) - DayZeroFromEpoch;
  const std::int64_t millisecond =
      ((static_cast<std::int64_t>(time.Hour) * 60 + time.Minute) * 60 + time.Second) * 1000 + time.Millisecond;
  return static_cast<long double>(day) + static_cast<long double>(millisecond) / MillisecondsPerDayFloat;
}

std::tm ToLocalTm(const DateTime& time) {
  std::tm local{};
  local.tm_year = time.Year - 1900;
  local.tm_mon = time.Month - 1;
  local.tm_mday = time.Day;
  local.tm_hour = time.Hour;
  local.tm_min = time.Minute;
  local.tm_sec = time.Second;
  local.tm_isdst = -1;
  return local;
}

bool IsValidDateTime(const DateTime& time) {
  if (time.Month < 1 || time.Month > 12) return false;
  if (time.Day < 1 || time.Day > DaysInMonth(time.Year, time.Month)) return false;
  return time.Hour >= 0 && time.Hour <= 23 && time.Minute >= 0 && time.Minute <= 59 && time.Second >= 0 &&
         time.Second <= 59 && time.Millisecond >= 0 && time.Millisecond <= 999;
}

std::uint32_t PackDosDateTime(long double days) {
  const std::optional<DateTime> time = DateTimeFromDayCount(days);
  if (!time || time->Year < FirstDosYear || time->Year > LastDosYear) return 0;
  const auto packedDay = static_cast<std::uint32_t>(time->Day + time->Month * 32 + (time->Year - FirstDosYear) * 512);
  const auto packedTime = static_cast<std::uint32_t>(time->Second / 2 + time->Minute * 32 + time->Hour * 2048);
  return packedDay << 16 | packedTime;
}

std::optional<DateTime> UnpackDosDateTime(std::uint32_t packed) {
  const std::uint32_t date = packed >> 16, time = packed & 0xFFFF;
  const DateTime fields{FirstDosYear + static_cast<int>(date >> 9),
                        static_cast<int>(date >> 5 & 0x0F),
                        static_cast<int>(date & 0x1F),
                        static_cast<int>(time >> 11),
                        static_cast<int>(time >> 5 & 0x3F),
                        static_cast<int>(time & 0x1F) * 2,
                        0};
  if (!IsValidDateTime(fields)) return std::nullopt;
  return fields;
}

long double DayCountFromEpochSeconds(std::int64_t seconds) {
  const FloorQuotient days = FloorDivide(seconds, SecondsPerDay);
  return static_cast<long double>(days.Quotient - DayZeroFromEpoch) +
         static_cast<long double>(days.Remainder) / static_cast<long double>(SecondsPerDay);
}

}  // namespace lzsfx
