// The miscellaneous package: engine-management commands (listing, pretty-printing and deleting
// constructs, the constraint-checking switches, the gensym counter, parse and guard), the dialog
// functions and the date-time functions.
//
// Every function is a TIEUserFunction that sets its name, comment, synopsis and argument limits
// after construction and does its work in Call. The listings are printed on the default output
// (the console), each line and the closing total ending with CR LF.
//
// Five classes serve several function names each (the date-time families and the pretty
// printers): the name selects the behaviour through a published enumerated property, and every
// change of the name selects it again, so that a function read back from a stream by name behaves
// as its name says. Selecting a different behaviour sets the comment, the synopsis and, for
// encode-... and the text conversions, the maximum argument count. A name of none of the class's
// names leaves the behaviour as it was, so a renamed function keeps working as before. A new
// object takes the class's first name.
//
// Date-time values are the platform's (platform/DateTime.h): days since 1899-12-30 in the local
// time zone, the fraction being the time of day; values outside the years 1 to 9999, malformed
// text and parts out of range raise EConvertError. The dialogs go through the engine's dialog
// service (engine/engine/DialogService.h).
#pragma once

#include "engine/functions/IEPackages.h"
#include "platform/TypeInfo.h"

namespace norvale {

class TMiscPackage : public TUserPackage {
 public:
  using TUserPackage::TUserPackage;

 protected:
  // The inherited step, then one function of each name, in catalogue order.
  void CreateFunctions() override;
};

// --- the behaviour enumerations -----------------------------------------------------------------

enum TDecodeDateTimeFunctionType {
  ddtYear,
  ddtMonth,
  ddtDay,
  ddtHour,
  ddtMinute,
  ddtSecond,
  ddtMillisecond
};
NORVALE_ENUM(TDecodeDateTimeFunctionType, "ddtYear", "ddtMonth", "ddtDay", "ddtHour", "ddtMinute",
             "ddtSecond", "ddtMillisecond")
enum TEncodeDateTimeFunctionType { edtDate, edtTime };
NORVALE_ENUM(TEncodeDateTimeFunctionType, "edtDate", "edtTime")
enum TSystemDateTimeFunctionType { sdtDateTime, sdtDate, sdtTime };
NORVALE_ENUM(TSystemDateTimeFunctionType, "sdtDateTime", "sdtDate", "sdtTime")
enum TDateTimeStringFunctionType {
  dtsStrDateTime,
  dtsStrDate,
  dtsStrTime,
  dtsDateTimeStr,
  dtsDateStr,
  dtsTimeStr,
  dtsDateTimeStrFormat
};
NORVALE_ENUM(TDateTimeStringFunctionType, "dtsStrDateTime", "dtsStrDate", "dtsStrTime",
             "dtsDateTimeStr", "dtsDateStr", "dtsTimeStr", "dtsDateTimeStrFormat")
enum TPrettyPrintFunctionType { ppfFactSet, ppfUserFunction, ppfFactTemplate, ppfRule, ppfDefType };
NORVALE_ENUM(TPrettyPrintFunctionType, "ppfFactSet", "ppfUserFunction", "ppfFactTemplate",
             "ppfRule", "ppfDefType")

// --- the families -------------------------------------------------------------------------------

// What one name of a family sets. Max is the maximum argument count that name sets, or
// NoFormMax when the class's fixed limits alone apply.
struct TMiscFunctionForm {
  static constexpr int NoFormMax = -1;
  const char* Name;
  const char* Description;
  const char* Synopsis;
  int Max = NoFormMax;
};

// The base of the classes that serve several names; the behaviour is an ordinal into Forms.
class TMiscFamilyFunction : public TIEUserFunction {
 public:
  // The inherited setter, then a name that is one of the forms' selects that form.
  void SetFunctionName(const TIEName& Value) override;
  // Selects another form than the first, names the function with the first form's name (so that
  // the selection runs), then with the name given at construction if any; then sets the class's
  // fixed limits.
  void AfterConstruction() override;

