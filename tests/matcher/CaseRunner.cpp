/*
 * Drives one generated case through an inference engine. After loading and after each operation,
 * it compares the engine's agenda with the complete matches a reference matcher finds over the
 * same facts, both held as multisets of match keys. TRunner owns the engine and mirrors the
 * engine's rules in FRules. In firing mode it hooks each rule's OnFire and the engine's assert,
 * retract and clear events to keep FFired, the fired matches that still hold. Shrink reruns ever
 * smaller copies of a failing case while the failure keeps its kind, and CheckSeeds joins
 * generation, running and shrinking into one report.
 */
#include "CaseRunner.h"

#include <functional>
#include <memory>

#include "ProgramGenerator.h"
#include "ReferenceMatcher.h"
#include "engine/core/ValueVector.h"
#include "engine/engine/InferenceEngine.h"

namespace norvale::matcher {

namespace {

// A value as the reference matcher writes it.
std::string FieldText(const TIEValue* V) {
  if (!V) return "nil";
  // A fact address is written by its id: id 3 gives <Fact-3>.
  if (V->DType() == dtFactId) return "<Fact-" + std::to_string(V->AsFactId()) + ">";
  return V->ToString();
}

// A value in the reference form: a list stays a list item by item, and in a multislot a lone value
// becomes a list of one, so the kind follows the slot rather than what the engine stored.
TVal ValueOf(const TIEValue* V, bool Multi) {
  if (V && V->DType() == dtList) {
    std::vector<std::string> Items;
    for (const IIEValue& I : V->ListPtr()->Values()) Items.push_back(FieldText(I.Get()));
    return TVal::List(std::move(Items));
  }
  if (Multi) {
    // An empty multislot may hold nil.
    if (!V || V->Equals(FCNil.Get())) return TVal::List({});
    return TVal::List({FieldText(V)});
  }
  return TVal::Of(FieldText(V));
}

// The difference of two multisets, for a report.
std::string Difference(const TMatchSet& Engine, const TMatchSet& Expected) {
  std::string R;
  auto Count = [](const TMatchSet& S, const std::string& K) {
    auto It = S.find(K);
    return It == S.end() ? 0 : It->second;
  };
  // For each key the engine's shortfall is reported as missing and its surplus as extra; a key
  // expected 3 times and found once gives "missing 2x".
  for (const auto& [K, N] : Expected)
    if (Count(Engine, K) < N)
      R += "  missing " + std::to_string(N - Count(Engine, K)) + "x " + K + "\n";
  for (const auto& [K, N] : Engine)
    if (Count(Expected, K) < N)
      R += "  extra   " + std::to_string(N - Count(Expected, K)) + "x " + K + "\n";
  return R;
}

// Holds the engine for one run of one case and frees it when destroyed.
class TRunner {
 public:
  TRunner(const TCase& Case, bool Firing) : FCase(Case), FFiring(Firing) {}
  ~TRunner() {
    if (FEngine) Free(FEngine);
  }
  TOutcome Run();

 private:
  void Load();
  // Runs one command as the console would; false after a failure.
  bool Do(const std::string& Command);
  bool Step(const TOperation& Op);
  bool Check(const std::string& Where);
  // The complete matches over the fact base, without the fact Leaving (one being retracted).
  TMatchSet Expected(const TFact* Leaving = nullptr);
  TMatchSet Agenda();
  std::string KeyOf(TActivation& A);
  const TRuleDef* RuleNamed(const std::string& Name) const;
  void HookRules();
  void Prune(const TFact* Leaving = nullptr);
  void Fail(const std::string& Message) {
    if (FOutcome.Ok) {
      FOutcome.Ok = false;
      FOutcome.Failure = Message;
    }
  }

