// A host program embedding the inference engine: the usual loop of creating an engine, receiving
// its output, giving the knowledge language functions of the host's own, loading a knowledge
// file, running it and reading the facts back.
//
//   embed [knowledge-file]      (examples/embed/shop.clp when none is given)
//
// Exits with 0 after a run, 1 when the file cannot be loaded or the run fails.
#include <exception>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine/InferenceEngine.h"
#include "engine/functions/LambdaFunction.h"

using namespace norvale;

namespace {

// The engine ends its lines with CR LF; the terminal gets plain line feeds.
void WriteConsole(std::string_view Text) {
  for (char C : Text)
    if (C != '\r') std::cout << C;
}

// Frees the engine however main ends.
struct TEngineHolder {
  TInferenceEngine* Engine = NewObject<TInferenceEngine>(nullptr);
  ~TEngineHolder() { Free(Engine); }
};

}  // namespace

int main(int argc, char** argv) {
  const std::string KnowledgeFile = argc > 1 ? argv[1] : EMBED_KNOWLEDGE;
  TEngineHolder Holder;
  TInferenceEngine* Engine = Holder.Engine;

  // 1. Host functions. (discount-rate level) answers from the host's own table;
  // (report text...) joins its arguments and prints them through the engine's console.
  const std::map<std::string, double> Discounts = {{"gold", 0.10}, {"silver", 0.05}};
  AddFunction(Engine, "discount-rate",
              [&Discounts](const std::vector<IIEValue>& Args, TIEContext*) -> IIEValue {
                auto It = Discounts.find(Args[0]->AsString());
                return NewFloat(It == Discounts.end() ? 0.0 : It->second);
              },
              {.MinArguments = 1,
               .MaxArguments = 1,
               .Synopsis = " <customer-level>",
               .Comment = "Returns the discount of a customer level, 0 for a level without one"});
  AddFunction(
      Engine, "report",
      [Engine](const std::vector<IIEValue>& Args, TIEContext*) -> IIEValue {
        std::string Line = "report: ";
        for (const IIEValue& A : Args) Line += A->AsString();
        Engine->PrintOut("t", Line + NewLineString);
        return FCTrue;
      },
      {.MinArguments = 1, .Synopsis = " <expression>+", .Comment = "Prints a line of the shop"});

  try {
    // 2. Knowledge: templates, fact sets and rules from the file; Reset asserts the fact sets.
    Engine->LoadFromFile(KnowledgeFile);
    Engine->Reset();

    // 3. Output: from here on everything the engine prints on the console ("t") arrives here.
    // (Connected after loading: a load echoes every construct it reads on the console, as an
    // interactive session shows it.)
    Engine->OnPrintOut = [](TObject*, const std::string&, const std::string& Text) {
      WriteConsole(Text);
    };

    // 4. Run to the end of the agenda.
    const int Fired = Engine->Run();
    std::cout << "rules fired: " << Fired << "\n";

    // 5. Read the results back through the API.
    std::cout << "invoices:\n";
    double Sum = 0;
    for (const IFact& F : Engine->FactList()) {
      if (!F->Template() || F->Template()->TemplateName() != "invoice") continue;
      const double Total = F->GetValue("total")->AsNumeric();
      const std::string Note = F->GetValue("note")->AsString();
      Sum += Total;
      std::cout << "  order " << F->GetValue("order")->AsString() << "  "
                << F->GetValue("customer")->AsString() << "  " << Total
                << (Note.empty() ? "" : "  (" + Note + ")") << "\n";
    }
    std::cout << "sum of invoices: " << Sum << "\n";
  } catch (const std::exception& E) {
    std::cerr << "embed: " << E.what() << "\n";
    return 1;
  }
  return 0;
}
