// The engine's named streams: the table of files the knowledge language opens under logical
// names, the file modes they are opened in, and the kinds of file access the engine checks.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/IEConsts.h"
#include "platform/Classes.h"

namespace norvale {

class TInferenceEngine;
class TGTextStream;
class TIETokenizerStream;

// Messages of the named streams and the file checks.
inline constexpr const char* SStreamNotWritable = "Stream %s is not open for writing";
inline constexpr const char* SFileAccessRefused = "Access to file \"%s\" refused: %s";
inline constexpr const char* SFileNameHoldsNul = "the name holds a NUL byte";
inline constexpr const char* SFileOutsideRoot = "it is outside the file root %s";
inline constexpr const char* SFileRefusedByHost = "the host refused it";

// How a named stream opens its file.
enum TFileMode {
  fmOpenRead,       // an existing file, read
  fmOpenReadWrite,  // an existing file, read and written
  fmCreate,         // created, or emptied when it exists, and written
  fmAppend          // written at its end; created when missing
};
NORVALE_ENUM(TFileMode, "fmOpenRead", "fmOpenReadWrite", "fmCreate", "fmAppend")

// What a file function of the language is about to do with a file (TInferenceEngine's
// OnFileAccess).
enum TFileAccess {
  faRead,    // open for reading, load, load-facts, batch
  faWrite,   // open for writing or appending, save, save-facts, dribble-on
  faDelete,  // remove
  faRename   // rename: the old name and the new one
};
NORVALE_ENUM(TFileAccess, "faRead", "faWrite", "faDelete", "faRename")

// A file open for reading and writing: reads take tokens and lines from the text the file held
// when it was opened, writes go into the file from its start.
class TReadWriteStream : public TObject {
 public:
  // Takes Reader; opens FileName for writing without emptying it (EStreamError "Cannot open file
  // %s" when that fails, Reader then freed).
  TReadWriteStream(TIETokenizerStream* Reader, const std::string& FileName);
  ~TReadWriteStream() override;

  TIETokenizerStream& Reader() const noexcept { return *FReader; }
  TGTextStream& Writer() const noexcept { return *FWriter; }

 private:
  TIETokenizerStream* FReader = nullptr;
  std::unique_ptr<std::fstream> FFile;
  TGTextStream* FWriter = nullptr;
};

// The stream table: logical names (case-sensitive) and the streams the table owns under them, in
// the order they were added. A stream is a text stream (TGTextStream, written), a tokenizer
// stream (read by tokens and lines) or a TReadWriteStream (both); the table frees each one when
// it leaves.
class TIOStreams : public TPersistent {
 public:
  explicit TIOStreams(TInferenceEngine* Engine);
  ~TIOStreams() override;

  TInferenceEngine* Engine() const noexcept { return FEngine; }
  int Count() const noexcept { return static_cast<int>(FOrder.size()); }

  // Stores Stream under Name: when the name is free, it is stored. When the name holds Stream
  // itself, nothing happens. When it holds another stream, the engine's DuplicateConstructs
  // decides: dcOverwrite frees the old stream and stores Stream; dcIgnore stores nothing;
  // dcError raises "Duplicate streams defined with same name: \"%s\"". Whether the table holds
  // Stream now: when it does not, Stream stays with the caller, who must free it.
  bool PutValue(const std::string& Name, TObject* Stream);
  bool Add(const std::string& Name, TObject* Stream) { return PutValue(Name, Stream); }
  bool Put(const std::string& Name, TObject* Stream) { return PutValue(Name, Stream); }
  bool SetItem(const std::string& Name, TObject* Stream) { return PutValue(Name, Stream); }

  // The stream under Name; nil when there is none.
  TObject* Get(const std::string& Name) const;
  TObject* GetItem(const std::string& Name) const { return Get(Name); }
  // The stream and the name at Index in the order of adding (the list index error outside).
  TObject* GetItemByIndex(int Index) const;
  const std::string& NameByIndex(int Index) const;
  bool ContainsKey(const std::string& Name) const { return Get(Name) != nullptr; }
  bool ContainsKey(const std::string& Name, TObject*& Stream) const;

  // Takes the entry out and frees its stream; "Invalid stream name: %s" when there is none.
  void Remove(const std::string& Name);
  // Frees every stream in the order of adding; the table is empty afterwards however that ends.
  void Clear();
  // Streams belong to one table: another table assigns nothing. Any other source is the
  // framework's assignment error.
  void Assign(TPersistent* Source) override;

  // What a stream of the table reads with: its tokenizer, or nil when it reads no tokens.
  static TIETokenizerStream* TokenReader(TObject* Stream);
  // What it writes with; nil when it cannot be written.
  static TGTextStream* TextWriter(TObject* Stream);
  // Whether nothing is left to read (a stream that reads nothing is at its end).
  static bool AtEnd(TObject* Stream);
  // The rest of the current line, without its line end; "" at the end.
  static std::string GetLine(TObject* Stream);

 private:
  TInferenceEngine* FEngine;
  std::unordered_map<std::string, TObject*> FItems;
  std::vector<std::string> FOrder;
};

}  // namespace norvale
