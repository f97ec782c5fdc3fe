#include "engine/packages/PredicatePackage.h"

#include "platform/TypeInfo.h"

namespace norvale {

void TPredicatePackage::CreateFunctions() { TUserPackage::CreateFunctions(); }

namespace {

const bool Registered = (RegisterClass<TPredicatePackage, TUserPackage>("TPredicatePackage"), true);

}  // namespace

}  // namespace norvale
