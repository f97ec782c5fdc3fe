#include "engine/packages/MiscPackage.h"

#include "platform/TypeInfo.h"

namespace norvale {

void TMiscPackage::CreateFunctions() { TUserPackage::CreateFunctions(); }

namespace {

const bool Registered = (RegisterClass<TMiscPackage, TUserPackage>("TMiscPackage"), true);

}  // namespace

}  // namespace norvale
