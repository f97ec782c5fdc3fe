// A terminal for the program's tests: it plays back scripted input and records what it shows.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/TerminalConsole.h"

namespace norvale::test {

class TScriptedPort : public TTerminalPort {
 public:
  struct TRequest {
    std::string Prompt;
    bool ReplacesOpenLine;
  };

  // Queues a typed line; Interrupt and End queue Ctrl-C and the end of the input. Once the
  // script is used up the input ends.
  TScriptedPort& Type(std::string Line) {
    Input.push_back({irLine, std::move(Line)});
    return *this;
  }
  TScriptedPort& Interrupt() {
    Input.push_back({irInterrupted, {}});
    return *this;
  }
  TScriptedPort& End() {
    Input.push_back({irEnd, {}});
    return *this;
  }

  void Write(std::string_view Text) override {
    Output += Text;
    if (OnWrite) OnWrite(Text);
  }
  void WriteError(std::string_view Line) override { Errors.emplace_back(Line); }
  TInputResult ReadInput(const std::string& Prompt, std::string& Line,
                         bool ReplacesOpenLine) override {
    Requests.push_back({Prompt, ReplacesOpenLine});
    if (Input.empty()) return irEnd;
    auto [Result, Text] = Input.front();
    Input.pop_front();
    Line = Text;
    return Result;
  }
  void AddHistory(const std::string& Entry) override { History.push_back(Entry); }
  bool Interactive() const override { return IsInteractive; }
  bool TakeInterrupt() override {
    const bool Pressed = Interrupted;
    Interrupted = false;
    return Pressed;
  }

  bool IsInteractive = false;
  // Set as a Ctrl-C would set it (with the engine's RequestAbort done by whoever sets it).
  bool Interrupted = false;
  std::function<void(std::string_view)> OnWrite;
  std::deque<std::pair<TInputResult, std::string>> Input;
  std::string Output;
  std::vector<std::string> Errors;
  std::vector<TRequest> Requests;
  std::vector<std::string> History;
};

}  // namespace norvale::test
