/*
 * Implements three action functions for rules (asserting a fact of a named template with slot
 * values, changing the slots of an existing fact, retracting facts by ID) and helpers that build
 * function calls through the API. Each function derives from THostFunction, which gives it a name,
 * synopsis and argument limits once it is constructed. Each Call runs the base Call, finds the
 * engine through the context and resolves its arguments in that context. Slots are checked before
 * any fact is changed. AddHostFunctions creates one of each and registers it with the engine;
 * NewCall and NewCallValue assemble calls by name, as a call or as a value for nesting.
 */
#include "examples/manners/HostFunctions.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/functions/FunctionCall.h"
#include "engine/rete/IEContext.h"

namespace norvale {

namespace {

// A context without an engine raises SUnknownEngine instead of returning a null reference.
TInferenceEngine& EngineOf(const TIEContext* Context) {
  if (!Context || !Context->Engine()) throw EIEException(SUnknownEngine);
  return *Context->Engine();
}

IFact FactById(TInferenceEngine& Engine, int32_t Id) {
  IFact Fact = Engine.GetFactByID(Id);
  if (!Fact) throw EIEException(Format(SNoSuchFact, {std::to_string(Id)}));
  return Fact;
}

// The slot/value pairs from argument First on, values resolved, each slot checked against
// Template before anything is changed.
std::vector<std::pair<std::string, IIEValue>> SlotValues(const TFunctionCall& FunCall, int First,
                                                         TIEContext* Context,
                                                         const TFactTemplate& Template) {
  const int Count = FunCall.GetArgumentCount();
  // Slot and value arguments come in pairs: with First 1 and Count 4, three arguments follow the
  // first, so this throws.
  if ((Count - First) % 2 != 0) throw EIEException("Every slot name needs a value");
  std::vector<std::pair<std::string, IIEValue>> Values;
  Values.reserve((Count - First) / 2);
  for (int I = First; I < Count; I += 2) {
    std::string Slot = FunCall.GetArgument(I)->Resolve(Context)->AsString();
    // Every slot is checked before any value is stored, so an unknown slot leaves the fact
    // untouched.
    if (!Template.FindSlot(Slot)) throw EIEException(Format(SInvalidSlotName, {Slot}));
    Values.emplace_back(std::move(Slot), FunCall.GetArgument(I + 1)->Resolve(Context));
  }
  return Values;
}

// Common set-up of the functions below: name, synopsis, argument limits.
class THostFunction : public TIEUserFunction {
 public:
  THostFunction(const char* Name, const char* Synopsis, int MinArguments, int MaxArguments)
      : FName(Name), FSynopsis(Synopsis), FMin(MinArguments), FMax(MaxArguments) {}
  // The base set-up runs first, then the name, synopsis and limits held by the constructor are
  // applied.
  void AfterConstruction() override {
    TIEUserFunction::AfterConstruction();
    SetFunctionName(FName);
    SetArgumentString(FSynopsis);
    SetMaxArgumentCount(FMax);
    SetMinArgumentCount(FMin);
  }

 private:
  const char* FName;
  const char* FSynopsis;
  int FMin, FMax;
};

class TAssertSlotsFunction : public THostFunction {
 public:
  TAssertSlotsFunction()
      : THostFunction("assert-slots", " <template-name> (<slot-name> <expression>)*", 1,
                      NoArgumentLimit) {}

 protected:
  void Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) override {
    TIEUserFunction::Call(FunCall, Context, Result);
    TInferenceEngine& Engine = EngineOf(Context);
    const std::string Name = FunCall->GetArgument(0)->Resolve(Context)->AsString();
    IFactTemplate Template = Engine.FindFactTemplate(Name);
    if (!Template) throw EIEException("No fact template named \"" + Name + "\"");
    IFact Fact = Template->NewFact();
    for (auto& [Slot, Value] : SlotValues(*FunCall, 1, Context, *Template))
      Fact->SetValue(Slot, Value);
    const int Id = Engine.Assert(Fact);
    // A negative ID from Assert becomes FALSE.
    Result = Id >= 0 ? NewFactId(Id) : FCFalse;
  }
};

class TModifySlotsFunction : public THostFunction {
 public:
  TModifySlotsFunction()
      : THostFunction("modify-slots", " <fact-id> (<slot-name> <expression>)*", 1,
                      NoArgumentLimit) {}

 protected:
  void Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) override {
    TIEUserFunction::Call(FunCall, Context, Result);
    TInferenceEngine& Engine = EngineOf(Context);
    IFact Fact = FactById(Engine, FunCall->GetArgument(0)->Resolve(Context)->AsFactId());
    // Everything is evaluated before the fact leaves the fact base: the rule's variables may
    // still read its old values.
    auto Values = SlotValues(*FunCall, 1, Context, *Fact->Template());
    // From here until EndFactModify the fact is out of the fact base, which is why the values were
    // resolved first.
    Engine.BeginFactModify(Fact);
    {
      // The fact goes back in even when a value is refused; the refusal is what gets reported.
      struct TReassert {
        TInferenceEngine& E;
        const IFact& F;
        // The destructor puts the fact back even when SetValue throws. An exception from
        // EndFactModify is swallowed, since a destructor throwing during unwinding would end the
        // program.
        ~TReassert() {
          try {
            E.EndFactModify(F);
          } catch (...) {
          }
        }
      } Reassert{Engine, Fact};
      // New value objects replace the old ones, which bound variables may share.
      for (auto& [Slot, Value] : Values) Fact->SetValue(Slot, Value);
    }
    // FALSE when the engine does not hold this same fact under its ID after it was put back.
    Result = Engine.GetFactByID(Fact->ID()) == Fact ? NewFactId(Fact->ID()) : FCFalse;
  }
};

class TRetractFactFunction : public THostFunction {
 public:
  TRetractFactFunction() : THostFunction("retract-fact", " <fact-id>+", 1, NoArgumentLimit) {}

 protected:
  void Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) override {
    TIEUserFunction::Call(FunCall, Context, Result);
    TInferenceEngine& Engine = EngineOf(Context);
    std::vector<int32_t> Ids;
    // All IDs are resolved before the first retraction, so a bad argument throws with nothing
    // retracted.
    for (const IIEValue& A : FunCall->Arguments()) Ids.push_back(A->Resolve(Context)->AsFactId());
    for (int32_t Id : Ids) Engine.Retract(Id);
    Result = FCTrue;
  }
};

}  // namespace

void AddHostFunctions(TInferenceEngine* Engine) {
  for (IUserFunction F : {IUserFunction(NewRef<TAssertSlotsFunction>()),
                          IUserFunction(NewRef<TModifySlotsFunction>()),
                          IUserFunction(NewRef<TRetractFactFunction>())})
    F->AddReasoner(Engine);
}

IFunCall NewCall(TInferenceEngine* Engine, const std::string& Name,
                 std::initializer_list<IIEValue> Args) {
  // The function is named only, not resolved here.
  IFunCall Call = NewRef<TFunctionCall>(Engine, Name);
  for (const IIEValue& A : Args) Call->AddArgument(A);
  return Call;
}

IIEValue NewCallValue(TInferenceEngine* Engine, const std::string& Name,
                      std::initializer_list<IIEValue> Args) {
  return NewRef<TIEValue>(NewCall(Engine, Name, Args));
}

}  // namespace norvale
