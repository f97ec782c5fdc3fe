// The stream table and the engine's console: printing, reading lines and tokens, and capture.
#include "engine/engine/IOStreams.h"

#include <fstream>
#include <istream>
#include <iterator>
#include <ostream>

#include "engine/engine/InferenceEngine.h"
#include "engine/language/Tokenizer.h"
#include "platform/Format.h"
#include "platform/TextStream.h"

namespace norvale {

namespace {

// An empty name or "t" means the console, not a stream of the table.
bool IsConsole(const std::string& ID) { return ID.empty() || ID == "t"; }

}  // namespace

// --- TReadWriteStream ----------------------------------------------------------------------------

TReadWriteStream::TReadWriteStream(TIETokenizerStream* Reader, const std::string& FileName)
    : FReader(Reader) {
  // The reader is this stream's from the start: it goes however the construction fails.
  struct TGuard {
    // A reference to the member, so FreeAndNil also leaves FReader nil when construction fails.
    TIETokenizerStream*& Reader;
    bool Done = false;
    ~TGuard() {
      if (!Done) FreeAndNil(Reader);
    }
  } Guard{FReader};
  // Opening with in and out together does not truncate the file, and it fails when the file does
  // not exist.
  FFile = std::make_unique<std::fstream>(FileName, std::ios::in | std::ios::out | std::ios::binary);
  if (!FFile->is_open()) throw EStreamError(Format("Cannot open file %s", {FileName}));
  // The writer writes through FFile, which therefore has to outlive it.
  FWriter = NewObject<TGTextStream>(static_cast<std::ostream&>(*FFile));
  Guard.Done = true;
}

TReadWriteStream::~TReadWriteStream() {
  // The writer goes first; FFile is a member and closes only after this body has run.
  Free(FWriter);
  Free(FReader);
}

// --- TIOStreams ----------------------------------------------------------------------------------

TIOStreams::TIOStreams(TInferenceEngine* Engine) : FEngine(Engine) {}

TIOStreams::~TIOStreams() { Clear(); }

bool TIOStreams::PutValue(const std::string& Name, TObject* Stream) {
  auto At = FItems.find(Name);
  if (At == FItems.end()) {
    // The order entry goes in first and is taken back when the map insert throws, so FOrder and
    // FItems always name the same streams.
    FOrder.push_back(Name);
    try {
      FItems.emplace(Name, Stream);
    } catch (...) {
      FOrder.pop_back();
      throw;
    }
    return true;
  }
  // Storing the same stream under its own name again succeeds without freeing anything.
  if (At->second == Stream) return true;
  // A table without an engine overwrites.
  switch (FEngine ? FEngine->DuplicateConstructs() : dcOverwrite) {
    case dcIgnore:
      return false;
    case dcError:
      throw EIEException(Format(SDuplicateStreamNames, {Name}));
    case dcOverwrite:
      break;
  }
  // The new stream takes the old one's place, which is freed once it is out of the table.
  TObject* Old = At->second;
  // The name keeps its place in FOrder; only the stream under it changes.
  At->second = Stream;
  Free(Old);
  return true;
}

TObject* TIOStreams::Get(const std::string& Name) const {
  auto At = FItems.find(Name);
  return At == FItems.end() ? nullptr : At->second;
}

bool TIOStreams::ContainsKey(const std::string& Name, TObject*& Stream) const {
  Stream = Get(Name);
  return Stream != nullptr;
}

const std::string& TIOStreams::NameByIndex(int Index) const {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  return FOrder[static_cast<size_t>(Index)];
}

TObject* TIOStreams::GetItemByIndex(int Index) const { return Get(NameByIndex(Index)); }

void TIOStreams::Remove(const std::string& Name) {
  auto At = FItems.find(Name);
  if (At == FItems.end()) throw EIEException(Format(SInvalidStreamName, {Name}));
  TObject* Stream = At->second;
  // The entry leaves both containers before its stream is freed, so the table never names a freed
  // stream, even when freeing raises.
  FItems.erase(At);
  std::erase(FOrder, Name);
  Free(Stream);
}

void TIOStreams::Clear() {
  std::vector<std::string> Order;
  // Both containers are swapped out before any stream is freed, so a stream whose free reaches
  // back into the table sees no entries.
  Order.swap(FOrder);
  std::unordered_map<std::string, TObject*> Items;
  Items.swap(FItems);
  // Looked up in the local map; each name in the order has an entry there.
  for (const std::string& Name : Order) Free(Items[Name]);
}

void TIOStreams::Assign(TPersistent* Source) {
  if (dynamic_cast<TIOStreams*>(Source)) return;
  TPersistent::Assign(Source);
}

TIETokenizerStream* TIOStreams::TokenReader(TObject* Stream) {
  if (auto* T = dynamic_cast<TIETokenizerStream*>(Stream)) return T;
  if (auto* RW = dynamic_cast<TReadWriteStream*>(Stream)) return &RW->Reader();
  return nullptr;
}

TGTextStream* TIOStreams::TextWriter(TObject* Stream) {
  if (auto* T = dynamic_cast<TGTextStream*>(Stream)) return T;
  if (auto* RW = dynamic_cast<TReadWriteStream*>(Stream)) return &RW->Writer();
  return nullptr;
}

bool TIOStreams::AtEnd(TObject* Stream) {
  if (TIETokenizerStream* T = TokenReader(Stream)) return T->AtEnd();
  // A plain text stream answers with its own end-of-file flag.
  if (auto* T = dynamic_cast<TGTextStream*>(Stream)) return T->IsEof();
  return true;
}

std::string TIOStreams::GetLine(TObject* Stream) {
  if (TIETokenizerStream* T = TokenReader(Stream)) return T->GetLine();
  if (auto* T = dynamic_cast<TGTextStream*>(Stream)) return T->GetLine();
  return std::string();
}

// --- the engine's console ------------------------------------------------------------------------

TIETokenizerStream* TInferenceEngine::NewTokenizer(const std::string& FileName, TFileMode Mode) {
  // Read-write mode adds out, which makes the open fail for a missing file. The file's whole
  // content is then read into a string for the tokenizer, and the file closes when this returns.
  std::ios::openmode M = std::ios::in | std::ios::binary;
  if (Mode == fmOpenReadWrite) M |= std::ios::out;
  std::fstream File(FileName, M);
  if (!File.is_open()) throw EStreamError(Format("Cannot open file %s", {FileName}));
  return NewTokenizer(std::string(std::istreambuf_iterator<char>(File), {}));
}

void TInferenceEngine::PrintOut(const std::string& OutID, const std::string& Text) {
  // Console output goes either to the active capture or to the OnPrintOut handler, never to both.
  if (IsConsole(OutID)) {
    if (FCapture)
      FCapture->write(Text.data(), static_cast<std::streamsize>(Text.size()));
    else
      OnPrintOut(this, OutID, Text);
    return;
  }
  // A name held by the table must be writable; any other name that is not the console goes to the
  // handler.
  if (TObject* Stream = FIOStreams->Get(OutID)) {
    TGTextStream* Writer = TIOStreams::TextWriter(Stream);
    if (!Writer) throw EIEException(Format(SStreamNotWritable, {OutID}));
    Writer->Put(Text);
    return;
  }
  // An unknown name with no handler is reported as the printout function being missing.
  if (!OnPrintOut) throw EIEException(Format(SNoSuchFunction, {"printout"}));
  OnPrintOut(this, OutID, Text);
}

std::string TInferenceEngine::ReadLine(const std::string& InID) {
  // A named stream at its end gives an empty line rather than an error.
  if (!IsConsole(InID))
    if (TObject* Stream = FIOStreams->Get(InID))
      return TIOStreams::AtEnd(Stream) ? std::string() : TIOStreams::GetLine(Stream);
  // The line read from batch input is echoed to the console, so a capture records it too.
  if (FBatchInput) {
    std::string Line = FBatchInput->GetLine();
    PrintOut("", Line + NewLineString);
    return Line;
  }
  if (!OnReadLine) throw EIEException(Format(SNoReadFunctionWarning, {"readline"}));
  std::string Text;
  OnReadLine(this, InID, Text);
  return Text;
}

IStreamToken TInferenceEngine::ReadToken(const std::string& InID) {
  if (!IsConsole(InID))
    if (TObject* Stream = FIOStreams->Get(InID)) {
      TIETokenizerStream* Reader = TIOStreams::TokenReader(Stream);
      // A stream that gives no tokens, such as a plain text writer, raises the cast error.
      if (!Reader) throw EInvalidCast();
      IStreamToken Token = Reader->NextToken();
      // One read takes one line: the rest of the line after the token is thrown away.
      Reader->DiscardUntilEOL();
      return Token;
    }
  if (FBatchInput) {
    // The batch input may end while its token is echoed (a capture that raises, a handler that
    // runs another batch): the token is taken first, then the line discarded.
    TIETokenizerStream* Input = FBatchInput;
    IStreamToken Token = Input->NextToken();
    Input->DiscardUntilEOL();
    PrintOut("", Token->GetToString() + NewLineString);
    return Token;
  }
  if (!OnReadToken) throw EIEException(Format(SNoReadFunctionWarning, {"read"}));
  // A fresh token for the handler to fill in; whatever the handler leaves in it is returned.
  IStreamToken Token = NewRef<TIEStreamToken>();
  OnReadToken(this, InID, Token);
  return Token;
}

bool TInferenceEngine::StartCapture(std::unique_ptr<std::ostream> Stream) {
  // The capture active before is closed: nothing else would ever free it.
  std::unique_ptr<std::ostream> Previous = std::move(FCapture);
  // Previous is destroyed on return, which closes it only after the new capture is in place.
  FCapture = std::move(Stream);
  return true;
}

bool TInferenceEngine::StartCapture(const std::string& FileName) {
  auto File =
      std::make_unique<std::ofstream>(FileName, std::ios::out | std::ios::trunc | std::ios::binary);
  // When the file cannot be opened, the capture that is running stays in place.
  if (!File->is_open()) return false;
  return StartCapture(std::unique_ptr<std::ostream>(std::move(File)));
}

bool TInferenceEngine::StopCapture() {
  // Closes the capture; console output goes to OnPrintOut again.
  FCapture.reset();
  return true;
}

}  // namespace norvale
