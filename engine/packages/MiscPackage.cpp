/*
 * Builds the miscellaneous package's function list and implements most of its functions: name
 * listings, pretty-printing of named constructs, guard and parse, the constraint-checking and
 * reset-globals switches, fact and rule display, and deletion of named constructs. Each function
 * class states its name, help text, synopsis and argument limits in AfterConstruction and does its
 * work in Call, which first runs the base Call and then gets the context and engine from the call.
 * The listings share Listing, SortAsText and PrintNames, which sort lines as text and print them,
 * followed by a total, to the default output. TMiscFamilyFunction lets one class serve several
 * names by picking a form from a table when its name is set, and TPrettyPrintFunction uses it with
 * PrettyPrintForms. The namespace-scope Registered initialiser records each class, and the
 * properties of some classes, under a name during static initialisation.
 */
#include "engine/packages/MiscPackage.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "engine/engine/FactSet.h"
#include "engine/packages/PackageSupport.h"
#include "platform/Format.h"
#include "platform/TypeInfo.h"
#include "platform/Weak.h"

namespace norvale {

namespace {

using namespace packages;

// These help strings are only handed to Describe as each function's comment; editing them changes
// the described text, not what the functions do.
constexpr const char* SGuardComment =
    "\"Guards\" its function call arguments.  The guard function suppresses the activation of "
    "its enclosing rule for its function call arguments.  Functions, such as Modify or Assert, "
    "cannot activate the guarded rule.  The guard function is useful when updating a fact and "
    "you do not wish the rule to re-activate.  If this function is not called from a rule, it has "
    "no effect.";
constexpr const char* SParseComment =
    "Parses and executes the string parameter.  The string may be any Halvorn command; this "
    "allows dynamic creation of fact templates, rules, etc as well as executing any function.  "
    "Returns TRUE if string was successfully parsed and executed, FALSE otherwise";
constexpr const char* SAgendaComment = "Displays the rule activations on the agenda";
constexpr const char* SGetDynamicCheckComment =
    "Returns the current value of the dynamic constraint checking behavior";
constexpr const char* SGetStaticCheckComment =
    "Returns the current value of the static constraint checking behavior";
constexpr const char* SSetDynamicCheckComment =
    "Sets the dynamic constraint checking behavior.  The old behavior value is returned";
constexpr const char* SSetStaticCheckComment =
    "Sets the static constraint checking behavior.  The old behavior value is returned";
constexpr const char* SListRulesComment = "Displays the rules defined in the inference engine";
constexpr const char* SListDefTypesComment =
    "Displays the defined types contained in the inference engine";
constexpr const char* SListFactSetsComment =
    "Displays the fact sets defined in the inference engine";
constexpr const char* SListFunctionsComment =
    "Displays the functions available in the inference engine.  See the ppdeffunction command to "
    "display help about a function";
constexpr const char* SListTemplatesComment =
    "Displays the fact templates defined in the inference engine";
constexpr const char* SResetGlobalsComment =
    "Sets and displays the ResetGlobals property of the inference engine";
constexpr const char* SSetGenComment =
    "Sets the sequence index used by the gensym and gensym* functions";
constexpr const char* SFactsComment =
    "Displays the facts in the fact list.  Facts with fact indices less than "
    "<start-integer-expression> or greater than <end-integer-expression> are not displayed.  "
    "<max-integer-expression> controls the maximum number of facts that will be listed";
constexpr const char* SRulesComment =
    "Displays the rules in the rule base.  <logical-name> specifies the optional logical output "
    "device to direct the display to";
constexpr const char* SUnDefFactsComment =
    "Deletes the specified fact set from the inference engine";
constexpr const char* SUnDefFunctionComment =
    "Deletes the specified function from the inference engine";
constexpr const char* SUnDefRuleComment = "Deletes the specified rule from the rule base";
constexpr const char* SUnDefTemplateComment =
    "Deletes the specified fact template (and dependent facts and rules) from the inference engine";
constexpr const char* SUnDefTypeComment =
    "Deletes the specified defined type (and dependent fact templates, facts and rules) from the "
    "inference engine";

// Format of the error the pretty-print functions raise when no construct has the given name: the
// first %s takes the kind, the second the name, so a missing rule x gives "Unknown rule name: x".
constexpr const char* SUnknownConstructName = "Unknown %s name: %s";

// Forms of TPrettyPrintFunction, one per function name. The position of an entry is the ordinal
// SetOrdinal selects, and CreateFunctions adds one function per entry, so adding a row adds a
// function.
constexpr TMiscFunctionForm PrettyPrintForms[] = {
    {"ppdeffacts",
     "Displays a formatted representation of the fact set specified by the name, which is "
     "suitable for parsing",
     " <fact-set-name>"},
    {"ppdeffunction",
     "Displays a formatted representation of the function specified by the name, which is "
     "suitable for parsing.  See the list-deffunctions command to get a list of all the functions "
     "available",
     " <function-name>"},
    {"ppdeftemplate",
     "Displays a formatted representation of the fact template specified by the name, which is "
     "suitable for parsing",
     " <fact-template-name>"},
    {"ppdefrule",
     "Displays a formatted representation of the rule specified by the name, which is suitable "
     "for parsing",
     " <rulename>"},
    {"ppdeftype",
     "Displays a formatted representation of the defined type specified by the name, which is "
     "suitable for parsing",
     " <type-name>"},
};

// The default output: the console.
const std::string DefaultOutput;

// Lines, each followed by a line break, then the closing total and a line break.
std::string Listing(const std::vector<std::string>& Lines, const std::string& Total) {
  // Example: Lines {"a", "b"} with Total "for a total of 2 rules." yields "a", "b" and the total,
  // each on its own line; an empty list yields the total line alone.
  std::string Text;
  for (const std::string& Line : Lines) Text += Line + NewLineString;
  return Text + Total + NewLineString;
}

void SortAsText(std::vector<std::string>& Lines) {
  // A stable sort, so lines that CompareText reports as equal keep the order in which they were
  // collected.
  std::stable_sort(Lines.begin(), Lines.end(), [](const std::string& A, const std::string& B) {
    return CompareText(A, B) < 0;
  });
}

// Prints Names sorted as text and "for a total of N <Kind>." on the default output.
void PrintNames(TInferenceEngine& Engine, std::vector<std::string> Names, const char* Kind) {
  // Names is taken by value, so the sort never reorders the caller's vector; callers move theirs
  // in. The total is the size of the list, so three rules print "for a total of 3 rules.".
  SortAsText(Names);
  Engine.PrintOut(DefaultOutput, Listing(Names, "for a total of " +
                                                    IntToStr(static_cast<long long>(Names.size())) +
                                                    " " + Kind + "."));
}

IIEValue Boolean(bool Value) { return Value ? FCTrue : FCFalse; }

// The text of argument Index, evaluated: the name of a construct.
std::string NameArgument(const IFunCall& FunCall, int Index, TIEContext& Context) {
  // No count check as in an optional reader: callers use it only for argument 0 of functions
  // registered with a minimum of one argument.
  return Argument(FunCall, Index, &Context)->AsString();
}

// Restores a rule's enabled flag (the field alone) when it goes, unless the rule is gone by then.
class TEnabledRestore {
 public:
  // FEnabled records the flag at construction, before guard clears it. With a null rule the flag
  // is false and the weak reference is empty, so the destructor stores nothing.
  explicit TEnabledRestore(TRule* Rule) : FRule(Rule), FEnabled(Rule && Rule->Enabled()) {}
  ~TEnabledRestore() {
    // The destructor also runs while an exception unwinds, so an argument that throws still leaves
    // the rule's flag as it was before guard.
    if (TRule* R = FRule.Get()) R->StoreEnabled(FEnabled);
  }
  // Copying is deleted so that one recorded flag is written back at most once, by one object.
  TEnabledRestore(const TEnabledRestore&) = delete;
  TEnabledRestore& operator=(const TEnabledRestore&) = delete;