 protected:
  // The class's fixed limits: FixedMin or FixedMax is NoFixedLimit when the class sets none.
  static constexpr int NoFixedLimit = -1;
  TMiscFamilyFunction(const TMiscFunctionForm* Forms, int Count, int FixedMin, int FixedMax,
                      const TIEName& Name)
      : TIEUserFunction(Name),
        FForms(Forms),
        FCount(Count),
        FFixedMin(FixedMin),
        FFixedMax(FixedMax) {}
  int Ordinal() const noexcept { return FOrdinal; }
  // Selects form Value when it differs from the current one (out of range: nothing): the
  // comment, the synopsis and the form's maximum.
  void SetOrdinal(int Value);

 private:
  const TMiscFunctionForm* FForms;
  int FCount;
  int FFixedMin, FFixedMax;
  int FOrdinal = 0;
};

#define NORVALE_MISC_FAMILY(Class, Type, Property)                                      \
  class Class : public TMiscFamilyFunction {                                            \
   public:                                                                              \
    Class() : Class(TIEName()) {}                                                       \
    explicit Class(const TIEName& Name);                                                \
    Type Property() const noexcept { return static_cast<Type>(Ordinal()); }             \
    void Set##Property(Type Value) { SetOrdinal(static_cast<int>(Value)); }             \
                                                                                        \
   protected:                                                                           \
    void Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) override; \
  };

// decode-year, decode-month, decode-day, decode-hour, decode-minute, decode-second,
// decode-millisecond: one part of a date-time value, as an integer.
NORVALE_MISC_FAMILY(TDecodeDateTimeFunction, TDecodeDateTimeFunctionType, Decode)
// encode-date (year [month [day]], month and day 1 by default), encode-time (hour [minute
// [second [millisecond]]], 0 by default): a date-time value.
NORVALE_MISC_FAMILY(TEncodeDateTimeFunction, TEncodeDateTimeFunctionType, Encode)
// system-datetime, system-date, system-time: the current local date and time, the date alone,
// the time of day alone.
NORVALE_MISC_FAMILY(TSystemDateTimeFunction, TSystemDateTimeFunctionType, DateTimeType)
// str-datetime, str-date, str-time (text to a date-time value); datetime-str, date-str, time-str
// (the fixed text forms); datetime-str-format (the platform's format tokens; without a format,
// or with an empty one, the "c" form).
NORVALE_MISC_FAMILY(TDateTimeStringFunction, TDateTimeStringFunctionType, Conversion)
// ppdeffacts, ppdeffunction, ppdeftemplate, ppdefrule, ppdeftype: the printed form of the
// construct of that name, as a symbol; nothing is printed. An unknown name fails with "Unknown
// <kind> name: <name>".
NORVALE_MISC_FAMILY(TPrettyPrintFunction, TPrettyPrintFunctionType, PrettyPrint)

#undef NORVALE_MISC_FAMILY

// --- the single functions -----------------------------------------------------------------------

#define NORVALE_MISC_FUNCTION(Class)                                                    \
  class Class : public TIEUserFunction {                                                \
   public:                                                                              \
    void AfterConstruction() override;                                                  \
                                                                                        \
   protected:                                                                           \
    void Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) override; \
  };

