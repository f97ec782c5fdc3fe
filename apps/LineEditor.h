// The interactive terminal of the norvale program: line editing and history with libedit, and
// Ctrl-C turned into an abort request of the engine.
#pragma once

#include <signal.h>

#include <string>

#include "apps/TerminalConsole.h"

typedef struct editline EditLine;
typedef struct history History;

namespace norvale {

class TLineEditor : public TTerminalPort {
 public:
  // Takes over SIGINT for Engine while it lives: Ctrl-C while the engine evaluates asks it to
  // stop (RequestAbort), Ctrl-C at a prompt drops the line being typed. One editor at a time.
  // Keys are read in the user's character set, or in UTF-8 when that is plain ASCII. The
  // history is read from HistoryFile (none when empty) and written back after each entry; failures
  // are ignored.
  TLineEditor(TInferenceEngine& Engine, std::string HistoryFile);
  ~TLineEditor() override;
  TLineEditor(const TLineEditor&) = delete;
  TLineEditor& operator=(const TLineEditor&) = delete;

  void Write(std::string_view Text) override;
  void WriteError(std::string_view Line) override;
  TInputResult ReadInput(const std::string& Prompt, std::string& Line,
                         bool ReplacesOpenLine) override;
  void AddHistory(const std::string& Entry) override;
  bool Interactive() const override { return true; }
  bool TakeInterrupt() override;

  // ~/.norvale_history; empty when HOME is not set.
  static std::string DefaultHistoryFile();

 private:
  static const char* PromptOf(EditLine* Editor);
  void SaveHistory();

  TInferenceEngine& FEngine;
  EditLine* FEditor = nullptr;
  History* FHistory = nullptr;
  std::string FHistoryFile;
  std::string FPrompt;
  std::string FOldCharacters;  // the LC_CTYPE locale before the editor chose its own
  struct sigaction FOldInterrupt {};
  struct sigaction FOldResize {};
};

}  // namespace norvale