 private:
  Weak<TRule> FRule;
  bool FEnabled;
};

}  // namespace

// --- the package --------------------------------------------------------------------------------

namespace {

// Creates one instance per name, each constructed with its name, so a single class appears in the
// list under several names.
template <class T>
void AddNamed(TUserFunctionList& Functions, std::initializer_list<const char*> Names) {
  for (const char* Name : Names) Functions.Add(NewRef<T>(Name));
}

template <class T>
void AddFunction(TUserFunctionList& Functions) {
  Functions.Add(NewRef<T>());
}

}  // namespace

// The base package's functions are added first, then this package's, in the order listed here.
void TMiscPackage::CreateFunctions() {
  TUserPackage::CreateFunctions();
  TUserFunctionList& F = Functions();
  AddNamed<TDecodeDateTimeFunction>(F, {"decode-year", "decode-month", "decode-day", "decode-hour",
                                        "decode-minute", "decode-second", "decode-millisecond"});
  AddNamed<TEncodeDateTimeFunction>(F, {"encode-date", "encode-time"});
  AddNamed<TSystemDateTimeFunction>(F, {"system-datetime", "system-date", "system-time"});
  AddNamed<TDateTimeStringFunction>(F, {"str-datetime", "str-date", "str-time", "datetime-str",
                                        "date-str", "time-str", "datetime-str-format"});
  AddFunction<TGuardFunction>(F);
  AddFunction<TIEParseFunction>(F);
  AddFunction<TTimeFunction>(F);
  AddFunction<TAgendaFunction>(F);
  AddFunction<TGetDynamicCheckFunction>(F);
  AddFunction<TGetStaticCheckFunction>(F);
  AddFunction<TInputBoxFunction>(F);
  AddFunction<TInputQueryFunction>(F);
  AddFunction<TMessageDlgFunction>(F);
  AddFunction<TShowMessageFunction>(F);
  AddFunction<TListRulesFunction>(F);
  AddFunction<TListDefTypesFunction>(F);
  AddFunction<TListFactSetsFunction>(F);
  AddFunction<TListFunctionsFunction>(F);
  AddFunction<TListTemplatesFunction>(F);
  // One pretty-print function per row of PrettyPrintForms, each constructed with that row's name;
  // the five rows give ppdeffacts through ppdeftype.
  for (const TMiscFunctionForm& Form : PrettyPrintForms)
    F.Add(NewRef<TPrettyPrintFunction>(Form.Name));
  AddFunction<TResetGlobalsFunction>(F);
  AddFunction<TSetGenFunction>(F);
  AddFunction<TSetDynamicCheckFunction>(F);
  AddFunction<TSetStaticCheckFunction>(F);
  AddFunction<TShowFactsFunction>(F);
  AddFunction<TShowRulesFunction>(F);
  AddFunction<TUnDefFactsFunction>(F);
  AddFunction<TUnDefFunctionFunction>(F);
  AddFunction<TUnDefRuleFunction>(F);
  AddFunction<TUnDefTemplateFunction>(F);
  AddFunction<TUnDefTypeFunction>(F);
}

// --- the families -------------------------------------------------------------------------------

void TMiscFamilyFunction::SetOrdinal(int Value) {
  // Out-of-range and unchanged ordinals are ignored, so the comment, synopsis and maximum are
  // rewritten only on a real change; with five forms, SetOrdinal(5) and SetOrdinal(-1) do nothing.
  if (Value < 0 || Value >= FCount || Value == FOrdinal) return;
  FOrdinal = Value;
  const TMiscFunctionForm& Form = FForms[Value];
  SetComment(FunctionComment(Form.Description, FunctionName()));
  SetArgumentString(Form.Synopsis);
  // A form whose Max is NoFormMax leaves the current maximum argument count as it is.
  if (Form.Max != TMiscFunctionForm::NoFormMax) SetMaxArgumentCount(Form.Max);
}

// The base name is always set; the first form whose Name equals it then selects that ordinal, and
// a name matching no form keeps the current form.
void TMiscFamilyFunction::SetFunctionName(const TIEName& Value) {
  TIEUserFunction::SetFunctionName(Value);
  for (int I = 0; I < FCount; ++I) {
    if (Value == FForms[I].Name) {
      SetOrdinal(I);
      return;
    }
  }
}

void TMiscFamilyFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  // The name given at construction is saved here because SetFunctionName below overwrites it with
  // the first form's name.
  const TIEName Given = FunctionName();
  // Another form than the first, so that naming the function with the first name selects it.
  FOrdinal = 0;
  SetOrdinal(FCount > 1 ? 1 : 0);
  // For PrettyPrintForms, FOrdinal is 1 (ppdeffunction) at this point, so naming the function
  // ppdeffacts moves it to 0 and writes that form's comment and synopsis.
  SetFunctionName(FForms[0].Name);
  // A given name then selects its own form, e.g. "ppdefrule" selects ordinal 3; an empty given
  // name leaves the first form selected.
  if (!Given.empty()) SetFunctionName(Given);
  // The fixed limits are applied after the form is chosen, so they take precedence over any Max
  // the form set.
  if (FFixedMax != NoFixedLimit) SetMaxArgumentCount(FFixedMax);
  if (FFixedMin != NoFixedLimit) SetMinArgumentCount(FFixedMin);
}

