// The rule grammar: defrule with its declaration, conditional elements (not, exists, unique,
// explicit, test, bound and fact patterns with their field constraints) and actions.
#include <functional>
#include <memory>
#include <set>

#include "engine/core/ValueVector.h"
#include "engine/engine/InferenceEngine.h"
#include "engine/functions/FunctionCall.h"
#include "engine/language/IEClipsParser.h"
#include "engine/rete/IEContext.h"
#include "engine/rete/Rule.h"

namespace norvale {

namespace {

// The method names that parse errors report.
const std::string SParseRuleMethod = "ParseRule";
const std::string SParseRulePatternsMethod = "ParseRulePatterns";
const std::string SParsePatternMethod = "ParsePattern";

struct TFreeObject {
  // Releases through Free, so a rule or pattern still held when a parse error is raised gets
  // freed. release() hands it to the caller.
  void operator()(TObject* O) const { Free(O); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFreeObject>;

// One test of a field position, before it goes into the pattern.
struct TTerm {
  IIEValue Value;
  bool Negated = false;
  // True when the term joins the one before it with "&" or begins the position; false after "|".
  bool Conjunction = true;
};

}  // namespace

// --- defrule -----------------------------------------------------------------------------------

TRule* TIEClipsParser::ParseRule() {
  const std::string& Method = SParseRuleMethod;
  std::string Name, Comment;
  TToken T;
  // With ReadComment set, T is the token after the name and the optional comment string.
  ParseHeader(Name, Comment, T, SExpectedDefrule, Method, "defrule", true);
  TOwned<TRule> Rule(NewObject<TRule>(FOwner));
  // TEnd is declared after Rule, so on an exception EndUpdate runs before the rule is freed. On
  // success it runs after release, on the returned rule.
  Rule->BeginUpdate();
  struct TEnd {
    TRule* R;
    ~TEnd() { R->EndUpdate(); }
  } End{Rule.get()};
  Rule->SetRuleName(Name);
  Rule->SetComment(Comment);

  // The declaration, when the first list is one.
  bool Declared = false;
  // When the first list is not a declaration, its keyword is put back here and T's "(" by the
  // PutBack below, so ParseRulePatterns starts at the "(". A T that is not "(" is simply put back.
  if (T.Is(ttOpen)) {
    const TToken Keyword = Next();
    if (Keyword.Is(ttAtom) && Keyword.Text == "declare") {
      Declared = true;
      ParseRuleDeclaration(*Rule);
    } else {
      PutBack();
    }
  }
  if (!Declared) PutBack();

  TVariableKinds Vars;
  ParseRulePatterns(*Rule, Vars);
  // The arrow comes as two tokens: an equals token, then the atom ">".
  if (!Next().Is(ttEquals)) ParseError(Method, SExpectedArrow);
  T = Next();
  if (!T.Is(ttAtom) || T.Text != ">") ParseError(Method, SExpectedArrow);
  ParseRuleActions(*Rule, Vars);
  // Runs only after all actions are read, because it checks every action call against the bindings
  // of every pattern.
  CheckActionVariables(*Rule);
  // The ")" that closes the defrule.
  if (!Next().Is(ttClose)) ParseError(Method, SExpectedClose);
  // OnParseRule sees the finished rule while this method still owns it.
  OnParseRule(this, Rule.get());
  return Rule.release();
}

void TIEClipsParser::ParseRuleDeclaration(TRule& Rule) {
  const std::string& Method = SParseRuleMethod;
  // Reads each "(property value)" until the ")" that closes the declaration. A repeated property
  // overwrites the earlier value.
  for (TToken T = Next(); !T.Is(ttClose); T = Next()) {
    if (!T.Is(ttOpen)) ParseError(Method, SExpectedOpen);
    const TToken Property = Next();
    const std::string P = Property.Is(ttAtom) ? std::string(Property.Text) : std::string();
    if (P != "salience" && P != "oneshot" && P != "enabled") ParseError(Method, SExpectedProperty);
    T = Next();
    if (P == "salience") {
      IIEValue Salience;
      // Salience is kept unevaluated: an integer, a variable, or a call that is read without
      // running it.
      if (T.Is(ttInteger) || T.Is(ttVariable)) {
        Salience = TokenToValue(T);
      } else if (T.Is(ttOpen)) {
        PutBack();
        Salience = NewRef<TIEValue>(ParseFunCall());
      } else {
        ParseError(Method, SExpectedBound, {"salience"});
      }
      Rule.SetSalience(Salience);
    } else {
      IIEValue V;
      if (T.Is(ttOpen)) {
        PutBack();
        // oneshot and enabled are decided now. A call is executed even while only reading, and
        // only a value equal to FCTrue turns the flag on; any other value, or none, turns it off.
        V = ParseNExecuteFunCall();
      } else {
        V = TokenToValue(T);
      }
      const bool On = V && V->Equals(FCTrue);
      if (P == "oneshot")
        Rule.SetOneShot(On);
      else
        Rule.SetEnabled(On);
    }
    if (!Next().Is(ttClose)) ParseError(Method, SExpectedClose);
  }
}

// --- conditional elements ------------------------------------------------------------------------

void TIEClipsParser::ParseRulePatterns(TRule& Rule, TVariableKinds& Vars) {
  const std::string& Method = SParseRulePatternsMethod;
  for (;;) {
    TToken T = Next();
    std::string Bound, Comment;
    // A "?name <-" binding comes before the element. The comment found before the variable is kept
    // for the pattern.
    if (T.Is(ttVariable)) {
      // The comment before a bound pattern stands before its variable.
      Comment = Tokens().CommentOf(T);
      Bound = std::string(T.Text);
      const TToken Arrow = Next();
      if (!Arrow.Is(ttAtom) || Arrow.Text != "<-") ParseError(Method, SExpectedBindArrow);
    } else if (T.Is(ttOpen)) {
      PutBack();
    } else {
      // Any other token, such as the equals token of "=>", ends the elements and is put back.
      PutBack();
      return;
    }
    TOwned<TIEPattern> Pattern(ParsePattern(Rule, 0, Vars));
    // A binding is refused on not and exists elements (nonzero NegatedCount) and on tests. A
    // test's NegatedCount is 0, with its negation held in the test itself. Unique and explicit
    // elements keep 0 and may be bound.
    if (!Bound.empty() && (Pattern->NegatedCount() != 0 || Pattern->IsTest()))
      ParseError(Method, SBoundNegatedPattern);
    Pattern->SetBoundName(Bound);
    if (!Comment.empty())
      Pattern->SetComment(
          Pattern->Comment().empty() ? Comment : Comment + NewLineString + Pattern->Comment());
    Rule.Patterns().Add(Pattern.release());
  }
}

TIEPattern* TIEClipsParser::ParsePattern(TRule& Rule, int NegatedCount, TVariableKinds& Vars) {
  const std::string& Method = SParsePatternMethod;
  // Nested wrappers recurse into this method, so each level counts against the nesting limit.
  TDepth Depth(*this, "ParsePattern");
  const TToken Open = Next();
  if (!Open.Is(ttOpen)) ParseError(Method, SExpectedOpenAtom);
  const std::string Comment = Tokens().CommentOf(Open);
  const TToken Head = Next();
  if (!Head.Is(ttAtom)) ParseError(Method, SExpectedOpenAtom);
  const std::string Word(Head.Text);

  TOwned<TIEPattern> Pattern;
  if (Word == "not" || Word == "exists" || Word == "unique" || Word == "explicit") {
    // not adds 1, exists adds 2, and unique and explicit add 0. So (not (exists (a))) gives 3 and
    // (exists (a)) gives 2; the count is odd exactly when the number of nots is odd.
    const int Inner = Word == "not"      ? NegatedCount + 1
                      : Word == "exists" ? NegatedCount + 2
                                         : NegatedCount;
    // A wrapper holds one element, so its ")" must come right after it.
    Pattern.reset(ParsePattern(Rule, Inner, Vars));
    if (Word == "unique") Pattern->SetUnique(true);
    if (Word == "explicit") Pattern->SetExplicit(true);
    if (!Next().Is(ttClose)) ParseError(Method, SExpectedClose);
  } else if (Word == STestCE) {
    IFactTemplate Template =
        FOwner ? FOwner->CreateFactTemplate(STestCE) : NewRef<TFactTemplate>(nullptr, STestCE);
    // The pattern itself gets NegatedCount 0 and the negation goes into the test flag. So (not
    // (test ...)), with count 1, is negated, while (not (not (test ...))), with count 2, is not.
    Pattern.reset(NewObject<TIEPattern>(&Rule, 0, Template, STestCE));
    IFunCall Call = ParseFunCall();
    // (not (test ...)) negates the test itself.
    Pattern->AddTest(SDefaultSlotName, NewRef<TIEValue>(Call), true, NegatedCount % 2 == 1,
                     NoSubIndex);
    if (!Next().Is(ttClose)) ParseError(Method, SExpectedClose);
  } else {
    Pattern.reset(ParseFactPattern(Rule, Word, NegatedCount, Vars));
    // Called for every fact pattern, including those inside wrappers, since wrappers come back
    // through this method. It is not called for tests.
    OnParsePattern(this, Pattern.get());
  }
  // The comment written before a wrapper goes before what it wraps.
  if (!Comment.empty())
    Pattern->SetComment(Pattern->Comment().empty() ? Comment
                                                   : Comment + NewLineString + Pattern->Comment());
  return Pattern.release();
}

TIEPattern* TIEClipsParser::ParseFactPattern(TRule& Rule, const std::string& Name, int NegatedCount,
                                             TVariableKinds& Vars) {
  const std::string& Method = SParsePatternMethod;
  IFactTemplate Template =
      FOwner ? FOwner->CreateFactTemplate(Name) : NewRef<TFactTemplate>(nullptr, Name);
  TOwned<TIEPattern> Pattern(NewObject<TIEPattern>(&Rule, NegatedCount, Template, Name));
  // A template with the default slot is ordered. All fields are constraints of that one slot, read
  // through the ")" that closes the pattern.
  if (Template->ContainsSlot(SDefaultSlotName)) {
    ParseSlotConstraints(*Pattern, *Template->FindSlot(SDefaultSlotName), Vars);
    return Pattern.release();
  }
  TToken T;
  // ParseSlotConstraints reads the ")" of each "(slot constraints)". The loop stops at the first
  // token that is not "(", and that token must close the pattern.
  for (T = Next(); T.Is(ttOpen); T = Next()) {
    const TToken SlotName = Next();
    if (!SlotName.Is(ttAtom)) ParseError(Method, SBadSlotName, {TokenToString(SlotName)});
    IFactSlot Slot = Template->GetSlot(std::string(SlotName.Text));
    ParseSlotConstraints(*Pattern, *Slot, Vars);
  }
  if (!T.Is(ttClose)) ParseError(Method, SExpectedClose);
  return Pattern.release();
}

void TIEClipsParser::ParseSlotConstraints(TIEPattern& Pattern, const TFactSlot& Slot,
                                          TVariableKinds& Vars) {
  const std::string& Method = SParsePatternMethod;
  const bool Multi = Slot.IsMultiSlot();
  const bool Fuzzy = Slot.IsFuzzy();
  const IIEDefinedType& Type = Slot.ExtendedTypeInfo();
  TIEContext* Global = FOwner ? FOwner->GlobalContext() : nullptr;
  // Position is NoSubIndex for a single slot. In a multislot it is the 0-based index of the field
  // being read, and Positions counts the fields read.
  int Position = Multi ? 0 : NoSubIndex;
  int Positions = 0;
  bool Conjunction = true;
  std::vector<TTerm> Terms;  // the tests of the position being read
  // Adds the terms of one position to the pattern in the order they were read, then empties Terms
  // for the next position.
  auto Flush = [&] {
    for (TTerm& Term : Terms)
      Pattern.AddTest(Slot.Name(), Term.Value, Term.Conjunction, Term.Negated, Position);
    Terms.clear();
  };
  for (;;) {
    TToken T = Next();
    if (T.Is(ttClose)) break;
    if (T.Is(ttEOF)) ParseError(Method, SUnexpectedEndOfStream);
    TTerm Term;
    Term.Conjunction = Conjunction;
    if (T.Is(ttTilde)) {
      Term.Negated = true;
      T = Next();
    }
    // In a fuzzy slot, a term that is not a variable is either a ":" predicate or a value. Globals
    // in the value are resolved, and a value that is not fuzzy yet is converted with the fuzzy
    // variable of the slot's defined type, when there is an engine.
    if (Fuzzy && !T.Is(ttVariable) && !T.Is(ttMultiVariable)) {
      if (T.Is(ttAtom) && T.Text == ":") {
        Term.Value = NewRef<TIEValue>(ParseFunCall());
      } else {
        PutBack();
        IIEValue Expression = ParseValue();
        if (!Expression) ParseError(Method, SBadSlotValueToken, {TokenToString(T)});
        if (Global) Expression = Expression->Resolve(Global);
        if (Expression->DType() != dtFuzzy && FOwner)
          Expression = FOwner->EvalFuzzyExpression(Type ? Type->FuzzyType() : IFuzzyVariable(),
                                                   Expression, Global);
        Term.Value = Expression;
      }
    } else {
      switch (T.DataType) {
        case ttAtom:
          if (T.Text == ":")
            Term.Value = NewRef<TIEValue>(ParseFunCall());  // a predicate constraint
          else
            Term.Value = TokenToValue(T);
          break;
        case ttString:
        case ttInteger:
        case ttFloat:
          Term.Value = TokenToValue(T);
          break;
        case ttVariable:
        case ttMultiVariable: {
          // A name keeps the kind of its first occurrence in the rule.
          auto [It, New] = Vars.emplace(std::string(T.Text), T.DataType);
          Term.Value =
              It->second == ttVariable ? NewVariable(It->first) : NewMultiVariable(It->first);
          break;
        }
        case ttEquals: {
          // A return-value constraint compares the field with the call: through the variable
          // the position starts with (?v&=(...)), else through a fresh single-field variable
          // bound first, so that in a "|" group it is the group's variable.
          IFunCall Expression = ParseFunCall();
          // Example: in "?v&=(+ 1 2)" the first term is ?v joined by "&", so the test becomes (eq*
          // ?v (+ 1 2)). For "=(+ 1 2)" alone, a fresh variable from GenerateSymbol is inserted as
          // the first term and compared instead.
          const bool Leading = !Terms.empty() && !Terms[0].Negated && Terms[0].Value &&
                               Terms[0].Value->DType() == dtVariable &&
                               (Terms.size() > 1 ? Terms[1].Conjunction : Conjunction);
          const std::string Name = Leading ? Terms[0].Value->Text() : GenerateSymbol(SEqStarPrefix);
          if (!Leading) Terms.insert(Terms.begin(), TTerm{NewVariable(Name), false, true});
          IFunCall Compare = NewRef<TFunctionCall>(FOwner, "eq*");
          Compare->AddArgument(NewVariable(Name));
          Compare->AddArgument(NewRef<TIEValue>(Expression));
          Term.Value = NewRef<TIEValue>(Compare);
          break;
        }
        default:
          ParseError(Method, SBadSlotValueToken, {TokenToString(T)});
      }
    }
    Terms.push_back(Term);

    T = Next();
    if (T.Is(ttAmpersand)) {
      Conjunction = true;  // "&" binds tighter than "|": a|b&c is a or (b and c)
      continue;
    }
    if (T.Is(ttBar)) {
      Conjunction = false;
      continue;
    }
    // A single slot allows one field, so a second term without "&" or "|" is refused.
    if (!Multi && !T.Is(ttClose)) ParseError(Method, SNotAMultislot, {Slot.Name()});
    Flush();
    ++Positions;
    if (Multi) ++Position;
    Conjunction = true;
    // The token is put back: a ")" then ends the loop, and anything else starts the next field of
    // the multislot.
    PutBack();
  }
  Flush();
  if (Multi) {
    // A multislot's pattern length is set to the number of fields read. Nothing is set when the
    // pattern has no entry for the slot.
    const int Index = Pattern.IndexOfSlotName(Slot.Name());
    if (Index >= 0) Pattern.SetSlotLength(Index, Positions);
  }
}

// --- actions -----------------------------------------------------------------------------------

namespace {

// Visit(name) for each variable a value uses, at any depth (calls, lists, facts).
void ForEachVariable(const TIEValue* V, const std::function<void(const std::string&)>& Visit) {
  if (!V) return;
  switch (V->DType()) {
    case dtVariable:
    case dtMultiVariable:
      Visit(V->Text());
      break;
    case dtFunCall:
      // Call arguments, list items and fact slot values are walked at any depth, so ?x inside
      // (printout t (+ ?x 1)) is visited.
      if (const TFunctionCall* Call = V->FunCallPtr())
        for (const IIEValue& A : Call->Arguments()) ForEachVariable(A.Get(), Visit);
      break;
    case dtList:
      if (const TValueVector* L = V->ListPtr())
        for (const IIEValue& I : L->Values()) ForEachVariable(I.Get(), Visit);
      break;
    case dtFact:
      if (IFact F = V->AsFact())
        for (const IIEValue& X : F->GetSlotValues()) ForEachVariable(X.Get(), Visit);
      break;
    default:
      break;
  }
}

}  // namespace

void TIEClipsParser::CheckActionVariables(TRule& Rule) {
  // A variable of a negated or existential element is that element's own: the actions cannot see
  // it (unless they bind the name themselves).
  std::set<std::string> Assigned;
  // A name given to a top-level bind anywhere in the actions counts as defined, wherever that bind
  // stands among them.
  for (const IFunCall& Call : Rule.Actions().Actions())
    if (Call->Name() == "bind" && Call->GetArgumentCount() > 0 && Call->GetArgument(0))
      Assigned.insert(Call->GetArgument(0)->Text());
  const int Count = Rule.Patterns().Count();
  for (const IFunCall& Call : Rule.Actions().Actions())
    for (const IIEValue& A : Call->Arguments())
      ForEachVariable(A.Get(), [&](const std::string& Name) {
        // A name passes when a bind sets it, when VisibleBinding reports it for all Count
        // patterns, or when no pattern binds it. Only a name bound in an element the actions
        // cannot see is refused.
        if (Assigned.count(Name) || Rule.VisibleBinding(Name, Count) ||
            !Rule.GetBindingByName(Name))
          return;
        // The first refused name raises an error that names the variable and the rule.
        ParseError(SParseRuleMethod, SLocalVariableInActions, {Name, Rule.RuleName()});
      });
}

// Peek leaves each "(" for ParseFunCall. The calls are stored unexecuted, and reading stops at the
// first token that is not "(".
void TIEClipsParser::ParseRuleActions(TRule& Rule, TVariableKinds&) {
  while (Peek().Is(ttOpen)) Rule.Actions().Add(ParseFunCall());
}

}  // namespace norvale
