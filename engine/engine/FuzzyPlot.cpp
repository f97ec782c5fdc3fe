// The engine's text plot of fuzzy sets.
#include "engine/engine/InferenceEngine.h"

namespace norvale {

void TInferenceEngine::PlotFuzzySet(const std::string&, const IIEValue&, double, double,
                                    const std::string&) {
  throw EIEException("PlotFuzzySet is not available yet");
}

void TInferenceEngine::PlotFuzzySet(const std::string&, const IValueVector&, double, double,
                                    const std::string&) {
  throw EIEException("PlotFuzzySet is not available yet");
}

}  // namespace norvale
