/*
 * Copies, compares and prints binding infos, and registers their three indexes as published
 * properties.
 */
#include "engine/core/BindingInfo.h"

namespace norvale {

void TBindingInfo::Assign(TPersistent* Source) {
  if (auto* B = dynamic_cast<TBindingInfo*>(Source)) {
    FSubIndex = B->FSubIndex;
    FFactIndex = B->FFactIndex;
    FSlotIndex = B->FSlotIndex;
    // A position cached for the old slot name could be wrong for the copied one, so the cache is
    // dropped.
    FCachedTemplate = nullptr;
    return;
  }
  // A source that is not a binding info goes to the base Assign.
  TPersistent::Assign(Source);
}

bool TBindingInfo::Equals(const TBindingInfo* Other) const {
  // The cache is not compared: infos with the same fact, slot and sub-index are equal whatever
  // their caches hold.
  return Other && FFactIndex == Other->FFactIndex && FSlotIndex == Other->FSlotIndex &&
         FSubIndex == Other->FSubIndex;
}

std::string TBindingInfo::ToString() const {
  std::string R = "FactIdx=" + std::to_string(FFactIndex) + " SlotIdx=" + FSlotIndex;
  if (FSubIndex != NoSubIndex) R += " SubIdx=" + std::to_string(FSubIndex);
  return R;
}

namespace {
const bool Registered =
    (RegisterClass<TBindingInfo, TPersistent>("TBindingInfo")
         .Property("SubIndex", &TBindingInfo::SubIndex, &TBindingInfo::SetSubIndex)
         .Property("FactIndex", &TBindingInfo::FactIndex, &TBindingInfo::SetFactIndex)
         .Property("SlotIndex", &TBindingInfo::SlotIndex, &TBindingInfo::SetSlotIndex),
     true);
}  // namespace

}  // namespace norvale
