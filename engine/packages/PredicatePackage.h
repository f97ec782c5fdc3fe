// The predicate package: type tests (evenp, oddp, get-type and the ten type predicates such as
// numberp).
//
// Every function is a TIEUserFunction that sets its name, comment, synopsis and argument limits
// in AfterConstruction and does its work in Call. The ten type predicates are instances of one
// class, TVerifyTypePFunction, each made with its name and the set of types it accepts.
#pragma once

#include <iosfwd>

#include "engine/functions/IEPackages.h"

namespace norvale {

class TPredicatePackage : public TUserPackage {
 public:
  using TUserPackage::TUserPackage;

 protected:
  // The inherited step, then one instance of each function class, in catalogue order.
  void CreateFunctions() override;
};

// A function of the predicate package: the metadata it sets after construction, and its body.
#define NORVALE_PREDICATE_FUNCTION(Class)                                               \
  class Class : public TIEUserFunction {                                                \
   public:                                                                              \
    void AfterConstruction() override;                                                  \
                                                                                        \
   protected:                                                                           \
    void Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) override; \
  };

// (evenp <numeric-expression>): TRUE when the argument read as an integer is even.
NORVALE_PREDICATE_FUNCTION(TEvenPFunction)
// (oddp <numeric-expression>): TRUE when the argument read as an integer is odd.
NORVALE_PREDICATE_FUNCTION(TOddPFunction)
// (get-type <expression>): the symbol naming the type of the argument's value, dtInteger, ...
NORVALE_PREDICATE_FUNCTION(TGetValueTypeFunction)

#undef NORVALE_PREDICATE_FUNCTION

// A type test of one argument: TRUE when the value's type is one of ValueTypes, else FALSE.
// Its comment lists the accepted types and is rebuilt whenever the function name is set.
class TVerifyTypePFunction : public TIEUserFunction {
 public:
  // No name and no types: the form the class registry creates before reading a stream.
  TVerifyTypePFunction() = default;
  // The set is stored before the name is applied, so that the comment lists the set.
  TVerifyTypePFunction(const TIEName& Name, TIETypes Types);
  void AfterConstruction() override;

  TIETypes ValueTypes() const noexcept { return FValueTypes; }
  // Leaves the comment as it is; the next SetFunctionName describes the new set.
  void SetValueTypes(TIETypes Value) noexcept { FValueTypes = Value; }
  // The inherited renaming, then the comment built from ValueTypes.
  void SetFunctionName(const TIEName& Value) override;

  // From another type test: ValueTypes, then the inherited assignment.
  void Assign(TPersistent* Source) override;
  // The inherited data, then ValueTypes as one 32-bit integer on a line of its own.
  void WriteData(std::ostream& Writer) const override;
  void ReadData(std::istream& Reader) override;

 protected:
  void Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) override;

 private:
  TIETypes FValueTypes;
};

}  // namespace norvale