TPrettyPrintFunction::TPrettyPrintFunction(const TIEName& Name)
    : TMiscFamilyFunction(PrettyPrintForms, static_cast<int>(std::size(PrettyPrintForms)), 1, 1,
                          Name) {}

void TPrettyPrintFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TIEContext& C = ContextOf(FunCall, Context);
  TInferenceEngine& Engine = EngineOf(&C);
  // The name argument is evaluated once, before the construct kind is chosen.
  const std::string Name = NameArgument(FunCall, 0, C);
  std::string Text;
  bool Found = false;
  const char* Kind = "";
  // Each case sets Kind for the error text and sets Found only when its lookup succeeds; Text is
  // filled only in that case.
  switch (PrettyPrint()) {
    case ppfFactSet: {
      Kind = "fact set";
      const int At = Engine.FactSets().IndexOf(Name);
      if ((Found = At >= 0)) Text = Engine.FactSets().Items(At)->GetToString();
      break;
    }
    case ppfUserFunction: {
      Kind = "user function";
      IUserFunction Function;
      // Found needs both a successful lookup by name and a non-null function handle.
      if ((Found = Engine.ContainsUserFunction(Name, Function) && Function))
        Text = Engine.PrettyPrint(*Function);
      break;
    }
    case ppfFactTemplate: {
      Kind = "fact template";
      const IFactTemplate Template = Engine.FactTemplates().Find(Name);
      if ((Found = static_cast<bool>(Template))) Text = Template->GetToString();
      break;
    }
    case ppfRule: {
      Kind = "rule";
      const TRule* Rule = Engine.Rules().Find(Name);
      if ((Found = Rule != nullptr)) Text = Engine.PrettyPrint(*Rule);
      break;
    }
    case ppfDefType: {
      Kind = "defined type";
      const IIEDefinedType Type = Engine.DefinedTypes().Find(Name);
      if ((Found = static_cast<bool>(Type))) Text = Engine.PrettyPrint(*Type);
      break;
    }
  }
  // Example: ppdefrule with a name no rule has raises "Unknown rule name: x" and leaves Result
  // untouched.
  if (!Found) RaiseIE(SUnknownConstructName, {Kind, Name});
  // The pretty-printed text is returned as an atom, not as a string value.
  Result = NewAtom(Text);
}

