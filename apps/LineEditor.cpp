#include "apps/LineEditor.h"

#include <fcntl.h>
#include <histedit.h>
#include <langinfo.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace norvale {

namespace {

// What the signal handlers share with the editor. The handlers only store: the engine's abort
// request is an atomic flag, and so are these.
std::atomic<TInferenceEngine*> GEngine{nullptr};
static_assert(std::atomic<TInferenceEngine*>::is_always_lock_free);
volatile std::sig_atomic_t GInterrupted = 0;
volatile std::sig_atomic_t GResized = 0;

void OnInterrupt(int) {
  GInterrupted = 1;
  if (TInferenceEngine* Engine = GEngine.load(std::memory_order_relaxed)) Engine->RequestAbort();
}

void OnResize(int) { GResized = 1; }

// Installs Handler for Signal. Restart decides whether a read the signal interrupts goes on: not
// while the editor waits for a key, so that Ctrl-C ends the wait; elsewhere it does, so that
// output is not cut short.
void Install(int Signal, void (*Handler)(int), bool Restart, struct sigaction* Old = nullptr) {
  struct sigaction Action {};
  Action.sa_handler = Handler;
  sigemptyset(&Action.sa_mask);
  Action.sa_flags = Restart ? SA_RESTART : 0;
  sigaction(Signal, &Action, Old);
}

constexpr int HistorySize = 1000;

// The character set the editor reads keys in: the user's, unless that is plain ASCII (the C
// locale), where the editor would drop every other character; then UTF-8, the encoding of the
// engine's text.
void UseTerminalCharacters() {
  if (std::setlocale(LC_CTYPE, "") && std::string_view(nl_langinfo(CODESET)) != "ANSI_X3.4-1968")
    return;
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C");
}

}  // namespace

std::string TLineEditor::DefaultHistoryFile() {
  const char* Home = std::getenv("HOME");
  if (!Home || !*Home) return {};
  return std::string(Home) + "/.norvale_history";
}

TLineEditor::TLineEditor(TInferenceEngine& Engine, std::string HistoryFile)
    : FEngine(Engine), FHistoryFile(std::move(HistoryFile)) {
  FOldCharacters = std::setlocale(LC_CTYPE, nullptr);
  UseTerminalCharacters();
  GEngine.store(&Engine);
  GInterrupted = 0;
  Install(SIGINT, OnInterrupt, true, &FOldInterrupt);
  Install(SIGWINCH, OnResize, true, &FOldResize);

  HistEvent Event;
  FHistory = history_init();
  history(FHistory, &Event, H_SETSIZE, HistorySize);
  history(FHistory, &Event, H_SETUNIQUE, 1);
  if (!FHistoryFile.empty()) history(FHistory, &Event, H_LOAD, FHistoryFile.c_str());

  FEditor = el_init("norvale", stdin, stdout, stderr);
  el_set(FEditor, EL_CLIENTDATA, this);
  el_set(FEditor, EL_PROMPT, &TLineEditor::PromptOf);
  el_set(FEditor, EL_EDITOR, "emacs");
  el_set(FEditor, EL_HIST, history, FHistory);
  el_source(FEditor, nullptr);  // the user's ~/.editrc, when there is one
}

TLineEditor::~TLineEditor() {
  el_end(FEditor);
  history_end(FHistory);
  sigaction(SIGINT, &FOldInterrupt, nullptr);
  sigaction(SIGWINCH, &FOldResize, nullptr);
  GEngine.store(nullptr);
  std::setlocale(LC_CTYPE, FOldCharacters.c_str());
}

const char* TLineEditor::PromptOf(EditLine* Editor) {
  void* Data = nullptr;
  el_get(Editor, EL_CLIENTDATA, &Data);
  return static_cast<TLineEditor*>(Data)->FPrompt.c_str();
}

void TLineEditor::Write(std::string_view Text) {
  std::fwrite(Text.data(), 1, Text.size(), stdout);
  std::fflush(stdout);
}

void TLineEditor::WriteError(std::string_view Line) {
  std::fflush(stdout);
  std::fwrite(Line.data(), 1, Line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

TInputResult TLineEditor::ReadInput(const std::string& Prompt, std::string& Line,
                                    bool ReplacesOpenLine) {
  FPrompt = Prompt;
  // The prompt is written over the text it repeats.
  if (ReplacesOpenLine) std::fputc('\r', stdout);
  std::fflush(stdout);
  if (GResized) {
    GResized = 0;
    el_resize(FEditor);
  }
  GInterrupted = 0;
  FEngine.ClearAbortRequest();
  Install(SIGINT, OnInterrupt, false);
  int Count = 0;
  const char* Text = el_gets(FEditor, &Count);
  const int Error = errno;
  Install(SIGINT, OnInterrupt, true);
  // Ctrl-C pressed while the prompt was being shown interrupts no read, but counts all the same.
  const bool Interrupted = GInterrupted || (!Text && Count < 0 && Error == EINTR);
  if (!Text || Count <= 0 || Interrupted) {
    // The editor leaves the cursor on the line it read; the next output starts below.
    if (!Text || Count <= 0) std::fputc('\n', stdout);
    std::fflush(stdout);
    if (Interrupted) {
      GInterrupted = 0;
      FEngine.ClearAbortRequest();
      return irInterrupted;
    }
    return irEnd;
  }
  Line.assign(Text, static_cast<size_t>(Count));
  if (!Line.empty() && Line.back() == '\n') Line.pop_back();
  return irLine;
}

void TLineEditor::AddHistory(const std::string& Entry) {
  HistEvent Event;
  history(FHistory, &Event, H_ENTER, Entry.c_str());
  SaveHistory();
}

bool TLineEditor::TakeInterrupt() {
  const bool Interrupted = GInterrupted != 0;
  GInterrupted = 0;
  return Interrupted;
}

void TLineEditor::SaveHistory() {
  if (FHistoryFile.empty()) return;
  // Only the user may read what was typed.
  const int Descriptor = open(FHistoryFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (Descriptor < 0) return;
  FILE* File = fdopen(Descriptor, "w");
  if (!File) {
    close(Descriptor);
    return;
  }
  HistEvent Event;
  history(FHistory, &Event, H_SAVE_FP, File);
  std::fclose(File);
}

}  // namespace norvale
