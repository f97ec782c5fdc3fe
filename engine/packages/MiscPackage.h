// The miscellaneous package: engine-management commands (listing the facts, the agenda and the
// rules, ...).
//
// Every function is a TIEUserFunction that sets its name, comment, synopsis and argument limits
// in AfterConstruction and does its work in Call. The listings are printed on the default output
// (the console), each line and the closing total ending with CR LF.
#pragma once

#include "engine/functions/IEPackages.h"

namespace norvale {

class TMiscPackage : public TUserPackage {
 public:
  using TUserPackage::TUserPackage;

 protected:
  // The inherited step, then one instance of each function class, in catalogue order.
  void CreateFunctions() override;
};

// A function of the miscellaneous package: the metadata it sets after construction, and its body.
#define NORVALE_MISC_FUNCTION(Class)                                                    \
  class Class : public TIEUserFunction {                                                \
   public:                                                                              \
    void AfterConstruction() override;                                                  \
                                                                                        \
   protected:                                                                           \
    void Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) override; \
  };

// (agenda): prints the waiting activations in firing order and "for a total of N activations.";
// nil.
NORVALE_MISC_FUNCTION(TAgendaFunction)
// (facts [start [end [max]]]): prints the facts with their identifiers, sorted as text, and "For
// a total of N facts."; TRUE. The bounds are integers as written (not evaluated): start alone
// lists identifiers from start on; with end, start to end, at most max of them (in fact-base
// order; max 0 or less, or absent, sets no limit).
NORVALE_MISC_FUNCTION(TShowFactsFunction)
// (rules [logical-name]): prints every rule's printed form and "For a total of N rules." on the
// named output (the console by default); TRUE.
NORVALE_MISC_FUNCTION(TShowRulesFunction)

#undef NORVALE_MISC_FUNCTION

}  // namespace norvale