// --- guard and parse ----------------------------------------------------------------------------

void TGuardFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "guard", SGuardComment, "<function-call-argument>+", 1, Any);
}

void TGuardFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TIEContext& C = ContextOf(FunCall, Context);
  TInferenceEngine& Engine = EngineOf(&C);
  // A rule taken out of the engine while it fires is freed only once its firing is complete.
  TActivation* Firing = Engine.CurrentActivation();
  TRule* Rule = Firing ? Firing->Rule() : nullptr;
  // Restore must be built before the flag is cleared on the next line; in the other order it would
  // record false and leave the rule disabled afterwards.
  TEnabledRestore Restore(Rule);
  if (Rule) Rule->StoreEnabled(false);
  // Arguments are evaluated left to right and Result keeps the last value; a return raised inside
  // any argument stops the loop and takes the context's return value.
  for (int I = 0, N = FunCall->GetArgumentCount(); I < N; ++I) {
    Result = Argument(FunCall, I, &C);
    if (C.ReturnFlag()) {
      Result = C.ReturnValue();
      break;
    }
  }
  // A null value, whether from an argument or a return value, becomes nil so the caller never
  // receives an empty handle.
  if (!Result) Result = FCNil;
}

void TIEParseFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "parse", SParseComment, "<string-expression>", 1, 1);
}

void TIEParseFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TIEContext& C = ContextOf(FunCall, Context);
  TInferenceEngine& Engine = EngineOf(&C);
  // The argument is evaluated first, so its resulting text, not the expression itself, is what
  // gets parsed.
  const std::string Text = Argument(FunCall, 0, &C)->AsString();
  try {
    Result = Boolean(Engine.Parse(Text, true));
  } catch (const EAbort&) {
    throw;  // the silent abort ends more than this text
  } catch (const EIELimitError&) {
    throw;  // a passed nesting limit ends the whole recursion, not one level of it
  } catch (const Exception&) {
    Result = FCFalse;
  }
}

