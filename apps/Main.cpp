// norvale: the expert-system shell on the command line. See NorvaleProgram.h for what it does
// and `norvale --help` for its options.
#include <unistd.h>

#include <exception>
#include <iostream>
#include <memory>

#include "apps/LineEditor.h"
#include "apps/NorvaleProgram.h"

int main(int argc, char** argv) {
  using namespace norvale;
  TProgramIO IO{std::cin, std::cout, std::cerr, {}};
  if (isatty(STDIN_FILENO))
    IO.NewTerminal = [](TInferenceEngine& Engine) -> std::unique_ptr<TTerminalPort> {
      return std::make_unique<TLineEditor>(Engine, TLineEditor::DefaultHistoryFile());
    };
  try {
    return NorvaleMain(argc, argv, IO);
  } catch (const std::exception& E) {
    std::cout.flush();
    std::cerr << "norvale: " << E.what() << "\n";
    return ExitFailure;
  }
}
