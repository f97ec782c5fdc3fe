// The expression grammar: values, function calls, lists, slot/value pairs and point lists, and the
// two constructs made only of expressions, deffunction and defglobal.
#include "engine/engine/InferenceEngine.h"
#include "engine/functions/InterpretedFunction.h"
#include "engine/language/IEClipsParser.h"
#include "engine/rete/IEContext.h"

namespace norvale {

namespace {
const std::string SParseFunCallMethod = "ParseFunCall";
const std::string SParseValueMethod = "ParseValue";
const std::string SParseListMethod = "ParseList";
const std::string SParseValuePairMethod = "ParseValuePair";
const std::string SParsePointsMethod = "ParseFuzzyPoints";
const std::string SParseFunctionMethod = "ParseFunction";
const std::string SParseGlobalsMethod = "ParseGlobalVariables";
const std::string SParseVariableMethod = "ParseVariable";
}  // namespace

// --- calls ---------------------------------------------------------------------------------------

IIEValue TIEClipsParser::ParseNested() {
  // Both tokens stay unread: "((" starts a point list, "(" anything else a call.
  Next();
  // Next takes the "(" and Peek sees the token after it without reading it; PutBack then returns
  // the "(" so that the chosen reader starts from it. For "((0 0) (5 1))" the second "(" selects a
  // point list; for "(+ 1 2)" the atom selects a call.
  const TToken After = Peek();
  PutBack();
  if (After.Is(ttOpen)) return NewRef<TIEValue>(ParseSingletons());
  return NewRef<TIEValue>(ParseFunCall());
}

// Reads "(" name arguments ")" into a call. The opening token's comment goes to the call, and
// OnParseFunCall sees the finished call just before it is returned.
IFunCall TIEClipsParser::ParseFunCall() {
  const std::string& Method = SParseFunCallMethod;
  TDepth Depth(*this, "ParseFunCall");
  TToken T = Next();
  if (!T.Is(ttOpen)) ParseError(Method, SExpectedOpen);
  std::string Comment = Tokens().CommentOf(T);

  T = Next();
  IFunCall Call;
  switch (T.DataType) {
    case ttAtom:
      Call = NewRef<TFunctionCall>(FOwner, std::string(T.Text));
      break;
    case ttEquals:
      Call = NewRef<TFunctionCall>(FOwner, "=");
      break;
    case ttVariable:
    case ttMultiVariable:
      // (?x a b) reads the variable's value: (__get-var ?x a b).
      Call = NewRef<TFunctionCall>(FOwner, "__get-var");
      Call->AddArgument(TokenToValue(T));
      break;
    default:
      ParseError(Method, SMissingName);
  }
  if (!Comment.empty()) Call->SetComment(Comment);

  // Slot is the call name's entry in FSlotFunctions, whose Start and End bound the argument
  // positions that hold slot/value pairs. A Start of 0 makes every parenthesised argument a fact.
  // With Start 1 and End 3, "(f ?x (a 1) (b 2))" adds ?x at position 0 and reads both later groups
  // with ParseValuePair; a group at position 4 is read by ParseNested.
  const int Slot = FSlotFunctions.IndexOf(Call->Name());
  const bool FactArguments = Slot >= 0 && FSlotFunctions.Start(Slot) == 0;
  for (;;) {
    T = Next();
    switch (T.DataType) {
      case ttClose:
        OnParseFunCall(this, Call);
        return Call;
      // Reaching the end of input before the ")" is an error.
      case ttEOF:
        ParseError(Method, SUnexpectedEndOfStream);
      case ttAtom:
      case ttString:
      case ttInteger:
      case ttFloat:
      case ttVariable:
      case ttMultiVariable:
        Call->AddArgument(TokenToValue(T));
        break;
      case ttOpen: {
        // The "(" goes back so that each nested reader begins from its own opening parenthesis.
        PutBack();
        // Pairs are counted from the first argument as 0: modify and duplicate take the fact
        // first, the pairs after it.
        const uint32_t Position = static_cast<uint32_t>(Call->GetArgumentCount());
        if (FactArguments)
          Call->AddArgument(ParseFact());
        else if (Slot >= 0 && Position >= FSlotFunctions.Start(Slot) &&
                 Position <= FSlotFunctions.End(Slot))
          Call->AddArgument(ParseValuePair());
        else
          Call->AddArgument(ParseNested());
        break;
      }
      default:
        // = & | ~ [ ] stand for themselves, as one-character strings.
        Call->AddArgument(NewString(std::string(T.Text)));
        break;
    }
  }
}

// Parses one call and runs it at once. Without an owner or a global context it runs with a nil
// context and no return handling.
IIEValue TIEClipsParser::ParseNExecuteFunCall() {
  IFunCall Call = ParseFunCall();
  TIEContext* Global = FOwner ? FOwner->GlobalContext() : nullptr;
  if (!Global) return Call->Execute(nullptr);
  // A return at the top level ends the command: its value is the command's result, and the
  // global context keeps no return state for the commands after it, however this one ends.
  struct TClearReturn {
    TIEContext* Context;
    ~TClearReturn() {
      if (Context->ReturnFlag()) Context->ClearReturnValue();
    }
  } Clear{Global};
  IIEValue Result = Call->Execute(Global);
  // A return raised during the call replaces Execute's result: the returned value is resolved in
  // the global context, and a nil one gives FCNil. The return state is cleared here, so the guard
  // finds the flag already off.
  if (Global->ReturnFlag()) {
    IIEValue Returned = Global->ReturnValue();
    Global->ClearReturnValue();
    Result = Returned ? Returned->Resolve(Global) : FCNil;
  }
  return Result;
}

// --- values, lists and pairs ---------------------------------------------------------------------

IIEValue TIEClipsParser::ParseValue() {
  // Collects values, nested calls, point lists and brackets up to a ")" or the end of input, which
  // stay unread. Any other token ends the value once there is an item; before any item it is an
  // error.
  std::vector<IIEValue> Items;
  for (;;) {
    TToken T = Next();
    if (T.Is(ttClose) || T.Is(ttEOF)) {
      PutBack();
      break;
    }
    if (T.IsValueKind()) {
      Items.push_back(TokenToValue(T));
    } else if (T.Is(ttOpen)) {
      PutBack();
      Items.push_back(ParseNested());
    } else if (T.Is(ttOpenBracket) || T.Is(ttCloseBracket)) {
      // Brackets become atoms here, whereas ParseFunCall turns them into strings.
      Items.push_back(NewAtom(std::string(T.Text)));
    } else if (!Items.empty()) {
      PutBack();
      break;
    } else {
      ParseError(SParseValueMethod, SBadArgument, {TokenToString(T)});
    }
  }
  // None gives nil and one item is returned as it is. "1 2" after a slot name gives the list (1
  // 2), while a lone "1" gives 1 and not a one-item list.
  if (Items.empty()) return nullptr;
  if (Items.size() == 1) return Items.front();
  IValueVector List = NewRef<TValueVector>();
  List->Reserve(static_cast<int>(Items.size()));
  for (IIEValue& Item : Items) List->Add(std::move(Item));
  return NewList(List);
}

// Unlike ParseValue, the result is always a vector, even with one item or none, and "=" is
// accepted. Every token that is not an item is an error and does not end the list.
IValueVector TIEClipsParser::ParseList() {
  IValueVector List = NewRef<TValueVector>();
  for (;;) {
    TToken T = Next();
    if (T.Is(ttClose) || T.Is(ttEOF)) {
      PutBack();
      return List;
    }
    if (T.IsValueKind()) {
      List->Add(TokenToValue(T));
    } else if (T.Is(ttOpen)) {
      PutBack();
      List->Add(ParseNested());
    } else if (T.Is(ttOpenBracket) || T.Is(ttCloseBracket)) {
      List->Add(NewAtom(std::string(T.Text)));
    } else if (T.Is(ttEquals)) {
      // =(f ...) is an item computed when the fact is asserted.
      if (!Peek().Is(ttOpen)) ParseError(SParseListMethod, SEqualsInFact);
      List->Add(NewRef<TIEValue>(ParseFunCall()));
    } else {
      ParseError(SParseListMethod, SBadSlotValueToken, {TokenToString(T)});
    }
  }
}

// "(colors red blue)" gives [colors, (red blue)], and "(colors 1)" gives [colors, 1].
IValueVector TIEClipsParser::ParseValuePair() {
  const std::string& Method = SParseValuePairMethod;
  TToken T = Next();
  if (!T.Is(ttOpen)) ParseError(Method, SExpectedOpenAtom);
  T = Next();
  if (!T.Is(ttAtom)) ParseError(Method, SExpectedOpenAtom);
  IIEValue Name = NewAtom(std::string(T.Text));
  IIEValue Value = ParseValue();
  if (!Next().Is(ttClose)) ParseError(Method, SExpectedClose);
  // Without a value the pair empties a multislot.
  IValueVector Pair = NewRef<TValueVector>();
  Pair->Add(Name);
  if (Value) Pair->Add(Value);
  return Pair;
}

// Reads "((x y) (x y) ...)" into points. Each coordinate is an integer, a float, a variable or a
// call, so "((0 0) (5 1))" adds (0, 0) and then (5, 1).
ISingletonsVector TIEClipsParser::ParseSingletons() {
  const std::string& Method = SParsePointsMethod;
  TDepth Depth(*this, "ParseFuzzyPoints");
  if (!Next().Is(ttOpen)) ParseError(Method, SExpectedOpen);
  ISingletonsVector Points = NewRef<TSingletonsVector>(FOwner);
  auto Coordinate = [&]() -> IIEValue {
    TToken T = Next();
    switch (T.DataType) {
      case ttInteger:
      case ttFloat:
      case ttVariable:
        return TokenToValue(T);
      case ttOpen:
        PutBack();
        return NewRef<TIEValue>(ParseFunCall());
      default:
        ParseError(Method, SExpectedPointValue);
    }
  };
  for (;;) {
    TToken T = Next();
    if (T.Is(ttClose)) return Points;
    // Every point must open with its own "(".
    if (!T.Is(ttOpen)) ParseError(Method, SExpectedClose);
    IIEValue X = Coordinate();
    IIEValue Y = Coordinate();
    if (!Next().Is(ttClose)) ParseError(Method, SExpectedClose);
    Points->Add(X, Y);
  }
}

// --- deffunction ---------------------------------------------------------------------------------

IUserFunction TIEClipsParser::ParseFunction() {
  // ParseHeader reads up to and including the name and any leading comment, and leaves in T the
  // token after them. The parameters are variables until the first token that is not one, and that
  // token must be ")". The body runs to the closing ")" and is handed to OnParseFunction.
  const std::string& Method = SParseFunctionMethod;
  std::string Name, Comment;
  TToken T;
  ParseHeader(Name, Comment, T, SExpectedDeffunction, Method, "deffunction", true);
  Ref<TInterpretedFunction> Function = NewRef<TInterpretedFunction>(Name);
  Function->SetComment(Comment);

  if (!T.Is(ttOpen)) ParseError(Method, SExpectedOpen);
  for (;;) {
    T = Next();
    // The token kind decides whether the parameter takes one value or a multifield.
    if (T.Is(ttVariable))
      Function->AddArgument(std::string(T.Text), dtVariable);
    else if (T.Is(ttMultiVariable))
      Function->AddArgument(std::string(T.Text), dtMultiVariable);
    else
      break;
  }
  if (!T.Is(ttClose)) ParseError(Method, SExpectedClose);

  // A comment after the parameters replaces one before them.
  T = Next();
  if (T.Is(ttString))
    Function->SetComment(std::string(T.Text));
  else
    PutBack();

  // Statements are kept in order: a call for each "(", and a plain value for each value token.
  for (;;) {
    T = Next();
    if (T.Is(ttClose)) break;
    if (T.Is(ttOpen)) {
      PutBack();
      Function->AddStatement(ParseFunCall());
    } else if (T.IsValueKind()) {
      Function->AddStatement(TokenToValue(T));
    } else if (T.Is(ttEOF)) {
      ParseError(Method, SUnexpectedEndOfStream);
    } else {
      ParseError(Method, SUnexpectedCharacterFound, {TokenToString(T)});
    }
  }
  IUserFunction Result = Function;
  OnParseFunction(this, Result);
  return Result;
}

// --- defglobal -----------------------------------------------------------------------------------

bool TIEClipsParser::ParseGlobalVariables() {
  // Reads "(defglobal ?*a* = 1 ...)" up to its ")". Without an owner every definition is still
  // parsed, so the syntax is checked, but nothing is stored.
  const std::string& Method = SParseGlobalsMethod;
  if (!Next().Is(ttOpen)) ParseError(Method, SExpectedDefglobal);
  TToken T = Next();
  if (!T.Is(ttAtom) || T.Text != "defglobal") ParseError(Method, SExpectedDefglobal);
  while (!Peek().Is(ttClose)) {
    std::string Name;
    IIEValue Value = ParseVariable(Name);
    if (!FOwner) continue;
    if (Executing()) {
      // While executing, the owner's table stores the value through its own Put. When only
      // reading, the qualified call uses the TValueHashTable member directly.
      FOwner->GlobalVariables().Put(Name, Value);
    } else {
      // Only read: the initial value is kept, and a call in it is not run until a reset.
      FOwner->GlobalVariables().TValueHashTable::Put(Name, Value);
      // A nil or plain value is passed to ResetGlobalVariable at once. A call value waits as the
      // initial value.
      if (!Value || Value->DType() != dtFunCall) FOwner->ResetGlobalVariable(Name, Value);
    }
  }
  // This takes the ")" that Peek found. Reaching it is the only way this loop ends with a result.
  Next();
  return true;
}

// ParseVariable insists on a global name and reports the definition; ParseNamedValue accepts any
// variable name and reports nothing.
IIEValue TIEClipsParser::ParseVariable(std::string& Name) { return ReadNamedValue(Name, true); }

IIEValue TIEClipsParser::ParseNamedValue(std::string& Name) { return ReadNamedValue(Name, false); }

IIEValue TIEClipsParser::ReadNamedValue(std::string& Name, bool Global) {
  const std::string& Method = SParseVariableMethod;
  TToken T = Next();
  if (!T.Is(ttVariable)) ParseError(Method, SMissingName);
  Name = std::string(T.Text);
  // A global's variable text must begin and end with '*'.
  if (Global && (Name.empty() || Name.front() != '*' || Name.back() != '*'))
    ParseError(Method, SBadVariableName, {Name});
  if (!Next().Is(ttEquals)) ParseError(Method, SExpected, {"="});
  T = Next();
  IIEValue Value;
  // The value after "=" is either a call, put back so ParseFunCall reads its "(", or a single
  // value token; anything else is an error.
  if (T.Is(ttOpen)) {
    PutBack();
    Value = NewRef<TIEValue>(ParseFunCall());
  } else if (T.IsValueKind()) {
    Value = TokenToValue(T);
  } else {
    ParseError(Method, SExpectedValueMissing);
  }
  // Only global definitions reach OnParseVariable.
  if (Global) OnParseVariable(this, Name, Value);
  return Value;
}

}  // namespace norvale
