// The math package: arithmetic, rounding, logarithms and random numbers.
//
// The mixed arithmetic (+, -, *, max, min) works in a double accumulator and answers an integer
// unless a float argument took part; an integer answer keeps the low 32 bits of the truncated
// accumulator. Integer division by zero raises EDivByZero, and a float result that is not a finite
// number raises the matching arithmetic error (MathSupport.h).
#pragma once

#include "engine/functions/IEPackages.h"

namespace norvale {

class TMathPackage : public TUserPackage {
 public:
  using TUserPackage::TUserPackage;

 protected:
  // The inherited step, then one instance of each function class, in catalogue order.
  void CreateFunctions() override;
};

// A function of the math package: the metadata it sets after construction, and its body.
#define NORVALE_MATH_FUNCTION(Class)                                                    \
  class Class : public TIEUserFunction {                                                \
   public:                                                                              \
    void AfterConstruction() override;                                                  \
                                                                                        \
   protected:                                                                           \
    void Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) override; \
  };

NORVALE_MATH_FUNCTION(TAbsFunction)            // abs
NORVALE_MATH_FUNCTION(TIntegerDivideFunction)  // div
NORVALE_MATH_FUNCTION(TDivideFunction)         // /
NORVALE_MATH_FUNCTION(TExpFunction)            // exp
NORVALE_MATH_FUNCTION(TExptFunction)           // **
NORVALE_MATH_FUNCTION(TFloatFunction)          // float
NORVALE_MATH_FUNCTION(TIntegerFunction)        // integer
NORVALE_MATH_FUNCTION(TLogFunction)            // log
NORVALE_MATH_FUNCTION(TLog10Function)          // log10
NORVALE_MATH_FUNCTION(TMaxFunction)            // max
NORVALE_MATH_FUNCTION(TMinFunction)            // min
NORVALE_MATH_FUNCTION(TMinusFunction)          // -
NORVALE_MATH_FUNCTION(TModFunction)            // mod
NORVALE_MATH_FUNCTION(TPiFunction)             // PI
NORVALE_MATH_FUNCTION(TPlusFunction)           // +
NORVALE_MATH_FUNCTION(TRandomFunction)         // random
NORVALE_MATH_FUNCTION(TRandomizeFunction)      // randomize
NORVALE_MATH_FUNCTION(TRoundFunction)          // round
NORVALE_MATH_FUNCTION(TSeedFunction)           // seed
NORVALE_MATH_FUNCTION(TSqrtFunction)           // sqrt
NORVALE_MATH_FUNCTION(TTimesFunction)          // *

#undef NORVALE_MATH_FUNCTION

}  // namespace norvale
