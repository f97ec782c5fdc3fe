// The trigonometry package: trigonometric, hyperbolic and inverse functions, angle-unit
// conversions, and distances between points given as multifields. Angles are in radians and every
// function answers a float.
//
// Arguments are read as numbers (AsNumeric). A result that is not a finite number although the
// arguments were raises the arithmetic error of the math package (MathSupport.h): a value outside
// a function's domain EInvalidOp ((acos 2), (atan2 0 0) at the origin), a pole EZeroDivide
// ((csc 0), (coth 0), (atanh 1)), a result too large EOverflow ((cosh 1000)).
//
// acsc and asec answer in (0, pi/2] and (pi, 3pi/2] (acsc), [0, pi/2) and [pi, 3pi/2) (asec): a
// negative argument gives pi plus the principal value of its absolute value. atan2 takes X then Y,
// the point whose angle it answers. The distances accumulate in extended precision.
#pragma once

#include "engine/functions/IEPackages.h"

namespace norvale {

class TTrigonometryPackage : public TUserPackage {
 public:
  using TUserPackage::TUserPackage;

 protected:
  // The inherited step, then one instance of each function class, in catalogue order.
  void CreateFunctions() override;
};

// A function of the trigonometry package: the metadata it sets after construction, and its body.
#define NORVALE_TRIGONOMETRY_FUNCTION(Class)                                            \
  class Class : public TIEUserFunction {                                                \
   public:                                                                              \
    void AfterConstruction() override;                                                  \
                                                                                        \
   protected:                                                                           \
    void Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) override; \
  };

NORVALE_TRIGONOMETRY_FUNCTION(TACosFunction)               // acos
NORVALE_TRIGONOMETRY_FUNCTION(TACosHFunction)              // acosh
NORVALE_TRIGONOMETRY_FUNCTION(TACotFunction)               // acot
NORVALE_TRIGONOMETRY_FUNCTION(TACotHFunction)              // acoth
NORVALE_TRIGONOMETRY_FUNCTION(TACscFunction)               // acsc
NORVALE_TRIGONOMETRY_FUNCTION(TACscHFunction)              // acsch
NORVALE_TRIGONOMETRY_FUNCTION(TASecFunction)               // asec
NORVALE_TRIGONOMETRY_FUNCTION(TASecHFunction)              // asech
NORVALE_TRIGONOMETRY_FUNCTION(TASinFunction)               // asin
NORVALE_TRIGONOMETRY_FUNCTION(TASinHFunction)              // asinh
NORVALE_TRIGONOMETRY_FUNCTION(TATanFunction)               // atan
NORVALE_TRIGONOMETRY_FUNCTION(TATan2Function)              // atan2
NORVALE_TRIGONOMETRY_FUNCTION(TATanHFunction)              // atanh
NORVALE_TRIGONOMETRY_FUNCTION(TCosFunction)                // cos
NORVALE_TRIGONOMETRY_FUNCTION(TCosHFunction)               // cosh
NORVALE_TRIGONOMETRY_FUNCTION(TCotFunction)                // cot
NORVALE_TRIGONOMETRY_FUNCTION(TCotHFunction)               // coth
NORVALE_TRIGONOMETRY_FUNCTION(TCscFunction)                // csc
NORVALE_TRIGONOMETRY_FUNCTION(TCscHFunction)               // csch
NORVALE_TRIGONOMETRY_FUNCTION(TCycleRadFunction)           // cycle-rad
NORVALE_TRIGONOMETRY_FUNCTION(TDegGradFunction)            // deg-grad
NORVALE_TRIGONOMETRY_FUNCTION(TDegRadFunction)             // deg-rad
NORVALE_TRIGONOMETRY_FUNCTION(TDistanceFunction)           // distance
NORVALE_TRIGONOMETRY_FUNCTION(TDistanceSqrFunction)        // distance-sqr
NORVALE_TRIGONOMETRY_FUNCTION(TDistanceManhattanFunction)  // distance-manhattan
NORVALE_TRIGONOMETRY_FUNCTION(TGradDegFunction)            // grad-deg
NORVALE_TRIGONOMETRY_FUNCTION(TGradRadFunction)            // grad-rad
NORVALE_TRIGONOMETRY_FUNCTION(THypotenuseFunction)         // hypotenuse
NORVALE_TRIGONOMETRY_FUNCTION(TRadCycleFunction)           // rad-cycle
NORVALE_TRIGONOMETRY_FUNCTION(TRadDegFunction)             // rad-deg
NORVALE_TRIGONOMETRY_FUNCTION(TRadGradFunction)            // rad-grad
NORVALE_TRIGONOMETRY_FUNCTION(TSecFunction)                // sec
NORVALE_TRIGONOMETRY_FUNCTION(TSecHFunction)               // sech
NORVALE_TRIGONOMETRY_FUNCTION(TSinFunction)                // sin
NORVALE_TRIGONOMETRY_FUNCTION(TSinHFunction)               // sinh
NORVALE_TRIGONOMETRY_FUNCTION(TTanFunction)                // tan
NORVALE_TRIGONOMETRY_FUNCTION(TTanHFunction)               // tanh

#undef NORVALE_TRIGONOMETRY_FUNCTION

}  // namespace norvale
