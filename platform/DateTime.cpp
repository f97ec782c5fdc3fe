/*
 * Converts between TDateTime values, their calendar and clock parts, and text. A value counts days
 * from day 0 (1899-12-30), and its fraction is the time of day. Encoding counts days through the
 * Gregorian 400-, 100-, 4- and 1-year cycles, and DecodeDay walks the same cycles back. Formatting
 * decodes a value into parts once and lets TDateTimeFormatter write the format token by token.
 * Reading uses a TReader cursor and accepts only yyyy-mm-dd and hh:nn[:ss[.zzz]] with an optional
 * am/pm, joined by a blank or a T.
 */
#include "platform/DateTime.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "platform/Exception.h"
#include "platform/Format.h"

namespace norvale {

namespace {

// These templates build the EConvertError messages, with their arguments filled in the order the
// callers pass them.
constexpr const char* SInvalidDate = "Invalid date: year %d, month %d, day %d";
constexpr const char* SInvalidTime = "Invalid time: hour %d, minute %d, second %d, millisecond %d";
constexpr const char* SInvalidDateTimeValue =
    "%s is not a date and time value (years 1 to 9999 only)";
constexpr const char* SInvalidDateText = "'%s' is not a valid date";
constexpr const char* SInvalidTimeText = "'%s' is not a valid time";
constexpr const char* SInvalidDateTimeText = "'%s' is not a valid date and time";

constexpr const char* MonthNames[] = {"January",   "February", "March",    "April",
                                      "May",       "June",     "July",     "August",
                                      "September", "October",  "November", "December"};
constexpr const char* DayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                    "Thursday", "Friday", "Saturday"};

// The days from 0001-01-01 to day 0 (1899-12-30).
constexpr int DayZeroOffset = -MinDateDay;

// Days of the 400, 100, 4 and 1 year cycles of the Gregorian calendar.
constexpr int DaysPer400Years = 146097;
// 36524 is 100·365 plus 24 leap days; the hundredth year is not a leap year. 1461 is 4·365 + 1.
constexpr int DaysPer100Years = 36524;
constexpr int DaysPer4Years = 1461;
constexpr int DaysPerYear = 365;

// The days of the year before the first of Month.
int DaysBeforeMonth(int Year, int Month) noexcept {
  // These are the cumulative days before each month in a common year; the leap day adds one from
  // March on. Month must be 1 to 12. Example: March 2024 gives 59 + 1 = 60.
  static constexpr int Before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  return Before[Month - 1] + (Month > 2 && IsLeapYear(Year) ? 1 : 0);
}

// The days from 0001-01-01 to the first of January of Year.
int DaysBeforeYear(int Year) noexcept {
  // Example: Year 2001 gives Y = 2000, so 730000 + 500 − 20 + 5 = 730485.
  const int Y = Year - 1;
  return Y * DaysPerYear + Y / 4 - Y / 100 + Y / 400;
}

// Day (counted from day 0) split into year, month, day and day of the week.
void DecodeDay(int Day, TDateTimeParts& Parts) noexcept {
  // Callers keep Day within MinDateDay..MaxDateDay, so D is never negative and the divisions below
  // truncate as the cycles need.
  int D = Day + DayZeroOffset;  // 0 for 0001-01-01
  const int N400 = D / DaysPer400Years;
  D %= DaysPer400Years;
  int N100 = D / DaysPer100Years;
  if (N100 == 4) N100 = 3;  // the last day of a 400-year cycle is the leap day of its last year
  D -= N100 * DaysPer100Years;
  const int N4 = D / DaysPer4Years;
  D %= DaysPer4Years;
  int N1 = D / DaysPerYear;
  if (N1 == 4) N1 = 3;  // the last day of a 4-year cycle is the leap day of its last year
  D -= N1 * DaysPerYear;
  // Example: D = 730485 is 5·146097 with nothing left over, so every count after N400 is 0 and the
  // result is year 2001, month 1, day 1.
  Parts.Year = N400 * 400 + N100 * 100 + N4 * 4 + N1 + 1;
  // The month search starts at December and steps back until the month begins on or before
  // day-of-year D.
  Parts.Month = 12;
  while (Parts.Month > 1 && DaysBeforeMonth(Parts.Year, Parts.Month) > D) --Parts.Month;
  // D is zero-based within the year, hence the + 1.
  Parts.Day = D - DaysBeforeMonth(Parts.Year, Parts.Month) + 1;
  // Day 0 was a Saturday (7).
  Parts.DayOfWeek = ((Day % 7 + 7) % 7 + 6) % 7 + 1;
}

// Pads with zeros on the left up to Width. A longer number is kept whole: 12345 at width 4 stays
// 12345.
std::string Padded(int Value, int Width) {
  std::string S = IntToStr(Value);
  if (static_cast<int>(S.size()) < Width) S.insert(0, Width - S.size(), '0');
  return S;
}

// --- formatting ---------------------------------------------------------------------------------

constexpr const char* DateForm = "yyyy-mm-dd";
constexpr const char* TimeForm = "hh:nn:ss";
constexpr const char* ShortTimeForm = "hh:nn";
constexpr const char* DateTimeForm = "yyyy-mm-dd hh:nn:ss";

// Lowers ASCII letters only, so token matching does not depend on the locale.
char Lower(char C) noexcept { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

// The length of the run of letter L (in any case) at Pos.
size_t RunOf(std::string_view S, size_t Pos, char L) noexcept {
  size_t N = 0;
  while (Pos + N < S.size() && Lower(S[Pos + N]) == L) ++N;
  return N;
}

// Token must be written in lower case; the text is lowered letter by letter, so "AM/PM" matches
// "am/pm".
bool StartsAt(std::string_view S, size_t Pos, std::string_view Token) noexcept {
  if (S.size() - Pos < Token.size()) return false;
  for (size_t I = 0; I < Token.size(); ++I)
    if (Lower(S[Pos + I]) != Token[I]) return false;
  return true;
}

// Whether an am/pm or a/p token comes later in Format: the hours are then 1 to 12.
bool HasHalfDayToken(std::string_view Format) noexcept {
  for (size_t I = 0; I < Format.size(); ++I) {
    // Quoted text is skipped, so an am/pm inside quotes does not switch the hours. An unclosed
    // quote hides the rest of the format.
    if (Format[I] == '"' || Format[I] == '\'') {
      const size_t End = Format.find(Format[I], I + 1);
      if (End == std::string_view::npos) return false;
      I = End;
    } else if (StartsAt(Format, I, "am/pm") || StartsAt(Format, I, "a/p")) {
      return true;
    }
  }
  return false;
}

// Writes one set of parts by a format string. FAfterHour carries state between tokens, so that m
// or mm after an hour token writes minutes instead of the month.
class TDateTimeFormatter {
 public:
  TDateTimeFormatter(const TDateTimeParts& Parts, bool HalfDay) : P(Parts), FHalfDay(HalfDay) {}

  // The c, t, tt and ddddd tokens call Write again, and these nested calls share FAfterHour.
  void Write(std::string_view Format, std::string& Out) {
    size_t I = 0;
    while (I < Format.size()) I = Token(Format, I, Out);
  }

 private:
  // Writes the token at I; the position after it.
  size_t Token(std::string_view F, size_t I, std::string& Out) {
    const char C = F[I];
    switch (Lower(C)) {
      case '"':
      case '\'': {
        // An unclosed quote copies everything to the end of the format.
        size_t End = F.find(C, I + 1);
        if (End == std::string_view::npos) End = F.size();
        Out.append(F.substr(I + 1, End - I - 1));
        return End < F.size() ? End + 1 : End;
      }
      case 'c':
        Write(DateTimeForm, Out);
        return I + 1;
      case 'y': {
        const size_t N = RunOf(F, I, 'y');
        // y and yy write the last two digits (2024 gives 24). Runs of three or more write the full
        // year, padded to four digits.
        Out += N <= 2 ? Padded(P.Year % 100, 2) : Padded(P.Year, 4);
        FAfterHour = false;
        return I + N;
      }
      case 'm': {
        size_t N = RunOf(F, I, 'm');
        // mmmmm is read as mmmm, and the leftover m starts a new token. mmm and mmmm are always
        // month names. Example: "hh:mm" writes 14:05, because the colon does not cancel the hour's
        // claim.
        if (N > 4) N = 4;
        if (FAfterHour && N <= 2) {
          Out += N == 1 ? IntToStr(P.Minute) : Padded(P.Minute, 2);
        } else if (N <= 2) {
          Out += N == 1 ? IntToStr(P.Month) : Padded(P.Month, 2);
        } else {
          const std::string Name = MonthNames[P.Month - 1];
          Out += N == 3 ? Name.substr(0, 3) : Name;
        }
        FAfterHour = false;
        return I + N;
      }
      case 'd': {
        size_t N = RunOf(F, I, 'd');
        // Runs of five or more write the date form and consume five letters; any further d's start
        // a new token.
        if (N >= 5) {
          Write(DateForm, Out);
          N = 5;
        } else if (N <= 2) {
          Out += N == 1 ? IntToStr(P.Day) : Padded(P.Day, 2);
        } else {
          // DayOfWeek runs from 1 (Sunday) to 7 (Saturday).
          const std::string Name = DayNames[P.DayOfWeek - 1];
          Out += N == 3 ? Name.substr(0, 3) : Name;
        }
        FAfterHour = false;
        return I + N;
      }
      case 't': {
        // t writes hh:nn and tt writes hh:nn:ss. A longer run consumes two letters at a time.
        const size_t N = RunOf(F, I, 't') >= 2 ? 2 : 1;
        Write(N == 2 ? TimeForm : ShortTimeForm, Out);
        return I + N;
      }
      case 'h': {
        const size_t N = RunOf(F, I, 'h') >= 2 ? 2 : 1;
        int Hour = P.Hour;
        // When the format has a half-day token, hours 0 and 12 both write 12, and 13 writes 1.
        if (FHalfDay) Hour = Hour % 12 == 0 ? 12 : Hour % 12;
        Out += N == 1 ? IntToStr(Hour) : Padded(Hour, 2);
        // This lets a following m or mm be read as minutes.
        FAfterHour = true;
        return I + N;
      }
      case 'n':
        return Number(F, I, 'n', P.Minute, Out);
      case 's':
        return Number(F, I, 's', P.Second, Out);
      case 'z': {
        // A run of three or more consumes three letters and pads (5 gives 005). A shorter run is
        // taken one letter at a time, unpadded.
        const size_t N = RunOf(F, I, 'z') >= 3 ? 3 : 1;
        Out += N == 1 ? IntToStr(P.Millisecond) : Padded(P.Millisecond, 3);
        FAfterHour = false;
        return I + N;
      }
      case 'a':
        if (StartsAt(F, I, "am/pm")) {
          const bool Pm = P.Hour >= 12;
          // The case of the written half that applies.
          Out.append(F.substr(Pm ? I + 3 : I, 2));
          return I + 5;
        }
        if (StartsAt(F, I, "a/p")) {
          // The format's own a or p is written, so its case is kept.
          Out += P.Hour >= 12 ? F[I + 2] : F[I];
          return I + 3;
        }
        // An a that starts neither token falls through and is written as a literal letter.
        break;
      default:
        break;
    }
    // Blanks and punctuation keep an hour token's claim on a following m; letters end it.
    if ((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9'))
      FAfterHour = false;
    Out += C;
    return I + 1;
  }

  // Shared by n and s. One letter writes the value unpadded; two or more consume two letters and
  // pad (7 gives 07).
  size_t Number(std::string_view F, size_t I, char L, int Value, std::string& Out) {
    const size_t N = RunOf(F, I, L) >= 2 ? 2 : 1;
    Out += N == 1 ? IntToStr(Value) : Padded(Value, 2);
    FAfterHour = false;
    return I + N;
  }

  // P is a reference, so the parts must outlive the formatter. FormatDateTime keeps them in a
  // local for the whole Write.
  const TDateTimeParts& P;
  bool FHalfDay;
  bool FAfterHour = false;
};

// --- reading ------------------------------------------------------------------------------------

// A cursor over the text being read.
class TReader {
 public:
  // S is a view, so the text must outlive the reader.
  explicit TReader(std::string_view Text) : S(Text) {}
  bool AtEnd() const noexcept { return I >= S.size(); }
  void SkipBlanks() noexcept {
    while (I < S.size() && (S[I] == ' ' || S[I] == '\t')) ++I;
  }
  bool Skip(char C) noexcept {
    if (I < S.size() && S[I] == C) {
      ++I;
      return true;
    }
    return false;
  }
  // 1 to MaxDigits decimal digits.
  bool Number(int MaxDigits, int& Value, int* Digits = nullptr) noexcept {
    int N = 0;
    Value = 0;
    // Example: Number(2, …) on "123" reads 12 and then fails because a digit follows; the digits
    // are never split across fields.
    while (I < S.size() && S[I] >= '0' && S[I] <= '9' && N < MaxDigits) {
      Value = Value * 10 + (S[I] - '0');
      ++I;
      ++N;
    }
    if (Digits) *Digits = N;
    // A longer run of digits is no number of this field.
    return N > 0 && !(I < S.size() && S[I] >= '0' && S[I] <= '9');
  }
  // W must be lower case. The text is matched in any case.
  bool Word(std::string_view W) noexcept {
    if (!StartsAt(S, I, W)) return false;
    I += W.size();
    return true;
  }
  // Returns '\0' at the end, so callers can compare without a bounds check.
  char Peek() const noexcept { return I < S.size() ? S[I] : '\0'; }

 private:
  std::string_view S;
  size_t I = 0;
};

// Accepts one to four year digits and one or two month and day digits. TryEncodeDate then checks
// the ranges, so "2023-02-29" fails.
bool ReadDate(TReader& R, TDateTime& Result) {
  int Year, Month, Day;
  return R.Number(4, Year) && R.Skip('-') && R.Number(2, Month) && R.Skip('-') &&
         R.Number(2, Day) && TryEncodeDate(Year, Month, Day, Result);
}

bool ReadTime(TReader& R, TDateTime& Result) {
  // Second and Millisecond start at zero, so "hh:nn" alone is a complete time.
  int Hour, Minute, Second = 0, Millisecond = 0;
  if (!R.Number(2, Hour) || !R.Skip(':') || !R.Number(2, Minute)) return false;
  if (R.Skip(':')) {
    if (!R.Number(2, Second)) return false;
    if (R.Skip('.')) {
      int Digits = 0;
      if (!R.Number(3, Millisecond, &Digits)) return false;
      for (; Digits < 3; ++Digits) Millisecond *= 10;  // ".25" is 250 milliseconds
    }
  }
  R.SkipBlanks();
  bool Am = false, Pm = false;
  // "am" is tried before "a" so that the whole word is consumed. A single a or p is accepted too.
  if (R.Word("am") || R.Word("a"))
    Am = true;
  else if (R.Word("pm") || R.Word("p"))
    Pm = true;
  if (Am || Pm) {
    // Example: 12 am gives 0, 12 pm gives 12, and 3 pm gives 15. With a half-day word, hour 0 or
    // 13 is rejected.
    if (Hour < 1 || Hour > 12) return false;
    Hour = Hour % 12 + (Pm ? 12 : 0);
  }
  return TryEncodeTime(Hour, Minute, Second, Millisecond, Result);
}

// The text with blanks around it removed, read whole by Read.
template <class TRead>
bool ReadWhole(std::string_view Text, TRead Read) {
  // Spaces and tabs are allowed on both sides. Any other text left after Read makes the result
  // false.
  TReader R(Text);
  R.SkipBlanks();
  if (!Read(R)) return false;
  R.SkipBlanks();
  return R.AtEnd();
}

[[noreturn]] void RaiseText(const char* Message, std::string_view Text) {
  throw EConvertError(Format(Message, {Text}));
}

}  // namespace

// --- the calendar -------------------------------------------------------------------------------

bool IsLeapYear(int Year) noexcept { return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0); }

// Returns 0 for a month outside 1..12, so TryEncodeDate's day check rejects the date.
int DaysInMonth(int Year, int Month) noexcept {
  static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (Month < 1 || Month > 12) return 0;
  return Days[Month - 1] + (Month == 2 && IsLeapYear(Year) ? 1 : 0);
}

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Result) noexcept {
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 ||
      Day > DaysInMonth(Year, Month))
    return false;
  // Days are counted from 0001-01-01 and then shifted so that 1899-12-30 is 0. Example: 2001-01-01
  // gives 730485 + 0 + 1 − 1 − DayZeroOffset.
  Result = DaysBeforeYear(Year) + DaysBeforeMonth(Year, Month) + Day - 1 - DayZeroOffset;
  return true;
}

