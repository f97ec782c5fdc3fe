// Host functions for tests, with the body given as a lambda: the library's TCallFunction and
// TLambdaFunction under the tests' names.
#pragma once

#include "engine/functions/FunctionCall.h"
#include "engine/functions/LambdaFunction.h"
#include "engine/rete/IEContext.h"

namespace norvale::test {

// TCallFunction's body gets the call as written (arguments unevaluated); TLambdaFunction's the
// arguments resolved in the calling context.
using norvale::TCallFunction;
using norvale::TLambdaFunction;

}  // namespace norvale::test
