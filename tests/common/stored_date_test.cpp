// Stored dates: day counts, calendar fields and packed MS-DOS dates, one rounding rule.
#include "common/stored_date.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace lzsfx {
namespace {

constexpr long double SecondsPerDay = 86'400;
constexpr long double MillisecondsPerDay = 86'400'000;

// Builds a day count from a whole day plus a time of day; for example, DayAt(36526, 12, 0, 0)
// gives 36526.5.
long double DayAt(long double day, int hour, int minute, int second) {
  return day + (hour * 3600 + minute * 60 + second) / SecondsPerDay;
}

// Follows the MS-DOS layout. The high 16 bits hold 7 bits of years since 1980, 4 of month and 5 of
// day. The low 16 bits hold 5 bits of hour, 6 of minute and the seconds halved into 5 bits, so an
// odd second drops to the even one below. No field is range-checked, which lets the unpack test
// build invalid words.
constexpr std::uint32_t Packed(int year, int month, int day, int hour, int minute, int second) {
  return static_cast<std::uint32_t>(((year - 1980) * 512 + month * 32 + day) << 16 |
                                    (hour * 2048 + minute * 32 + second / 2));
}

// One packing expectation; an expected value of 0 means the date cannot be packed.
struct PackCase {
  const char* name;
  long double date;
  std::uint32_t expected;
};

// Day numbers: 29221 is 1980-01-01, 36526 is 2000-01-01, 73050 is 2099-12-31.
const PackCase PackCases[] = {
    {"first packable day", 29221, Packed(1980, 1, 1, 0, 0, 0)},
    {"last second of 1979", DayAt(29220, 23, 59, 59), 0},
    {"last packable second", DayAt(73050, 23, 59, 59), Packed(2099, 12, 31, 23, 59, 58)},
    {"first day of 2100", 73051, 0},
    {"odd second rounds down to even", DayAt(36526, 12, 20, 57), Packed(2000, 1, 1, 12, 20, 56)},
    {"stored catalog date", 36201.514537037L, Packed(1999, 2, 10, 12, 20, 56)},
    {"leap day", DayAt(36585, 8, 30, 0), Packed(2000, 2, 29, 8, 30, 0)},
    {"fraction of a millisecond before midnight", 36527 - 0.4L / (SecondsPerDay * 1000), Packed(2000, 1, 2, 0, 0, 0)},
    {"half a second before midnight stays", 36527 - 0.5L / SecondsPerDay, Packed(2000, 1, 1, 23, 59, 58)},
    {"negative day", -1.5L, 0},
    {"huge value", 1e300L, 0},
    {"not a number", std::numeric_limits<long double>::quiet_NaN(), 0},
};

TEST(PackDosDateTime, PacksOnlyYears1980To2099) {
  for (const PackCase& row : PackCases) {
    EXPECT_EQ(PackDosDateTime(row.date), row.expected) << row.name;
  }
}

// The count splits into a floored day and a non-negative fraction. For -1.25 that is day -2
// (1899-12-28) plus 0.75 of a day, so 18:00. Likewise -36522.75 is 1799-12-31 06:00.
TEST(DateTimeFromDayCount, SplitsDayCountsIntoCalendarFields) {
  const struct {
    long double days;
    DateTime expected;
  } rows[] = {
      {0, {1899, 12, 30, 0, 0, 0, 0}},
      {36201.514537037L, {1999, 2, 10, 12, 20, 56, 0}},
      {-1.25L, {1899, 12, 28, 18, 0, 0, 0}},  // a day before day 0, plus a positive time of day
      {-109205, {1601, 1, 1, 0, 0, 0, 0}},
      {2958465.5L, {9999, 12, 31, 12, 0, 0, 0}},
      {DayAt(36526, 23, 59, 59) + 0.75L / SecondsPerDay, {2000, 1, 1, 23, 59, 59, 750}},
      {2958465.99999999L, {9999, 12, 31, 23, 59, 59, 999}},  // the last stored millisecond
      // Near day 0 from below: a rounded count of 0 is day 0, and half a millisecond
      // before it rounds away from zero into the day before.
      {-0.1L / MillisecondsPerDay, {1899, 12, 30, 0, 0, 0, 0}},
      {-0.5L / MillisecondsPerDay, {1899, 12, 29, 23, 59, 59, 999}},
      {-36522.75L, {1799, 12, 31, 6, 0, 0, 0}},
  };
  for (const auto& row : rows) {
    // Fractions are resolved to whole milliseconds with halves away from zero: 0.1 ms below day 0
    // is day 0, while 0.5 ms below it becomes 23:59:59.999 the day before.
    const std::optional<DateTime> time = DateTimeFromDayCount(row.days);
    ASSERT_TRUE(time) << static_cast<double>(row.days);
    EXPECT_EQ(*time, row.expected) << static_cast<double>(row.days);
    if (row.expected.Millisecond == 0) {
      EXPECT_EQ(DayCountFromDateTime(*time), DayCountFromDateTime(row.expected));
    }
  }
  // The first and last stored days' neighbours: 1600-12-31 12:00, and a count that rounds
  // up to 10000-01-01.
  for (long double noDate : {-109205.5L, 2958465.999999999999L, -109206.0L, 2958466.0L, 1e300L, std::numeric_limits<long double>::quiet_NaN(),
                             std::numeric_limits<long double>::infinity()}) {
    // After rounding, counts before 1601-01-01 or past 9999-12-31 give no date, and NaN and
    // infinity give none either.
    EXPECT_FALSE(DateTimeFromDayCount(noDate)) << static_cast<double>(noDate);
  }
}

TEST(DayCountFromDateTime, WholeSecondsGiveTheBuildersDayCounts) {
  // 44456 seconds is 12*3600 + 20*60 + 56, that is 12:20:56, so the pack table's stored catalog
  // date comes back exactly.
  EXPECT_EQ(DayCountFromDateTime({1999, 2, 10, 12, 20, 56, 0}), 36201.0L + 44456.0L / SecondsPerDay);
  EXPECT_EQ(DayCountFromDateTime({2000, 2, 29, 0, 0, 0, 0}), 36585.0L);
  EXPECT_EQ(DayCountFromDateTime({1899, 12, 30, 0, 0, 0, 0}), 0.0L);
  // Unix time starts at day 25569 (1970-01-01), and each 86400 seconds adds one day.
  EXPECT_EQ(DayCountFromEpochSeconds(0), 25569.0L);
  EXPECT_EQ(DayCountFromEpochSeconds(946'728'000), 36526.5L);  // 2000-01-01 12:00 UTC
  // Going back 25569 days and another half day from 1970 reaches -0.5, so negative epoch seconds
  // map before day 0 too.
  EXPECT_EQ(DayCountFromEpochSeconds(std::int64_t{-86'400} * 25569 - 43'200), -0.5L);
}

TEST(UnpackDosDateTime, AcceptsOnlyRealDatesAndTimes) {
  EXPECT_EQ(UnpackDosDateTime(Packed(2000, 2, 29, 23, 59, 58)), (DateTime{2000, 2, 29, 23, 59, 58, 0}));
  EXPECT_EQ(UnpackDosDateTime(Packed(1980, 1, 1, 0, 0, 0)), (DateTime{1980, 1, 1, 0, 0, 0, 0}));
  for (const PackCase& row : PackCases) {
    // Rows that pack to 0 have nothing to unpack and are skipped. Every other row must survive
    // unpacking, counting and repacking unchanged.
    if (row.expected == 0) continue;
    const std::optional<DateTime> unpacked = UnpackDosDateTime(row.expected);
    ASSERT_TRUE(unpacked) << row.name;
    EXPECT_EQ(PackDosDateTime(DayCountFromDateTime(*unpacked)), row.expected) << row.name;
  }
  // Refused words: zero (month and day 0), February 29 of 2001, month 13, day 0, hour 24, minute
  // 60, and second 60, which is stored as 30 two-second units.
  const std::uint32_t invalid[] = {0, Packed(2001, 2, 29, 0, 0, 0), Packed(2000, 13, 1, 0, 0, 0),
                                   Packed(2000, 1, 0, 0, 0, 0), Packed(2000, 1, 1, 24, 0, 0), Packed(2000, 1, 1, 0, 60, 0),
                                   Packed(2000, 1, 1, 0, 0, 60)};
  for (std::uint32_t packed : invalid) EXPECT_FALSE(UnpackDosDateTime(packed)) << std::hex << packed;
}

}  // namespace
}  // namespace lzsfx