// --- agenda and the listings --------------------------------------------------------------------

void TAgendaFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "agenda", SAgendaComment, "", 0, 0);
}

void TAgendaFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(&ContextOf(FunCall, Context));
  // The result is nil before printing; what the agenda prints is only output.
  Result = FCNil;
  // The agenda's text has one line per activation, each ending with a line break.
  Engine.PrintOut(DefaultOutput, Engine.Agenda().GetToString() + "for a total of " +
                                     IntToStr(Engine.ActivationCount()) + " activations." +
                                     NewLineString);
}

void TListRulesFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "list-defrules", SListRulesComment, "", 0, 0);
}

void TListRulesFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(&ContextOf(FunCall, Context));
  std::vector<std::string> Names;
  // Names are collected in rule-base order; PrintNames sorts them before printing.
  for (const TRule* R : Engine.Rules().Rules()) Names.push_back(R->RuleName());
  PrintNames(Engine, std::move(Names), "rules");
  Result = FCNil;
}

void TListDefTypesFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "list-deftypes", SListDefTypesComment, "", 0, 0);
}

void TListDefTypesFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(&ContextOf(FunCall, Context));
  std::vector<std::string> Names;
  for (const IIEDefinedType& T : Engine.DefinedTypes().Types()) Names.push_back(T->Name());
  PrintNames(Engine, std::move(Names), "deftypes");
  Result = FCNil;
}

void TListFactSetsFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "list-deffacts", SListFactSetsComment, "", 0, 0);
}

void TListFactSetsFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(&ContextOf(FunCall, Context));
  std::vector<std::string> Names;
  // Fact sets are read by index from 0 to Count, the same indices that undeffacts deletes by.
  for (int I = 0; I < Engine.FactSets().Count(); ++I)
    Names.push_back(Engine.FactSets().Items(I)->FactSetName());
  PrintNames(Engine, std::move(Names), "deffacts");
  Result = FCNil;
}

void TListFunctionsFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "list-deffunctions", SListFunctionsComment, "", 0, 1);
}

void TListFunctionsFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // The optional argument is accepted and not used.
  TInferenceEngine& Engine = EngineOf(&ContextOf(FunCall, Context));
  // The name list goes to PrintNames without a copy; it sorts and totals it like the other
  // listings.
  PrintNames(Engine, Engine.UserFunctions().Names(), "deffunctions");
  Result = FCNil;
}

void TListTemplatesFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "list-deftemplates", SListTemplatesComment, "", 0, 0);
}

void TListTemplatesFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(&ContextOf(FunCall, Context));
  std::vector<std::string> Names;
  for (const IFactTemplate& T : Engine.FactTemplates().Templates())
    Names.push_back(T->TemplateName());
  PrintNames(Engine, std::move(Names), "deftemplates");
  Result = FCNil;
}

// --- the switches -------------------------------------------------------------------------------

namespace {

// TRUE exactly when Check is in the engine's set of type checks; the setting is only read, never
// changed.
IIEValue CheckSetting(const IFunCall& FunCall, TIEContext* Context, TTypeCheck Check) {
  return Boolean(EngineOf(&ContextOf(FunCall, Context)).TypeChecks().Contains(Check));
}

// The setting before the call; the check is on afterwards exactly when the argument is TRUE.
IIEValue SetCheck(const IFunCall& FunCall, TIEContext* Context, TTypeCheck Check) {
  TIEContext& C = ContextOf(FunCall, Context);
  TInferenceEngine& Engine = EngineOf(&C);
  // Old is read before the set changes. Example: with static checking on, setting it to FALSE
  // returns TRUE and removes tcStatic from the set.
  IIEValue Old = Boolean(Engine.TypeChecks().Contains(Check));
  // Only a value equal to TRUE turns the check on; any other value, such as 1 or nil, turns it
  // off.
  const bool On = Argument(FunCall, 0, &C)->Equals(FCTrue);
  TTypeChecks Checks = Engine.TypeChecks();
  // The whole set is copied, changed in one member and stored back, so the other checks keep their
  // state.
  Engine.SetTypeChecks(On ? Checks + Check : Checks - Check);
  return Old;
}

}  // namespace

void TGetDynamicCheckFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "get-dynamic-constraint-checking", SGetDynamicCheckComment, "", 0, 0);
}

void TGetDynamicCheckFunction::Call(const IFunCall& FunCall, TIEContext* Context,
                                    IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // Reports the dynamic setting through CheckSetting without changing it.
  Result = CheckSetting(FunCall, Context, tcDynamic);
}

void TGetStaticCheckFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "get-static-constraint-checking", SGetStaticCheckComment, "", 0, 0);
}

void TGetStaticCheckFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // Reports the static setting through CheckSetting without changing it.
  Result = CheckSetting(FunCall, Context, tcStatic);
}

void TSetDynamicCheckFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "set-dynamic-constraint-checking", SSetDynamicCheckComment,
           " <boolean-expression>", 1, 1);
}

void TSetDynamicCheckFunction::Call(const IFunCall& FunCall, TIEContext* Context,
                                    IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // Returns the dynamic setting as it was before the change, as TRUE or FALSE.
  Result = SetCheck(FunCall, Context, tcDynamic);
}

void TSetStaticCheckFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "set-static-constraint-checking", SSetStaticCheckComment, " <boolean-expression>",
           1, 1);
}

void TSetStaticCheckFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // Returns the static setting as it was before the change, as TRUE or FALSE.
  Result = SetCheck(FunCall, Context, tcStatic);
}

void TResetGlobalsFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "set-reset-globals", SResetGlobalsComment, " [<boolean-expression>]", 0, 1);
}

void TResetGlobalsFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TIEContext& C = ContextOf(FunCall, Context);
  TInferenceEngine& Engine = EngineOf(&C);
  // With no argument the current setting is reported and nothing changes.
  if (FunCall->GetArgumentCount() == 0) {
    Result = Boolean(Engine.ResetGlobals());
    return;
  }
  // With an argument, the result is the argument's own value, not the previous setting; the
  // property becomes true only when that value equals TRUE.
  Result = Argument(FunCall, 0, &C);
  Engine.SetResetGlobals(Result->Equals(FCTrue));
}

void TSetGenFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "setgen", SSetGenComment, " <integer-expression>", 1, 1);
}

void TSetGenFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TIEContext& C = ContextOf(FunCall, Context);
  // The evaluated argument is read as an integer and becomes the engine's symbol index.
  EngineOf(&C).SetSymbolIndex(Argument(FunCall, 0, &C)->AsInteger());
  // No value of its own: the shared nil, which the console does not echo.
  Result = FCNil;
}

// --- facts and rules ----------------------------------------------------------------------------

void TShowFactsFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "facts", SFactsComment,
           " [<start-integer-expression> [<end-integer-expression> [<max-integer-expression>]]]", 0,
           3);
}

void TShowFactsFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(&ContextOf(FunCall, Context));
  // Count decides which of the three bounds are in force; an omitted bound does not filter.
  const int Count = FunCall->GetArgumentCount();
  // The bounds are the integers as written, not evaluated.
  const int32_t Start = Count > 0 ? FunCall->GetArgument(0)->AsInteger() : 0;
  const int32_t End = Count > 1 ? FunCall->GetArgument(1)->AsInteger() : 0;
  const int32_t Max = Count > 2 ? FunCall->GetArgument(2)->AsInteger() : 0;
  // The result is TRUE whatever is listed, including when no fact matches.
  Result = FCTrue;

  // One entry per fact (a string slot may hold a line break of its own, so the entries are not
  // split on line breaks).
  std::vector<std::string> Lines;
  for (const IFact& F : Engine.FactList()) {
    // Start filters only when given and End only when at least two arguments are given.
    if (Count > 0 && F->ID() < Start) continue;
    if (Count > 1 && F->ID() > End) continue;
    Lines.push_back(F->GetToIDString());
    // Max is 0 unless a third argument is given, so the cut applies only then. Example: facts 2 10
    // 3 keeps the first three facts with IDs 2 to 10 in fact-list order, and only those three are
    // sorted.
    if (Count > 1 && Max > 0 && static_cast<int64_t>(Lines.size()) >= Max) break;
  }
  // The sort runs after the Max cut, so it orders the chosen facts but never changes which ones
  // are chosen.
  SortAsText(Lines);
  Engine.PrintOut(
      DefaultOutput,
      Listing(Lines, "For a total of " + IntToStr(static_cast<int>(Lines.size())) + " facts."));
}

void TShowRulesFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "rules", SRulesComment, "[<logical-name>]", 0, 1);
}

void TShowRulesFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TIEContext& C = ContextOf(FunCall, Context);
  TInferenceEngine& Engine = EngineOf(&C);
  // The output name is evaluated; without an argument the listing goes to the default output.
  const std::string Output =
      FunCall->GetArgumentCount() > 0 ? Argument(FunCall, 0, &C)->AsString() : DefaultOutput;
  // The result is TRUE whatever is printed, including for an empty rule base.
  Result = FCTrue;
  // The texts are made before anything is printed: whoever receives the output may change the
  // rule base meanwhile.
  std::vector<std::string> Texts;
  // Each rule's text gets its own closing line break before it is stored.
  for (TRule* R : Engine.Rules().Rules()) Texts.push_back(Engine.PrettyPrint(*R) + NewLineString);
  for (const std::string& Text : Texts) Engine.PrintOut(Output, Text);
  // The total counts the texts made above, not the rules present after printing.
  Engine.PrintOut(Output, "For a total of " + IntToStr(static_cast<int>(Texts.size())) + " rules." +
                              NewLineString);
}

// --- the deleters -------------------------------------------------------------------------------

void TUnDefFactsFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "undeffacts", SUnDefFactsComment, " <fact-set-name>", 1, 1);
}

void TUnDefFactsFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TIEContext& C = ContextOf(FunCall, Context);
  TFactSets& Sets = EngineOf(&C).FactSets();
  // A name with no fact set gives index -1, so nothing is deleted and FALSE is returned rather
  // than an error.
  const int At = Sets.IndexOf(NameArgument(FunCall, 0, C));
  if (At >= 0) Sets.Delete(At);
  Result = Boolean(At >= 0);
}

void TUnDefFunctionFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "undeffunction", SUnDefFunctionComment, " <function-name>", 1, 1);
}

void TUnDefFunctionFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TIEContext& C = ContextOf(FunCall, Context);
  TInferenceEngine& Engine = EngineOf(&C);
  const std::string Name = NameArgument(FunCall, 0, C);
  IUserFunction Function;
  // An unknown name gives FALSE without raising, as the other deleters do.
  if (!Engine.UserFunctions().Find(Name, Function)) {
    Result = FCFalse;
    return;
  }
  // Removing this very function: the running call lets go of it (the caller holds it until the
  // call returns) and looks the name up again should it run once more.
  if (Name == FunctionName()) FunCall->Unbind();
  Engine.UserFunctions().Remove(Name);
  Result = FCTrue;
}

void TUnDefRuleFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "undefrule", SUnDefRuleComment, " <rule-name>", 1, 1);
}

void TUnDefRuleFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TIEContext& C = ContextOf(FunCall, Context);
  TRules& Rules = EngineOf(&C).Rules();
  const std::string Name = NameArgument(FunCall, 0, C);
  // The rule is looked up and then removed by the same name; the result tells whether one existed.
  const bool Found = Rules.Find(Name) != nullptr;
  if (Found) Rules.Remove(Name);
  Result = Boolean(Found);
}

void TUnDefTemplateFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "undeftemplate", SUnDefTemplateComment, " <fact-template-name>", 1, 1);
}

void TUnDefTemplateFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TIEContext& C = ContextOf(FunCall, Context);
  TFactTemplates& Templates = EngineOf(&C).FactTemplates();
  const std::string Name = NameArgument(FunCall, 0, C);
  // A template is removed only when the lookup finds one; the result is TRUE only then.
  const bool Found = static_cast<bool>(Templates.Find(Name));
  if (Found) Templates.Remove(Name);
  Result = Boolean(Found);
}

void TUnDefTypeFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "undeftype", SUnDefTypeComment, "<defined-type-name-expression>", 1, 1);
}

void TUnDefTypeFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TIEContext& C = ContextOf(FunCall, Context);
  TIEDefinedTypes& Types = EngineOf(&C).DefinedTypes();
  const std::string Name = NameArgument(FunCall, 0, C);
  // A defined type is removed only when the lookup finds one; the result is TRUE only then.
  const bool Found = static_cast<bool>(Types.Find(Name));
  if (Found) Types.Remove(Name);
  Result = Boolean(Found);
}

