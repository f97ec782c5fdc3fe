#include "engine/packages/FuzzyLogicPackage.h"

#include "platform/TypeInfo.h"

namespace norvale {

void TFuzzyLogicPackage::CreateFunctions() { TUserPackage::CreateFunctions(); }

namespace {

const bool Registered =
    (RegisterClass<TFuzzyLogicPackage, TUserPackage>("TFuzzyLogicPackage"), true);

}  // namespace

}  // namespace norvale
