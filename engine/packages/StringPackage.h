// The string package: string and symbol manipulation (str-cat, sub-string, upcase, ...).
//
// Every function is a TIEUserFunction that sets its name, comment, synopsis and argument limits
// in AfterConstruction and does its work in Call. Texts are bytes: lengths and positions count
// bytes (1-based), and case mapping touches the ASCII letters only, so UTF-8 text passes through
// unchanged.
#pragma once

#include "engine/functions/IEPackages.h"

namespace norvale {

class TStringPackage : public TUserPackage {
 public:
  using TUserPackage::TUserPackage;

 protected:
  // The inherited step, then one instance of each function class, in catalogue order.
  void CreateFunctions() override;
};

// A function of the string package: the metadata it sets after construction, and its body.
#define NORVALE_STRING_FUNCTION(Class)                                                  \
  class Class : public TIEUserFunction {                                                \
   public:                                                                              \
    void AfterConstruction() override;                                                  \
                                                                                        \
   protected:                                                                           \
    void Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) override; \
  };

// (lowcase <string-or-symbol-expression>): the text in lower case, of the argument's type.
NORVALE_STRING_FUNCTION(TLowerCaseFunction)
// (str-cat <lexeme-expression>*): the arguments' texts joined, as a string.
NORVALE_STRING_FUNCTION(TStrCatFunction)
// (str-compare <lexeme-expression> <lexeme-expression>): negative, zero or positive.
NORVALE_STRING_FUNCTION(TStrCompFunction)
// (str-index <lexeme-expression> <lexeme-expression>): where the first occurs in the second.
NORVALE_STRING_FUNCTION(TStrIndexFunction)
// (str-length <lexeme-expression>): the number of bytes of the text.
NORVALE_STRING_FUNCTION(TStrLengthFunction)
// (sub-string <start> <end> <lexeme-expression>): the bytes start..end, as a string.
NORVALE_STRING_FUNCTION(TSubStringFunction)
// (sym-cat <expression>*): the arguments' texts joined, as a symbol.
NORVALE_STRING_FUNCTION(TSymCatFunction)
// (upcase <lexeme-expression>): the text in upper case, of the argument's type.
NORVALE_STRING_FUNCTION(TUpperCaseFunction)

#undef NORVALE_STRING_FUNCTION

}  // namespace norvale
