// A compiled variable reference: which fact of a partial match, which slot, which field.
#pragma once

#include <string>

#include "engine/core/IEConsts.h"

namespace norvale {

// Values name binding infos as objects: one made where a gone object was takes the address back
// (see NoteGoneObject), so that values resolve it as the binding it is.
class TBindingInfo : public TPersistent {
 public:
  TBindingInfo() { Claim(); }
  TBindingInfo(int FactIndex, std::string SlotIndex, int SubIndex)
      : FSubIndex(SubIndex), FFactIndex(FactIndex), FSlotIndex(std::move(SlotIndex)) {
    Claim();
  }

  int SubIndex() const noexcept { return FSubIndex; }
  void SetSubIndex(int Value) noexcept { FSubIndex = Value; }
  int FactIndex() const noexcept { return FFactIndex; }
  void SetFactIndex(int Value) noexcept { FFactIndex = Value; }
  const std::string& SlotIndex() const noexcept { return FSlotIndex; }
  void SetSlotIndex(const std::string& Value) {
    FSlotIndex = Value;
    FCachedTemplate = nullptr;
  }
  // The slot's position in the last template it was looked up in, kept by the reader: true and
  // Position when Template is that template.
  bool CachedSlot(const void* Template, int& Position) const noexcept {
    if (Template != FCachedTemplate) return false;
    Position = FCachedPosition;
    return true;
  }
  const void* CachedTemplate() const noexcept { return FCachedTemplate; }
  void CacheSlot(const void* Template, int Position) const noexcept {
    FCachedTemplate = Template;
    FCachedPosition = Position;
  }

  void Assign(TPersistent* Source) override;
  // Same class family, fact index, slot name (case-sensitive) and sub-index.
  virtual bool Equals(const TBindingInfo* Other) const;
  // "FactIdx=0 SlotIdx=colour", then " SubIdx=2" for a field of a multislot.
  virtual std::string ToString() const;

 private:
  void Claim() {
    if (GGoneObjectCount.load(std::memory_order_relaxed) != 0) ForgetGoneObject(this);
  }
  int FSubIndex = NoSubIndex;
  int FFactIndex = 0;
  std::string FSlotIndex;
  mutable const void* FCachedTemplate = nullptr;
  mutable int FCachedPosition = -1;
};

}  // namespace norvale
