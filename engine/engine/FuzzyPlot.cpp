// The engine's text plot of fuzzy sets.
#include <vector>

#include "engine/core/IEFuzzy.h"
#include "engine/core/ValueVector.h"
#include "engine/engine/InferenceEngine.h"
#include "engine/packages/MathSupport.h"

namespace norvale {

namespace {

// The sets of the plot with their characters: Sets[k] drawn with the k-th of Chars.
std::vector<TFuzzyPlotItem> PlotItems(const std::vector<IFuzzySet>& Sets,
                                      const std::string& Chars) {
  std::vector<TFuzzyPlotItem> Items;
  Items.reserve(Sets.size());
  for (size_t K = 0; K < Sets.size(); ++K) {
    const TIFuzzySet* Set = Sets[K].Get();
    Items.push_back(
        {Set, Set ? Set->Name() : std::string(), FuzzyPlotChar(Chars, static_cast<int>(K))});
  }
  return Items;
}

// Prints the plot line by line, each line ended with CR LF. A span of finite limits too wide for
// a double raises EOverflow (the column step would not be a number).
void PrintPlot(TInferenceEngine& Engine, const std::string& Name,
               const std::vector<IFuzzySet>& Sets, double Low, double High,
               const std::string& Chars) {
  if (Chars.empty()) RaiseIE(SNoPlotCharacters);
  packages::CheckFinite(High - Low, Low, High);
  const TIFuzzyVariable* Variable =
      Sets.empty() || !Sets.front() ? nullptr : Sets.front()->Variable();
  for (const std::string& Line : FuzzyPlotLines(Variable, PlotItems(Sets, Chars), Low, High))
    Engine.PrintOut(Name, Line + NewLineString);
}

}  // namespace

void TInferenceEngine::PlotFuzzySet(const std::string& Name, const IIEValue& Value, double Low,
                                    double High, const std::string& Chars) {
  PrintPlot(*this, Name, {(Value ? Value : FCNil)->AsFuzzy()}, Low, High, Chars);
}

void TInferenceEngine::PlotFuzzySet(const std::string& Name, const IValueVector& Values, double Low,
                                    double High, const std::string& Chars) {
  std::vector<IFuzzySet> Sets;
  if (Values) {
    Sets.reserve(static_cast<size_t>(Values->Count()));
    for (const IIEValue& V : Values->Values()) Sets.push_back((V ? V : FCNil)->AsFuzzy());
  }
  PrintPlot(*this, Name, Sets, Low, High, Chars);
}

}  // namespace norvale
