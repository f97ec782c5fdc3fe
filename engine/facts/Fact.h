// Facts: records of slot values that conform to a fact template.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/facts/FactTemplate.h"

namespace norvale {

// A fact. Its values are a flat table indexed by the template's slot positions, so reading a slot
// on the match path costs an index. A slot that was never set reads as a copy of its default.
// A fact belongs to the engine of its template, which runs on one thread at a time: facts are
// counted without atomic instructions (every partial match holding a fact counts it).
class TFact : public TCloneable {
 public:
  explicit TFact(const IFactTemplate& Template = nullptr);
  TFact(const IFactTemplate& Template, const IFact& Source);
  ~TFact() override;

  // Facts are made for every assertion and copy: they come from a pool of blocks.
  static void* operator new(std::size_t Size);
  static void operator delete(void* Block, std::size_t Size) noexcept;
  void AddRef() const noexcept { AddLocalRef(); }
  void Release() const noexcept { ReleaseLocal(); }

  int32_t ID() const noexcept { return FID; }
  virtual void SetID(int32_t Value) { FID = Value; }
  // Which restructured copy of a fact this is (multifield matching makes several copies of one
  // fact, each with the fact's ID; the network numbers the splits, so that the same split of a
  // fact gets the same number and no other split does); 0 for the fact itself.
  int32_t Segment() const noexcept { return FSegment; }
  void SetSegment(int32_t Value) noexcept { FSegment = Value; }
  const IFactTemplate& Template() const noexcept { return FTemplate; }
  TFactTemplate* TemplatePtr() const noexcept { return FTemplate.Get(); }
  virtual void SetTemplate(const IFactTemplate& Value);

  // The value of a slot ("No such slot name" for a name that is no slot of the template).
  IIEValue GetValue(const std::string& Name);
  bool ContainsKey(const std::string& Name, IIEValue& Value);
  virtual void SetValue(const std::string& Name, const IIEValue& Value);
  // SetValue for a slot of the fact's template, found already.
  void SetSlotValue(TFactSlot& Slot, const IIEValue& Value);
  // The value at a slot position (a copy of the default is stored first when there is none);
  // nil for a position that holds no slot.
  // Inlined everywhere: join scans read a slot of every fact they meet.
  __attribute__((always_inline)) const IIEValue& ValueAt(int Index) {
    if (static_cast<uint32_t>(Index) < FValueCount && FValues[Index]) [[likely]]
      return FValues[Index];
    return DefaultValueAt(Index);
  }
  // The stored value at a position without filling defaults (nil when none).
  const IIEValue& StoredValueAt(int Index) const noexcept {
    static const IIEValue None;
    return static_cast<uint32_t>(Index) < FValueCount ? FValues[Index] : None;
  }
  // Stores a value at a slot position without checks (the caller validated it).
  void PutValueAt(int Index, const IIEValue& Value);
  std::vector<std::string> GetSlotNames() const;
  std::vector<IIEValue> GetSlotValues();
  void AssignValues(const IFact& Fact);
  void ClearValues() noexcept { TakeValues(nullptr, 0); }

  IFact Clone() const;
  // Clone, but a list value (one with a list) at a slot position is this fact's own value, not a
  // copy: for a caller that replaces each such value at once (TIEContext::ResolvedCopy).
  IFact CloneSharingLists() const;
  ICloneable CloneObject() const override { return Clone(); }
  void Assign(TPersistent* Source) override;
  void AssignFrom(const TCloneable* Source) override;
  // Same template object and equal values slot by slot; fuzzy slots are not compared.
  bool Equals(const TCloneable* Other) const override;
  bool Equals(const TFact& Other) const;
  int32_t GetHashCode() const override;
  std::string GetToString() const override;
  // "f-007 (colour red )": the ID padded to the digits of the engine's next fact ID.
  std::string GetToIDString() const;
  std::string ToString() const { return GetToString(); }

 private:
  void CopyFrom(const TFact& Source, bool ShareLists = false);
  // ValueAt for a position that holds no value yet.
  const IIEValue& DefaultValueAt(int Index);
  IIEValue& Entry(int Index);
  IIEValue CheckedValue(TFactSlot* Slot, const IIEValue& Value) const;
  // Puts an array of Count values from the pool of value arrays in place of the fact's own, which
  // is freed.
  void TakeValues(IIEValue* Values, uint32_t Count) noexcept;
  friend class TFacts;
  // The values by slot position (nil where a slot holds none yet), an array from the pool of value
  // arrays. The count is the first member, so that it lies in the tail of the base.
  uint32_t FValueCount = 0;
  IIEValue* FValues = nullptr;
  int32_t FID = -1;
  int32_t FSegment = 0;
  int32_t FBaseSlot = -1;  // the fact base's slot while asserted
  int32_t FBaseKey = 0;    // and the key its duplicate index holds it under
  IFactTemplate FTemplate;
};

// Folds the printed form of a value into a running string hash (h = h * 31 + byte) without
// building the text.
uint32_t FoldPrintedHash(uint32_t Hash, const TIEValue& Value);

}  // namespace norvale
