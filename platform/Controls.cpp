/*
 * Keeps the link between a control and its windowed parent consistent in both directions.
 * SetParent moves a control from one parent's FControls list to another's, and the destructors of
 * the child and of the parent each clear their own side. The file also runs actions and registers
 * the three classes with their streamed property and event.
 */
#include "platform/Controls.h"

#include <algorithm>

#include "platform/TypeInfo.h"

namespace norvale {

// Taking the control out of its parent's list here means the parent never holds a pointer to a
// freed control.
TControl::~TControl() { SetParent(nullptr); }

void TControl::SetParent(TWinControl* Value) {
  if (Value == FParent) return;
  // ContainedIn walks up from Value through its parents. If it meets this control, the move would
  // create a parent cycle.
  if (Value && Value->ContainedIn(this))
    throw EComponentError("A control cannot be its own parent or the parent of its parent");
  if (FParent) {
    auto& L = FParent->FControls;
    L.erase(std::remove(L.begin(), L.end(), this), L.end());
  }
  FParent = Value;
  if (Value) Value->FControls.push_back(this);
}

void TControl::SetCaption(const std::string& Value) { FCaption = Value; }

void TControl::SetVisible(bool Value) { FVisible = Value; }

TWinControl::~TWinControl() {
  // Only the children's back pointers are cleared. A child that is freed later then finds no
  // parent list to edit.
  for (TControl* C : FControls) C->FParent = nullptr;
  FControls.clear();
}

TControl* TWinControl::Controls(int Index) const {
  if (Index < 0 || Index >= ControlCount()) RaiseListIndexError(Index);
  return FControls[Index];
}

bool TWinControl::ContainedIn(const TControl* Control) const noexcept {
  for (const TControl* C = this; C; C = C->Parent())
    if (C == Control) return true;
  return false;
}

bool TBasicAction::Execute() {
  if (!OnExecute) return false;
  OnExecute(this);
  return true;
}

namespace {
const bool Registered =
    (RegisterClass<TControl, TComponent>("TControl")
         .Property("Caption", &TControl::Caption, &TControl::SetCaption, std::string())
         .Property("Visible", &TControl::Visible, &TControl::SetVisible, true),
     RegisterClass<TWinControl, TControl>("TWinControl"),
     RegisterClass<TBasicAction, TComponent>("TBasicAction")
         .Event("OnExecute", &TBasicAction::OnExecute, "TNotifyEvent"),
     true);
}  // namespace

}  // namespace norvale
