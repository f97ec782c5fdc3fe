#include "engine/packages/MiscPackage.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/packages/PackageSupport.h"
#include "platform/Format.h"
#include "platform/TypeInfo.h"

namespace norvale {

namespace {

using namespace packages;

constexpr const char* SAgendaComment = "Displays the rule activations on the agenda";
constexpr const char* SFactsComment =
    "Displays the facts in the fact list.  Facts with fact indices less than "
    "<start-integer-expression> or greater than <end-integer-expression> are not displayed.  "
    "<max-integer-expression> controls the maximum number of facts that will be listed";
constexpr const char* SRulesComment =
    "Displays the rules in the rule base.  <logical-name> specifies the optional logical output "
    "device to direct the display to";

// The default output: the console.
const std::string DefaultOutput;

// Lines, each followed by a line break, then the closing total and a line break.
std::string Listing(const std::vector<std::string>& Lines, const std::string& Total) {
  std::string Text;
  for (const std::string& Line : Lines) Text += Line + NewLineString;
  return Text + Total + NewLineString;
}

}  // namespace

void TMiscPackage::CreateFunctions() {
  TUserPackage::CreateFunctions();
  TUserFunctionList& F = Functions();
  F.Add(NewRef<TAgendaFunction>());
  F.Add(NewRef<TShowFactsFunction>());
  F.Add(NewRef<TShowRulesFunction>());
}

// --- agenda -------------------------------------------------------------------------------------

void TAgendaFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "agenda", SAgendaComment, "", 0, 0);
}

void TAgendaFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(&ContextOf(FunCall, Context));
  Result = FCNil;
  if (!Engine.HasConsoleOutput()) return;
  // The agenda's text has one line per activation, each ending with a line break.
  Engine.PrintOut(DefaultOutput, Engine.Agenda().GetToString() + "for a total of " +
                                     IntToStr(Engine.ActivationCount()) + " activations." +
                                     NewLineString);
}

// --- facts --------------------------------------------------------------------------------------

void TShowFactsFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "facts", SFactsComment,
           " [<start-integer-expression> [<end-integer-expression> [<max-integer-expression>]]]", 0,
           3);
}

void TShowFactsFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(&ContextOf(FunCall, Context));
  const int Count = FunCall->GetArgumentCount();
  // The bounds are the integers as written, not evaluated.
  const int32_t Start = Count > 0 ? FunCall->GetArgument(0)->AsInteger() : 0;
  const int32_t End = Count > 1 ? FunCall->GetArgument(1)->AsInteger() : 0;
  const int32_t Max = Count > 2 ? FunCall->GetArgument(2)->AsInteger() : 0;
  Result = FCTrue;
  if (!Engine.HasConsoleOutput()) return;

  // One entry per fact (a string slot may hold a line break of its own, so the entries are not
  // split on line breaks).
  std::vector<std::string> Lines;
  for (const IFact& F : Engine.FactList()) {
    if (Count > 0 && F->ID() < Start) continue;
    if (Count > 1 && F->ID() > End) continue;
    Lines.push_back(F->GetToIDString());
    if (Count > 1 && Max > 0 && static_cast<int64_t>(Lines.size()) >= Max) break;
  }
  std::stable_sort(Lines.begin(), Lines.end(), [](const std::string& A, const std::string& B) {
    return CompareText(A, B) < 0;
  });
  Engine.PrintOut(
      DefaultOutput,
      Listing(Lines, "For a total of " + IntToStr(static_cast<int>(Lines.size())) + " facts."));
}

// --- rules --------------------------------------------------------------------------------------

void TShowRulesFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "rules", SRulesComment, "[<logical-name>]", 0, 1);
}

void TShowRulesFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TIEContext& C = ContextOf(FunCall, Context);
  TInferenceEngine& Engine = EngineOf(&C);
  const std::string Output =
      FunCall->GetArgumentCount() > 0 ? Argument(FunCall, 0, &C)->AsString() : DefaultOutput;
  Result = FCTrue;
  if ((Output.empty() || Output == "t") && !Engine.HasConsoleOutput()) return;
  // The texts are made before anything is printed: whoever receives the output may change the
  // rule base meanwhile.
  std::vector<std::string> Texts;
  for (TRule* R : Engine.Rules().Rules()) Texts.push_back(Engine.PrettyPrint(*R) + NewLineString);
  for (const std::string& Text : Texts) Engine.PrintOut(Output, Text);
  Engine.PrintOut(Output, "For a total of " + IntToStr(static_cast<int>(Texts.size())) + " rules." +
                              NewLineString);
}

namespace {

const bool Registered =
    (RegisterClass<TMiscPackage, TUserPackage>("TMiscPackage"),
     RegisterClass<TAgendaFunction, TIEUserFunction>("TAgendaFunction"),
     RegisterClass<TShowFactsFunction, TIEUserFunction>("TShowFactsFunction"),
     RegisterClass<TShowRulesFunction, TIEUserFunction>("TShowRulesFunction"), true);

}  // namespace

}  // namespace norvale
