// The standard package's streams and files: printout, format, read, readline, open, close,
// dribble-on, dribble-off, remove and rename. They print and read through the engine's logical
// names ("t" or the empty name is the console) and open files under names of its stream table;
// every file they touch passes the engine's file check first.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include "engine/language/Tokenizer.h"
#include "engine/packages/PackageSupport.h"
#include "engine/packages/StandardPackage.h"
#include "platform/Format.h"
#include "platform/TextStream.h"
#include "platform/TypeInfo.h"

namespace norvale {

namespace {

using namespace packages;

// The descriptions of the catalogue.
constexpr const char* SPrintOutComment =
    "Creates a string and outputs it to the device specified by logical name.  The subsequent "
    "arguments are evaluated and concatenated into one string";
constexpr const char* SFormatComment =
    "Creates a string and outputs it to the device specified by logical name.  The second "
    "argument specifies a control string for formatting the evaluated following arguments";
constexpr const char* SReadComment =
    "Reads and returns a single field or token from the device specified by the logical name";
constexpr const char* SReadLineComment =
    "Reads and returns an entire line from the device specified by the logical name.  If no "
    "input is available, the function returns EOF";
constexpr const char* SOpenComment =
    "Opens the filename and associates the logical name with the file.  The optional third "
    "argument specifies the mode to open the file in:\r\n"
    "         r     read only (default)\r\n"
    "         w     write only\r\n"
    "         a     append\r\n"
    "         r+    read and write";
constexpr const char* SCloseComment =
    "Closes the files associated with the logical name arguments.  If no logical name is "
    "specified, all files are closed";
constexpr const char* SDribbleOnComment =
    "Starts capturing of all standard output to the capture file specified by <filename>.  "
    "Returns TRUE if the capture file was successfully opened, FALSE otherwise";
constexpr const char* SDribbleOffComment =
    "Stops capture of standard output started with the \"dribble-on\" command";
constexpr const char* SRemoveComment =
    "Deletes the specified file.  Returns TRUE if the file was deleted, FALSE if the file "
    "couldn't be deleted or does not exist";
constexpr const char* SRenameComment =
    "Renames the file <old-file-name> to <new-file-name>.   If the operation succeeds, it returns "
    "TRUE.  If it cannot rename the file (for example, if a file called <new-file-name> already "
    "exists), it returns FALSE";

constexpr const char* SInvalidAccessSpecifier = "Invalid File Access Specifier: \"%s\"";
constexpr const char* SInvalidFormatSpec = "Invalid format specification \"%s\"";
constexpr const char* SFormatFieldTooLarge =
    "Width or precision above %d in format specification \"%s\"";

// The largest width or precision format takes: enough for any sensible column, and small enough
// that no control string makes it build a huge text.
constexpr int MaxFormatField = 1024;

// A list as "(" + its items' printed forms, one blank between them + ")".
std::string ListText(const TIEValue& List) {
  std::string R = "(";
  if (const TValueVector* Items = List.ListPtr())
    for (int I = 0; I < Items->Count(); ++I) {
      if (I > 0) R += ' ';
      if (const IIEValue& V = (*Items)[I]) R += V->GetToString();
    }
  return R + ")";
}

// One piece of printout's text.
std::string PrintedPiece(const IIEValue& V) {
  if (!V) return std::string();
  switch (V->DType()) {
    case dtAtom:
      return V->Text() == "crlf" ? std::string(NewLineString) : V->Text();
    case dtString:
    case dtInteger:
    case dtFloat:
      return V->AsString();
    case dtList:
      return ListText(*V);
    default:
      return V->GetToString();
  }
}

// --- format's conversions ---------------------------------------------------------------------

// A conversion as written: "%" [ "-" ] [ width ] [ "." precision ] letter.
struct TConversion {
  std::string_view Text;  // from the "%" to the letter (to the end of the text when none)
  char Letter = 0;        // 0 when the text ended first
  bool Valid = true;      // the characters between follow the grammar above
  bool Left = false;
  int Width = -1;
  int Precision = -1;
};

bool IsFieldChar(char C) { return C == '-' || C == '.' || (C >= '0' && C <= '9'); }

// A run of digits at Spec[I] as a width or precision; raises above MaxFormatField.
int ReadField(std::string_view Spec, size_t& I, std::string_view Whole) {
  int N = 0;
  for (; I < Spec.size() && Spec[I] >= '0' && Spec[I] <= '9'; ++I) {
    N = N * 10 + (Spec[I] - '0');
    if (N > MaxFormatField)
      throw EIEException(Format(SFormatFieldTooLarge, {MaxFormatField, Whole}));
  }
  return N;
}

// The conversion that starts at the "%" at Text[Pos]; Pos moves past it.
TConversion ReadConversion(std::string_view Text, size_t& Pos) {
  const size_t Start = Pos++;
  while (Pos < Text.size() && IsFieldChar(Text[Pos])) ++Pos;
  const std::string_view Spec = Text.substr(Start + 1, Pos - Start - 1);
  TConversion C;
  if (Pos < Text.size()) C.Letter = Text[Pos++];
  C.Text = Text.substr(Start, Pos - Start);
  size_t I = 0;
  for (; I < Spec.size() && Spec[I] == '-'; ++I) C.Left = true;
  if (I < Spec.size() && Spec[I] != '.') C.Width = ReadField(Spec, I, C.Text);
  if (I < Spec.size() && Spec[I] == '.') C.Precision = ReadField(Spec, ++I, C.Text);
  C.Valid = I == Spec.size();
  return C;
}

size_t Utf8Length(std::string_view Text) {
  return static_cast<size_t>(std::count_if(Text.begin(), Text.end(), [](char C) {
    return (static_cast<unsigned char>(C) & 0xC0) != 0x80;
  }));
}

// Text cut to its first Count characters (UTF-8 sequences kept whole).
std::string Utf8Prefix(const std::string& Text, size_t Count) {
  size_t Chars = 0, I = 0;
  for (; I < Text.size(); ++I)
    if ((static_cast<unsigned char>(Text[I]) & 0xC0) != 0x80 && Chars++ == Count) break;
  return Text.substr(0, I);
}

// A number through the C library with a format of our own (never the user's text).
std::string PrintNumber(const char* CFormat, int Precision, double Value) {
  const int N = std::snprintf(nullptr, 0, CFormat, Precision, Value);
  std::string R(static_cast<size_t>(std::max(N, 0)), '\0');
  std::snprintf(R.data(), R.size() + 1, CFormat, Precision, Value);
  return R;
}

// "1.5E+05" as "1.5E+005": exponents of at least three digits.
std::string WideExponent(std::string Text) {
  const size_t E = Text.find('E');
  if (E == std::string::npos || E + 1 >= Text.size()) return Text;
  const size_t Digits = E + 2;
  const size_t Count = Text.size() - Digits;
  if (Count < 3) Text.insert(Digits, 3 - Count, '0');
  return Text;
}

// Digits of an unsigned number in base 10 or 16 (upper case), zero-filled to Precision.
std::string UnsignedDigits(uint64_t Value, int Base, int Precision) {
  std::string R;
  do {
    R += "0123456789ABCDEF"[Value % static_cast<uint64_t>(Base)];
    Value /= static_cast<uint64_t>(Base);
  } while (Value > 0);
  if (Precision > 0 && R.size() < static_cast<size_t>(Precision))
    R.append(static_cast<size_t>(Precision) - R.size(), '0');
  return std::string(R.rbegin(), R.rend());
}

// A money amount: a currency sign, thousands grouped, Precision decimals (2 by default).
std::string Money(double Value, int Precision) {
  std::string Fixed = PrintNumber("%.*f", Precision < 0 ? 2 : Precision, std::fabs(Value));
  const size_t Point = std::min(Fixed.find('.'), Fixed.size());
  std::string Whole = Fixed.substr(0, Point);
  for (size_t I = Whole.size(); I > 3; I -= 3) Whole.insert(I - 3, ",");
  const bool Negative = Value < 0 && Fixed.find_first_of("123456789") != std::string::npos;
  return (Negative ? "-$" : "$") + Whole + Fixed.substr(Point);
}

// The text of one conversion of Value; a letter format does not know leaves the conversion as
// written.
std::string Convert(const TConversion& C, const IIEValue& Value) {
  std::string Body;
  switch (C.Letter) {
    case 'd': {
      const int64_t I = Value->AsInteger();
      Body = (I < 0 ? "-" : "") +
             UnsignedDigits(static_cast<uint64_t>(I < 0 ? -I : I), 10, C.Precision);
      break;
    }
    case 'u':
      Body = UnsignedDigits(static_cast<uint32_t>(Value->AsInteger()), 10, C.Precision);
      break;
    case 'x':
      Body = UnsignedDigits(static_cast<uint32_t>(Value->AsInteger()), 16, C.Precision);
      break;
    case 'f':
      Body = PrintNumber("%.*f", C.Precision < 0 ? 2 : C.Precision, Value->AsFloat());
      break;
    case 'e':
      Body = WideExponent(PrintNumber("%.*E", (C.Precision < 0 ? 15 : std::max(C.Precision, 1)) - 1,
                                      Value->AsFloat()));
      break;
    case 'g':
      Body = WideExponent(
          PrintNumber("%.*G", C.Precision < 0 ? 15 : std::max(C.Precision, 1), Value->AsFloat()));
      break;
    case 'm':
      Body = Money(Value->AsFloat(), C.Precision);
      break;
    case 'p':
      Body = UnsignedDigits(reinterpret_cast<uintptr_t>(Value->AsExternalAddress()), 16, 8);
      break;
    case 's':
      Body = Value->GetToString();
      if (C.Precision >= 0) Body = Utf8Prefix(Body, static_cast<size_t>(C.Precision));
      break;
    default:
      return std::string(C.Text);
  }
  if (!C.Valid) throw EIEException(Format(SInvalidFormatSpec, {C.Text}));
  const size_t Length = Utf8Length(Body);
  if (C.Width > 0 && Length < static_cast<size_t>(C.Width)) {
    const std::string Pad(static_cast<size_t>(C.Width) - Length, ' ');
    Body = C.Left ? Body + Pad : Pad + Body;
  }
  return Body;
}

// A value that has no conversion left, appended after a blank.
std::string AppendedValue(const IIEValue& V) {
  switch (V->DType()) {
    case dtString:
      return V->Text();
    case dtFactId:
    case dtExternalAddress:
      return std::to_string(V->AsInteger());
    case dtList:
      return ListText(*V);
    default:
      return V->GetToString();
  }
}

// The control string read once from its start to its end: each argument from First on goes into
// the next conversion (or after a blank when none is left); "%%" is a percent sign and "%n" a
// line end wherever they stand; conversions left without an argument stay as written.
std::string FormatText(std::string_view Control, const IFunCall& FunCall, int First,
                       TIEContext* Context) {
  std::string Out;
  size_t Pos = 0;
  // Copies the text up to the next conversion, which is returned in C; false at the end.
  auto CopyToConversion = [&](TConversion& C, bool Convert) {
    while (Pos < Control.size()) {
      const size_t At = Control.find('%', Pos);
      if (At == std::string_view::npos) break;
      Out.append(Control.substr(Pos, At - Pos));
      const char Next = At + 1 < Control.size() ? Control[At + 1] : '\0';
      if (Next == '%' || Next == 'n') {
        Out += Next == '%' ? "%" : NewLineString;
        Pos = At + 2;
        continue;
      }
      if (!Convert) {
        Out += '%';
        Pos = At + 1;
        continue;
      }
      Pos = At;
      C = ReadConversion(Control, Pos);
      return true;
    }
    Out.append(Control.substr(std::min(Pos, Control.size())));
    Pos = Control.size();
    return false;
  };
  for (int I = First; I < FunCall->GetArgumentCount(); ++I) {
    TConversion C;
    const bool Found = CopyToConversion(C, true);
    const IIEValue V = Argument(FunCall, I, Context);
    Out += Found ? Convert(C, V) : " " + AppendedValue(V);
  }
  TConversion Unused;
  CopyToConversion(Unused, false);
  return Out;
}

// --- open's modes and file names
// ------------------------------------------------------------------

TFileMode FileModeOf(const std::string& Mode) {
  if (Mode == "r") return fmOpenRead;
  if (Mode == "r+") return fmOpenReadWrite;
  if (Mode == "w") return fmCreate;
  if (Mode == "a") return fmAppend;
  throw EIEException(Format(SInvalidAccessSpecifier, {Mode}));
}

// A new stream over the file Path opened in Mode, owned by the caller.
TObject* NewStream(TInferenceEngine& Engine, const std::string& Path, TFileMode Mode) {
  switch (Mode) {
    case fmOpenRead:
      return Engine.NewTokenizer(Path, fmOpenRead);
    case fmOpenReadWrite:
      return NewObject<TReadWriteStream>(Engine.NewTokenizer(Path, fmOpenReadWrite), Path);
    case fmCreate:
      return NewObject<TGTextStream>(Path, tsmWrite);
    case fmAppend:
      break;
  }
  return NewObject<TGTextStream>(Path, tsmAppend);
}

// Frees the stream unless it was handed on.
struct TStreamHolder {
  TObject* Stream;
  ~TStreamHolder() { Free(Stream); }
};

// Gives the file From the name To unless a file of that name exists: the check and the rename are
// one step, so a file that appears meanwhile is not overwritten either.
bool RenameNoReplace(const std::string& From, const std::string& To) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
#endif
  // A file system without that rename: a second link, which fails when the name is taken, then
  // the old name goes.
  if (::link(From.c_str(), To.c_str()) != 0) return false;
  if (::unlink(From.c_str()) != 0) {
    ::unlink(To.c_str());
    return false;
  }
  return true;
}

}  // namespace

