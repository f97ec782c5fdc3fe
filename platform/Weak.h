// Weak handles to components: a counted object that outlives a component reaches it through a
// Weak<T>, which reads nil from the moment the component starts to be destroyed.
#pragma once

#include "platform/Classes.h"

namespace norvale {

// A handle to a T that is (usually) a component. Reads nil once that component is being
// destroyed. A target that is no component has no way to announce its end: it is held as a plain
// pointer and must outlive its handles.
template <class T>
class Weak {
 public:
  Weak() noexcept = default;
  Weak(std::nullptr_t) noexcept {}
  Weak(T* Target) : FPtr(Target), FLink(LinkOf(Target)) {}
  Weak& operator=(T* Target) {
    FPtr = Target;
    FLink = LinkOf(Target);
    return *this;
  }

  // The target; nil for none or for one that is gone.
  T* Get() const noexcept { return FLink && !FLink->Alive() ? nullptr : FPtr; }
  T* operator->() const noexcept { return Get(); }
  explicit operator bool() const noexcept { return Get() != nullptr; }
  // There was a target and it is gone.
  bool Lost() const noexcept { return FLink && !FLink->Alive(); }
  bool operator==(const T* P) const noexcept { return Get() == P; }
  bool operator!=(const T* P) const noexcept { return Get() != P; }
  bool operator==(const Weak& O) const noexcept { return Get() == O.Get(); }
  bool operator!=(const Weak& O) const noexcept { return Get() != O.Get(); }

 private:
  static Ref<TLifeLink> LinkOf(T* Target) {
    if (!Target) return nullptr;
    if (auto* C = dynamic_cast<const TComponent*>(Target)) return C->LifeLink();
    return nullptr;
  }
  T* FPtr = nullptr;
  Ref<TLifeLink> FLink;
};

}  // namespace norvale
