// Engines for tests that run knowledge-language text: EngineFixture with the engine's own
// packages only, and LanguageFixture, which adds functions of the tests' own (fail, parse).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestFunction.h"
#include "TestSupport.h"
#include "engine/engine/InferenceEngine.h"
#include "engine/language/IEClipsParser.h"

namespace norvale::test {

// An engine with its packages and console capture, and helpers that run knowledge-language text.
class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine = NewObject<TInferenceEngine>(nullptr);
    Engine->OnPrintOut = [this](TObject*, const std::string&, const std::string& Text) {
      Console += Text;
    };
  }
  void TearDown() override { Free(Engine); }

  // The console output so far, emptied.
  std::string TakeConsole() {
    std::string R;
    R.swap(Console);
    return R;
  }
  // Parses and executes Text; the message of what it raises, or "".
  std::string ParseError(const std::string& Text, bool Execute = true) {
    try {
      Engine->Parse(Text, Execute);
    } catch (const Exception& E) {
      return E.Message();
    }
    return "";
  }
  // The result of one call given as text, printed.
  std::string Eval(const std::string& Text) {
    IIEValue V = Engine->ParseNExecuteFunCall(Text);
    return V ? V->GetToString() : "<none>";
  }
  // The value of one call given as text, which must be a float.
  double ValueOf(const std::string& Text) {
    IIEValue V = Engine->ParseNExecuteFunCall(Text);
    EXPECT_EQ(V->DType(), dtFloat) << Text;
    return V->AsFloat();
  }
  // The message of what evaluating Text raises.
  std::string EvalError(const std::string& Text) {
    try {
      Eval(Text);
    } catch (const Exception& E) {
      return E.Message();
    }
    return "<no exception>";
  }

  TInferenceEngine* Engine = nullptr;
  std::string Console;
};

// The engine of EngineFixture with the tests' own functions added.
class LanguageFixture : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    AddTestFunctions(Engine);
  }

 public:
  // Registers the tests' own functions with Engine.
  static void AddTestFunctions(TInferenceEngine* Engine) {
    auto AddRaw = [&](const std::string& Name, TCallFunction::TBody Body) {
      NewRef<TCallFunction>(Name, std::move(Body))->AddReasoner(Engine);
    };
    AddRaw("fail", [](const IFunCall& Call, TIEContext*) -> IIEValue {
      throw EIEException(Call->GetArgumentCount() ? Call->GetArgument(0)->AsString() : "failed");
    });
    // Parses its (evaluated) text argument with the same engine, as load and batch do.
    AddRaw("parse", [Engine](const IFunCall& Call, TIEContext* Context) -> IIEValue {
      Engine->Parse(Call->GetArgument(0)->Resolve(Context)->AsString(), true);
      return FCTrue;
    });
  }
};

}  // namespace norvale::test
