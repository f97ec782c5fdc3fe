// Host functions with a C++ body: registering them in one call, what their bodies receive, their
// results and errors as the knowledge language sees them, and functions made by class name.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/functions/LambdaFunction.h"
#include "language/LanguageFixture.h"
#include "platform/TypeInfo.h"

namespace norvale {
namespace {

class LambdaFunctionTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // (note x): records x in Notes and answers it.
    AddFunction(Engine, "note", [this](const std::vector<IIEValue>& Args, TIEContext*) {
      Notes += Args.at(0)->AsString() + ";";
      return Args.at(0);
    });
  }
  std::string Notes;
};

TEST_F(LambdaFunctionTest, AddFunctionRegistersALambdaWithItsDescription) {
  int Runs = 0;
  IUserFunction F = AddFunction(Engine, "twice",
                                [&](const std::vector<IIEValue>& Args, TIEContext*) {
                                  ++Runs;
                                  return NewInteger(2 * Args[0]->AsInteger());
                                },
                                {.MinArguments = 1,
                                 .MaxArguments = 1,
                                 .Synopsis = " <integer-expression>",
                                 .Comment = "Doubles its argument"});
  ASSERT_TRUE(F);
  EXPECT_EQ(Engine->GetUserFunction("twice"), F);
  EXPECT_EQ(F->FunctionName(), "twice");
  EXPECT_EQ(F->Comment(), "Doubles its argument");
  EXPECT_EQ(F->ArgumentString(), " <integer-expression>");
  EXPECT_EQ(F->MinArgumentCount(), 1);
  EXPECT_EQ(F->MaxArgumentCount(), 1);
  EXPECT_EQ(F->ClassName(), "TLambdaFunction");

  // The arguments arrive evaluated: calls, and variables bound by a rule.
  EXPECT_EQ(Eval("(twice (+ 1 2))"), "6");
  Engine->Parse("(defrule r (n ?x) => (assert (out (twice ?x))))(assert (n 4))");
  Engine->Run();
  EXPECT_NE(Engine->Facts().GetToString().find("(out 8"), std::string::npos)
      << Engine->Facts().GetToString();
  // The limits are checked before the body runs.
  Runs = 0;
  EXPECT_EQ(EvalError("(twice)"), "Too few arguments for twice");
  EXPECT_EQ(EvalError("(twice 1 (note 2))"), "Too many arguments for twice");
  EXPECT_EQ(Runs, 0);
  EXPECT_EQ(Notes, "");
}

TEST_F(LambdaFunctionTest, WithoutADescriptionAnyNumberOfArgumentsIsTaken) {
  IUserFunction F =
      AddFunction(Engine, "count", [](const std::vector<IIEValue>& Args, TIEContext*) {
        return NewInteger(static_cast<int32_t>(Args.size()));
      });
  EXPECT_EQ(F->MinArgumentCount(), 0);
  EXPECT_EQ(F->MaxArgumentCount(), TIEUserFunction::NoArgumentLimit);
  EXPECT_EQ(F->ArgumentString(), "");
  EXPECT_EQ(Eval("(count)"), "0");
  EXPECT_EQ(Eval("(count a \"b\" 3 (create$ x y))"), "4");
}

// A call function decides which arguments to evaluate and when; a lambda function gets them all,
// evaluated in order before its body runs.
TEST_F(LambdaFunctionTest, ACallFunctionGetsTheCallAsWritten) {
  AddCallFunction(Engine, "as-written", [](const IFunCall& Call, TIEContext*) {
    return NewString(Call->GetArgument(0)->GetToString());
  });
  AddCallFunction(Engine, "backwards", [](const IFunCall& Call, TIEContext* Context) {
    IIEValue Last;
    for (int I = Call->GetArgumentCount() - 1; I >= 0; --I)
      Last = Call->GetArgument(I)->Resolve(Context);
    return Last;
  });
  AddFunction(Engine, "forwards",
              [](const std::vector<IIEValue>& Args, TIEContext*) { return Args.back(); });

  EXPECT_EQ(Eval("(as-written (+ 1 2))"), "\"(+ 1 2)\"");
  EXPECT_EQ(Notes, "");
  EXPECT_EQ(Eval("(backwards (note a) (note b) (note c))"), "a");
  EXPECT_EQ(Notes, "c;b;a;");
  Notes.clear();
  EXPECT_EQ(Eval("(forwards (note a) (note b) (note c))"), "c");
  EXPECT_EQ(Notes, "a;b;c;");
}