bool TryEncodeTime(int Hour, int Minute, int Second, int Millisecond, TDateTime& Result) noexcept {
  if (Hour < 0 || Hour >= HoursPerDay || Minute < 0 || Minute >= 60 || Second < 0 || Second >= 60 ||
      Millisecond < 0 || Millisecond >= 1000)
    return false;
  // Example: 14:30:00.000 gives (870·60 + 0)·1000 = 52200000 ms, then divided by MSecsPerDay.
  const int MSecs = ((Hour * 60 + Minute) * 60 + Second) * 1000 + Millisecond;
  Result = static_cast<double>(MSecs) / MSecsPerDay;
  return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
  TDateTime Result = 0;
  if (!TryEncodeDate(Year, Month, Day, Result))
    throw EConvertError(Format(SInvalidDate, {Year, Month, Day}));
  return Result;
}

TDateTime EncodeTime(int Hour, int Minute, int Second, int Millisecond) {
  TDateTime Result = 0;
  if (!TryEncodeTime(Hour, Minute, Second, Millisecond, Result))
    throw EConvertError(Format(SInvalidTime, {Hour, Minute, Second, Millisecond}));
  return Result;
}

TDateTime ComposeDateTime(TDateTime Date, TDateTime Time) noexcept {
  // Before day 0 the fraction counts away from zero: day −1 at 06:00 is −1.25, not −0.75.
  // TryDecodeDateTime reads this back through trunc and fabs.
  return Date < 0 ? Date - Time : Date + Time;
}