  // Held by reference, so the case must outlive the runner.
  const TCase& FCase;
  bool FFiring;
  TInferenceEngine* FEngine = nullptr;
  std::vector<TRuleDef> FRules;  // as the engine has them now
  TMatchSet FFired;              // fired matches that have held since
  TOutcome FOutcome;
  // Above this many expected matches FEnough is set and Run stops before the next operation; Check
  // counts with multiplicity, Prune counts distinct keys.
  static constexpr int MaxMatches = 3000;
  bool FEnough = false;
};

const TRuleDef* TRunner::RuleNamed(const std::string& Name) const {
  for (const TRuleDef& R : FRules)
    if (R.Name == Name) return &R;
  return nullptr;
}

// Each fact becomes an id, a template name and reference-form slot values; Leaving is skipped.
// Every rule in FRules then adds its matches to one multiset.
TMatchSet TRunner::Expected(const TFact* Leaving) {
  std::vector<TOFact> Facts;
  for (const IFact& F : FEngine->FactList()) {
    if (F.Get() == Leaving) continue;
    TOFact O;
    O.Id = F->ID();
    O.Template = F->TemplatePtr()->TemplateName();
    for (const std::string& Slot : F->TemplatePtr()->GetSlotNames()) {
      TFactSlot* S = F->TemplatePtr()->FindSlot(Slot);
      // A slot FindSlot cannot find is taken as single.
      O.Slots[Slot] = ValueOf(F->GetValue(Slot).Get(), S && S->IsMultiSlot());
    }
    Facts.push_back(std::move(O));
  }
  TReferenceMatcher Reference(Facts);
  TMatchSet M;
  for (const TRuleDef& R : FRules) Reference.Matches(R, M);
  return M;
}

// The key joins the rule name, the ids of the token's real facts and the values of the names the
// rule binds, read after preparing a fresh context from the token.
std::string TRunner::KeyOf(TActivation& A) {
  const IReteToken& T = A.Token();
  std::vector<int> Ids;
  // The null fact fills the places of not and exists, so it gives no id.
  const TFact* Null = FEngine->NullFact().Get();
  for (int I = 0; I < T->Count(); ++I) {
    const TFact* F = T->Facts(I);
    if (F && F != Null) Ids.push_back(F->ID());
  }
  std::map<std::string, TVal> Bindings;
  const TRuleDef* Def = RuleNamed(A.Rule()->RuleName());
  // A rule the engine has but FRules lacks gets a key with no bindings.
  if (Def) {
    // A child context per call, freed when the call returns, so one activation's bindings do not
    // reach the next key.
    std::unique_ptr<TIEContext> Context(FEngine->GlobalContext()->Push());
    A.Rule()->Prepare(*T, *Context);
    for (const std::string& N : Def->BoundNames()) {
      TBinding* B = Context->FindBinding(N);
      Bindings.emplace(N, ValueOf(B ? B->Value().Get() : nullptr, false));
    }
  }
  return MatchKey(A.Rule()->RuleName(), Ids, Bindings);
}

TMatchSet TRunner::Agenda() {
  TMatchSet M;
  // Each activation adds one to its key, so two splits of the same facts and bindings count twice.
  for (TActivation* A : FEngine->Activations()) ++M[KeyOf(*A)];
  return M;
}

bool TRunner::Check(const std::string& Where) {
  TMatchSet Want = Expected();
  // Fired matches are taken off the expected counts; a key holding 2 times and fired once must be
  // on the agenda once.
  for (const auto& [K, N] : FFired) {
    auto It = Want.find(K);
    if (It != Want.end()) It->second -= N;
  }
  // Keys with nothing left drop out, since the agenda's map never holds a zero count and the maps
  // must compare equal.
  std::erase_if(Want, [](const auto& E) { return E.second <= 0; });
  TMatchSet Have = Agenda();
  // Splits multiply: a case whose matches run into the thousands has shown what it can, and the
  // next operations would only take long.
  int Total = 0;
  for (const auto& E : Want) Total += E.second;
  if (Total > MaxMatches) FEnough = true;
  // Equal means the same keys with the same counts.
  if (Have == Want) return true;
  Fail("after " + Where + ", the agenda differs from the complete matches" +
       (FFiring ? " not fired yet" : "") + ":\n" + Difference(Have, Want));
  return false;
}

// Fired matches that no longer hold are forgotten: when they hold again they are new.
void TRunner::Prune(const TFact* Leaving) {
  // With nothing fired there is nothing to cap, and after a failure no more is checked.
  if (FFired.empty() || !FOutcome.Ok) return;
  try {
    // Leaving is passed because a retraction is told before the fact goes, so Expected must leave
    // it out by hand.
    TMatchSet Now = Expected(Leaving);
    if (Now.size() > MaxMatches) FEnough = true;
    for (auto& [K, N] : FFired) {
      auto It = Now.find(K);
      // Each fired count is capped at how often the match now holds: fired 2 and holding 1 keeps
      // 1, and the match that held again can fire once more.
      N = std::min(N, It == Now.end() ? 0 : It->second);
    }
    std::erase_if(FFired, [](const auto& E) { return E.second <= 0; });
  } catch (const EModelError& E) {
    Fail(std::string("model error: ") + E.what());
  }
}

// Sets OnFire on every rule afresh; called after each load, addition and redefinition so new rule
// objects are hooked too.
void TRunner::HookRules() {
  if (!FFiring) return;
  for (TRule* Rule : FEngine->Rules().Rules())
    Rule->OnFire = [this, Rule](TObject*, TIEContext*) {
      if (!FOutcome.Ok) return;
      TActivation* A = FEngine->CurrentActivation();
      if (!A) return Fail("a rule fired without a current activation: " + Rule->RuleName());
      const std::string K = KeyOf(*A);
      TMatchSet Now = Expected();
      // Free is the number of true matches of this key not yet fired: holding 2 and fired 2 leaves
      // 0, a repeat firing, and holding 0 is a firing on no match.
      const int Free = Now[K] - FFired[K];
      if (Free <= 0)
        return Fail(Now[K] == 0 ? "fired on a match that does not hold: " + K
                                : "fired again on a match already fired: " + K);
      ++FFired[K];
    };
}

void TRunner::Load() {
  // FRules is copied before the program is parsed, and HookRules runs after, once the rules exist.
  FRules = FCase.Program.Rules;
  Do(FCase.Program.Render());
  HookRules();
}

bool TRunner::Do(const std::string& Command) {
  // Written before it runs, so a failing command ends the transcript.
  FOutcome.Transcript += Command + "\n";
  try {
    // Model errors and engine exceptions become the first failure instead of leaving the runner.
    FEngine->Parse(Command);
  } catch (const EModelError& E) {
    Fail(std::string("model error: ") + E.what());
  } catch (const Exception& E) {
    Fail("the engine raised: " + E.Message() + "\n  running: " + Command);
  }
  return FOutcome.Ok;
}

bool TRunner::Step(const TOperation& Op) {
  const TProgram& P = FCase.Program;
  // Taken before the operation, so Pick chooses among the facts as they stood.
  std::vector<IFact> Facts = FEngine->FactList();
  // The facts the operation may pick, and the one it picks.
  auto Pick = [&](bool TemplatesOnly) -> IFact {
    std::vector<IFact> Candidates;
    for (const IFact& F : Facts) {
      const TTemplateDef* T = P.FindTemplate(F->TemplatePtr()->TemplateName());
      // With TemplatesOnly only facts of non-ordered templates the program defines qualify, the
      // ones modify and duplicate can address by slot.
      if (!TemplatesOnly || (T && !T->Ordered)) Candidates.push_back(F);
    }
    // Op.Pick picks by remainder: pick 7 among 3 candidates takes index 1. No candidates give an
    // empty handle.
    return Candidates.empty() ? IFact() : Candidates[Op.Pick % Candidates.size()];
  };
  switch (Op.Kind) {
    case TOperation::Assert:
      // Rules that assert keep the fact base from growing without end.
      if (Facts.size() > 40) return true;
      return Do("(assert " + Op.Text + ")");
    case TOperation::Retract: {
      IFact F = Pick(false);
      // With no fact to retract the step counts as done.
      return !F || Do("(retract " + std::to_string(F->ID()) + ")");
    }
    case TOperation::Modify:
    case TOperation::Duplicate: {
      IFact F = Pick(true);
      if (!F) return true;
      // Pick(true) only returns facts whose template the program defines, so FindTemplate is not
      // null here.
      const TTemplateDef& T = *P.FindTemplate(F->TemplatePtr()->TemplateName());
      return Do(std::string(Op.Kind == TOperation::Modify ? "(modify " : "(duplicate ") +
                std::to_string(F->ID()) + " " + TProgramGenerator::SlotChanges(P, T, Op.Salt) +
                ")");
    }
    case TOperation::Reset:
      // After a reset every match is new, so nothing counts as fired.
      FFired.clear();
      return Do("(reset)");
    case TOperation::Clear:
      FFired.clear();
      if (!Do("(clear)")) return false;
      // Clear takes the program away too, so it is loaded and hooked again.
      Load();
      return FOutcome.Ok;
    case TOperation::AddRule: {
      // A rule of that name already there makes the step a no-op.
      if (RuleNamed(Op.Rule.Name)) return true;
      if (!Do(Op.Rule.Render(P.Templates))) return false;
      FRules.push_back(Op.Rule);
      HookRules();
      return true;
    }
    case TOperation::RemoveRule: {
      if (FRules.empty()) return true;
      const size_t At = Op.Pick % FRules.size();
      const std::string Name = FRules[At].Name;
      if (!Do("(undefrule " + Name + ")")) return false;
      FRules.erase(FRules.begin() + static_cast<std::ptrdiff_t>(At));
      // Fired keys beginning with the name and " :" are dropped; for rule r, "r :..." goes but "r2
      // :..." stays.
      std::erase_if(FFired, [&](const auto& E) { return E.first.rfind(Name + " :", 0) == 0; });
      return true;
    }
    case TOperation::RedefineRule: {
      if (FRules.empty()) return true;
      const size_t At = Op.Pick % FRules.size();
      TRuleDef New = Op.Rule;
      // The new body keeps the old name, so the engine replaces that rule and FRules keeps its
      // place.
      New.Name = FRules[At].Name;
      if (!Do(New.Render(P.Templates))) return false;
      FRules[At] = New;
      // The redefined rule's matches are all new, so its fired keys are forgotten.
      std::erase_if(FFired, [&](const auto& E) { return E.first.rfind(New.Name + " :", 0) == 0; });
      HookRules();
      return true;
    }
    case TOperation::Run:
      return Do("(run " + std::to_string(Op.Steps) + ")");
    case TOperation::Strategy: {
      const TSearchStrategy Next =
          FEngine->Strategy() == ssDepthFirst ? ssBreadthFirst : ssDepthFirst;
      // Set by a call, not a command, so the transcript records it only as a note.
      FOutcome.Transcript += "; the strategy set to " + EnumName(Next) + " (SetStrategy)\n";
      FEngine->SetStrategy(Next);
      return true;
    }
  }
  return true;
}

TOutcome TRunner::Run() {
  FEngine = NewObject<TInferenceEngine>(nullptr);
  // Printed output is discarded.
  FEngine->OnPrintOut = [](TObject*, const std::string&, const std::string&) {};
  if (FFiring) {
    // Every change to the fact base caps FFired to the matches that still hold.
    FEngine->OnAssertion = [this](TObject*, const IFact&) { Prune(); };
    // Told before the fact leaves.
    FEngine->OnRetraction = [this](TObject*, const IFact& F) { Prune(F.Get()); };
    FEngine->OnClearFacts = [this](TObject*) { FFired.clear(); };
  }
  try {
    Load();
    if (FOutcome.Ok) Check("loading the program");
    for (const TOperation& Op : FCase.Operations) {
      if (!FOutcome.Ok || FEnough) break;
      // Ran counts the failing operation as well.
      ++FOutcome.Ran;
      // Check follows only a step that succeeded; a failed step has already set the failure.
      if (Step(Op)) Check(Op.Describe());
    }
  } catch (const EModelError& E) {
    Fail(std::string("model error: ") + E.what());
  } catch (const Exception& E) {
    Fail("the engine raised: " + E.Message());
  }
  // The replayed transcript ends by showing the agenda that was compared.
  FOutcome.Transcript += "(agenda)\n";
  return FOutcome;
}

// What kind of failure a report tells: the engine's own message when it raised, else the check that
// failed.
std::string FailureKind(const std::string& Failure) {
  if (Failure.rfind("the engine raised", 0) == 0) {
    const std::string Line = Failure.substr(0, Failure.find('\n'));
    return Line.substr(0, Line.find(" at line"));
  }
  if (Failure.rfind("after", 0) == 0) return "agenda";
  return Failure.substr(0, Failure.find(':'));
}

}  // namespace

TOutcome RunCase(const TCase& Case, bool Firing) { return TRunner(Case, Firing).Run(); }

TCase Shrink(const TCase& Case, bool Firing, int Budget) {
  TCase Best = Case;
  TOutcome Out = RunCase(Best, Firing);
  if (Out.Ok) return Best;
  // Operations after the failing one cannot matter, so they are cut at once.
  Best.Operations.resize(std::min(Best.Operations.size(), Out.Ran));
  const std::string Kind = FailureKind(Out.Failure);
  // Tries a change; keeps it when the case is still well formed and fails the same way.
  auto Try = [&](const std::function<void(TCase&)>& Change) {
    // Every try, rejected or kept, spends one from the budget.
    if (Budget-- <= 0) return false;
    TCase Candidate = Best;
    Change(Candidate);
    // Candidates with a rule WellFormed rejects are dropped without being run.
    for (const TRuleDef& R : Candidate.Program.Rules)
      if (!WellFormed(R)) return false;
    for (const TOperation& Op : Candidate.Operations)
      if ((Op.Kind == TOperation::AddRule || Op.Kind == TOperation::RedefineRule) &&
          !WellFormed(Op.Rule))
        return false;
    TOutcome O = RunCase(Candidate, Firing);
    // A candidate that passes or fails another way is rejected; a model error does not stand in
    // for an agenda mismatch.
    if (O.Ok || FailureKind(O.Failure) != Kind) return false;
    // The kept case is cut again to the operations its own run reached.
    Candidate.Operations.resize(std::min(Candidate.Operations.size(), O.Ran));
    Best = std::move(Candidate);
    return true;
  };
  // Removals over a list, from the back: Size() items, Remove(C, I) takes item I out of C.
  auto Each = [&](const std::function<size_t(const TCase&)>& Size,
                  const std::function<void(TCase&, size_t)>& Remove) {
    bool Any = false;
    // Goes from the back so a removal keeps the indices still to try in place. I < Size(Best) is
    // checked again because a kept candidate can lose several operations at once.
    for (size_t I = Size(Best); I-- > 0;)
      if (I < Size(Best) && Try([&](TCase& C) { Remove(C, I); })) Any = true;
    return Any;
  };
  // Rounds repeat until one removes nothing or the budget is spent.
  for (bool Progress = true; Progress && Budget > 0;) {
    Progress = false;
    Progress |= Each([](const TCase& C) { return C.Operations.size(); },
                     [](TCase& C, size_t I) { C.Operations.erase(C.Operations.begin() + I); });
    Progress |=
        Each([](const TCase& C) { return C.Program.Rules.size(); },
             [](TCase& C, size_t I) { C.Program.Rules.erase(C.Program.Rules.begin() + I); });
    Progress |=
        Each([](const TCase& C) { return C.Program.Deffacts.size(); },
             [](TCase& C, size_t I) { C.Program.Deffacts.erase(C.Program.Deffacts.begin() + I); });
    for (size_t R = 0; R < Best.Program.Rules.size(); ++R) {
      Progress |= Each([R](const TCase& C) { return C.Program.Rules[R].Actions.size(); },
                       [R](TCase& C, size_t I) {
                         auto& A = C.Program.Rules[R].Actions;
                         A.erase(A.begin() + I);
                       });
      Progress |= Each([R](const TCase& C) { return C.Program.Rules[R].Conditions.size(); },
                       [R](TCase& C, size_t I) {
                         auto& Cs = C.Program.Rules[R].Conditions;
                         Cs.erase(Cs.begin() + I);
                       });
      for (size_t K = 0; K < Best.Program.Rules[R].Conditions.size(); ++K) {
        Progress |= Each(
            [R, K](const TCase& C) {
              const auto& Cs = C.Program.Rules[R].Conditions;
              // Conditions may have gone earlier in the round, so a missing one counts as an empty
              // list.
              return K < Cs.size() ? Cs[K].Slots.size() : 0;
            },
            [R, K](TCase& C, size_t I) {
              auto& S = C.Program.Rules[R].Conditions[K].Slots;
              S.erase(S.begin() + I);
            });
        // K is checked in the loop condition too, as removals inside may shorten the conditions.
        for (size_t S = 0; K < Best.Program.Rules[R].Conditions.size() &&
                           S < Best.Program.Rules[R].Conditions[K].Slots.size();
             ++S)
          Progress |= Each(
              [R, K, S](const TCase& C) {
                const auto& Cs = C.Program.Rules[R].Conditions;
                return K < Cs.size() && S < Cs[K].Slots.size() ? Cs[K].Slots[S].Fields.size() : 0;
              },
              [R, K, S](TCase& C, size_t I) {
                auto& F = C.Program.Rules[R].Conditions[K].Slots[S].Fields;
                F.erase(F.begin() + I);
              });
      }
    }
  }
  return Best;
}

std::string CheckSeeds(uint64_t First, int Count, bool Firing, int OperationsPerCase,
                       uint64_t& Operations) {
  for (int I = 0; I < Count; ++I) {
    // Seeds are consecutive from First, so a seed in a report reproduces its case alone.
    const uint64_t Seed = First + static_cast<uint64_t>(I);
    TProgramGenerator Generator(Seed);
    TCase Case = Generator.Make({OperationsPerCase, Firing});
    TOutcome Out = RunCase(Case, Firing);
    Operations += Out.Ran;
    if (Out.Ok) continue;
    TCase Small = Shrink(Case, Firing);
    TOutcome Again = RunCase(Small, Firing);
    // If the shrunk case passes when run again, the original run is reported instead.
    const TOutcome& Shown = Again.Ok ? Out : Again;
    return "seed " + std::to_string(Seed) + (Firing ? " (firing)" : "") + ": " + Shown.Failure +
           "--- shrunk case, as commands ---\n" + Shown.Transcript;
  }
  return {};
}

}  // namespace norvale::matcher