// --- the class registry -------------------------------------------------------------------------

namespace {

// A comma expression: the registrations run left to right during static initialisation and the
// final true becomes the value. Each Property call pairs a getter with its setter under the given
// name for that class.
const bool Registered =
    (RegisterClass<TMiscPackage, TUserPackage>("TMiscPackage"),
     RegisterClass<TDecodeDateTimeFunction, TIEUserFunction>("TDecodeDateTimeFunction")
         .Property("Decode", &TDecodeDateTimeFunction::Decode, &TDecodeDateTimeFunction::SetDecode),
     RegisterClass<TEncodeDateTimeFunction, TIEUserFunction>("TEncodeDateTimeFunction")
         .Property("Encode", &TEncodeDateTimeFunction::Encode, &TEncodeDateTimeFunction::SetEncode),
     RegisterClass<TSystemDateTimeFunction, TIEUserFunction>("TSystemDateTimeFunction")
         .Property("DateTimeType", &TSystemDateTimeFunction::DateTimeType,
                   &TSystemDateTimeFunction::SetDateTimeType),
     RegisterClass<TDateTimeStringFunction, TIEUserFunction>("TDateTimeStringFunction")
         .Property("Conversion", &TDateTimeStringFunction::Conversion,
                   &TDateTimeStringFunction::SetConversion),
     RegisterClass<TGuardFunction, TIEUserFunction>("TGuardFunction"),
     RegisterClass<TIEParseFunction, TIEUserFunction>("TIEParseFunction"),
     RegisterClass<TTimeFunction, TIEUserFunction>("TTimeFunction"),
     RegisterClass<TAgendaFunction, TIEUserFunction>("TAgendaFunction"),
     RegisterClass<TGetDynamicCheckFunction, TIEUserFunction>("TGetDynamicCheckFunction"),
     RegisterClass<TGetStaticCheckFunction, TIEUserFunction>("TGetStaticCheckFunction"),
     RegisterClass<TInputBoxFunction, TIEUserFunction>("TInputBoxFunction"),
     RegisterClass<TInputQueryFunction, TIEUserFunction>("TInputQueryFunction"),
     RegisterClass<TMessageDlgFunction, TIEUserFunction>("TMessageDlgFunction"),
     RegisterClass<TShowMessageFunction, TIEUserFunction>("TShowMessageFunction"),
     RegisterClass<TListRulesFunction, TIEUserFunction>("TListRulesFunction"),
     RegisterClass<TListDefTypesFunction, TIEUserFunction>("TListDefTypesFunction"),
     RegisterClass<TListFactSetsFunction, TIEUserFunction>("TListFactSetsFunction"),
     RegisterClass<TListFunctionsFunction, TIEUserFunction>("TListFunctionsFunction"),
     RegisterClass<TListTemplatesFunction, TIEUserFunction>("TListTemplatesFunction"),
     RegisterClass<TPrettyPrintFunction, TIEUserFunction>("TPrettyPrintFunction")
         .Property("PrettyPrint", &TPrettyPrintFunction::PrettyPrint,
                   &TPrettyPrintFunction::SetPrettyPrint),
     RegisterClass<TResetGlobalsFunction, TIEUserFunction>("TResetGlobalsFunction"),
     RegisterClass<TSetGenFunction, TIEUserFunction>("TSetGenFunction"),
     RegisterClass<TSetDynamicCheckFunction, TIEUserFunction>("TSetDynamicCheckFunction"),
     RegisterClass<TSetStaticCheckFunction, TIEUserFunction>("TSetStaticCheckFunction"),
     RegisterClass<TShowFactsFunction, TIEUserFunction>("TShowFactsFunction"),
     RegisterClass<TShowRulesFunction, TIEUserFunction>("TShowRulesFunction"),
     RegisterClass<TUnDefFactsFunction, TIEUserFunction>("TUnDefFactsFunction"),
     RegisterClass<TUnDefFunctionFunction, TIEUserFunction>("TUnDefFunctionFunction"),
     RegisterClass<TUnDefRuleFunction, TIEUserFunction>("TUnDefRuleFunction"),
     RegisterClass<TUnDefTemplateFunction, TIEUserFunction>("TUnDefTemplateFunction"),
     RegisterClass<TUnDefTypeFunction, TIEUserFunction>("TUnDefTypeFunction"), true);

}  // namespace

}  // namespace norvale