bool TryDecodeDateTime(TDateTime Value, TDateTimeParts& Parts) noexcept {
  // Comparisons with a NaN are false, so it fails here too.
  if (!(Value > MinDateDay - 1.0 && Value < MaxDateDay + 1.0)) return false;
  // trunc rounds toward zero, so the day part keeps the sign convention of ComposeDateTime.
  const double DayPart = std::trunc(Value);
  int Day = static_cast<int>(DayPart);
  // Exact: the fraction of a double is a double.
  long long MSecs = std::llround(std::fabs(Value - DayPart) * MSecsPerDay);
  // Example: a fraction just short of a day can round to MSecsPerDay. That value becomes 00:00:00
  // of the next day, or 23:59:59.999 on the last day there is.
  if (MSecs >= MSecsPerDay) {
    // Rounded up to midnight: the next day, unless there is none.
    if (Day < MaxDateDay) {
      ++Day;
      MSecs = 0;
    } else {
      MSecs = MSecsPerDay - 1;
    }
  }
  DecodeDay(Day, Parts);
  const int M = static_cast<int>(MSecs);
  // Example: 52200000 ms splits into hour 14, minute 30, second 0 and millisecond 0.
  Parts.Hour = M / 3600000;
  Parts.Minute = M / 60000 % 60;
  Parts.Second = M / 1000 % 60;
  Parts.Millisecond = M % 1000;
  return true;
}

