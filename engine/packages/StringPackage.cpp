#include "engine/packages/StringPackage.h"

#include "platform/TypeInfo.h"

namespace norvale {

void TStringPackage::CreateFunctions() { TUserPackage::CreateFunctions(); }

namespace {

const bool Registered = (RegisterClass<TStringPackage, TUserPackage>("TStringPackage"), true);

}  // namespace

}  // namespace norvale
