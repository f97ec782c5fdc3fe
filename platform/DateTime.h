// Date-time values: a float counting days since 1899-12-30 (day 0), the fraction being the time
// of day (0.5 is noon), in the local time zone. Only the proleptic Gregorian calendar from
// 0001-01-01 (day -693593) to 9999-12-31 (day 2958465) is covered.
//
// A day before day 0 keeps its time as a positive fraction after the minus sign: -1.25 is
// 1899-12-29 06:00, the 6 hours counting away from day 0 as the day number does. Encoding and
// decoding follow that rule both ways.
//
// Conversions that cannot be made (a part out of range, a value outside the years 1 to 9999 or
// not a finite number, text that is not a date or a time) raise EConvertError.
//
// Text forms are fixed, whatever the machine's locale: dates "2001-07-04", times "13:05:09",
// both "2001-07-04 13:05:09".
//
// FormatDateTime tokens (letters in any case; anything else is copied as it stands):
//   c         the date and time form ("2001-07-04 13:05:09")
//   ddddd     the date form ("2001-07-04")
//   t, tt     the time without seconds ("13:05"), the time form ("13:05:09")
//   yyyy, yy  the year in four digits, its last two digits (a run of y longer than 2 is yyyy)
//   m, mm     the month without and with a leading zero; mmm and mmmm its name ("Jul", "July");
//             directly after an hour token (with only blanks and punctuation between), m and mm
//             are the minute instead
//   d, dd     the day without and with a leading zero; ddd and dddd the day of the week ("Wed",
//             "Wednesday")
//   h, hh     the hour without and with a leading zero (1 to 12 when the format has an am/pm
//             or a/p token)
//   n, nn     the minute; s, ss the second; z, zzz the millisecond (zzz in three digits)
//   am/pm     "am" before noon and "pm" after, in the case written ("AM/PM" gives "AM")
//   a/p       "a" or "p", likewise
//   "..." '...'  the text between the quotes, copied without them
#pragma once

#include <string>
#include <string_view>

namespace norvale {

using TDateTime = double;

// The days of the calendar covered: 0001-01-01 and 9999-12-31.
inline constexpr int MinDateDay = -693593;
inline constexpr int MaxDateDay = 2958465;

inline constexpr int HoursPerDay = 24;
inline constexpr int MinsPerDay = HoursPerDay * 60;
inline constexpr int SecsPerDay = MinsPerDay * 60;
inline constexpr int MSecsPerDay = SecsPerDay * 1000;

// The parts of a date-time value. DayOfWeek counts from 1 (Sunday) to 7 (Saturday).
struct TDateTimeParts {
  int Year = 0, Month = 0, Day = 0;
  int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
  int DayOfWeek = 0;
};

bool IsLeapYear(int Year) noexcept;
// 28 to 31; 0 for a month outside 1..12.
int DaysInMonth(int Year, int Month) noexcept;

// The day of a date (no fraction); false when the date is not in the calendar covered.
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Result) noexcept;
// The time of day as a fraction; false unless 0 <= Hour < 24, 0 <= Minute, Second < 60 and
// 0 <= Millisecond < 1000.
bool TryEncodeTime(int Hour, int Minute, int Second, int Millisecond, TDateTime& Result) noexcept;
TDateTime EncodeDate(int Year, int Month, int Day);
TDateTime EncodeTime(int Hour, int Minute, int Second, int Millisecond);
// A date and a time of day joined: the time is added to a day from day 0 on and subtracted from
// a day before it.
TDateTime ComposeDateTime(TDateTime Date, TDateTime Time) noexcept;

// The parts of Value, the time rounded to the millisecond (a time that rounds up to midnight is
// the next day's); false when Value is not a finite number or lies outside the calendar covered.
bool TryDecodeDateTime(TDateTime Value, TDateTimeParts& Parts) noexcept;
TDateTimeParts DecodeDateTime(TDateTime Value);

// The current local date and time, the date alone (no fraction), the time alone (the fraction).
TDateTime Now();
TDateTime Date();
TDateTime Time();

// Value written by the tokens of Format (see above).
std::string FormatDateTime(std::string_view Format, TDateTime Value);
// The fixed forms.
std::string DateTimeToStr(TDateTime Value);
std::string DateToStr(TDateTime Value);
std::string TimeToStr(TDateTime Value);

// Readings of text, blanks around it ignored. A date is year-month-day ("2001-07-04", "2001-7-4");
// a time is hours and minutes, with seconds and milliseconds if wanted ("9:05", "13:05:09",
// "13:05:09.250"), followed by am or pm if wanted; a date and time is a date, a time, or a date
// and a time separated by blanks or a "T".
bool TryStrToDate(std::string_view Text, TDateTime& Result);
bool TryStrToTime(std::string_view Text, TDateTime& Result);
bool TryStrToDateTime(std::string_view Text, TDateTime& Result);
TDateTime StrToDate(std::string_view Text);      // "'%s' is not a valid date"
TDateTime StrToTime(std::string_view Text);      // "'%s' is not a valid time"
TDateTime StrToDateTime(std::string_view Text);  // "'%s' is not a valid date and time"

}  // namespace norvale
