// The standard package's commands on facts and on the engine itself.
#include <fstream>

#include "engine/engine/InferenceEngine.h"
#include "engine/functions/FunctionCall.h"
#include "engine/packages/PackageSupport.h"
#include "engine/packages/StandardPackage.h"
#include "engine/rete/IEContext.h"
#include "platform/TextStream.h"
#include "platform/TypeInfo.h"

namespace norvale {

namespace {

using namespace packages;

// The descriptions of the catalogue.
constexpr const char* SAssertComment =
    "Asserts or adds each fact argument to the fact list.  The fact index of the last fact added "
    "is returned";
// The help texts that the Describe calls below give the catalogue, one per command.
constexpr const char* SAssertStringComment =
    "Asserts or adds each string argument as a fact to the fact list.  The fact index of the last "
    "fact added is returned";
constexpr const char* SRetractComment =
    "Retracts facts specified by their fact indices from the fact base.  If the only argument is "
    "an asterisk (*), all facts are retracted";
constexpr const char* SRetractStringComment =
    "Retracts facts that equal the string arguments from the fact base.  If duplicate facts are "
    "allowed, only the first fact that matches the string is retracted";
constexpr const char* SModifyComment =
    "Modifies the fact specified by the fact index.  It assigns new values to the slots of the "
    "facts.  Note that the fact is retracted and then asserted by this function";
constexpr const char* SDuplicateComment =
    "Asserts a duplicated copy of the fact specified by the fact index, with one or more slot "
    "values changed";
constexpr const char* SGetSlotValueComment =
    "Returns the value in the fact slot specified by the <slot-name-expression>";
constexpr const char* SRunComment =
    "Executes the inference engine and returns the number of steps executed.  If the optional "
    "argument is specified, the inference engine will execute AT MOST <integer-expression> steps";
constexpr const char* SResetComment =
    "Resets the inference engine.  First, the agenda is cleared, all facts are deleted, and all "
    "global variables are removed.  If the ResetGlobals property of the inference engine is true, "
    "the global variables are reset to their initial values.  Any Fact sets available have their "
    "facts asserted.  Finally, the initial fact is asserted to start the whole inference process "
    "over again";
constexpr const char* SClearComment =
    "Clears the inference engine of all fact templates, facts, and rules";
constexpr const char* SHaltComment = "Halts the execution of the inference engine";
constexpr const char* SExitComment = "Immediately stops execution of the inference engine";
// Appended to both the watch and the unwatch help texts; the names it lists are the ones WatchesOf
// accepts, besides all.
constexpr const char* SWatchOperations =
    "  Watches are like events and force the inference engine to output (using OnPrintOut "
    "event) information as they occur\r\n"
    "     activations - watch rule activations and deletions\r\n"
    "     facts - watch fact assertions and retractions\r\n"
    "     rules - watch rule additions and removals\r\n"
    "     compilations - watch rule compilations\r\n"
    "     statistics - watch execution statistics\r\n";
constexpr const char* SWatchComment =
    "Sets up watches on the specified inference engine operations.";
constexpr const char* SUnwatchComment =
    "Deletes the watches on the specified inference engine operations.";
// The synopsis shared by watch and unwatch; each call takes exactly one of these names.
constexpr const char* SWatchSynopsis = " all|rules|facts|activations|compilations|statistics";
constexpr const char* SSetFactDuplicationComment =
    "Sets the fact duplication behavior to the <boolean-expression> and returns the previous "
    "value of the behavior.  If fact duplication is set to FALSE, duplicate facts may be asserted "
    "into the fact list.  If fact duplication is set to TRUE, duplicate facts are ignored";
constexpr const char* SGetFactDuplicationComment =
    "Returns the boolean value for the current state of the fact duplication behavior.  If this "
    "function returns FALSE, duplicate facts may be asserted into the fact list.  If value is "
    "TRUE, duplicate facts are ignored";
constexpr const char* SDoBackwardChainingComment =
    "Prepares the inference engine for backward chaining on a particular fact template or series "
    "of fact templates.  The command creates backward chaining templates to match the fact "
    "template arguments";
constexpr const char* SLoadComment = "Loads the specified file into the inference engine";
constexpr const char* SBatchComment =
    "Allows batch processing of interactive commands by replacing standard input with the "
    "contents of <filename>.  Returns TRUE if the file was successfully executed, FALSE otherwise";
constexpr const char* SLoadFactsComment =
    "Loads the facts contained in the file specified by the <filename> argument";
constexpr const char* SSaveComment =
    "Saves the expert system to the file specified by <filename>.  This includes fact templates, "
    "facts, fact sets, rules and deffunctions";
constexpr const char* SSaveFactsComment =
    "Saves facts currently in the fact base to the file specified by <filename>.  The optional "
    "arguments name the fact templates whose facts are saved.  Without them, all facts are saved";
constexpr const char* SVersionComment =
    "Returns a floating point number for the inference engine version being executed";
constexpr const char* SGenSymStarComment =
    "Returns a sequenced symbol of the form \"genX\" where X is an integer.  Repeated calls will "
    "return monotonically increasing values for X";
// The start of the comment a goal template gets in do-backward-chaining; the template's name
// follows it.
constexpr const char* SGoalComment = "Goal seeker for ";

// The fact of the engine whose index the first argument gives; "No Such Fact" when none.
IFact FactOfFirstArgument(TInferenceEngine& Engine, const IFunCall& FunCall, TIEContext* Context) {
  // The argument is evaluated and read as a fact id. An id with no fact raises No Such Fact naming
  // the id, so callers use the result without a null check.
  const int32_t Id = Argument(FunCall, 0, Context)->AsFactId();
  IFact Fact = Engine.GetFactByID(Id);
  if (!Fact) RaiseIE(SNoSuchFact, {std::to_string(Id)});
  return Fact;
}

// Applies the slot/value pairs of modify and duplicate (arguments 1 on) to Fact. A multislot
// given one value that is not a list gets a new list value: the old one may be shared with other
// facts and with the variable it came from.
void ApplyPairs(TInferenceEngine& Engine, const IFunCall& FunCall, TIEContext* Context, TFact& Fact,
                bool FuzzyConversion) {
  // Each argument after the fact index is evaluated to a list that holds the slot name, then its
  // values.
  for (int I = 1; I < FunCall->GetArgumentCount(); ++I) {
    IValueVector Pair = Argument(FunCall, I, Context)->AsList();
    const std::string SlotName = Pair->Get(0)->AsString();
    IFactSlot Slot = Fact.Template()->GetSlot(SlotName);
    // A single slot needs a value. A multislot given only its name falls through to the list
    // branch and is set to an empty list.
    if (Pair->Count() < 2 && !Slot->IsMultiSlot()) RaiseIE(SSlotNeedsValue, {SlotName});
    // Fuzzy conversion runs only for modify (duplicate passes false), and only when a value is
    // given.
    if (FuzzyConversion && Slot->IsFuzzy() && Pair->Count() > 1) {
      const IFuzzyVariable Variable =
          Slot->ExtendedTypeInfo() ? Slot->ExtendedTypeInfo()->FuzzyType() : IFuzzyVariable();
      // A fuzzy slot whose type info holds no fuzzy type raises SFuzzyTypeNeeded.
      if (!Variable) throw EIEException(SFuzzyTypeNeeded);
      // The pair is cloned so the converted value goes into the copy, not into the evaluated
      // argument.
      IValueVector Copy = Pair->Clone();
      const IIEValue& Value = Copy->Get(1);
      // A list value is handed to EvalFuzzyExpression as a list, any other value as a single
      // value.
      Copy->Put(1, Value->DType() == dtList
                       ? Engine.EvalFuzzyExpression(Variable, Value->AsList(), Context)
                       : Engine.EvalFuzzyExpression(Variable, Value, Context));
      Pair = Copy;
    }
    // A single slot takes the first value only; a multislot whose first value is a list takes that
    // list as it stands.
    if (!Slot->IsMultiSlot() || (Pair->Count() > 1 && Pair->Get(1)->DType() == dtList)) {
      Fact.SetValue(SlotName, Pair->Get(1)->Resolve(Context));
    } else {
      // Every other multislot case gets a new list of each resolved value, e.g. (colors red green)
      // sets colors to a list of red and green.
      IValueVector Items = NewRef<TValueVector>();
      for (int V = 1; V < Pair->Count(); ++V) Items->Add(Pair->Get(V)->Resolve(Context));
      Fact.SetValue(SlotName, NewList(Items));
    }
  }
}

}  // namespace

// --- assert, assert-string, retract, retract-string -------------------------------------------

void TAssertFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  // Zero or more facts.
  Describe(*this, "assert", SAssertComment, " <fact>*", 0, Any);
}

void TAssertFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(Context);
  // Stays -1 until a fact is asserted, so no arguments, or a negative id from the last assert,
  // answers FALSE.
  int Id = -1;
  for (int I = 0; I < FunCall->GetArgumentCount(); ++I) {
    // Each argument is evaluated, read as a fact and passed through ResolvedCopy before the engine
    // takes it; the answer is the id from the last one.
    IFact Fact = Context->ResolvedCopy(Argument(FunCall, I, Context)->AsFact());
    Id = Engine.Assert(Fact, false);
  }
  Result = Id >= 0 ? NewFactId(Id) : FCFalse;
}

void TAssertStringFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "assert-string", SAssertStringComment, " <string-expression>*", 1, Any);
}

void TAssertStringFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(Context);
  int Id = -1;
  for (int I = 0; I < FunCall->GetArgumentCount(); ++I)
    Id = Engine.Assert(Argument(FunCall, I, Context)->AsString());
  // The id from the last string's assert is returned as a fact id as it stands, without assert's
  // FALSE case.
  Result = NewFactId(Id);
}

void TRetractFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "retract", SRetractComment, " *|<fact-index>*", 1, Any);
}

void TRetractFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(Context);
  IIEValue First = Argument(FunCall, 0, Context);
  // An atom * as the first evaluated argument clears all facts; the remaining arguments are then
  // not evaluated.
  if (First->DType() == dtAtom && First->Text() == "*") {
    Engine.ClearFacts();
  } else {
    for (int I = 0; I < FunCall->GetArgumentCount(); ++I) {
      // The first argument is reused, not evaluated a second time.
      IIEValue Index = I == 0 ? First : Argument(FunCall, I, Context);
      // An index with no fact is skipped; the answer is TRUE either way.
      if (IFact Fact = Engine.GetFactByID(Index->AsFactId())) Engine.Retract(Fact);
    }
  }
  Result = FCTrue;
}

void TRetractStringFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "retract-string", SRetractStringComment, " <fact-string>", 0, Any);
}

void TRetractStringFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(Context);
  // With no arguments nothing is retracted and the answer is still TRUE.
  for (int I = 0; I < FunCall->GetArgumentCount(); ++I)
    Engine.Retract(Argument(FunCall, I, Context)->AsString());
  Result = FCTrue;
}

// --- modify, duplicate, get-slot-value --------------------------------------------------------

void TModifyFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "modify", SModifyComment, " <fact-index> (<slot-name> <expression>)+", 1, Any);
}

void TModifyFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(Context);
  // Looked up before the bracket opens, so a missing fact raises before the modify begins.
  IFact Fact = FactOfFirstArgument(Engine, FunCall, Context);
  // The fact goes back into the fact base also when a change fails; the first error passes on.
  struct TBracket {
    TInferenceEngine& Engine;
    // Refers to Fact above, which is declared first and so outlives the bracket.
    const IFact& Fact;
    bool Open = true;
    // Runs on every way out of Call, but ends the modify only while the bracket is still open,
    // that is, when an error left Call early.
    ~TBracket() {
      if (!Open) return;
      try {
        Engine.EndFactModify(Fact);
      } catch (...) {
      }
    }
  } Bracket{Engine, Fact};
  // Begin comes before the slot changes and End after them; in between, the fact is changed in
  // place.
  Engine.BeginFactModify(Fact);
  ApplyPairs(Engine, FunCall, Context, *Fact, true);
  // The fact's values are resolved in this context before the fact goes back.
  Context->Resolve(Fact);
  // Closed before the real End, so an error from that End is not followed by a second End from the
  // destructor.
  Bracket.Open = false;
  // The answer is the id that EndFactModify gives back.
  Result = NewFactId(Engine.EndFactModify(Fact));
}

void TDuplicateFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  // At least two arguments: the fact index and one slot pair.
  Describe(*this, "duplicate", SDuplicateComment, " <fact-index> (<slot-name> <expression>)*", 2,
           Any);
}

void TDuplicateFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(Context);
  // A copy changed and asserted; the fact found stays as it is, in the fact base.
  IFact Copy = FactOfFirstArgument(Engine, FunCall, Context)->Clone();
  // The copy's id is set to -1 before the engine asserts it.
  Copy->SetID(-1);
  // No fuzzy conversion here, unlike modify.
  ApplyPairs(Engine, FunCall, Context, *Copy, false);
  Context->Resolve(Copy);
  // The answer is the id the assert gives the copy.
  Result = NewFactId(Engine.Assert(Copy, false));
}

void TGetSlotValueFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "get-slot-value", SGetSlotValueComment,
           " <fact-id-expression>|<fact-expression> [<slot-name-expression> ]", 1, 2);
}

void TGetSlotValueFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(Context);
  IIEValue First = Argument(FunCall, 0, Context);
  IFact Fact;
  // An integer or a fact id is looked up in the engine; a fact value is used as given. Any other
  // type raises and names the type found.
  switch (First->DType()) {
    case dtInteger:
    case dtFactId:
      Fact = Engine.GetFactByID(First->AsFactId());
      break;
    case dtFact:
      Fact = First->AsFact();
      break;
    default:
      RaiseIE(SInvalidDeffunctionArgument, {EnumName(First->DType()), "FactId, Fact"});
  }
  // A lookup that finds nothing raises with the argument's text.
  if (!Fact) RaiseIE(SNoSuchFact, {First->GetToString()});
  // Without a slot argument, the default slot name is read.
  const std::string Slot = FunCall->GetArgumentCount() > 1
                               ? Argument(FunCall, 1, Context)->AsString()
                               : std::string(SDefaultSlotName);
  // A copy with a list of its own: what the caller does with the answer leaves the fact alone.
  IIEValue Value = Fact->GetValue(Slot);
  // A missing value stays null.
  Result = Value ? NewRef<TIEValue>(Value) : Value;
}

// --- run, reset, clear, halt, exit ------------------------------------------------------------

void TRunFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "run", SRunComment, " [<integer-expression>]", 0, 1);
}

void TRunFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(Context);
  // With an argument, its integer value goes to Run as a step limit; the answer is the count Run
  // returns.
  const int Fired = FunCall->GetArgumentCount() > 0
                        ? Engine.Run(Argument(FunCall, 0, Context)->AsInteger())
                        : Engine.Run();
  Result = NewInteger(Fired);
}

void TResetFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "reset", SResetComment, "", 0, 0);
}

void TResetFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  EngineOf(Context).Reset();
  Result = FCTrue;
}

void TClearFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "clear", SClearComment, "", 0, 0);
}

void TClearFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  EngineOf(Context).Clear();
  Result = FCTrue;
}

void THaltFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "halt", SHaltComment, "", 0, 0);
}

void THaltFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  EngineOf(Context).Halt();
  Result = FCTrue;
}

void TExitFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "exit", SExitComment, "", 0, 0);
}

void TExitFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // EAbort goes through try, unlike the error throw raises, so exit ends execution even inside a
  // try.
  throw EAbort();
}

// --- watch, unwatch, fact duplication ---------------------------------------------------------

namespace {

// The watches a name stands for; false for a name that is none.
bool WatchesOf(const std::string& Name, TConstructWatches& Watches) {
  // Maps each name to its watch set; all is the union of the other five.
  static const struct {
    const char* Name;
    TConstructWatches Watches;
  } Names[] = {{"activations", {cwActivation}},
               {"facts", {cwFact}},
               {"rules", {cwRule}},
               {"compilations", {cwCompilation}},
               {"statistics", {cwStatistics}},
               {"all", {cwActivation, cwFact, cwRule, cwCompilation, cwStatistics}}};
  // Names must match exactly, case included; with no match, Watches is left untouched.
  for (const auto& N : Names)
    if (Name == N.Name) {
      Watches = N.Watches;
      return true;
    }
  return false;
}

}  // namespace

void TWatchFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "watch", std::string(SWatchComment) + SWatchOperations, SWatchSynopsis, 1, 1);
}

void TWatchFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(Context);
  // watch evaluates its argument, so (watch ?w) watches the name ?w holds; unwatch below does not.
  const std::string Name = Argument(FunCall, 0, Context)->AsString();
  TConstructWatches Watches;
  if (!WatchesOf(Name, Watches)) RaiseIE(SCannotWatch, {Name});
  // Adds to the watches already set; unwatch takes them away the same way.
  Engine.SetWatch(Engine.Watch() + Watches);
  Result = FCTrue;
}

void TUnwatchFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "unwatch", std::string(SUnwatchComment) + SWatchOperations, SWatchSynopsis, 1, 1);
}

void TUnwatchFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(Context);
  // The argument as written: a variable stands for its own name.
  const std::string Name = FunCall->GetArgument(0)->AsString();
  TConstructWatches Watches;
  if (!WatchesOf(Name, Watches)) RaiseIE(SCannotUnWatch, {Name});
  Engine.SetWatch(Engine.Watch() - Watches);
  Result = FCTrue;
}

// The language's setting is the negation of the engine's property: TRUE keeps duplicates out.
void TSetFactDuplicationFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "set-fact-duplication", SSetFactDuplicationComment, " <boolean-expression>", 1,
           1);
}

void TSetFactDuplicationFunction::Call(const IFunCall& FunCall, TIEContext* Context,
                                       IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(Context);
  // The answer is the previous setting, read before the change.
  Result = BoolValue(!Engine.FactDuplication());
  // Only FALSE turns the engine's property on; TRUE or any other value turns it off. E.g.
  // (set-fact-duplication TRUE) sets the property to false, and get-fact-duplication then answers
  // TRUE.
  Engine.SetFactDuplication(Argument(FunCall, 0, Context)->Equals(FCFalse));
}

void TGetFactDuplicationFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "get-fact-duplication", SGetFactDuplicationComment, "", 0, 0);
}

void TGetFactDuplicationFunction::Call(const IFunCall& FunCall, TIEContext* Context,
                                       IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  Result = BoolValue(!EngineOf(Context).FactDuplication());
}

// --- do-backward-chaining ---------------------------------------------------------------------

void TDoBackwardChainingFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "do-backward-chaining", SDoBackwardChainingComment, " <fact-template-name>*", 0,
           Any);
}

void TDoBackwardChainingFunction::Call(const IFunCall& FunCall, TIEContext* Context,
                                       IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(Context);
  // Each argument's value names one template, and each template gets its own goal template.
  for (int I = 0; I < FunCall->GetArgumentCount(); ++I) {
    const std::string Name = Argument(FunCall, I, Context)->AsString();
    // The names test and not are refused and raise SBackChainCE.
    if (Name == "test" || Name == "not") RaiseIE(SBackChainCE, {Name});
    IFactTemplate Template = Engine.CreateFactTemplate(Name);
    // The named template is marked for backward chaining before its goal copy is made from it.
    Template->SetBackwardChaining(true);
    // The goal template: a copy under the goal name, itself no backward-chaining template (it
    // would ask for goals of goals) and without parent.
    IFactTemplate Goal =
        NewRef<TFactTemplate>(&Engine, Template, SGoalComment + Name, SBackChainPrefix + Name);
    Goal->SetBackwardChaining(false);
    Goal->SetParent(nullptr);
    // An equal goal template is kept: replacing it would read its facts and rules again. Equal
    // both ways: a template's Equals looks at its own slots only.
    IFactTemplate Existing = Engine.FindFactTemplate(Goal->TemplateName());
    if (Existing && Existing->Equals(Goal.Get()) && Goal->Equals(Existing.Get())) continue;
    // Only a goal template that differs from the existing one, or that has no existing one,
    // reaches this point.
    Engine.FactTemplates().Add(Goal);
  }
  Result = FCTrue;
}

// --- load, load-facts, save, save-facts -------------------------------------------------------
// Each file passes the engine's file check first.

void TLoadFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "load", SLoadComment, " <filename>", 1, 1);
}

void TLoadFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // The checked file name is loaded, and the answer is TRUE.
  EngineOf(Context).LoadFromFile(FileArgument(FunCall, 0, Context, faRead));
  Result = FCTrue;
}

void TBatchFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "batch", SBatchComment, " <filename>", 1, 1);
}

void TBatchFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // TRUE or FALSE, as Batch reports.
  Result = EngineOf(Context).Batch(FileArgument(FunCall, 0, Context, faRead)) ? FCTrue : FCFalse;
}

void TLoadFactsFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "load-facts", SLoadFactsComment, " <filename>", 1, 1);
}

void TLoadFactsFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  EngineOf(Context).LoadFacts(FileArgument(FunCall, 0, Context, faRead));
  Result = FCTrue;
}

void TSaveFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "save", SSaveComment, " <filename>", 1, 1);
}

void TSaveFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  EngineOf(Context).SaveToFile(FileArgument(FunCall, 0, Context, faWrite));
  Result = FCTrue;
}

void TSaveFactsFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "save-facts", SSaveFactsComment, " <file-name> [<fact-template-name>+]", 1, Any);
}

void TSaveFactsFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(Context);
  const std::string FileName = FileArgument(FunCall, 0, Context, faWrite);
  // A file name alone saves every fact through the engine's own file handling.
  if (FunCall->GetArgumentCount() == 1) {
    Engine.SaveFacts(FileName);
  } else {
    // With template names, one file is created and each template's facts are written to it in
    // argument order; the stream closes when this block ends.
    std::ofstream File = CreateOutputFile(FileName);
    for (int I = 1; I < FunCall->GetArgumentCount(); ++I)
      Engine.SaveFacts(File, Argument(FunCall, I, Context)->AsString());
  }
  Result = FCTrue;
}

// --- version, gensym* -------------------------------------------------------------------------

void TVersionFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "version", SVersionComment, "", 0, 0);
}

void TVersionFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // The engine's version, as a float.
  Result = NewFloat(EngineOf(Context).Version());
}

void TGenSymStarFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "gensym*", SGenSymStarComment, "", 0, 0);
}

void TGenSymStarFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // The engine's one symbol counter, which the tokenizer's blank variables count on too.
  Result = NewAtom(EngineOf(Context).GenerateSymbol("gen"));
}

// --- class registry ---------------------------------------------------------------------------

namespace {

// Registers each command class, with TIEUserFunction as its base, under its own name when the
// program starts; the flag only gives the comma expression a place to run.
const bool Registered =
    (RegisterClass<TAssertFunction, TIEUserFunction>("TAssertFunction"),
     RegisterClass<TAssertStringFunction, TIEUserFunction>("TAssertStringFunction"),
     RegisterClass<TRetractFunction, TIEUserFunction>("TRetractFunction"),
     RegisterClass<TRetractStringFunction, TIEUserFunction>("TRetractStringFunction"),
     RegisterClass<TModifyFunction, TIEUserFunction>("TModifyFunction"),
     RegisterClass<TDuplicateFunction, TIEUserFunction>("TDuplicateFunction"),
     RegisterClass<TGetSlotValueFunction, TIEUserFunction>("TGetSlotValueFunction"),
     RegisterClass<TRunFunction, TIEUserFunction>("TRunFunction"),
     RegisterClass<TResetFunction, TIEUserFunction>("TResetFunction"),
     RegisterClass<TClearFunction, TIEUserFunction>("TClearFunction"),
     RegisterClass<THaltFunction, TIEUserFunction>("THaltFunction"),
     RegisterClass<TExitFunction, TIEUserFunction>("TExitFunction"),
     RegisterClass<TWatchFunction, TIEUserFunction>("TWatchFunction"),
     RegisterClass<TUnwatchFunction, TIEUserFunction>("TUnwatchFunction"),
     RegisterClass<TSetFactDuplicationFunction, TIEUserFunction>("TSetFactDuplicationFunction"),
     RegisterClass<TGetFactDuplicationFunction, TIEUserFunction>("TGetFactDuplicationFunction"),
     RegisterClass<TDoBackwardChainingFunction, TIEUserFunction>("TDoBackwardChainingFunction"),
     RegisterClass<TLoadFunction, TIEUserFunction>("TLoadFunction"),
     RegisterClass<TLoadFactsFunction, TIEUserFunction>("TLoadFactsFunction"),
     RegisterClass<TBatchFunction, TIEUserFunction>("TBatchFunction"),
     RegisterClass<TSaveFunction, TIEUserFunction>("TSaveFunction"),
     RegisterClass<TSaveFactsFunction, TIEUserFunction>("TSaveFactsFunction"),
     RegisterClass<TVersionFunction, TIEUserFunction>("TVersionFunction"),
     RegisterClass<TGenSymStarFunction, TIEUserFunction>("TGenSymStarFunction"), true);

}  // namespace

}  // namespace norvale
