// The parser's frame: settings, the top-level loop and its two error modes, dispatch by keyword,
// the echo of top-level results, parse errors and construct heads.
#include <algorithm>
#include <functional>

#include "engine/engine/FactSet.h"
#include "engine/engine/InferenceEngine.h"
#include "engine/language/IEClipsParser.h"
#include "platform/Restore.h"

namespace norvale {

// --- TSlotFunctions ----------------------------------------------------------------------------

void TSlotFunctions::Add(const std::string& Name, uint32_t Start, uint32_t End) {
  // Start goes to the low half and End to the high half, both cut to 16 bits. SetEnd then applies
  // its rules, so Add("x", 5, 2) ends as start 2, end 2, and an End of 0 is kept as 1. Names are
  // not checked for duplicates.
  FItems.push_back({Name, (Start & 0xFFFF) | ((End & 0xFFFF) << 16)});
  // The setters keep the pair in order.
  SetEnd(Count() - 1, End & 0xFFFF);
}

// A linear scan with exact comparison; when names repeat, the entry added first wins.
int TSlotFunctions::IndexOf(std::string_view Name) const noexcept {
  for (size_t I = 0; I < FItems.size(); ++I)
    if (FItems[I].Name == Name) return static_cast<int>(I);
  return -1;
}

uint32_t TSlotFunctions::End(int Index) const {
  const uint32_t P = FItems.at(Index).Packed;
  // A high half of 0 reads as NoEnd. Add and both setters always store an end of at least 1, so
  // this happens only for a packed value that has no end.
  return P <= 0xFFFF ? NoEnd : P >> 16;
}

void TSlotFunctions::SetStart(int Index, uint32_t Value) {
  Value &= 0xFFFF;
  uint32_t E = End(Index);
  // Example: with start 3 and end 2, SetStart(i, 5) gives start 5 and end 5; lowering the start
  // never changes the end.
  if (Value > E) E = Value;
  FItems.at(Index).Packed = Value | (E << 16);
}

void TSlotFunctions::SetEnd(int Index, uint32_t Value) {
  Value &= 0xFFFF;
  // An end of 0 would leave the high half empty and read back as NoEnd, so it becomes 1. With
  // start 4, SetEnd(i, 2) gives start 2 and end 2.
  if (Value == 0) Value = 1;
  uint32_t S = Start(Index);
  if (Value < S) S = Value;
  FItems.at(Index).Packed = S | (Value << 16);
}

bool TSlotFunctions::operator==(const TSlotFunctions& Other) const {
  // Entries are compared by name and packed positions, in order, so the same entries added in
  // another order are unequal.
  if (FItems.size() != Other.FItems.size()) return false;
  for (size_t I = 0; I < FItems.size(); ++I)
    if (FItems[I].Name != Other.FItems[I].Name || FItems[I].Packed != Other.FItems[I].Packed)
      return false;
  return true;
}

// --- TIEClipsParser: settings --------------------------------------------------------------------

TIEClipsParser::TIEClipsParser(TInferenceEngine* Owner, TIETokenizerStream* Stream)
    : TIEParser(Owner, Stream) {
  // Their parenthesised arguments are facts ...
  AddSlotFunction("assert", 0, TSlotFunctions::NoEnd);
  AddSlotFunction("fuzzy-assert", 0, TSlotFunctions::NoEnd);
  AddSlotFunction("fuzzy-assert-unconditional", 0, TSlotFunctions::NoEnd);
  // ... and from the second argument on, slot/value pairs.
  AddSlotFunction("modify", 1, TSlotFunctions::NoEnd);
  AddSlotFunction("duplicate", 1, TSlotFunctions::NoEnd);
}

void TIEClipsParser::Assign(TPersistent* Source) {
  // The base settings are copied first. The slot functions are copied only when Source is also a
  // TIEClipsParser, and copying from itself is skipped.
  TIEParser::Assign(Source);
  if (auto* P = dynamic_cast<TIEClipsParser*>(Source); P && P != this)
    FSlotFunctions = P->FSlotFunctions;
}

std::string TIEClipsParser::GetSyntaxStatement(const TIEUserFunction& Function) {
  std::string Arguments = Trim(Function.ArgumentString());
  // An empty trimmed argument string gives "(name)", with no space before the ")".
  if (Arguments.empty()) return "(" + Function.FunctionName() + ")";
  return "(" + Function.FunctionName() + " " + Arguments + ")";
}

std::string TIEClipsParser::GenerateVarName(const std::string& Prefix) {
  return GenerateSymbol(Prefix);
}

TIETokenizerStream& TIEClipsParser::Tokens() {
  // Raised instead of dereferencing a null stream. ParseError goes through here too, so a parse
  // error with no stream reports this message instead.
  if (!FStream) throw EIEParseException("No tokenizer installed in the parser");
  return *FStream;
}

// --- errors --------------------------------------------------------------------------------------

namespace {

// A cut that does not split a character of several bytes.
size_t CharBoundary(const std::string& S, size_t At) {
  while (At > 0 && At < S.size() && (static_cast<unsigned char>(S[At]) & 0xC0) == 0x80) --At;
  return At;
}

// Texts under 256 bytes stay whole. Longer ones keep about 128 bytes at each end, with each cut
// moved back to a UTF-8 lead byte: a 300-byte text without split characters keeps bytes 0 to 127
// and 172 to 299.
std::string ShortenConstruct(std::string Text) {
  if (Text.size() < 256) return Text;
  const size_t Head = CharBoundary(Text, 128);
  const size_t Tail = CharBoundary(Text, Text.size() - 128);
  return Text.substr(0, Head) + "... " + NewLineString + Text.substr(Tail);
}

}  // namespace

void TIEClipsParser::ParseError(const std::string& Method, const std::string& Message) {
  TIETokenizerStream& S = Tokens();
  // The line is that of the current token. The same number goes into the exception so that
  // ParseCollecting can report the first failing line.
  const int Line = S.Current().LineNumber;
  throw EIEParseException(
      Format(SParseError, {Message, Method, IntToStr(Line), ShortenConstruct(S.GetToString())}),
      Line);
}

void TIEClipsParser::ParseError(const std::string& Method, std::string_view Fmt,
                                std::initializer_list<TFormatArg> Args) {
  ParseError(Method, Format(Fmt, Args));
}

TIEClipsParser::TDepth::TDepth(TIEClipsParser& Parser, const char* Method)
    : FGuard(Parser.FOwner ? Parser.FOwner->ExpressionNesting() : Parser.FLocalNesting) {
  // ParseError throws from this constructor. FGuard is already built by then, so its destructor
  // still runs while the exception unwinds.
  if (FGuard.Exceeded()) Parser.ParseError(Method, SNestedTooDeeply);
}

// --- construct heads -----------------------------------------------------------------------------

void TIEClipsParser::ParseHeader(std::string& Name, std::string& Comment, TToken& Token,
                                 const std::string& ExpectedMessage, const std::string& Method,
                                 const std::string& Keyword, bool ReadComment) {
  TToken T = Next();
  // A missing "(" and a wrong keyword both use the caller's message; only a missing name has its
  // own.
  if (!T.Is(ttOpen)) ParseError(Method, ExpectedMessage);
  T = Next();
  if (!T.Is(ttAtom) || T.Text != Keyword) ParseError(Method, ExpectedMessage);
  T = Next();
  if (!T.Is(ttAtom)) ParseError(Method, SMissingName);
  Name = std::string(T.Text);
  Comment.clear();
  // Without ReadComment nothing more is read, and Token is the name token itself. With it, Token
  // is the token after the optional comment string.
  if (ReadComment) {
    T = Next();
    if (T.Is(ttString)) {
      Comment = std::string(T.Text);
      T = Next();
    }
  }
  Token = T;
}

// --- the top level -------------------------------------------------------------------------------

TParsedType TIEClipsParser::GetConstructType(const TToken& Token) {
  switch (Token.DataType) {
    case ttEOF:
      // Only an end token whose text is EOF ends the parse. Other end tokens fall through to the
      // error below, as do strings and any kind not listed.
      if (Token.Text == "EOF") return ptEOF;
      break;
    case ttAtom:
    case ttInteger:
    case ttFloat:
    case ttVariable:
    case ttMultiVariable:
      return ptValue;
    case ttOpen: {
      // The "(" is put back so that Head can look at the keyword and the construct's own parser
      // starts from the "(" again. Any keyword not listed is read as a call.
      PutBack();
      const std::string Keyword = Tokens().Head();
      if (Keyword == "defrule") return ptRule;
      if (Keyword == "deffacts") return ptFactSet;
      if (Keyword == "deftemplate") return ptFactTemplate;
      if (Keyword == "deffunction") return ptFunction;
      if (Keyword == "defglobal") return ptGlobals;
      if (Keyword == "deftype") return ptDefType;
      if (Keyword == "EOF") return ptEOF;
      return ptFunCall;
    }
    default:
      break;
  }
  ParseError("GetConstructType", SUnexpectedSymbol, {TokenToString(Token)});
}

bool TIEClipsParser::Parse(bool Execute) {
  // Outside ehRaiseAllAtEnd the first exception leaves the loop unchanged. The loop ends when
  // ParseExpression reaches the end construct.
  if (ErrorHandling() == ehRaiseAllAtEnd) return ParseCollecting(Execute);
  while (ParseExpression(Execute)) {
  }
  return true;
}

bool TIEClipsParser::ParseCollecting(bool Execute) {
  std::vector<std::string> Messages;
  int FirstLine = 0;
  // FirstLine is the line of the first collected message, and every exception raised at the end
  // carries it.
  auto Collect = [&](std::string Message, int Line) {
    if (Messages.empty()) FirstLine = Line;
    Messages.push_back(std::move(Message));
  };
  // The exception for what was collected.
  auto Raise = [&]() {
    // A single message is raised as it is, without the wrapper for several errors.
    if (Messages.size() == 1) throw EIEParseException(Messages.front(), FirstLine);
    std::string All;
    for (const std::string& M : Messages) {
      if (!All.empty()) All += NewLineString;
      All += M;
    }
    throw EIEParseException(Format(SMultipleParseError, {All}), FirstLine);
  };
  // Runs Step, collecting the message of what it raises; false when it raised.
  auto Collecting = [&](const auto& Step) -> bool {
    try {
      Step();
      return true;
    } catch (const EAbort&) {
      throw;  // the silent abort passes unchanged
    } catch (const EIELimitError&) {
      throw;  // and so does a passed nesting limit: recovering would only recurse again
    } catch (const EIEParseException& E) {
      Collect(E.Message(), E.LineNumber());
    } catch (const Exception& E) {
      TIETokenizerStream& S = Tokens();
      const int Line = S.Current().LineNumber;
      // Other engine exceptions get the parse-error form here, with the method "Parse" and the
      // whole construct text, not shortened.
      Collect(Format(SParseError, {E.Message(), "Parse", IntToStr(Line), S.GetToString()}), Line);
    } catch (...) {
      // Not an exception of ours: it ends the parse, in place of what was collected if anything.
      if (!Messages.empty()) Raise();
      throw;
    }
    return false;
  };
  bool More = true;
  while (More) {
    if (Collecting([&] { More = ParseExpression(Execute); })) continue;
    // More stays true when ParseExpression raised, so the loop goes on. With MaxErrors 3, the
    // fourth message stops it. A failed recovery is collected and counted too.
    if (static_cast<int>(Messages.size()) > MaxErrors()) break;
    // Recovery: the rest of the broken construct goes.
    Collecting([&] { Tokens().MoveToNextConstruct(); });
    if (static_cast<int>(Messages.size()) > MaxErrors()) break;
  }
  if (!Messages.empty()) Raise();
  return true;
}

bool TIEClipsParser::ParseExpression(bool Execute) {
  // TRestore puts back the previous flag when the construct ends, also on an exception, so a
  // nested ParseExpression leaves the caller's mode as it was.
  TRestore<bool> Executing(FExecuting, Execute);
  TToken Token = Next();
  TParsedType Type = GetConstructType(Token);
  TObject* AObject = nullptr;
  IUnknown AInterface;
  IIEValue Result = HandleConstruct(Type, Token, Execute, AObject, AInterface);
  // OnParse sees the Type as HandleConstruct may have changed it to ptNone. It is not reached when
  // parsing raised.
  OnParse(this, Type, AObject, AInterface);
  // Compared by identity: only the ptEOF case of HandleConstruct returns FCEOF, and that stops the
  // loop in Parse.
  return Result.Get() != FCEOF.Get();
}

void TIEClipsParser::Echo(const std::function<std::string()>& Text) {
  // No text is made for an echo nobody receives.
  if (FOwner && FOwner->EchoesParse()) FOwner->PrintOut("", Text() + NewLineString);
}

IIEValue TIEClipsParser::HandleConstruct(TParsedType& Type, const TToken& Token, bool Execute,
                                         TObject*& AObject, IUnknown& AInterface) {
  // Declarations return this nil at once, after their own echo; only values and calls reach the
  // echo after the switch. Without an engine, constructs are read but registered nowhere.
  IIEValue Result = FCNil;
  TInferenceEngine* Engine = FOwner;
  switch (Type) {
    case ptValue:
      // A value token is resolved against the engine's global context, or against none when there
      // is no engine.
      Result = TokenValue(Token.DataType, Token.Text, Token.Number,
                          Engine ? Engine->GlobalContext() : nullptr);
      break;
    case ptFunCall:
      // When executing, the call runs and its result is echoed. Otherwise the unexecuted call
      // itself becomes the value.
      Result = Execute ? ParseNExecuteFunCall() : NewRef<TIEValue>(ParseFunCall());
      break;
    case ptRule: {
      TRule* Rule = ParseRule();
      AObject = Rule;
      if (Engine) Engine->Rules().Add(Rule);
      Echo([&] { return IntToStr(Rule->RuleNumber()); });
      return Result;
    }
    case ptFactSet: {
      TFactSet* FactSet = ParseFactSet();
      AObject = FactSet;
      if (Engine) {
        FactSet->SetEngineNoParse(Engine);
        Engine->FactSets().Add(FactSet);
      }
      Echo([&] { return IntToStr(FactSet->Count()); });
      return Result;
    }
    case ptFactTemplate: {
      IFactTemplate Template = ParseFactTemplate();
      AInterface = Template;
      if (Engine) Engine->FactTemplates().Add(Template);
      Echo([&] { return Template->GetToString(); });
      return Result;
    }
    case ptFunction: {
      IUserFunction Function = ParseFunction();
      AInterface = Function;
      if (Engine) Engine->UserFunctions().Put(Function->FunctionName(), Function);
      Echo([&] { return Function->FunctionName(); });
      return Result;
    }
    case ptGlobals:
      // Global definitions are not echoed and pass no object to OnParse.
      ParseGlobalVariables();
      return Result;
    case ptDefType: {
      IIEDefinedType DefinedType = ParseDefinedType();
      AInterface = DefinedType;
      if (Engine) Engine->DefinedTypes().Add(DefinedType);
      Echo([&] { return DefinedType->GetToString(); });
      return Result;
    }
    case ptEOF:
      AInterface = FCEOF;
      return FCEOF;
    case ptNone:
      return Result;
  }
  // A value or a call: nil (or nothing) is not echoed.
  if (!Result || Result->Equals(FCNil)) {
    Type = ptNone;
    return FCNil;
  }
  AInterface = Result;
  Echo([&] { return Result->GetToString(); });
  return Result;
}

}  // namespace norvale
