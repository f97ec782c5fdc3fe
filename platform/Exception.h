// The framework's exception classes.
#pragma once

#include <exception>
#include <string>

namespace norvale {

class TPersistent;

// Base of every exception the system raises: a std::exception with a settable message.
class Exception : public std::exception {
 public:
  explicit Exception(std::string Message = {}) : FMessage(std::move(Message)) {}
  ~Exception() override;

  const std::string& Message() const noexcept { return FMessage; }
  void SetMessage(std::string Value) { FMessage = std::move(Value); }
  const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  std::string FMessage;
};

// The silent abort: callers that catch exceptions to report them let this one pass unseen.
class EAbort : public Exception {
 public:
  using Exception::Exception;
};

class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

class EInvalidCast : public Exception {
 public:
  explicit EInvalidCast(std::string Message = "Invalid class typecast")
      : Exception(std::move(Message)) {}
};

class EListError : public Exception {
 public:
  using Exception::Exception;
};

class EClassNotFound : public Exception {
 public:
  using Exception::Exception;
};

class EComponentError : public Exception {
 public:
  using Exception::Exception;
};

class EStreamError : public Exception {
 public:
  using Exception::Exception;
};

// Arithmetic errors: an integer division by zero, and the floating-point faults of a result that
// is not a finite number. Catching EMathError catches them all.
class EMathError : public Exception {
 public:
  using Exception::Exception;
};

// An integer division or remainder by zero.
class EDivByZero : public EMathError {
 public:
  explicit EDivByZero(std::string Message = "Division by zero") : EMathError(std::move(Message)) {}
};

// A floating-point division of a non-zero number by zero, or another pole (the logarithm of zero).
class EZeroDivide : public EMathError {
 public:
  explicit EZeroDivide(std::string Message = "Floating point division by zero")
      : EMathError(std::move(Message)) {}
};

// A floating-point operation without a real result (0 / 0, the square root of a negative number).
class EInvalidOp : public EMathError {
 public:
  explicit EInvalidOp(std::string Message = "Invalid floating point operation")
      : EMathError(std::move(Message)) {}
};

// A floating-point result too large to represent.
class EOverflow : public EMathError {
 public:
  explicit EOverflow(std::string Message = "Floating point overflow")
      : EMathError(std::move(Message)) {}
};

// "List index out of bounds (%d)": a position outside a list.
extern const char* const SListIndexError;
[[noreturn]] void RaiseListIndexError(long long Index);

// "Cannot assign a %s to a %s": an assignment between unrelated classes.
extern const char* const SAssignError;
std::string AssignErrorMessage(const TPersistent* Source, const TPersistent* Dest);
[[noreturn]] void RaiseAssignError(const TPersistent* Source, const TPersistent* Dest);

}  // namespace norvale
