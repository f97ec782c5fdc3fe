// What the numeric functions share: reading a number, the 32-bit integer result of a float
// accumulator, integer division, and the arithmetic errors for a float result that is not a
// finite number.
//
// A float result that is not finite although its operands were raises the arithmetic error that
// matches it: a NaN EInvalidOp, an infinity from a pole (x / 0, log 0, 0 ** -1) EZeroDivide, any
// other infinity EOverflow. Operands that are not finite themselves (only a host can make such a
// value; the reader refuses them) pass through unchecked.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include "engine/core/IEValue.h"
#include "platform/Exception.h"

namespace norvale::packages {

// What an infinite result of finite operands means.
enum TInfiniteResult {
  irOverflow,  // the true result is too large
  irPole       // the operation has a pole there (division by zero)
};

[[noreturn]] inline void RaiseNotFinite(double Result, TInfiniteResult Infinite) {
  if (std::isnan(Result)) throw EInvalidOp();
  if (Infinite == irPole) throw EZeroDivide();
  throw EOverflow();
}

// Result of an operation on Operand: Result itself when it is finite or Operand is not.
inline double CheckFinite(double Result, double Operand, TInfiniteResult Infinite = irOverflow) {
  if (std::isfinite(Result) || !std::isfinite(Operand)) [[likely]]
    return Result;
  RaiseNotFinite(Result, Infinite);
}

// Result of an operation on A and B: Result itself when it is finite or an operand is not.
inline double CheckFinite(double Result, double A, double B,
                          TInfiniteResult Infinite = irOverflow) {
  if (std::isfinite(Result) || !std::isfinite(A) || !std::isfinite(B)) [[likely]]
    return Result;
  RaiseNotFinite(Result, Infinite);
}

// Result of an operation on Operands: Result itself when it is finite or an operand is not.
inline double CheckFinite(double Result, std::initializer_list<double> Operands,
                          TInfiniteResult Infinite = irOverflow) {
  if (std::isfinite(Result)) [[likely]]
    return Result;
  for (double Operand : Operands)
    if (!std::isfinite(Operand)) return Result;
  RaiseNotFinite(Result, Infinite);
}

// A / B: EZeroDivide for a non-zero A over zero, EInvalidOp for 0 / 0, EOverflow when the quotient
// is too large.
inline double Divide(double A, double B) {
  return CheckFinite(A / B, A, B, B == 0 ? irPole : irOverflow);
}

// Value truncated toward zero to a 32-bit integer, keeping only the low 32 bits of a value out of
// range (2^32 + 5 gives 5, 2^31 gives -2^31). EInvalidOp for a NaN, EOverflow for an infinity.
inline int32_t WrapToInt32(double Value) {
  if (Value > -2147483649.0 && Value < 2147483648.0) [[likely]]
    return static_cast<int32_t>(Value);
  if (std::isnan(Value)) throw EInvalidOp();
  if (std::isinf(Value)) throw EOverflow();
  // Both steps are exact: the truncated value is an integer, and fmod of integers is exact.
  double Low = std::fmod(std::trunc(Value), 4294967296.0);
  if (Low < 0) Low += 4294967296.0;
  return static_cast<int32_t>(static_cast<uint32_t>(Low));
}

// A / B truncated toward zero; EDivByZero when B is 0. The minimum over -1 wraps to itself.
inline int32_t IntegerDivide(int32_t A, int32_t B) {
  if (B == 0) throw EDivByZero();
  if (B == -1) return static_cast<int32_t>(0u - static_cast<uint32_t>(A));
  return A / B;
}

// The remainder of A / B, with the sign of A; EDivByZero when B is 0.
inline int32_t IntegerModulo(int32_t A, int32_t B) {
  if (B == 0) throw EDivByZero();
  if (B == -1) return 0;
  return A % B;
}

// The absolute value of A; the minimum is its own absolute value (it wraps).
inline int32_t IntegerAbs(int32_t A) {
  return A < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(A)) : A;
}

// The numeric reading of Value (AsNumeric), with a quick way for integers.
inline double NumericOf(const TIEValue& Value) {
  return Value.DType() == dtInteger ? static_cast<double>(Value.AsInteger()) : Value.AsNumeric();
}

}  // namespace norvale::packages
