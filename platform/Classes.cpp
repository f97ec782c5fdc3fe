/*
 * Provides the object runtime the library builds on: helpers that raise list and assignment
 * errors, a registry of objects known to be destroyed, readable class names, double-dispatch
 * assignment, and the component ownership tree. An owner holds its children as raw pointers and
 * frees them in DestroyComponents. Destruction should go through Free: BeforeDestruction does the
 * teardown while the object is still whole, and the destructor repeats it only when that step did
 * not run. Free-notification links are symmetric, so each of the two components keeps the other in
 * its list. Notification is passed on only to owned components that turned on sibling
 * notifications.
 */
#include "platform/Classes.h"

#include <mutex>
#include <unordered_map>

#include <algorithm>
#include <cctype>
#include <cxxabi.h>
#include <memory>

#include "platform/Format.h"

namespace norvale {

const char* const SAssignError = "Cannot assign a %s to a %s";
const char* const SListIndexError = "List index out of bounds (%d)";

void RaiseListIndexError(long long Index) { throw EListError(Format(SListIndexError, {Index})); }

Exception::~Exception() = default;

// A null pointer on either side is named "nil" in the message.
std::string AssignErrorMessage(const TPersistent* Source, const TPersistent* Dest) {
  return Format(SAssignError, {Source ? Source->ClassName() : std::string("nil"),
                               Dest ? Dest->ClassName() : std::string("nil")});
}

void RaiseAssignError(const TPersistent* Source, const TPersistent* Dest) {
  throw EConvertError(AssignErrorMessage(Source, Dest));
}

TObject::~TObject() = default;

// --- objects known to be gone ----------------------------------------------------------------

std::atomic<int> GGoneObjectCount{0};

namespace {
std::mutex& GoneMutex() {
  static std::mutex M;
  return M;
}
std::unordered_map<const TObject*, std::string>& GoneObjects() {
  static std::unordered_map<const TObject*, std::string> Map;
  return Map;
}
}  // namespace

// Noting the same pointer again overwrites its class name. The atomic count mirrors the map size
// so that lookups can skip the lock.
void NoteGoneObject(const TObject* Obj, std::string ClassName) {
  if (!Obj) return;
  std::lock_guard<std::mutex> Lock(GoneMutex());
  GoneObjects()[Obj] = std::move(ClassName);
  GGoneObjectCount.store(static_cast<int>(GoneObjects().size()), std::memory_order_relaxed);
}

std::optional<std::string> GoneObjectClass(const TObject* Obj) {
  // Fast path: while nothing is registered, the relaxed count is 0 and no lock is taken.
  if (!Obj || GGoneObjectCount.load(std::memory_order_relaxed) == 0) return std::nullopt;
  std::lock_guard<std::mutex> Lock(GoneMutex());
  auto It = GoneObjects().find(Obj);
  if (It == GoneObjects().end()) return std::nullopt;
  return It->second;
}

// The count is stored only when an entry was actually erased.
void ForgetGoneObject(const TObject* Obj) {
  std::lock_guard<std::mutex> Lock(GoneMutex());
  if (GoneObjects().erase(Obj))
    GGoneObjectCount.store(static_cast<int>(GoneObjects().size()), std::memory_order_relaxed);
}

// Example: "norvale::Weak<norvale::IFuzzyParser>" becomes "Weak<norvale::IFuzzyParser>", because
// the search for "::" starts at the first '<'. When demangling fails (Status not 0), the raw
// mangled name is used.
std::string TObject::ClassNameOf(const std::type_info& Type) {
  int Status = 0;
  std::unique_ptr<char, void (*)(void*)> Demangled(
      abi::__cxa_demangle(Type.name(), nullptr, nullptr, &Status), std::free);
  std::string Name = (Status == 0 && Demangled) ? Demangled.get() : Type.name();
  // Strip namespaces and template arguments' namespaces of the outer name.
  size_t Angle = Name.find('<');
  size_t Colon = Name.rfind("::", Angle == std::string::npos ? std::string::npos : Angle);
  if (Colon != std::string::npos) Name = Name.substr(Colon + 2);
  return Name;
}

std::string TObject::ClassName() const { return ClassNameOf(typeid(*this)); }

// BeforeDestruction runs before delete, so its virtual calls still reach the most derived class.
void Free(TObject* Obj) {
  if (!Obj) return;
  Obj->BeforeDestruction();
  delete Obj;
}

// Double dispatch: the source's AssignTo decides whether it can copy into this object, and the
// base AssignTo raises EConvertError naming both classes.
void TPersistent::Assign(TPersistent* Source) {
  if (Source)
    Source->AssignTo(this);
  else
    RaiseAssignError(nullptr, this);
}

void TPersistent::AssignTo(TPersistent* Dest) { RaiseAssignError(this, Dest); }

void TPersistent::DefineProperties(TFiler&) {}

// --- TComponent -----------------------------------------------------------------------------

TComponent::TComponent(TComponent* Owner) {
  if (Owner) Owner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Normally BeforeDestruction did all of this while the object was still whole; a component
  // deleted directly gets the same treatment here.
  if (!FTornDown) {
    FTornDown = true;
    MarkDestroying();
    NotifyFreeNotifies();
    DestroyComponents();
    if (FOwner) FOwner->RemoveComponent(this);
  }
  // Drop links that were made after BeforeDestruction.
  while (!FFreeNotifies.empty()) {
    TComponent* C = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    auto& L = C->FFreeNotifies;
    L.erase(std::remove(L.begin(), L.end(), this), L.end());
  }
  // Children added after BeforeDestruction are freed here, and the owner's list is cleaned without
  // any notification.
  DestroyComponents();
  if (FOwner) FOwner->Remove(this);
  if (FLifeLink) FLifeLink->End();
}

void TComponent::BeforeDestruction() {
  if (FTornDown) return;
  FTornDown = true;
  MarkDestroying();
  NotifyFreeNotifies();
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

// Created on first use. When it is made during destruction it is ended at once, so holders still
// see the component as gone.
const Ref<TLifeLink>& TComponent::LifeLink() const {
  if (!FLifeLink) {
    FLifeLink = Ref<TLifeLink>(new TLifeLink);
    if (Destroying()) FLifeLink->End();
  }
  return FLifeLink;
}

// Recurses, so every descendant is marked and every life link ended before any child is freed.
void TComponent::MarkDestroying() {
  FState.Include(csDestroying);
  if (FLifeLink) FLifeLink->End();
  for (TComponent* C : FComponents) C->MarkDestroying();
}

// Each link is removed from both lists before Notification runs, so a handler that touches the
// links cannot meet this one again.
void TComponent::NotifyFreeNotifies() {
  while (!FFreeNotifies.empty()) {
    TComponent* C = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    auto& L = C->FFreeNotifies;
    L.erase(std::remove(L.begin(), L.end(), this), L.end());
    C->Notification(this, opRemove);
  }
}

TComponent* TComponent::Components(int Index) const {
  if (Index < 0 || Index >= ComponentCount()) RaiseListIndexError(Index);
  return FComponents[Index];
}

// Gives -1 both when there is no owner and when this component is not in its owner's list.
int TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  auto& L = FOwner->FComponents;
  auto It = std::find(L.begin(), L.end(), this);
  return It == L.end() ? -1 : static_cast<int>(It - L.begin());
}

// An empty name never matches. Names are compared with SameText, and the first match in insertion
// order wins.
TComponent* TComponent::FindComponent(const std::string& Name) const {
  if (Name.empty()) return nullptr;
  for (TComponent* C : FComponents)
    if (SameText(C->FName, Name)) return C;
  return nullptr;
}

namespace {
// A letter or underscore comes first, then letters, digits or underscores: "_a1" passes, "1a"
// fails.
bool IsValidIdent(const std::string& S) {
  if (S.empty()) return false;
  if (!(std::isalpha(static_cast<unsigned char>(S[0])) || S[0] == '_')) return false;
  for (char C : S)
    if (!(std::isalnum(static_cast<unsigned char>(C)) || C == '_')) return false;
  return true;
}
}  // namespace

// The empty name is always allowed and skips the sibling uniqueness check.
void TComponent::SetName(const std::string& Value) {
  if (FName == Value) return;
  if (!Value.empty() && !IsValidIdent(Value))
    throw EComponentError(Format("''%s'' is not a valid component name", {Value}));
  if (FOwner && !Value.empty()) {
    TComponent* Other = FOwner->FindComponent(Value);
    if (Other && Other != this)
      throw EComponentError(Format("A component named %s already exists", {Value}));
  }
  FName = Value;
}

// Checks no names and sends no notification; InsertComponent does those before calling it.
void TComponent::Insert(TComponent* C) {
  FComponents.push_back(C);
  if (C->FSiblingNotifications) FListeners.push_back(C);
  C->FOwner = this;
}

namespace {
// Erases C from L, searching from the end: components mostly go in the reverse of their coming.
bool EraseFromBack(std::vector<TComponent*>& L, TComponent* C) {
  auto It = std::find(L.rbegin(), L.rend(), C);
  if (It == L.rend()) return false;
  L.erase(std::next(It).base());
  return true;
}
}  // namespace

// Bumping FListenerRemovals tells a running Notification loop that its snapshot may hold a freed
// sibling.
void TComponent::Remove(TComponent* C) {
  EraseFromBack(FComponents, C);
  if (EraseFromBack(FListeners, C)) ++FListenerRemovals;
  C->FOwner = nullptr;
}

// Keeps the owner's listener list in step with the flag. With no owner, only the flag changes.
void TComponent::SetSiblingNotifications(bool Value) {
  if (Value == FSiblingNotifications) return;
  FSiblingNotifications = Value;
  if (!FOwner) return;
  if (Value) {
    FOwner->FListeners.push_back(this);
  } else if (EraseFromBack(FOwner->FListeners, this)) {
    ++FOwner->FListenerRemovals;
  }
}

// Re-inserting under the same owner does nothing. A name clash raises before the component leaves
// its old owner, and the old owner is told of the removal through RemoveComponent.
void TComponent::InsertComponent(TComponent* Component) {
  if (!Component || Component->FOwner == this) return;
  if (!Component->FName.empty() && FindComponent(Component->FName))
    throw EComponentError(Format("A component named %s already exists", {Component->FName}));
  if (Component->FOwner) Component->FOwner->RemoveComponent(Component);
  Insert(Component);
  if (FState.Contains(csDesigning)) Component->SetDesigning(true);
  Notification(Component, opInsert);
}

// Notification comes before Remove, so listeners still see the component as owned by this one.
void TComponent::RemoveComponent(TComponent* Component) {
  if (!Component || Component->FOwner != this) return;
  Notification(Component, opRemove);
  Remove(Component);
}

// Takes the last child each time, because freeing one child may remove others from the list.
void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* C = FComponents.back();
    Remove(C);
    Free(C);
  }
}

