#include "engine/packages/MathPackage.h"

#include "platform/TypeInfo.h"

namespace norvale {

void TMathPackage::CreateFunctions() { TUserPackage::CreateFunctions(); }

namespace {

const bool Registered = (RegisterClass<TMathPackage, TUserPackage>("TMathPackage"), true);

}  // namespace

}  // namespace norvale
