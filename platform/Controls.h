// The visual framework's base classes, as far as the engine needs them: controls that sit in a
// windowed parent, and actions that run when executed. The classes here are abstract stand-ins;
// a GUI layer derives its own concrete controls from them and registers those classes by name.
#pragma once

#include <string>
#include <vector>

#include "platform/Classes.h"

namespace norvale {

class TWinControl;

// A visual control: a component that is shown inside a windowed parent control. A GUI layer
// supplies the drawing (Invalidate); the parent link here only keeps itself consistent.
class TControl : public TComponent {
 public:
  explicit TControl(TComponent* Owner) : TComponent(Owner) {}
  ~TControl() override;

  TWinControl* Parent() const noexcept { return FParent; }
  // Moves the control into Value's controls (out of its old parent's); nil takes it out. A
  // control cannot become a child of itself or of one of its own children (EComponentError).
  virtual void SetParent(TWinControl* Value);

  const std::string& Caption() const noexcept { return FCaption; }
  void SetCaption(const std::string& Value);
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool Value);

  // Asks the toolkit to draw the control again.
  virtual void Invalidate() = 0;

 private:
  friend class TWinControl;
  TWinControl* FParent = nullptr;
  std::string FCaption;
  bool FVisible = true;
};

// A control that can hold other controls.
class TWinControl : public TControl {
 public:
  using TControl::TControl;
  // The child controls stay with their owners; they only lose their parent.
  ~TWinControl() override;

  int ControlCount() const noexcept { return static_cast<int>(FControls.size()); }
  TControl* Controls(int Index) const;
  // Whether this control is Control or lies inside it.
  bool ContainedIn(const TControl* Control) const noexcept;

 private:
  friend class TControl;
  std::vector<TControl*> FControls;
};

// An action: a command that menus, buttons and code execute. Execute runs OnExecute and reports
// whether anything handled the action; a descendant may handle it itself.
class TBasicAction : public TComponent {
 public:
  using TComponent::TComponent;
  virtual bool Execute();

  TNotifyEvent OnExecute;
};

}  // namespace norvale
