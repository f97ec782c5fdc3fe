// The fuzzy-logic package: fuzzy assertion, unions and intersections, the shape functions,
// defuzzification, inspection of fuzzy values, the fuzzy settings and plots.
#pragma once

#include "engine/functions/IEPackages.h"

namespace norvale {

class TFuzzyLogicPackage : public TUserPackage {
 public:
  using TUserPackage::TUserPackage;

 protected:
  // The inherited step, then one instance of each function class, in catalogue order.
  void CreateFunctions() override;
};

}  // namespace norvale
