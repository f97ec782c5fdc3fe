// The predicate package: type tests (evenp, oddp, get-type and the ten type predicates such as
// numberp).
#pragma once

#include "engine/functions/IEPackages.h"

namespace norvale {

class TPredicatePackage : public TUserPackage {
 public:
  using TUserPackage::TUserPackage;

 protected:
  // The inherited step, then one instance of each function class, in catalogue order.
  void CreateFunctions() override;
};

}  // namespace norvale