// --- printout, format ---------------------------------------------------------------------------

void TPrintOutFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "printout", SPrintOutComment, " <logical-name> <expression>*", 0, Any);
}

void TPrintOutFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(Context);
  std::string Text;
  const int Count = FunCall->GetArgumentCount();
  for (int I = 1; I < Count; ++I) Text += PrintedPiece(Argument(FunCall, I, Context));
  // The logical name last: the pieces may open or close the stream it names.
  const std::string Name = Count > 0 ? Argument(FunCall, 0, Context)->AsString() : std::string();
  Engine.PrintOut(Name, Text);
  Result = FCNil;
}

void TFormatFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "format", SFormatComment, " <logical-name> <string-expression> <expression>*", 2,
           Any);
}

void TFormatFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(Context);
  // The control string as written: it is not evaluated.
  const std::string Control = FunCall->GetArgument(1)->AsString();
  const std::string Text = FormatText(Control, FunCall, 2, Context);
  Engine.PrintOut(Argument(FunCall, 0, Context)->AsString(), Text);
  Result = FCNil;
}

// --- read, readline -----------------------------------------------------------------------------

void TReadFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "read", SReadComment, " [<logical-name>]", 0, 1);
}

void TReadFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(Context);
  const std::string Name =
      FunCall->GetArgumentCount() > 0 ? Argument(FunCall, 0, Context)->AsString() : std::string();
  IStreamToken Token = Engine.ReadToken(Name);
  Result = Token ? Token->Value() : FCEOF;
}

void TReadLineFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "readline", SReadLineComment, " [<logical-name>]", 0, 1);
}

void TReadLineFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(Context);
  const std::string Name =
      FunCall->GetArgumentCount() > 0 ? Argument(FunCall, 0, Context)->AsString() : std::string();
  // An open file reads a blank line as the empty string, and only its end as EOF; the console
  // has no end of its own, so an empty answer there is EOF.
  TObject* Stream = nullptr;
  if (!Name.empty() && Name != "t" && Engine.IOStreams().ContainsKey(Name, Stream)) {
    if (TIOStreams::AtEnd(Stream)) {
      Result = FCEOF;
      return;
    }
    Result = NewString(Engine.ReadLine(Name));
    return;
  }
  const std::string Line = Engine.ReadLine(Name);
  Result = Line.empty() ? FCEOF : NewString(Line);
}

// --- open, close --------------------------------------------------------------------------------

void TOpenFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "open", SOpenComment, " <filename> <logical-name> [a|r|w|r+]", 2, 3);
}

void TOpenFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(Context);
  // Each argument is evaluated once: the mode, the file name, then the logical name.
  const TFileMode Mode = FunCall->GetArgumentCount() > 2
                             ? FileModeOf(Argument(FunCall, 2, Context)->AsString())
                             : fmOpenRead;
  const std::string Path = FileArgument(FunCall, 0, Context, Mode == fmOpenRead ? faRead : faWrite);
  TStreamHolder Holder{NewStream(Engine, Path, Mode)};
  const IIEValue Name = Argument(FunCall, 1, Context);
  // A name in use that the engine's duplicate policy keeps leaves the new stream to be closed.
  if (!Engine.IOStreams().Add(Name->AsString(), Holder.Stream)) {
    Result = FCFalse;
    return;
  }
  Holder.Stream = nullptr;
  Result = Name->Clone();
}

void TCloseFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "close", SCloseComment, " [<logical-name>+]", 0, Any);
}

void TCloseFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TIOStreams& Streams = EngineOf(Context).IOStreams();
  if (FunCall->GetArgumentCount() == 0) Streams.Clear();
  for (int I = 0; I < FunCall->GetArgumentCount(); ++I)
    Streams.Remove(Argument(FunCall, I, Context)->AsString());
  Result = FCTrue;
}

// --- dribble-on, dribble-off --------------------------------------------------------------------

void TDribbleOnFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "dribble-on", SDribbleOnComment, " <filename>", 1, 1);
}

void TDribbleOnFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(Context);
  std::string Path, Reason;
  const bool Allowed =
      Engine.AllowFileAccess(Argument(FunCall, 0, Context)->AsString(), faWrite, Path, Reason);
  Result = BoolValue(Allowed && Engine.StartCapture(Path));
}

void TDribbleOffFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "dribble-off", SDribbleOffComment, "", 0, 0);
}

void TDribbleOffFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  Result = BoolValue(EngineOf(Context).StopCapture());
}

// --- remove, rename -----------------------------------------------------------------------------

void TRemoveFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "remove", SRemoveComment, " [<file-name>]", 1, 1);
}

void TRemoveFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(Context);
  std::string Path, Reason;
  const bool Allowed =
      Engine.AllowFileAccess(Argument(FunCall, 0, Context)->AsString(), faDelete, Path, Reason);
  Result = BoolValue(Allowed && ::unlink(Path.c_str()) == 0);
}

void TRenameFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "rename", SRenameComment, " [<old-file-name> <new-file-name>]", 2, 2);
}

void TRenameFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(Context);
  // The new name is evaluated first.
  const std::string NewName = Argument(FunCall, 1, Context)->AsString();
  const std::string OldName = Argument(FunCall, 0, Context)->AsString();
  std::string OldPath, NewPath, Reason;
  Result = BoolValue(Engine.AllowFileAccess(OldName, faRename, OldPath, Reason) &&
                     Engine.AllowFileAccess(NewName, faRename, NewPath, Reason) &&
                     RenameNoReplace(OldPath, NewPath));
}

// --- class registry -----------------------------------------------------------------------------

namespace {

const bool Registered = (RegisterClass<TPrintOutFunction, TIEUserFunction>("TPrintOutFunction"),
                         RegisterClass<TFormatFunction, TIEUserFunction>("TFormatFunction"),
                         RegisterClass<TReadFunction, TIEUserFunction>("TReadFunction"),
                         RegisterClass<TReadLineFunction, TIEUserFunction>("TReadLineFunction"),
                         RegisterClass<TOpenFunction, TIEUserFunction>("TOpenFunction"),
                         RegisterClass<TCloseFunction, TIEUserFunction>("TCloseFunction"),
                         RegisterClass<TDribbleOnFunction, TIEUserFunction>("TDribbleOnFunction"),
                         RegisterClass<TDribbleOffFunction, TIEUserFunction>("TDribbleOffFunction"),
                         RegisterClass<TRemoveFunction, TIEUserFunction>("TRemoveFunction"),
                         RegisterClass<TRenameFunction, TIEUserFunction>("TRenameFunction"), true);

}  // namespace

}  // namespace norvale