// Adds the link on both sides and avoids duplicates in either list. Linking to itself is ignored.
void TComponent::FreeNotification(TComponent* Component) {
  if (!Component || Component == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), Component) == FFreeNotifies.end())
    FFreeNotifies.push_back(Component);
  auto& L = Component->FFreeNotifies;
  if (std::find(L.begin(), L.end(), this) == L.end()) L.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* Component) {
  if (!Component) return;
  FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), Component),
                      FFreeNotifies.end());
  auto& L = Component->FFreeNotifies;
  L.erase(std::remove(L.begin(), L.end(), this), L.end());
}

// On opRemove the link is dropped first, so the departing component is never notified again later.
void TComponent::Notification(TComponent* Component, TOperation Operation) {
  if (Operation == opRemove && Component) RemoveFreeNotification(Component);
  if (FListeners.empty()) return;
  // Pass the news on to owned components; copy first, a handler may free siblings. A sibling
  // gone meanwhile is skipped: only after a removal is it worth looking each one up.
  std::vector<TComponent*> Snapshot = FListeners;
  const uint64_t Removals = FListenerRemovals;
  for (TComponent* C : Snapshot) {
    // A component is not told about itself.
    if (C == Component) continue;
    if (FListenerRemovals != Removals &&
        std::find(FListeners.begin(), FListeners.end(), C) == FListeners.end())
      continue;
    C->Notification(Component, Operation);
  }
}

// With Children the flag spreads through every descendant.
void TComponent::SetDesigning(bool Value, bool Children) {
  if (Value)
    FState.Include(csDesigning);
  else
    FState.Exclude(csDesigning);
  if (Children)
    for (TComponent* C : FComponents) C->SetDesigning(Value, true);
}

void TComponent::SetLoading(bool Value) {
  if (Value)
    FState.Include(csLoading);
  else
    FState.Exclude(csLoading);
}

void TComponent::Loaded() { FState.Exclude(csLoading); }

}  // namespace norvale
