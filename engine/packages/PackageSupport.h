// What the functions of the built-in packages share: setting their metadata, finding the engine
// and the context of a call, reading arguments.
#pragma once

#include <string>

#include "engine/engine/InferenceEngine.h"
#include "engine/functions/FunctionCall.h"
#include "engine/functions/UserFunction.h"
#include "engine/rete/IEContext.h"
#include "platform/Format.h"

namespace norvale::packages {

inline constexpr int Any = TIEUserFunction::NoArgumentLimit;

// A built-in function's comment: CommentFormat applied to its description and its name.
inline std::string FunctionComment(const std::string& Description, const TIEName& Name) {
  return Format(CommentFormat, {Description, Name});
}

// Name, comment, synopsis and argument limits, in the order a function sets them (the maximum
// before the minimum).
inline void Describe(TIEUserFunction& F, const char* Name, const std::string& Description,
                     const char* Synopsis, int Min, int Max) {
  F.SetFunctionName(Name);
  F.SetComment(FunctionComment(Description, Name));
  F.SetArgumentString(Synopsis);
  F.SetMaxArgumentCount(Max);
  F.SetMinArgumentCount(Min);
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

// Argument Index evaluated in Context as the name of a file the call is about to use for Access:
// the name to open once the engine's file check let it pass (EIEException naming the file when
// it does not).
inline std::string FileArgument(const IFunCall& FunCall, int Index, TIEContext* Context,
                                TFileAccess Access) {
  return EngineOf(Context).CheckFileAccess(Argument(FunCall, Index, Context)->AsString(), Access);
}

}  // namespace norvale::packages
