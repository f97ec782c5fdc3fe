// The template, fact and fact-set grammar: deftemplate with its slot definitions and qualifiers,
// facts (ordered and by slot), typed slot values with their checks, deffacts and fact files.
#include <memory>

#include "engine/core/IEHelpers.h"
#include "engine/engine/FactSet.h"
#include "engine/engine/InferenceEngine.h"
#include "engine/language/IEClipsParser.h"
#include "engine/rete/IEContext.h"

namespace norvale {

namespace {

// These are the names ParseError reports as the reader that failed. The slot-value and typed-value
// names label the two checks made while reading a value.
const std::string SParseFactTemplateMethod = "ParseFactTemplate";
const std::string SParseSlotMethod = "ParseFactTemplateSlot";
const std::string SParseFactMethod = "ParseFact";
const std::string SParseFactSlotMethod = "ParseFactSlot";
const std::string SParseFactSetMethod = "ParseFactSet";
const std::string SParseSlotValueMethod = "ParseValue(Fact Slot)";
const std::string SParseTypedValueMethod = "ParseValue(SlotTypes)";
const std::string SParseValueMethod = "ParseValue";

// A number of the other kind when the types allow it and not the value's own (a new value: the
// value read may be a global's or a shared constant).
IIEValue ConvertNumber(const IIEValue& V, TIETypes Types) {
  // A nil value, or one whose type is allowed, comes back unchanged, as does a number that cannot
  // be converted. Callers detect a conversion by comparing pointers. An integer 2 in a float-only
  // slot becomes a new float made by AsFloat.
  if (!V || Types.Contains(V->DType())) return V;
  if (V->DType() == dtFloat && Types.Contains(dtInteger)) return NewInteger(V->AsInteger());
  if (V->DType() == dtInteger && Types.Contains(dtFloat)) return NewFloat(V->AsFloat());
  return V;
}

}  // namespace

// --- deftemplate -------------------------------------------------------------------------------

IFactTemplate TIEClipsParser::ParseFactTemplate() {
  // After the header comes at most one of "extends parent" or "is-a type". The template then gets
  // either a single multislot constrained by that type, or the slot definitions that follow.
  // OnParseFactTemplate sees the result.
  const std::string& Method = SParseFactTemplateMethod;
  std::string Name, Comment;
  TToken T;
  ParseHeader(Name, Comment, T, SExpectedDeftemplate, Method, "deftemplate", true);
  IFactTemplate Parent;
  IIEDefinedType IsA;
  // Only one clause is read. In "extends a is-a b" the atom is-a is left in T, so the slot loop
  // does not run and the ")" check fails.
  if (T.Is(ttAtom)) {
    if (T.Text == "extends") {
      const TToken P = Next();
      if (!P.Is(ttAtom)) ParseError(Method, SMissingParentTemplate);
      // A parent that is not there leaves the template without one.
      if (FOwner) Parent = FOwner->FindFactTemplate(std::string(P.Text));
    } else if (T.Text == "is-a") {
      const TToken P = Next();
      if (!P.Is(ttAtom)) ParseError(Method, SMissingTemplateType);
      if (FOwner) IsA = FOwner->DefinedTypes().Find(std::string(P.Text));
      // An unknown type is an error, unlike an unknown parent. Without an owner IsA stays nil, so
      // any is-a clause fails.
      if (!IsA) ParseError(Method, SUnknownTemplateType, {P.Text});
    } else {
      ParseError(Method, SExpectedTemplateClause);
    }
    T = Next();
  }
  IFactTemplate Template = NewRef<TFactTemplate>(FOwner, Parent, Comment, Name);
  if (IsA) {
    // An ordered template whose fields the type constrains; no slot definitions follow.
    IFactSlot Data = Template->AddMultiSlot(SDefaultSlotName, FCNilList);
    Data->SetExtendedTypeInfo(IsA);
  } else {
    // Each "(" is put back so that ParseFactTemplateSlot reads the whole definition; the slot is
    // stored under its own name.
    for (; T.Is(ttOpen); T = Next()) {
      PutBack();
      IFactSlot Slot = ParseFactTemplateSlot();
      Template->SetSlot(Slot->Name(), Slot);
    }
  }
  if (!T.Is(ttClose)) ParseError(Method, SExpectedClose);
  OnParseFactTemplate(this, Template);
  return Template;
}

IFactSlot TIEClipsParser::ParseFactTemplateSlot() {
  const std::string& Method = SParseSlotMethod;
  // Reads "(slot|field|multislot name (qualifier ...) ...)". Qualifiers may come in any order, but
  // that order matters: a default is checked against the types and defined type read before it.
  if (!Next().Is(ttOpen)) ParseError(Method, SExpectedOpen);
  TToken T = Next();
  const bool Multi = T.Is(ttAtom) && T.Text == "multislot";
  if (!T.Is(ttAtom) || (!Multi && T.Text != "slot" && T.Text != "field"))
    ParseError(Method, SInvalidSlotType, {TokenToString(T)});
  T = Next();
  if (!T.Is(ttAtom)) ParseError(Method, SBadSlotName, {TokenToString(T)});
  IFactSlot Slot = NewRef<TFactSlot>();
  Slot->SetName(std::string(T.Text));

  TIETypes Types = Multi ? IESlotTypes + IEMultiSlotTypes : IESlotTypes;
  IIEDefinedType DefinedType;
  IIEValue Default;
  bool Dynamic = false;
  // The slot's own inline type, which range, cardinality, units and allowed values go into.
  auto Implicit = [&](bool Refused) -> const IIEDefinedType& {
    if (Refused && Types.Contains(dtFuzzy)) ParseError(Method, SFuzzySlotConstraint);
    if (DefinedType && DefinedType->Implicit()) return DefinedType;
    IIEDefinedType Own = NewRef<TIEDefinedType>(FOwner);
    if (DefinedType) Own->Assign(DefinedType.Get());
    Own->SetName(SImplicitDefinedType);
    Own->SetImplicit(true);
    Own->SetBaseTypes(DefinedType ? DefinedType->BaseTypes() : Types);
    DefinedType = Own;
    return DefinedType;
  };
  TIEContext* Global = FOwner ? FOwner->GlobalContext() : nullptr;
  while (Peek().Is(ttOpen)) {
    // The opening token is kept for the range and allowed-value readers, which take it as an
    // argument.
    TToken Open = Next();
    const TToken Q = Next();
    if (!Q.Is(ttAtom)) ParseError(Method, SInvalidSlotQualifier, {TokenToString(Q)});
    // Qualifier words match in any letter case.
    const std::string Word = LowerCase(Q.Text);
    bool Closed = false;  // the clause reader took the ")" itself
    if (Word == "default" || Word == "default-dynamic") {
      // Both words share one path; only the evaluation below differs.
      Dynamic = Word == "default-dynamic";
      if (Multi) {
        IValueVector Items = ParseList();
        // A default is computed now, into new values; a dynamic one stays as written.
        Default = !Dynamic && Global ? NewList(Global->ExpandList(*Items)) : NewList(Items);
      } else {
        // A single slot takes one value, checked against the types and defined type known so far.
        Default = ParseValue(Types, DefinedType);
        if (!Dynamic && Default && Global) Default = Default->Resolve(Global);
      }
    } else if (Word == "type") {
      IIEDefinedType Named;
      // A named type among those read replaces DefinedType. A multislot keeps its list types
      // whatever is named.
      Types = ParseSlotTypes(Named);
      if (Multi) Types = Types + IEMultiSlotTypes;
      if (Named) DefinedType = Named;
    } else if (Word == "range" || Word == "cardinality") {
      const IIEDefinedType& Own = Implicit(Word == "range");
      // The word and the "(" both go back, so the clause reader starts at the clause's own "(" and
      // reads through its ")"; Closed records that.
      PutBack();
      PutBack();
      ParseRangeAndCardinality(Own, nullptr, Open, Word == "cardinality", true);
      Closed = true;
    } else if (Word == "units") {
      const IIEDefinedType& Own = Implicit(true);
      const TToken Units = Next();
      if (Units.Is(ttClose) || Units.Is(ttEOF)) ParseError(Method, SExpectedValueMissing);
      // Atoms and strings give their text; any other token gives its printed form.
      Own->SetUnits(Units.Is(ttAtom) || Units.Is(ttString) ? std::string(Units.Text)
                                                           : TokenToString(Units));
    } else if (Word.rfind("allowed-", 0) == 0) {
      const IIEDefinedType& Own = Implicit(true);
      PutBack();
      PutBack();
      ParseAllowedEnumerations(Own, Open);
      Closed = true;
    } else {
      ParseError(Method, SInvalidSlotQualifier, {Q.Text});
    }
    if (!Closed && !Next().Is(ttClose)) ParseError(Method, SExpectedClose);
  }
  // The slot definition's own ")" is reported under the template reader's name.
  if (!Next().Is(ttClose)) ParseError(SParseFactTemplateMethod, SExpectedClose);

  if (DefinedType) Slot->SetExtendedTypeInfo(DefinedType);
  Slot->SetSlotType(Types);
  // A term name as the default of a fuzzy slot is that term's set.
  if (Default && Slot->IsFuzzy() && DefinedType && DefinedType->FuzzyType() &&
      Default->Is({dtAtom, dtString}) && FOwner)
    Default = FOwner->EvalFuzzyExpression(DefinedType->FuzzyType(), Default, nullptr);
  // Nil and the empty list are never checked. Any other invalid default is given one number
  // conversion: an integer slot with default 2.0 gets a new integer if that passes. A default left
  // unconverted, or converted and still invalid, is an error.
  if (Default && StaticTypeChecks() && !Default->Equals(FCNil) && !Default->Equals(FCNilList) &&
      !Slot->IsValid(Default)) {
    IIEValue Converted = ConvertNumber(Default, Types);
    if (Converted == Default || !Slot->IsValid(Converted))
      ParseError(Method, Slot->GetInvalidValueString(Default));
    Default = Converted;
  }
  if (Default) {
    Slot->SetSlotDefault(Default);
    Slot->SetDefaultDynamic(Dynamic);
  } else if (StaticTypeChecks() && !Slot->IsValid(Slot->SlotDefault())) {
    Slot->SetSlotDefault(Slot->CreateValidDefault(Types.Contains(dtList)));
  }
  return Slot;
}

// --- facts ---------------------------------------------------------------------------------------

IFact TIEClipsParser::ParseFact() {
  // Finds the template by name. An unknown name is an error under strict templates; otherwise the
  // engine creates the template. Without an engine a standalone template is made. An ordered fact
  // reads all its fields into one slot, while other facts read one "(slot value)" group per "(".
  const std::string& Method = SParseFactMethod;
  if (!Next().Is(ttOpen)) ParseError(Method, SExpectedOpenAtom);
  const TToken N = Next();
  if (!N.Is(ttAtom)) ParseError(Method, SExpectedOpenAtom);
  const std::string Name(N.Text);
  IFactTemplate Template;
  if (FOwner) {
    Template = FOwner->FindFactTemplate(Name);
    if (!Template) {
      if (StrictTemplates()) ParseError(Method, SUnknownFactTemplate, {Name});
      Template = FOwner->CreateFactTemplate(Name);
    }
  } else {
    Template = NewRef<TFactTemplate>(nullptr, Name);
  }
  IFact Fact = NewRef<TFact>(Template);
  if (Template->IsOrdered())
    ParseFactSlot(Fact);
  else
    while (Peek().Is(ttOpen)) ParseFactSlot(Fact);
  if (!Next().Is(ttClose)) ParseError(Method, SExpectedClose);
  OnParseFact(this, Fact);
  return Fact;
}

std::string TIEClipsParser::ParseFactSlot(const IFact& Fact) {
  const std::string& Method = SParseFactSlotMethod;
  // An ordered template's fields are everything up to the fact's ")", stored in its default slot,
  // with no parentheses of their own.
  TFactTemplate* Template = Fact->TemplatePtr();
  IFactSlot Slot;
  if (Template->IsOrdered()) {
    Slot = Template->GetSlot(SDefaultSlotName);
    Fact->SetValue(Slot->Name(), ParseValue(Slot));
    return Slot->Name();
  }
  if (!Next().Is(ttOpen)) ParseError(Method, SExpectedOpen);
  const TToken N = Next();
  if (!N.Is(ttAtom)) ParseError(Method, SBadSlotName, {TokenToString(N)});
  Slot = Template->GetSlot(std::string(N.Text));  // "No such slot name" for a wrong name
  Fact->SetValue(Slot->Name(), ParseValue(Slot));
  if (!Next().Is(ttClose)) ParseError(Method, SExpectedClose);
  return Slot->Name();
}

IIEValue TIEClipsParser::ParseValue(const IFactSlot& Slot) {
  // Reads by the slot's types, then checks the value against the slot itself, allowing one number
  // conversion.
  IIEValue V = ParseValue(Slot->SlotType(), Slot->ExtendedTypeInfo());
  if (StaticTypeChecks() && !Slot->IsValid(V)) {
    IIEValue Converted = ConvertNumber(V, Slot->SlotType());
    if (Converted == V || !Slot->IsValid(Converted))
      ParseError(SParseSlotValueMethod, Slot->GetInvalidValueString(V));
    V = Converted;
  }
  return V;
}

IIEValue TIEClipsParser::ParseValue(TIETypes Types, const IIEDefinedType& DefinedType) {
  IIEValue V;
  // A multislot reads a list. With static checks on, a fuzzy multislot evaluates its items as a
  // fuzzy expression; a nil or FCNil result is an error, and a single result is wrapped into a
  // one-item list.
  if (Types.Contains(dtMultiSlot)) {
    IValueVector Items = ParseList();
    V = NewList(Items);
    if (StaticTypeChecks() && Types.Contains(dtFuzzy)) {
      if (!DefinedType || !DefinedType->FuzzyType() || !FOwner)
        ParseError(SParseValueMethod, SFuzzyTypeNeeded);
      IIEValue R = FOwner->EvalFuzzyExpression(DefinedType->FuzzyType(), Items, nullptr);
      if (!R || R->Equals(FCNil))
        ParseError(SParseValueMethod, SInvalidFuzzyExpression, {V->GetToString()});
      if (R->DType() == dtList) {
        V = R;
      } else {
        IValueVector One = NewRef<TValueVector>();
        One->Add(R);
        V = NewList(One);
      }
    }
  } else if (Types.Contains(dtFuzzy)) {
    // A single fuzzy slot evaluates one value expression, which may span several tokens. Having no
    // value at all is an error.
    if (!DefinedType || !DefinedType->FuzzyType() || !FOwner)
      ParseError(SParseValueMethod, SFuzzyTypeNeeded);
    IIEValue Expression = ParseValue();
    if (!Expression) ParseError(SParseValueMethod, SExpectedValueMissing);
    V = FOwner->EvalFuzzyExpression(DefinedType->FuzzyType(), Expression, nullptr);
  } else {
    const TToken T = Next();
    if (T.IsValueKind()) {
      V = TokenToValue(T);
      // nil is the value a slot holds when nothing is known (a goal's open fields, a nil
      // default): the shared constant, which every single-value slot accepts.
      if (V->DType() == dtAtom && V->Equals(FCNil)) V = FCNil;
    } else if (T.Is(ttOpen)) {
      PutBack();
      V = NewRef<TIEValue>(ParseFunCall());
    } else if (T.Is(ttEquals)) {
      if (!Peek().Is(ttOpen)) ParseError(SParseValueMethod, SEqualsInFact);
      V = NewRef<TIEValue>(ParseFunCall());
    } else {
      ParseError(SParseValueMethod, SBadSlotValueToken, {TokenToString(T)});
    }
  }
  // No check is made when static checks are off, when there is no value, when the type is always
  // valid, or for the shared nil. A defined type converts against its base types and must then
  // accept the value.
  if (!StaticTypeChecks() || !V || V->Is(IEAlwaysValidTypes) || V.Get() == FCNil.Get()) return V;
  if (DefinedType) {
    IIEValue Converted = ConvertNumber(V, DefinedType->BaseTypes());
    if (!DefinedType->IsValid(Converted))
      ParseError(SParseTypedValueMethod, DefinedType->GetInvalidValueString(V));
    return Converted;
  }
  if (Types.Contains(V->DType())) return V;
  IIEValue Converted = ConvertNumber(V, Types);
  // A new value means ConvertNumber made an allowed number. Otherwise the error lists the allowed
  // types, leaving out the always-valid ones.
  if (Converted != V) return Converted;
  ParseError(
      SParseTypedValueMethod,
      Format(SBadSlotValue, {Format(SNotCorrectType, {IETypeNames(Types - IEAlwaysValidTypes, ", "),
                                                      V->GetToString(), GetIETypeName(V->DType())}),
                             SParseValueMethod}));
}

// --- deffacts and fact files ---------------------------------------------------------------------

TFactSet* TIEClipsParser::ParseFactSet() {
  // Reads "(deffacts name [comment] fact ...)". The set is owned by the unique_ptr, which frees it
  // if a fact fails to parse; release hands it to the caller only after OnParseFactSet.
  const std::string& Method = SParseFactSetMethod;
  std::string Name, Comment;
  TToken T;
  ParseHeader(Name, Comment, T, SExpectedDeffacts, Method, "deffacts", true);
  struct TFree {
    void operator()(TFactSet* S) const { Free(S); }
  };
  std::unique_ptr<TFactSet, TFree> Set(NewObject<TFactSet>(FOwner));
  // Out of the engine's list until the top level adds it.
  Set->SetEngineNoParse(nullptr);
  Set->SetFactSetName(Name);
  Set->SetComment(Comment);
  for (; T.Is(ttOpen); T = Next()) {
    PutBack();
    Set->AddFact(ParseFact());
  }
  if (!T.Is(ttClose)) ParseError(Method, SExpectedClose);
  OnParseFactSet(this, Set.get());
  return Set.release();
}

bool TIEClipsParser::LoadFacts() {
  // Without an owner nothing is read and false is returned. Each fact is resolved in the global
  // context and asserted before the next is parsed, so an error in a later fact leaves the earlier
  // ones asserted.
  if (!FOwner) return false;
  while (!Peek().Is(ttEOF)) {
    IFact Fact = ParseFact();
    FOwner->GlobalContext()->Resolve(Fact);
    FOwner->Assert(Fact, false);
  }
  return true;
}

}  // namespace norvale
