// What the functions of the built-in packages share: setting their metadata, finding the engine
// and the context of a call, reading arguments.
#pragma once

#include <string>

#include "engine/engine/InferenceEngine.h"
#include "engine/functions/FunctionCall.h"
#include "engine/functions/UserFunction.h"
#include "engine/rete/IEContext.h"

namespace norvale::packages {

inline constexpr int Any = TIEUserFunction::NoArgumentLimit;

// Name, comment, synopsis and argument limits, in the order a function sets them.
inline void Describe(TIEUserFunction& F, const char* Name, const std::string& Comment,
                     const char* Synopsis, int Min, int Max) {
  F.SetFunctionName(Name);
  F.SetComment(Comment);
  F.SetArgumentString(Synopsis);
  F.SetMinArgumentCount(Min);
  F.SetMaxArgumentCount(Max);
}

// The engine of the call: the one that owns its evaluation context.
inline TInferenceEngine& EngineOf(TIEContext* Context) {
  TInferenceEngine* E = Context ? Context->Engine() : nullptr;
  if (!E) throw EIEException(SUnknownEngine);
  return *E;
}

// The context a call works in: its own, or for a call made without one (a host executing a call
// directly) the global context of the call's engine.
inline TIEContext& ContextOf(const IFunCall& FunCall, TIEContext* Context) {
  if (Context) return *Context;
  auto* E = FunCall ? dynamic_cast<TInferenceEngine*>(FunCall->Reasoner()) : nullptr;
  if (!E || !E->GlobalContext()) throw EIEException(SUnknownEngine);
  return *E->GlobalContext();
}

// Argument Index evaluated in Context.
inline IIEValue Argument(const IFunCall& FunCall, int Index, TIEContext* Context) {
  return FunCall->GetArgument(Index)->Resolve(Context);
}

}  // namespace norvale::packages
