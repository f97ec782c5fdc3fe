// Date-time values: the calendar arithmetic, the range the calendar covers, the fixed text forms,
// the format tokens and the readings of text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/DateTime.h"
#include "platform/Exception.h"

namespace norvale {
namespace {

// Writes the parts unpadded as year-month-day, hour:minute:second.millisecond and the weekday, for
// example "2001-7-4 13:5:9.45 w4".
std::string PartsText(const TDateTimeParts& P) {
  return std::to_string(P.Year) + "-" + std::to_string(P.Month) + "-" + std::to_string(P.Day) +
         " " + std::to_string(P.Hour) + ":" + std::to_string(P.Minute) + ":" +
         std::to_string(P.Second) + "." + std::to_string(P.Millisecond) + " w" +
         std::to_string(P.DayOfWeek);
}

// Serials count days from 1899-12-30 as day 0, and weekdays run from 1 for Sunday to 7 for
// Saturday.
TEST(DateTime, KnownDays) {
  struct {
    int Year, Month, Day;
    double Serial;
    int DayOfWeek;
  } Cases[] = {
      {1899, 12, 30, 0, 7},  // day 0, a Saturday
      {1899, 12, 31, 1, 1},          {1900, 1, 1, 2, 2},
      {1900, 3, 1, 61, 5},      // 1900 has no 29 February
      {2000, 2, 29, 36585, 3},  // 2000 has one
      {2001, 1, 1, 36892, 2},        {2001, 7, 4, 37076, 4},
      {1, 1, 1, MinDateDay, 2},       // the first day covered, a Monday
      {9999, 12, 31, MaxDateDay, 6},  // the last one, a Friday
      {1600, 2, 29, -109512, 3},
  };
  // Worked case: 1900-01-01 is day 2, January adds 31 days and February 28, so 1900-03-01 is 2 +
  // 59 = 61.
  for (const auto& C : Cases) {
    const std::string Name =
        std::to_string(C.Year) + "-" + std::to_string(C.Month) + "-" + std::to_string(C.Day);
    EXPECT_EQ(EncodeDate(C.Year, C.Month, C.Day), C.Serial) << Name;
    const TDateTimeParts P = DecodeDateTime(C.Serial);
    // A whole serial decodes to midnight.
    EXPECT_EQ(PartsText(P), Name + " 0:0:0.0 w" + std::to_string(C.DayOfWeek));
  }
}

// Every day of the calendar, counted by the rules of months and leap years, against the day
// numbers and the decoding.
TEST(DateTime, EveryDayOfTheCalendarInTurn) {
  // The walk starts at the first day covered and must end one past the last, so the number of days
  // matches the calendar with no gap.
  int Serial = MinDateDay;
  int Weekday = 2;  // 0001-01-01 was a Monday
  int Mismatches = 0;
  for (int Y = 1; Y <= 9999; ++Y) {
    for (int M = 1; M <= 12; ++M) {
      // The Gregorian rule: 2000 is a leap year (divisible by 400), 1900 is not (divisible by 100
      // only), and 2004 is (divisible by 4).
      const int Days = (M == 2) ? ((Y % 4 == 0 && (Y % 100 != 0 || Y % 400 == 0)) ? 29 : 28)
                       : (M == 4 || M == 6 || M == 9 || M == 11) ? 30
                                                                 : 31;
      ASSERT_EQ(DaysInMonth(Y, M), Days) << Y << "-" << M;
      // Weekday runs from 1 to 7 and wraps: 7 % 7 + 1 is 1.
      for (int D = 1; D <= Days; ++D, ++Serial, Weekday = Weekday % 7 + 1) {
        TDateTime Encoded = 0;
        TDateTimeParts P;
        if (!TryEncodeDate(Y, M, D, Encoded) || Encoded != Serial ||
            !TryDecodeDateTime(Serial, P) || P.Year != Y || P.Month != M || P.Day != D ||
            P.DayOfWeek != Weekday) {
          // Every mismatch is counted, but only the first four are reported, so a broken calendar
          // does not flood the output.
          if (++Mismatches < 5) ADD_FAILURE() << Y << "-" << M << "-" << D << " at " << Serial;
        }
      }
    }
  }
  EXPECT_EQ(Mismatches, 0);
  EXPECT_EQ(Serial, MaxDateDay + 1);
}

TEST(DateTime, TimesAndTheDaysBeforeDayZero) {
  // A time is the fraction of a day: noon is 0.5, 6:00 is 0.25.
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
  EXPECT_EQ(PartsText(DecodeDateTime(EncodeTime(13, 5, 9, 45))), "1899-12-30 13:5:9.45 w7");
  // Before day 0 the time counts away from it as the day does.
  const TDateTime Before = ComposeDateTime(EncodeDate(1899, 12, 29), EncodeTime(6, 0, 0, 0));
  // Day -1 at 6:00 is -1.25 rather than -0.75: the fraction is taken away from zero, as the day
  // number is.
  EXPECT_EQ(Before, -1.25);
  EXPECT_EQ(PartsText(DecodeDateTime(-1.25)), "1899-12-29 6:0:0.0 w6");
  EXPECT_EQ(ComposeDateTime(2, 0.75), 2.75);
  // The first day covered keeps its times.
  EXPECT_EQ(PartsText(DecodeDateTime(MinDateDay - 0.5)), "1-1-1 12:0:0.0 w2");
}

// The time is rounded to the millisecond; a time that rounds to midnight is the next day's, and
// on the last day of the calendar it stays the last millisecond.
TEST(DateTime, RoundingToTheMillisecond) {
  // 1e-10 of a day is under 0.01 ms, so 0.4999999999 rounds to exactly noon.
  EXPECT_EQ(PartsText(DecodeDateTime(36892 + 0.4999999999)), "2001-1-1 12:0:0.0 w2");
  // Here the rounding reaches 24:00 and carries into 2 January, a Tuesday.
  EXPECT_EQ(PartsText(DecodeDateTime(36892 + 0.9999999999)), "2001-1-2 0:0:0.0 w3");
  // -1.9999999999 is day -1 (1899-12-29) at almost 24:00, and the carry lands on day 0.
  EXPECT_EQ(PartsText(DecodeDateTime(-1.9999999999)), "1899-12-30 0:0:0.0 w7");
  // 1e-9 of a day is about 0.09 ms, which would round into day MaxDateDay + 1, outside the
  // calendar; the last millisecond is kept instead.
  EXPECT_EQ(PartsText(DecodeDateTime(MaxDateDay + 0.999999999)), "9999-12-31 23:59:59.999 w6");
  const TDateTime Almost = EncodeTime(23, 59, 59, 999);
  EXPECT_EQ(PartsText(DecodeDateTime(37076 + Almost)), "2001-7-4 23:59:59.999 w4");
}

// Values outside the years 1 to 9999 and values that are no numbers are refused, however large.
TEST(DateTime, ValuesOutsideTheCalendarRaiseTheConversionError) {
  const double Inf = std::numeric_limits<double>::infinity();
  // Besides the infinities, NaN and the extreme doubles, the list holds one day past each end of
  // the calendar, and 2^31 and -2^31 - 1, just outside the 32-bit int range.
  const double Refused[] = {1e300,
                            -1e300,
                            Inf,
                            -Inf,
                            std::numeric_limits<double>::quiet_NaN(),
                            MaxDateDay + 1.0,
                            MinDateDay - 1.0,
                            2147483648.0,
                            -2147483649.0,
                            std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::lowest()};
  for (double V : Refused) {
    TDateTimeParts P;
    EXPECT_FALSE(TryDecodeDateTime(V, P)) << V;
    EXPECT_THROW(DecodeDateTime(V), EConvertError) << V;
    // Formatting refuses the same values.
    EXPECT_THROW(FormatDateTime("yyyy", V), EConvertError) << V;
  }
  try {
    DecodeDateTime(1e300);
    ADD_FAILURE();
  } catch (const EConvertError& E) {
    // The message writes the value in exponent form.
    EXPECT_EQ(E.Message(), "1e+300 is not a date and time value (years 1 to 9999 only)");
  }
}

TEST(DateTime, PartsOutOfRangeRaiseTheConversionError) {
  struct {
    int Y, M, D;
  } Dates[] = {{0, 1, 1},     {10000, 1, 1}, {-5, 1, 1},    {2001, 13, 1}, {2001, 0, 1},
               {2001, 4, 31}, {2001, 2, 29}, {1900, 2, 29}, {2001, 1, 0},  {2001, 1, 32}};
  for (const auto& C : Dates) {
    TDateTime R = 0;
    EXPECT_FALSE(TryEncodeDate(C.Y, C.M, C.D, R)) << C.Y << "-" << C.M << "-" << C.D;
    EXPECT_THROW(EncodeDate(C.Y, C.M, C.D), EConvertError);
  }
  struct {
    int H, M, S, Ms;
  } Times[] = {{24, 0, 0, 0}, {-1, 0, 0, 0},   {0, 60, 0, 0}, {0, -1, 0, 0},
               {0, 0, 60, 0}, {0, 0, 0, 1000}, {0, 0, 0, -1}};
  for (const auto& C : Times) {
    TDateTime R = 0;
    EXPECT_FALSE(TryEncodeTime(C.H, C.M, C.S, C.Ms, R)) << C.H << ":" << C.M << ":" << C.S;
    EXPECT_THROW(EncodeTime(C.H, C.M, C.S, C.Ms), EConvertError);
  }
  try {
    EncodeDate(2001, 13, 1);
    ADD_FAILURE();
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "Invalid date: year 2001, month 13, day 1");
  }
}

TEST(DateTime, FixedTextForms) {
  // V is 2001-07-04 13:05:09.045.
  const TDateTime V = ComposeDateTime(EncodeDate(2001, 7, 4), EncodeTime(13, 5, 9, 45));
  // The fixed forms pad every field and drop the milliseconds.
  EXPECT_EQ(DateToStr(V), "2001-07-04");
  EXPECT_EQ(TimeToStr(V), "13:05:09");
  EXPECT_EQ(DateTimeToStr(V), "2001-07-04 13:05:09");
  EXPECT_EQ(DateToStr(MinDateDay), "0001-01-01");
  EXPECT_EQ(DateTimeToStr(0), "1899-12-30 00:00:00");
}

TEST(DateTime, FormatTokens) {
  const TDateTime V = ComposeDateTime(EncodeDate(2001, 7, 4), EncodeTime(13, 5, 9, 45));
  const TDateTime Morning = ComposeDateTime(EncodeDate(2001, 7, 4), EncodeTime(0, 30, 0, 0));
  const TDateTime Noon = ComposeDateTime(EncodeDate(2001, 7, 4), EncodeTime(12, 0, 0, 0));
  struct {
    const char* Format;
    TDateTime Value;
    const char* Expected;
  } Cases[] = {
      {"c", V, "2001-07-04 13:05:09"},
      {"ddddd", V, "2001-07-04"},
      {"t", V, "13:05"},
      {"tt", V, "13:05:09"},
      {"yyyy", V, "2001"},
      {"yy", V, "01"},
      {"y", V, "01"},
      {"yyy", V, "2001"},
      {"m mm mmm mmmm", V, "7 07 Jul July"},
      {"d dd ddd dddd", V, "4 04 Wed Wednesday"},
      {"h hh n nn s ss z zzz", V, "13 13 5 05 9 09 45 045"},
      {"hh:mm", V, "13:05"},  // m after an hour is the minute
      {"h:m", V, "13:5"},
      {"hh yyyy mm", V, "13 2001 07"},  // not once a year came between
      {"hhmm", V, "1305"},
      {"YYYY-MM-DD", V, "2001-07-04"},
      {"dd.mm.yyyy", V, "04.07.2001"},
      {"mm/dd/yyyy", V, "07/04/2001"},
      {"h am/pm", V, "1 pm"},
      {"hh:nn AM/PM", Morning, "12:30 AM"},
      {"h am/pm", Noon, "12 pm"},
      {"h a/p", Morning, "12 a"},
      {"H A/P", V, "1 P"},
      {"\"day\" d", V, "day 4"},
      {"'mm' mm", V, "mm 07"},
      {"\"open", V, "open"},  // an unclosed quote runs to the end
      {"", V, ""},
      {"[x] #", V, "[x] #"},
  };
  // am/pm switches the hour to 12-hour counting: 13 becomes 1, 0:30 becomes 12:30, and noon stays
  // 12. The marker keeps the case written in the format, and a/p gives one letter.
  for (const auto& C : Cases) EXPECT_EQ(FormatDateTime(C.Format, C.Value), C.Expected) << C.Format;
}

TEST(DateTime, ReadingText) {
  const TDateTime July4 = EncodeDate(2001, 7, 4);
  struct {
    const char* Text;
    bool Date, Time, DateTime;
    TDateTime Value;
  } Cases[] = {
      {"2001-07-04", true, false, true, July4},
      {"  2001-7-4 ", true, false, true, July4},
      {"1-01-01", true, false, true, MinDateDay},
      {"13:05:09", false, true, true, EncodeTime(13, 5, 9, 0)},
      {"9:05", false, true, true, EncodeTime(9, 5, 0, 0)},
      {"13:05:09.25", false, true, true, EncodeTime(13, 5, 9, 250)},
      {"13:05:09.045", false, true, true, EncodeTime(13, 5, 9, 45)},
      {"1:05 pm", false, true, true, EncodeTime(13, 5, 0, 0)},
      {"12:00 AM", false, true, true, 0},
      {"12:30p", false, true, true, EncodeTime(12, 30, 0, 0)},
      {"2001-07-04 13:05:09", false, false, true, July4 + EncodeTime(13, 5, 9, 0)},
      {"2001-07-04T13:05", false, false, true, July4 + EncodeTime(13, 5, 0, 0)},
      {"1899-12-29 06:00", false, false, true, -1.25},
      {"", false, false, false, 0},
      {"abc", false, false, false, 0},
      {"2001-13-01", false, false, false, 0},
      {"2001-02-29", false, false, false, 0},
      {"2001-07", false, false, false, 0},
      {"20010-01-01", false, false, false, 0},
      {"0-01-01", false, false, false, 0},
      {"25:00", false, false, false, 0},
      {"13:60", false, false, false, 0},
      {"13:00 pm", false, false, false, 0},
      {"0:30 am", false, false, false, 0},
      {"13:05 xm", false, false, false, 0},
      {"13:05:09.1234", false, false, false, 0},
      {"2001-07-04T", false, false, false, 0},
      {"2001-07-0413:05", false, false, false, 0},
      {"2001-07-04 13:05 x", false, false, false, 0},
      {"37076", false, false, false, 0},
  };
  for (const auto& C : Cases) {
    // R starts at -999 so a successful read must overwrite it; after a failed read its value is
    // not checked.
    TDateTime R = -999;
    EXPECT_EQ(TryStrToDate(C.Text, R), C.Date) << C.Text;
    if (C.Date) {
      EXPECT_EQ(R, C.Value) << C.Text;
    }
    // The same text goes through all three readers: a date alone fails as a time, a time alone
    // fails as a date, and the date-and-time reader takes either.
    EXPECT_EQ(TryStrToTime(C.Text, R), C.Time) << C.Text;
    if (C.Time) {
      EXPECT_EQ(R, C.Value) << C.Text;
    }
    EXPECT_EQ(TryStrToDateTime(C.Text, R), C.DateTime) << C.Text;
    if (C.DateTime) {
      EXPECT_EQ(R, C.Value) << C.Text;
    }
  }
  // Pairs each raising reader with the message it gives for text it cannot read.
  struct {
    TDateTime (*Read)(std::string_view);
    const char* Message;
  } Errors[] = {{StrToDate, "'x1' is not a valid date"},
                {StrToTime, "'x1' is not a valid time"},
                {StrToDateTime, "'x1' is not a valid date and time"}};
  for (const auto& E : Errors) {
    try {
      E.Read("x1");
      ADD_FAILURE() << E.Message;
    } catch (const EConvertError& Error) {
      EXPECT_EQ(Error.Message(), E.Message);
    }
  }
}

// What the fixed forms write, the readings read back.
TEST(DateTime, TextFormsReadBack) {
  // 37076.5 is 2001-07-04 at noon, -1.25 is 1899-12-29 at 6:00, and 36585 is 2000-02-29.
  for (TDateTime V : {37076.5, 0.0, -1.25, double(MinDateDay), MaxDateDay + 0.75, 36585.0}) {
    EXPECT_EQ(StrToDateTime(DateTimeToStr(V)), V) << V;
    // The date alone reads back as the whole day: trunc(-1.25) is -1, which is 1899-12-29.
    EXPECT_EQ(StrToDate(DateToStr(V)), std::trunc(V)) << V;
  }
}

TEST(DateTime, TheClock) {
  const TDateTime D = Date();
  // Date() has no time part.
  EXPECT_EQ(D, std::trunc(D));
  TDateTimeParts P;
  EXPECT_TRUE(TryDecodeDateTime(D, P));
  // The value comes from the system clock, so only bounds are checked.
  EXPECT_GE(P.Year, 2000);
  const TDateTime T = Time();
  // Time() is a fraction of a day, in [0, 1).
  EXPECT_GE(T, 0.0);
  EXPECT_LT(T, 1.0);
  EXPECT_TRUE(TryDecodeDateTime(Now(), P));
}

}  // namespace
}  // namespace norvale
