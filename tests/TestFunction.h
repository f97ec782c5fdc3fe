// Host functions for tests, with the body given as a lambda: the library's TCallFunction and
// TLambdaFunction under the tests' names, and the triangle shape of the fuzzy package.
#pragma once

#include "engine/functions/FunctionCall.h"
#include "engine/functions/LambdaFunction.h"
#include "engine/rete/IEContext.h"

namespace norvale::test {

// TCallFunction's body gets the call as written (arguments unevaluated); TLambdaFunction's the
// arguments resolved in the calling context.
using norvale::TCallFunction;
using norvale::TLambdaFunction;

// The triangle shape of the fuzzy package ("tri left centre right"): a set named by the call's
// text, which is how a triangle term prints.
inline IUserFunction NewTriangleFunction() {
  return NewRef<TCallFunction>("tri", [](const IFunCall& Call, TIEContext* Context) -> IIEValue {
    if (Call->GetArgumentCount() != 3) throw EIEException("tri takes three numbers");
    IFuzzySet Set = NewEngineFuzzySet();
    Set->Triangle(Call->GetArgument(0)->Resolve(Context)->AsNumeric(),
                  Call->GetArgument(1)->Resolve(Context)->AsNumeric(),
                  Call->GetArgument(2)->Resolve(Context)->AsNumeric());
    Set->SetName(Call->GetToString());
    return NewRef<TIEValue>(Set);
  });
}

}  // namespace norvale::test