TDateTimeParts DecodeDateTime(TDateTime Value) {
  TDateTimeParts Parts;
  if (!TryDecodeDateTime(Value, Parts))
    throw EConvertError(Format(SInvalidDateTimeValue, {Format("%g", {Value})}));
  return Parts;
}

// --- the clock ----------------------------------------------------------------------------------

TDateTime Now() {
  using namespace std::chrono;
  const auto Point = system_clock::now();
  const std::time_t Seconds = system_clock::to_time_t(Point);
  std::tm Local{};
  // localtime_r gives the local calendar fields, which hold whole seconds only.
  localtime_r(&Seconds, &Local);
  // The milliseconds come from the epoch count. A negative remainder before the epoch is brought
  // back into 0..999 below.
  const auto Millis = duration_cast<milliseconds>(Point.time_since_epoch()).count() % 1000;
  TDateTime Day = 0, Clock = 0;
  // A local year outside 1..9999 makes Now return 0.
  if (!TryEncodeDate(Local.tm_year + 1900, Local.tm_mon + 1, Local.tm_mday, Day)) return 0;
  // A leap second reads as the last second of its minute.
  TryEncodeTime(Local.tm_hour, Local.tm_min, Local.tm_sec > 59 ? 59 : Local.tm_sec,
                static_cast<int>(Millis < 0 ? Millis + 1000 : Millis), Clock);
  return ComposeDateTime(Day, Clock);
}

