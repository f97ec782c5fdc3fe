// The string package: string and symbol manipulation (str-cat, sub-string, upcase, ...).
#pragma once

#include "engine/functions/IEPackages.h"

namespace norvale {

class TStringPackage : public TUserPackage {
 public:
  using TUserPackage::TUserPackage;

 protected:
  // The inherited step, then one instance of each function class, in catalogue order.
  void CreateFunctions() override;
};

}  // namespace norvale
