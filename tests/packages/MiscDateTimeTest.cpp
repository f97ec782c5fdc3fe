// The date-time functions of the miscellaneous package, and how the classes that serve several
// names choose their behaviour by name.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/packages/MiscPackage.h"
#include "language/LanguageFixture.h"
#include "packages/PackageTestSupport.h"
#include "platform/DateTime.h"

namespace norvale {
namespace {

class MiscDateTimeTest : public test::EngineFixture {
 protected:
  // Calls the function Name with one argument Value, made by the host (the reader makes no such
  // numbers as NaN).
  IIEValue CallWith(const std::string& Name, const IIEValue& Value) {
    IFunCall Call = Engine->ParseFunCall("(" + Name + " 0)");
    Call->SetArgument(0, Value);
    return Call->Execute(Engine->GlobalContext());
  }
};

// 2001-07-04 13:05:09.045 as the language writes it.
const char* const July4 = "(+ (encode-date 2001 7 4) (encode-time 13 5 9 45))";

TEST_F(MiscDateTimeTest, EncodingAndDecoding) {
  EXPECT_EQ(Eval("(encode-date 2001)"), "36892.0000");
  EXPECT_EQ(Eval("(encode-date 2001 7)"), "37073.0000");
  EXPECT_EQ(Eval("(encode-date 2001 7 4)"), "37076.0000");
  EXPECT_EQ(Eval("(encode-time 12)"), "0.5000");
  EXPECT_EQ(Eval("(encode-time 18 0 0 0)"), "0.7500");
  EXPECT_EQ(Eval("(decode-month (encode-date 2001 7 4))"), "7");
  struct {
    const char* Function;
    const char* Part;
  } Parts[] = {{"decode-year", "2001"},     {"decode-month", "7"},  {"decode-day", "4"},
               {"decode-hour", "13"},       {"decode-minute", "5"}, {"decode-second", "9"},
               {"decode-millisecond", "45"}};
  for (const auto& P : Parts)
    EXPECT_EQ(Eval(std::string("(") + P.Function + " " + July4 + ")"), P.Part) << P.Function;
  // Any numeric argument: an integer day, a day as text.
  EXPECT_EQ(Eval("(decode-year 2)"), "1900");
  EXPECT_EQ(Eval("(decode-day \"37076.5\")"), "4");
}

TEST_F(MiscDateTimeTest, PartsOutOfRangeRaise) {
  for (const char* Call :
       {"(encode-date 2001 13)", "(encode-date 2001 2 29)", "(encode-date 0)",
        "(encode-date 10000)", "(encode-date 2001 4 31)", "(encode-time 24)", "(encode-time 0 60)",
        "(encode-time 0 0 60)", "(encode-time 0 0 0 1000)", "(encode-time -1)"}) {
    const std::string Message = EvalError(Call);
    EXPECT_NE(Message.find("Invalid"), std::string::npos) << Call << ": " << Message;
  }
  EXPECT_EQ(EvalError("(encode-date 2001 13)"), "Invalid date: year 2001, month 13, day 1");
  EXPECT_EQ(EvalError("(encode-time 24)"),
            "Invalid time: hour 24, minute 0, second 0, millisecond 0");
}

// A value outside the years 1 to 9999 raises the conversion error wherever a date-time value is
// taken apart, however large it is or whether it is a number at all.
TEST_F(MiscDateTimeTest, ValuesOutsideTheCalendarRaise) {
  const char* Functions[] = {"decode-year",   "decode-month",  "decode-day",         "decode-hour",
                             "decode-minute", "decode-second", "decode-millisecond", "datetime-str",
                             "date-str",      "time-str",      "datetime-str-format"};
  const double Inf = std::numeric_limits<double>::infinity();
  const double Values[] = {
      1e300, -1e300, 2958466.0, -693594.0, Inf, -Inf, std::numeric_limits<double>::quiet_NaN()};
  for (const char* F : Functions) {
    for (double V : Values) {
      try {
        CallWith(F, NewFloat(V));
        ADD_FAILURE() << F << " " << V;
      } catch (const EConvertError& E) {
        EXPECT_NE(E.Message().find("is not a date and time value"), std::string::npos)
            << F << ": " << E.Message();
      }
    }
  }
  EXPECT_EQ(EvalError("(decode-year 1e300)"),
            "1e+300 is not a date and time value (years 1 to 9999 only)");
  // The edges of the calendar decode.
  EXPECT_EQ(Eval("(decode-year 2958465.99)"), "9999");
  EXPECT_EQ(Eval("(decode-year -693593)"), "1");
}

TEST_F(MiscDateTimeTest, TextForms) {
  EXPECT_EQ(Eval("(date-str (encode-date 2001 7 4))"), "\"2001-07-04\"");
  EXPECT_EQ(Eval(std::string("(time-str ") + July4 + ")"), "\"13:05:09\"");
  EXPECT_EQ(Eval(std::string("(datetime-str ") + July4 + ")"), "\"2001-07-04 13:05:09\"");
  EXPECT_EQ(Eval("(str-date \"2001-07-04\")"), "37076.0000");
  EXPECT_EQ(Eval("(str-time \"12:00\")"), "0.5000");
  EXPECT_EQ(Eval("(str-time \"6:00 pm\")"), "0.7500");
  EXPECT_EQ(Eval("(str-datetime \"2001-07-04 18:00:00\")"), "37076.7500");
  EXPECT_EQ(Eval("(str-datetime \"2001-07-04\")"), "37076.0000");
  // What the forms write reads back.
  EXPECT_EQ(Eval(std::string("(datetime-str (str-datetime (datetime-str ") + July4 + ")))"),
            "\"2001-07-04 13:05:09\"");
  EXPECT_EQ(EvalError("(str-date \"July 4\")"), "'July 4' is not a valid date");
  EXPECT_EQ(EvalError("(str-time \"25:00\")"), "'25:00' is not a valid time");
  EXPECT_EQ(EvalError("(str-datetime \"2001-07-04 25:00\")"),
            "'2001-07-04 25:00' is not a valid date and time");
}

TEST_F(MiscDateTimeTest, FormattedText) {
  struct {
    const char* Format;
    const char* Expected;
  } Cases[] = {
      {"\"dd/mm/yyyy\"", "\"04/07/2001\""},
      {"\"dddd, mmmm d\"", "\"Wednesday, July 4\""},
      {"\"h:nn am/pm\"", "\"1:05 pm\""},
      {"\"hh:mm:ss.zzz\"", "\"13:05:09.045\""},
      {"\"c\"", "\"2001-07-04 13:05:09\""},
      {"yyyy", "\"2001\""},  // a symbol is text too
      // One pair of quotes around the format comes off before it is read.
      {"\"\\\"yyyy\\\"\"", "\"2001\""},
      {"\"'yyyy' yyyy\"", "\"yyyy 2001\""},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(Eval(std::string("(datetime-str-format ") + July4 + " " + C.Format + ")"), C.Expected)
        << C.Format;
  }
  // Without a format, or with an empty one, the date and time form.
  EXPECT_EQ(Eval(std::string("(datetime-str-format ") + July4 + ")"), "\"2001-07-04 13:05:09\"");
  EXPECT_EQ(Eval(std::string("(datetime-str-format ") + July4 + " \"\")"),
            "\"2001-07-04 13:05:09\"");
}

TEST_F(MiscDateTimeTest, TheClock) {
  const double Date = Engine->ParseNExecuteFunCall("(system-date)")->AsNumeric();
  EXPECT_EQ(Date, std::trunc(Date));
  EXPECT_GE(Date, EncodeDate(2000, 1, 1));
  const double Time = Engine->ParseNExecuteFunCall("(system-time)")->AsNumeric();
  EXPECT_GE(Time, 0.0);
  EXPECT_LT(Time, 1.0);
  const double Seconds = Engine->ParseNExecuteFunCall("(time)")->AsNumeric();
  EXPECT_GE(Seconds, 0.0);
  EXPECT_LT(Seconds, 86400.0);
  EXPECT_EQ(Engine->ParseNExecuteFunCall("(system-datetime)")->DType(), dtFloat);
  EXPECT_GE(std::stoi(Eval("(decode-year (system-datetime))")), 2000);
}

// A new object of a family takes the class's first name; a name of the family selects that
// name's behaviour, with its comment and synopsis; any other name keeps the behaviour it had.
TEST_F(MiscDateTimeTest, TheNameSelectsTheBehaviour) {
  auto Seconds = NewRef<TDecodeDateTimeFunction>("decode-second");
  EXPECT_EQ(Seconds->Decode(), ddtSecond);
  EXPECT_EQ(Seconds->Comment(), "Returns the second value from a system time");
  EXPECT_EQ(Seconds->ArgumentString(), " <system-time-numeric-expression>");
  Seconds->SetFunctionName("my-seconds");
  EXPECT_EQ(Seconds->Decode(), ddtSecond);
  Seconds->AddReasoner(Engine);
  EXPECT_EQ(Eval(std::string("(my-seconds ") + July4 + ")"), "9");
  Seconds->SetFunctionName("decode-year");
  EXPECT_EQ(Seconds->Decode(), ddtYear);
  EXPECT_EQ(Seconds->Comment(), "Returns the year value from a system date");
  EXPECT_EQ(Seconds->ArgumentString(), " <system-date-numeric-expression>");
  // The property chooses too, the name staying.
  Seconds->SetDecode(ddtHour);
  EXPECT_EQ(Eval(std::string("(decode-year ") + July4 + ")"), "13");
  EXPECT_EQ(Seconds->FunctionName(), "decode-year");
  Seconds->ClearReasoners();

  struct {
    IUserFunction Made;
    const char* Name;
  } Fresh[] = {{NewRef<TDecodeDateTimeFunction>(), "decode-year"},
               {NewRef<TEncodeDateTimeFunction>(), "encode-date"},
               {NewRef<TSystemDateTimeFunction>(), "system-datetime"},
               {NewRef<TDateTimeStringFunction>(), "str-datetime"},
               {NewRef<TPrettyPrintFunction>(), "ppdeffacts"}};
  for (const auto& F : Fresh) {
    EXPECT_EQ(F.Made->FunctionName(), F.Name);
    EXPECT_FALSE(F.Made->Comment().empty()) << F.Name;
  }
  // An unknown name given at construction keeps the first name's behaviour.
  auto Odd = NewRef<TEncodeDateTimeFunction>("make-day");
  EXPECT_EQ(Odd->FunctionName(), "make-day");
  EXPECT_EQ(Odd->Encode(), edtDate);
  EXPECT_EQ(Odd->MaxArgumentCount(), 3);
  // A name switch sets the limits that go with the name.
  Odd->SetFunctionName("encode-time");
  EXPECT_EQ(Odd->Encode(), edtTime);
  EXPECT_EQ(Odd->MinArgumentCount(), 1);
  EXPECT_EQ(Odd->MaxArgumentCount(), 4);
  auto Text = NewRef<TDateTimeStringFunction>("datetime-str-format");
  EXPECT_EQ(Text->MaxArgumentCount(), 2);
  Text->SetFunctionName("date-str");
  EXPECT_EQ(Text->MaxArgumentCount(), 1);
  EXPECT_EQ(Text->MinArgumentCount(), 1);
}

// The engine's own functions renamed keep their behaviour: a host giving a function another name
// does not turn it into the class's first function.
TEST_F(MiscDateTimeTest, ARenamedPackageFunctionKeepsItsBehaviour) {
  IUserFunction Day = Engine->GetUserFunction("decode-day");
  ASSERT_TRUE(Day);
  Day->SetFunctionName("day-of-month");
  EXPECT_EQ(Eval(std::string("(day-of-month ") + July4 + ")"), "4");
  EXPECT_EQ(EvalError("(decode-day 1)"), "Function is unimplemented or unassigned: decode-day");
  IUserFunction Rule = Engine->GetUserFunction("ppdefrule");
  Rule->SetFunctionName("show-rule");
  EXPECT_EQ(EvalError("(show-rule nosuch)"), "Unknown rule name: nosuch");
}

// Read back from a stream by name, each function behaves as its name says.
TEST_F(MiscDateTimeTest, StreamedFunctionsBehaveByTheirNames) {
  TMiscPackage* P = test::PackageOf<TMiscPackage>(Engine);
  ASSERT_TRUE(P);
  TInferenceEngine* Bare = test::StreamedIntoBareEngine(P);
  auto Run = [&](const std::string& Text) {
    return Bare->ParseNExecuteFunCall(Text)->GetToString();
  };
  EXPECT_EQ(Run("(decode-second 37076.5)"), "0");
  EXPECT_EQ(Run("(decode-hour 37076.5)"), "12");
  EXPECT_EQ(Run("(encode-time 6)"), "0.2500");
  EXPECT_EQ(Run("(date-str 37076.5)"), "\"2001-07-04\"");
  EXPECT_EQ(Run("(time-str 37076.5)"), "\"12:00:00\"");
  try {
    Run("(ppdeftype nosuch)");
    ADD_FAILURE();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Unknown defined type name: nosuch");
  }
  Free(Bare);
}

}  // namespace
}  // namespace norvale