// The fraction is dropped toward zero, matching ComposeDateTime's sign convention.
TDateTime Date() { return std::trunc(Now()); }

TDateTime Time() {
  const TDateTime N = Now();
  return N - std::trunc(N);
}

// --- text ---------------------------------------------------------------------------------------

std::string FormatDateTime(std::string_view Format, TDateTime Value) {
  // Out-of-range values and NaN raise EConvertError before any text is written.
  const TDateTimeParts Parts = DecodeDateTime(Value);
  std::string Out;
  // The whole format is scanned first, because an am/pm token can follow the hour token it
  // governs.
  TDateTimeFormatter(Parts, HasHalfDayToken(Format)).Write(Format, Out);
  return Out;
}

// These fixed forms have no milliseconds, so they are dropped from the text.
std::string DateTimeToStr(TDateTime Value) { return FormatDateTime(DateTimeForm, Value); }
std::string DateToStr(TDateTime Value) { return FormatDateTime(DateForm, Value); }
std::string TimeToStr(TDateTime Value) { return FormatDateTime(TimeForm, Value); }

bool TryStrToDate(std::string_view Text, TDateTime& Result) {
  return ReadWhole(Text, [&](TReader& R) { return ReadDate(R, Result); });
}

bool TryStrToTime(std::string_view Text, TDateTime& Result) {
  return ReadWhole(Text, [&](TReader& R) { return ReadTime(R, Result); });
}

