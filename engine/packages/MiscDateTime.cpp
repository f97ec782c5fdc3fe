// The date-time functions of the miscellaneous package, over the platform's date-time values.
#include <iterator>
#include <string>
#include <string_view>

#include "engine/core/IEHelpers.h"
#include "engine/packages/MiscPackage.h"
#include "engine/packages/PackageSupport.h"
#include "platform/DateTime.h"

namespace norvale {

namespace {

using namespace packages;

// Synopses shared by the form tables below.
constexpr const char* SDateSynopsis = " <system-date-numeric-expression>";
constexpr const char* STimeSynopsis = " <system-time-numeric-expression>";
constexpr const char* SStringSynopsis = " <string-expression> ";
constexpr const char* SNumericSynopsis = " <numeric-expression> ";

// Decode forms: name, description and synopsis. They are listed in the same order as the cases of
// Decode() in TDecodeDateTimeFunction::Call.
constexpr TMiscFunctionForm DecodeForms[] = {
    {"decode-year", "Returns the year value from a system date", SDateSynopsis},
    {"decode-month", "Returns the month value from a system date", SDateSynopsis},
    {"decode-day", "Returns the day value from a system date", SDateSynopsis},
    {"decode-hour", "Returns the hour value from a system time", STimeSynopsis},
    {"decode-minute", "Returns the minute value from a system time", STimeSynopsis},
    {"decode-second", "Returns the second value from a system time", STimeSynopsis},
    {"decode-millisecond", "Returns the millisecond value from a system time", STimeSynopsis},
};

// Each encode form's trailing number equals the most arguments its synopsis takes (3 for
// encode-date, 4 for encode-time).
constexpr TMiscFunctionForm EncodeForms[] = {
    {"encode-date",
     "Returns a system date that represents the year, month, and day <integer-expression> "
     "parameters",
     " <year-integer-expression> [<month-integer-expression> [<day-integer-expression>]]", 3},
    {"encode-time",
     "Returns a system time that represents the hours, minutes, seconds and milliseconds "
     "<integer-expression> parameters",
     " <hour-integer-expression> [<minute-integer-expression> [<second-integer-expression> "
     "[<millisecond-integer-expression>]]]",
     4},
};

// System forms take no argument; their synopses are empty.
constexpr TMiscFunctionForm SystemForms[] = {
    {"system-datetime", "Returns the date and time (stored in a float)", ""},
    {"system-date", "Returns the date (stored in a float)", ""},
    {"system-time",
     "Returns the time in milliseconds since the beginning of the day (stored in a float)", ""},
};

// The first three forms read a string and the next three a number, each with one argument;
// datetime-str-format takes a second argument, the format.
constexpr TMiscFunctionForm StringForms[] = {
    {"str-datetime", "Returns the date and time converted from a string to system datetime format",
     SStringSynopsis, 1},
    {"str-date", "Returns the date converted from a string to system date format", SStringSynopsis,
     1},
    {"str-time", "Returns the time converted from a string to system time format", SStringSynopsis,
     1},
    {"datetime-str", "Returns the date and time converted from system datetime format to string",
     SNumericSynopsis, 1},
    {"date-str", "Returns the date converted from system date format to string", SNumericSynopsis,
     1},
    {"time-str", "Returns the time converted from system time format to string", SNumericSynopsis,
     1},
    {"datetime-str-format",
     "Returns the date and time converted from system datetime format to string using the "
     "<format-string-expression> parameter.  The format accepts the same values as the "
     "platform's FormatDateTime routine: c (date and time), ddddd (date), t and tt (time), yyyy "
     "and yy (year), m, mm, mmm and mmmm (month), d, dd, ddd and dddd (day), h and hh (hour), n "
     "and nn (minute), s and ss (second), z and zzz (millisecond), am/pm and a/p, and text in "
     "quotes",
     " <numeric-expression> <format-string-expression>", 2},
};

// Description of the time function.
constexpr const char* STimeComment = "Returns the time in seconds since the beginning of the day";

// The "c" form: what datetime-str-format writes without a format.
constexpr std::string_view SDefaultFormat = "c";

TDateTimeParts DecodedArgument(const IFunCall& FunCall, TIEContext* Context) {
  // Resolves the first argument in the context ContextOf picks for this call, reads it as a number
  // and splits it into its date and time parts.
  return DecodeDateTime(Argument(FunCall, 0, &ContextOf(FunCall, Context))->AsNumeric());
}

// Argument Index as an integer, or Default when the call has fewer arguments.
int32_t IntegerArgument(const IFunCall& FunCall, int Index, TIEContext& Context, int32_t Default) {
  // Index is compared with the argument count, so missing trailing arguments take Default:
  // (encode-date Y) encodes year Y, month 1, day 1.
  return FunCall->GetArgumentCount() > Index ? Argument(FunCall, Index, &Context)->AsInteger()
                                             : Default;
}

}  // namespace

// --- the families' forms ------------------------------------------------------------------------

#define NORVALE_MISC_FAMILY_FORMS(Class, Forms, FixedMin, FixedMax)                                \
  Class::Class(const TIEName& Name)                                                                \
      : TMiscFamilyFunction(Forms, static_cast<int>(std::size(Forms)), FixedMin, FixedMax, Name) { \
  }

// Each family constructor hands its form table, the table length from std::size, and fixed
// argument bounds to TMiscFamilyFunction. Decode takes exactly one argument, encode and string at
// least one, and system none at most.
NORVALE_MISC_FAMILY_FORMS(TDecodeDateTimeFunction, DecodeForms, 1, 1)
NORVALE_MISC_FAMILY_FORMS(TEncodeDateTimeFunction, EncodeForms, 1, NoFixedLimit)
NORVALE_MISC_FAMILY_FORMS(TSystemDateTimeFunction, SystemForms, NoFixedLimit, 0)
NORVALE_MISC_FAMILY_FORMS(TDateTimeStringFunction, StringForms, 1, NoFixedLimit)

#undef NORVALE_MISC_FAMILY_FORMS

// --- the functions ------------------------------------------------------------------------------

void TDecodeDateTimeFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // The whole value is decoded before the switch, even though each form answers only one part.
  const TDateTimeParts P = DecodedArgument(FunCall, Context);
  // Part stays 0 if Decode() matches none of the cases.
  int Part = 0;
  switch (Decode()) {
    case ddtYear:
      Part = P.Year;
      break;
    case ddtMonth:
      Part = P.Month;
      break;
    case ddtDay:
      Part = P.Day;
      break;
    case ddtHour:
      Part = P.Hour;
      break;
    case ddtMinute:
      Part = P.Minute;
      break;
    case ddtSecond:
      Part = P.Second;
      break;
    case ddtMillisecond:
      Part = P.Millisecond;
      break;
  }
  Result = NewInteger(Part);
}

void TEncodeDateTimeFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // C is the context every argument of this call is resolved in.
  TIEContext& C = ContextOf(FunCall, Context);
  if (Encode() == edtDate) {
    // Defaults are year 0, month 1, day 1 for a date, and 0 for every part of a time. Each
    // argument is resolved in order by its own statement.
    const int32_t Year = IntegerArgument(FunCall, 0, C, 0);
    const int32_t Month = IntegerArgument(FunCall, 1, C, 1);
    const int32_t Day = IntegerArgument(FunCall, 2, C, 1);
    // The answer is the float EncodeDate returns; out-of-range parts are handled as EncodeDate
    // handles them.
    Result = NewFloat(EncodeDate(Year, Month, Day));
  } else {
    const int32_t Hour = IntegerArgument(FunCall, 0, C, 0);
    const int32_t Minute = IntegerArgument(FunCall, 1, C, 0);
    const int32_t Second = IntegerArgument(FunCall, 2, C, 0);
    const int32_t Millisecond = IntegerArgument(FunCall, 3, C, 0);
    Result = NewFloat(EncodeTime(Hour, Minute, Second, Millisecond));
  }
}

void TSystemDateTimeFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // Each form answers the platform's current value as a float; none reads an argument.
  switch (DateTimeType()) {
    case sdtDateTime:
      Result = NewFloat(Now());
      break;
    case sdtDate:
      Result = NewFloat(Date());
      break;
    case sdtTime:
      Result = NewFloat(Time());
      break;
  }
}

void TDateTimeStringFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TIEContext& C = ContextOf(FunCall, Context);
  // The first argument is resolved once, before the switch. The str- forms read it as a string,
  // the others as a number.
  const IIEValue Value = Argument(FunCall, 0, &C);
  switch (Conversion()) {
    case dtsStrDateTime:
      Result = NewFloat(StrToDateTime(Value->AsString()));
      break;
    case dtsStrDate:
      Result = NewFloat(StrToDate(Value->AsString()));
      break;
    case dtsStrTime:
      Result = NewFloat(StrToTime(Value->AsString()));
      break;
    case dtsDateTimeStr:
      Result = NewString(DateTimeToStr(Value->AsNumeric()));
      break;
    case dtsDateStr:
      Result = NewString(DateToStr(Value->AsNumeric()));
      break;
    case dtsTimeStr:
      Result = NewString(TimeToStr(Value->AsNumeric()));
      break;
    case dtsDateTimeStrFormat: {
      // IEStringToString converts the engine string into a std::string for FormatDateTime.
      const std::string Given = FunCall->GetArgumentCount() > 1
                                    ? IEStringToString(Argument(FunCall, 1, &C)->AsString())
                                    : std::string();
      Result =
          NewString(FormatDateTime(Given.empty() ? SDefaultFormat : Given, Value->AsNumeric()));
      break;
    }
  }
}

void TTimeFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  // time takes no arguments.
  Describe(*this, "time", STimeComment, "", 0, 0);
}

void TTimeFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // Time() multiplied by SecsPerDay, so a Time() of 0.5 answers half of SecsPerDay.
  Result = NewFloat(Time() * SecsPerDay);
}

}  // namespace norvale
