// The miscellaneous package: engine-management commands (listing the facts, the agenda and the
// rules, ...).
#pragma once

#include "engine/functions/IEPackages.h"

namespace norvale {

class TMiscPackage : public TUserPackage {
 public:
  using TUserPackage::TUserPackage;

 protected:
  // The inherited step, then one instance of each function class, in catalogue order.
  void CreateFunctions() override;
};

}  // namespace norvale