bool TryStrToDateTime(std::string_view Text, TDateTime& Result) {
  // A time alone has a colon before any dash.
  if (TryStrToTime(Text, Result)) return true;
  return ReadWhole(Text, [&](TReader& R) {
    TDateTime Day = 0, Clock = 0;
    if (!ReadDate(R, Day)) return false;
    // The date and time may be joined by a T in either case.
    const bool T = R.Peek() == 'T' || R.Peek() == 't';
    if (T) R.Skip(R.Peek());
    // Next is taken before blanks are skipped, so that the check below can tell whether a
    // separator was present.
    const char Next = R.Peek();
    R.SkipBlanks();
    if (R.AtEnd()) {
      // A T with nothing after it is not a date alone.
      if (T) return false;
      Result = Day;
      return true;
    }
    // The time needs its separator: "2001-07-0413:05" is no date and time.
    if (!T && Next != ' ' && Next != '\t') return false;
    if (!ReadTime(R, Clock)) return false;
    Result = ComposeDateTime(Day, Clock);
    return true;
  });
}

TDateTime StrToDate(std::string_view Text) {
  TDateTime Result = 0;
  // The exception message quotes the text as given, surrounding blanks included.
  if (!TryStrToDate(Text, Result)) RaiseText(SInvalidDateText, Text);
  return Result;
}

TDateTime StrToTime(std::string_view Text) {
  TDateTime Result = 0;
  if (!TryStrToTime(Text, Result)) RaiseText(SInvalidTimeText, Text);
  return Result;
}

TDateTime StrToDateTime(std::string_view Text) {
  TDateTime Result = 0;
  if (!TryStrToDateTime(Text, Result)) RaiseText(SInvalidDateTimeText, Text);
  return Result;
}

}  // namespace norvale