// (guard <call>+): evaluates its arguments in order with the firing rule switched off, so that
// what they assert or modify does not activate it again; the rule's enabled flag is restored
// afterwards, also when an argument raises. The last argument's value (a return's value when one
// ends the sequence). Outside a firing rule the arguments are simply evaluated.
NORVALE_MISC_FUNCTION(TGuardFunction)
// (parse <text>): parses and executes the text; TRUE when that completes, FALSE when it raises
// an error, which is not reported. The silent abort (exit) and a passed nesting limit are no
// failures of the text: they pass on.
NORVALE_MISC_FUNCTION(TIEParseFunction)
// (time): the seconds since the beginning of the day, with their fraction.
NORVALE_MISC_FUNCTION(TTimeFunction)
// (agenda): prints the waiting activations in firing order and "for a total of N activations.";
// nil.
NORVALE_MISC_FUNCTION(TAgendaFunction)
// (get-dynamic-constraint-checking), (get-static-constraint-checking): whether the engine's
// TypeChecks holds the check.
NORVALE_MISC_FUNCTION(TGetDynamicCheckFunction)
NORVALE_MISC_FUNCTION(TGetStaticCheckFunction)
// (input-box [caption [prompt [default]]]): the text entered, or the default when cancelled.
NORVALE_MISC_FUNCTION(TInputBoxFunction)
// (input-query [caption [prompt [default]]]): the text entered, or FALSE when cancelled.
NORVALE_MISC_FUNCTION(TInputQueryFunction)
// (message-dlg <message> <dialog-type> <buttons> [<help-context>]): the symbol of the button
// chosen (mrYes, mrOk, ...). The buttons are a set text, "[mbYes, mbNo]"; a name that is no
// button fails with "Invalid item for set: <name>", a dialog type that is none of mtWarning,
// mtError, mtInformation, mtConfirmation and mtCustom with "Invalid dialog type: <name>".
NORVALE_MISC_FUNCTION(TMessageDlgFunction)
// (show-message <text>): TRUE once the message is acknowledged.
NORVALE_MISC_FUNCTION(TShowMessageFunction)
// (list-defrules), (list-deftypes), (list-deffacts), (list-deffunctions), (list-deftemplates):
// the names sorted as text, then "for a total of N <kind>."; nil.
NORVALE_MISC_FUNCTION(TListRulesFunction)
NORVALE_MISC_FUNCTION(TListDefTypesFunction)
NORVALE_MISC_FUNCTION(TListFactSetsFunction)
NORVALE_MISC_FUNCTION(TListFunctionsFunction)
NORVALE_MISC_FUNCTION(TListTemplatesFunction)
// (set-reset-globals [<flag>]): with an argument, the argument, and ResetGlobals becomes whether
// it is TRUE; without, TRUE or FALSE as ResetGlobals is.
NORVALE_MISC_FUNCTION(TResetGlobalsFunction)
// (setgen <integer>): sets the counter of gensym and gensym* (the engine's SymbolIndex); nil.
NORVALE_MISC_FUNCTION(TSetGenFunction)
// (set-dynamic-constraint-checking <flag>), (set-static-constraint-checking <flag>): the setting
// before the call; the check is on afterwards exactly when the flag is TRUE.
NORVALE_MISC_FUNCTION(TSetDynamicCheckFunction)
NORVALE_MISC_FUNCTION(TSetStaticCheckFunction)
// (facts [start [end [max]]]): prints the facts with their identifiers, sorted as text, and "For
// a total of N facts."; TRUE. The bounds are integers as written (not evaluated): start alone
// lists identifiers from start on; with end, start to end, at most max of them (in fact-base
// order; max 0 or less, or absent, sets no limit).
NORVALE_MISC_FUNCTION(TShowFactsFunction)
// (rules [logical-name]): prints every rule's printed form and "For a total of N rules." on the
// named output (the console by default); TRUE.
NORVALE_MISC_FUNCTION(TShowRulesFunction)
// (undeffacts <name>), (undeffunction <name>), (undefrule <name>), (undeftemplate <name>),
// (undeftype <name>): removes the construct (and what depends on it) from the engine; TRUE, or
// FALSE when the engine has none of that name.
NORVALE_MISC_FUNCTION(TUnDefFactsFunction)
NORVALE_MISC_FUNCTION(TUnDefFunctionFunction)
NORVALE_MISC_FUNCTION(TUnDefRuleFunction)
NORVALE_MISC_FUNCTION(TUnDefTemplateFunction)
NORVALE_MISC_FUNCTION(TUnDefTypeFunction)

#undef NORVALE_MISC_FUNCTION

}  // namespace norvale
