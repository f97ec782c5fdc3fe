// The math package: arithmetic, rounding, logarithms and random numbers.
#pragma once

#include "engine/functions/IEPackages.h"

namespace norvale {

class TMathPackage : public TUserPackage {
 public:
  using TUserPackage::TUserPackage;

 protected:
  // The inherited step, then one instance of each function class, in catalogue order.
  void CreateFunctions() override;
};

}  // namespace norvale