// What a body answers and raises, as the language sees it.
TEST_F(LambdaFunctionTest, ResultsAndErrorsOfABody) {
  AddFunction(Engine, "nothing",
              [](const std::vector<IIEValue>&, TIEContext*) -> IIEValue { return nullptr; });
  AddFunction(Engine, "out-of-range",
              [](const std::vector<IIEValue>& Args, TIEContext*) { return Args.at(5); });
  AddFunction(Engine, "refuse", [](const std::vector<IIEValue>&, TIEContext*) -> IIEValue {
    throw EIEException("refused");
  });
  AddFunction(Engine, "bad-number", [](const std::vector<IIEValue>&, TIEContext*) -> IIEValue {
    throw std::invalid_argument("not a number: x");
  });
  AddFunction(Engine, "stop", [](const std::vector<IIEValue>&, TIEContext*) -> IIEValue {
    throw EAbort("stopped");
  });

  // A body without a value answers nil, which a caller can use as a value.
  EXPECT_EQ(Engine->ParseNExecuteFunCall("(nothing)"), FCNil);
  EXPECT_EQ(Eval("(length$ (create$ (nothing) 1))"), "2");
  // The system's errors pass as they are; a standard exception becomes one with its message,
  // which try catches.
  EXPECT_EQ(EvalError("(refuse)"), "refused");
  EXPECT_EQ(EvalError("(bad-number)"), "not a number: x");
  EXPECT_NE(EvalError("(out-of-range 1)"), "<no exception>");
  EXPECT_EQ(Eval("(try (bad-number) catch ?__ERROR)"), "\"not a number: x\"");
  EXPECT_EQ(Eval("(try (refuse) catch ?__ERROR)"), "\"refused\"");
  // The silent abort stays silent: try lets it pass.
  EXPECT_THROW(Eval("(try (stop) catch 1)"), EAbort);
}

TEST_F(LambdaFunctionTest, ATakenNameFollowsTheEnginesPolicy) {
  auto Answer = [](int Value) {
    return [Value](const std::vector<IIEValue>&, TIEContext*) { return NewInteger(Value); };
  };
  IUserFunction First = AddFunction(Engine, "f", Answer(1));
  Engine->SetDuplicateConstructs(dcError);
  try {
    AddFunction(Engine, "f", Answer(2));
    ADD_FAILURE() << "no exception";
  } catch (const EIEException& E) {
    EXPECT_EQ(E.Message(), "Function Name already exists: \"f\"");
  }
  EXPECT_EQ(Engine->GetUserFunction("f"), First);
  EXPECT_EQ(Eval("(f)"), "1");
  Engine->SetDuplicateConstructs(dcOverwrite);
  IUserFunction Second = AddFunction(Engine, "f", Answer(2));
  EXPECT_EQ(Engine->GetUserFunction("f"), Second);
  EXPECT_EQ(First->GetReasonerCount(), 0);
  EXPECT_EQ(Eval("(f)"), "2");
  // Without an engine the function is only made.
  IUserFunction Loose = AddFunction(nullptr, "g", Answer(3));
  EXPECT_EQ(Loose->GetReasonerCount(), 0);
  EXPECT_FALSE(Engine->GetUserFunction("g"));
}

// A call that a host executes without a context runs in the engine's global context; inside a
// rule the body gets the rule's context.
TEST_F(LambdaFunctionTest, TheBodyGetsTheContextOfTheCall) {
  AddCallFunction(Engine, "global-context-p", [this](const IFunCall&, TIEContext* Context) {
    return BoolValue(Context && Context == Engine->GlobalContext());
  });
  IFunCall Call = Engine->ParseFunCall("(global-context-p)");
  EXPECT_EQ(Call->Execute(nullptr)->GetToString(), "TRUE");
  Engine->Parse("(defrule r (go) => (assert (seen (global-context-p))))(assert (go))");
  Engine->Run();
  EXPECT_NE(Engine->Facts().GetToString().find("(seen FALSE"), std::string::npos)
      << Engine->Facts().GetToString();
}

// Made by class name (as streaming a package does) a function has no body: calling it fails
// until it is given one. Assign copies the body with the rest.
TEST_F(LambdaFunctionTest, AFunctionWithoutABodyFailsUntilGivenOne) {
  for (const char* Class : {"TLambdaFunction", "TCallFunction"}) {
    auto Made = IUserFunction::Adopt(
        dynamic_cast<TIEUserFunction*>(TClassRegistry::Instance().Create(Class)));
    ASSERT_TRUE(Made) << Class;
    Made->SetFunctionName("late");
    Engine->AddUserFunction(Made);
    EXPECT_EQ(EvalError("(late)"), "Function is unimplemented or unassigned: late") << Class;
    if (auto* L = dynamic_cast<TLambdaFunction*>(Made.Get()))
      L->SetLambdaBody([](const std::vector<IIEValue>& Args, TIEContext*) {
        return NewInteger(static_cast<int32_t>(Args.size()));
      });
    else
      dynamic_cast<TCallFunction*>(Made.Get())->SetBody([](const IFunCall& Call, TIEContext*) {
        return NewInteger(Call->GetArgumentCount());
      });
    EXPECT_EQ(Eval("(late a b)"), "2") << Class;
    Engine->UserFunctions().Remove("late");
  }

  auto Source = NewRef<TLambdaFunction>(
      "source", [](const std::vector<IIEValue>&, TIEContext*) { return NewAtom("copied"); },
      THostFunctionInfo{
          .MinArguments = 0, .MaxArguments = 2, .Synopsis = " [<x> [<y>]]", .Comment = "A source"});
  auto Copy = NewRef<TLambdaFunction>();
  Copy->Assign(Source.Get());
  EXPECT_EQ(Copy->FunctionName(), "source");
  EXPECT_EQ(Copy->Comment(), "A source");
  EXPECT_EQ(Copy->ArgumentString(), " [<x> [<y>]]");
  EXPECT_EQ(Copy->MaxArgumentCount(), 2);
  Copy->SetFunctionName("copy");
  Engine->AddUserFunction(Copy);
  EXPECT_EQ(Eval("(copy 1)"), "copied");
  EXPECT_EQ(EvalError("(copy 1 2 3)"), "Too many arguments for copy");
}

}  // namespace
}  // namespace norvale
