/*
 * Tests for engine functions as seen from the outside: user functions with argument limits and
 * registration, component functions driven by an OnCall handler, and function calls that bind,
 * print, compare and copy. TTestReasoner keeps a plain name-to-function map, so each test can
 * inspect registration with Names(). TCountFunction, TPlusFunction and TBodyFunction stand in for
 * real bodies, and each records what it saw. Calls are built with NewCall and either bound
 * directly with SetUserFunction or looked up in a reasoner on Execute. MessageOf turns a thrown
 * Exception into its message, so the expected errors can be compared as strings.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/core/ValueVector.h"
#include "engine/functions/FunctionCall.h"
#include "engine/functions/UserFunction.h"
#include "engine/rete/IEContext.h"
#include "platform/TypeInfo.h"

namespace norvale {
namespace {

// --- fixtures -------------------------------------------------------------------------------

// A reasoner whose function table is a std::map.
class TTestReasoner : public IReasoner {
 public:
  // Keyed by function name. A second function added under the same name replaces the first, and
  // iteration is in sorted name order.
  std::map<std::string, IUserFunction> Table;

  // The "pp:" prefix shows a test that GetToString went through the reasoner, as in the expected
  // "pp:(g (h 1))".
  std::string PrettyPrint(const TFunctionCall& FunCall) override {
    return "pp:" + FunCallToString(FunCall);
  }
  std::string PrettyPrint(const TFact&) override { return {}; }
  std::string PrettyPrint(const TIEUserFunction& F) override { return "fn:" + F.FunctionName(); }
  std::string PrettyPrint(const TIEDefinedType&) override { return {}; }
  // Uses the function's current name. After a rename, SetFunctionName is what moves the entry (see
  // RenamingReRegistersWithEveryReasoner).
  void AddUserFunction(const IUserFunction& F) override { Table[F->FunctionName()] = F; }
  // Erases only if the entry under that name is this same function, so a function whose name
  // another one has taken leaves that other entry alone.
  void RemoveUserFunction(const IUserFunction& F) override {
    auto It = Table.find(F->FunctionName());
    if (It != Table.end() && It->second == F) Table.erase(It);
  }
  bool ContainsUserFunction(const TIEName& Name) const override { return Table.count(Name) > 0; }
  // Writes F only on a hit; on a miss F keeps whatever it held.
  bool ContainsUserFunction(const TIEName& Name, IUserFunction& F) const override {
    auto It = Table.find(Name);
    if (It == Table.end()) return false;
    F = It->second;
    return true;
  }
  // A miss answers an empty reference instead of throwing.
  IUserFunction GetUserFunction(const TIEName& Name) const override {
    auto It = Table.find(Name);
    return It == Table.end() ? IUserFunction() : It->second;
  }
  void SetUserFunction(const TIEName& Name, const IUserFunction& F) override { Table[Name] = F; }

  // Comma-joined names in map order, or "" for an empty table; the tests compare against these
  // strings.
  std::string Names() const {
    std::string R;
    // The separator goes in only before the second and later names.
    for (auto& [Name, F] : Table) R += (R.empty() ? "" : ",") + Name;
    return R;
  }
};

// An engine as a component, for the component functions.
class TTestEngine : public TComponent, public TTestReasoner {
 public:
  explicit TTestEngine(TComponent* Owner) : TComponent(Owner) {}
};

// Counts its calls and answers the count.
class TCountFunction : public TIEUserFunction {
 public:
  // Counts the calls that reached the body, so a test can show that a failed limit check kept it
  // from running.
  int Calls = 0;
  void AfterConstruction() override {
    TIEUserFunction::AfterConstruction();
    SetFunctionName("count");
  }

 protected:
  // The base Call runs first. Result is the count after the increment, so the first call answers
  // 1.
  void Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) override {
    TIEUserFunction::Call(FunCall, Context, Result);
    Result = NewInteger(++Calls);
  }
};

// The sum of its evaluated arguments.
class TPlusFunction : public TIEUserFunction {
 public:
  // The context the body last received, kept so a test can compare it with the one passed to
  // Execute.
  TIEContext* SeenContext = nullptr;
  void AfterConstruction() override {
    TIEUserFunction::AfterConstruction();
    SetFunctionName("plus");
    SetMinArgumentCount(2);
  }

 protected:
  void Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) override {
    TIEUserFunction::Call(FunCall, Context, Result);
    SeenContext = Context;
    int32_t Sum = 0;
    // Each argument is resolved in Context, so variables and nested calls are evaluated: with x
    // bound to 4, (plus ?x (plus 1 2)) gives 4 + 3 = 7.
    for (int I = 0; I < FunCall->GetArgumentCount(); ++I)
      Sum += FunCall->GetArgument(I)->Resolve(Context)->AsInteger();
    Result = NewInteger(Sum);
  }
};

// Runs Body as its body.
class TBodyFunction : public TIEUserFunction {
 public:
  // Empty by default; the tests set it to throw one exception type at a time.
  std::function<void()> Body;
  void AfterConstruction() override {
    TIEUserFunction::AfterConstruction();
    SetFunctionName("body");
  }

 protected:
  void Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) override {
    TIEUserFunction::Call(FunCall, Context, Result);
    // Checked so that an unset Body does nothing, instead of calling an empty std::function.
    if (Body) Body();
  }
};

// R may be nullptr, in which case the call has no reasoner to look its function up in. Args are
// added in order, so their indices start at 0.
IFunCall NewCall(IReasoner* R, const std::string& Name, std::initializer_list<IIEValue> Args = {}) {
  IFunCall C = NewRef<TFunctionCall>(R, Name);
  for (const IIEValue& A : Args) C->AddArgument(A);
  return C;
}

// Wraps a call as a value, so it can be an argument of another call or be resolved in a context.
IIEValue CallValue(const IFunCall& C) { return NewRef<TIEValue>(C); }

// Only Exception is caught; other exception types escape to the test. "<no exception>" is the
// answer when F returns normally.
std::string MessageOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const Exception& E) {
    return E.Message();
  }
  return "<no exception>";
}

// --- user functions -------------------------------------------------------------------------

TEST(UserFunction, ArgumentCountIsCheckedBeforeTheBody) {
  // One case per row: the limits, how many arguments the call gets, and the expected message.
  struct Case {
    int Min, Max, Args;
    const char* Message;
  } Cases[] = {
      {1, 1, 0, "Too few arguments for count"},
      {1, 1, 2, "Too many arguments for count"},
      {1, 1, 1, "<no exception>"},
      {0, INT_MAX, 0, "<no exception>"},
      {0, INT_MAX, 40, "<no exception>"},
  };
  // A fresh function for each case, so Calls starts at 0.
  for (const Case& C : Cases) {
    Ref<TCountFunction> F = NewRef<TCountFunction>();
    F->SetMinArgumentCount(C.Min);
    F->SetMaxArgumentCount(C.Max);
    IFunCall Call = NewCall(nullptr, "count");
    for (int I = 0; I < C.Args; ++I) Call->AddArgument(NewInteger(I));
    // Binds the function directly, because the call has no reasoner to find "count" in.
    Call->SetUserFunction(F);
    EXPECT_EQ(MessageOf([&] { Call->Execute(nullptr); }), C.Message) << C.Min << " " << C.Args;
    // The body runs exactly once when the check passes, and not at all when it fails.
    EXPECT_EQ(F->Calls, std::string(C.Message) == "<no exception>" ? 1 : 0);
  }
}

// Setting one limit past the other moves the other along: min 2 then max 0 gives 0/0; max 3 then
// min 5 gives 5/5.
TEST(UserFunction, LimitsPullEachOtherAlong) {
  struct Case {
    std::function<void(TIEUserFunction&)> Change;
    int Min, Max;
  } Cases[] = {
      {[](TIEUserFunction&) {}, 0, INT_MAX},
      {[](TIEUserFunction& F) {
         F.SetMinArgumentCount(2);
         F.SetMaxArgumentCount(0);
       },
       0, 0},
      {[](TIEUserFunction& F) {
         F.SetMaxArgumentCount(3);
         F.SetMinArgumentCount(5);
       },
       5, 5},
      {[](TIEUserFunction& F) {
         F.SetMinArgumentCount(2);
         F.SetMaxArgumentCount(4);
       },
       2, 4},
  };
  for (const Case& C : Cases) {
    IUserFunction F = NewRef<TIEUserFunction>();
    C.Change(*F);
    EXPECT_EQ(F->MinArgumentCount(), C.Min);
    EXPECT_EQ(F->MaxArgumentCount(), C.Max);
  }
}

TEST(UserFunction, RenamingReRegistersWithEveryReasoner) {
  TTestReasoner R1, R2;
  IUserFunction F = NewRef<TCountFunction>();
  EXPECT_EQ(F->AddReasoner(&R1), 0);
  EXPECT_EQ(F->AddReasoner(&R2), 1);
  // Adding a reasoner already present adds nothing and answers its existing index, 0.
  EXPECT_EQ(F->AddReasoner(&R1), 0);  // already there: nothing added
  EXPECT_EQ(F->GetReasonerCount(), 2);
  EXPECT_EQ(R1.Names(), "count");

  // The rename removes the old key and adds the new one in both reasoners' tables.
  F->SetFunctionName("tally");
  EXPECT_EQ(R1.Names(), "tally");
  EXPECT_EQ(R2.Names(), "tally");
  EXPECT_EQ(NewCall(&R1, "tally")->Execute(nullptr)->AsInteger(), 1);
  // A call by the old name finds nothing in R1.
  EXPECT_EQ(MessageOf([&] { NewCall(&R1, "count")->Execute(nullptr); }),
            "Function is unimplemented or unassigned: count");

  F->DeleteReasoner(&R1);
  EXPECT_EQ(R1.Names(), "");
  EXPECT_EQ(R2.Names(), "tally");
  F->ClearReasoners();
  EXPECT_EQ(R2.Names(), "");
  EXPECT_EQ(F->GetReasonerCount(), 0);
}

// The test's own reference goes out of scope, and the reasoner's table reference is left to keep
// the object alive.
TEST(UserFunction, UnregisteringTheLastReferenceIsSafe) {
  TTestReasoner R;
  TIEUserFunction* Raw;
  {
    IUserFunction F = NewRef<TCountFunction>();
    F->AddReasoner(&R);
    Raw = F.Get();
  }
  // Only the table holds it now; it must survive its own unregistration.
  Raw->DeleteReasoner(&R);
  EXPECT_TRUE(R.Table.empty());
}

// Free on an object that still has references throws, and the object stays usable, as its name
// read below shows.
TEST(UserFunction, FreeingAReferencedFunctionRaisesAndKeepsIt) {
  IUserFunction F = NewRef<TCountFunction>();
  EXPECT_EQ(MessageOf([&] { Free(F.Get()); }),
            "Invalid destruction of pointer reference, reference counting greater than 0");
  EXPECT_EQ(F->FunctionName(), "count");
}

TEST(UserFunction, ContextMustBeAnEvaluationContext) {
  Ref<TPlusFunction> F = NewRef<TPlusFunction>();
  IFunCall Call = NewCall(nullptr, "plus", {NewInteger(1), NewInteger(2)});
  Call->SetUserFunction(F);
  // A TPersistent that is not a TIEContext, so Execute raises EInvalidCast.
  TPersistent* NotAContext = NewObject<TPersistent>();
  EXPECT_THROW(Call->Execute(NotAContext), EInvalidCast);
  Free(NotAContext);

  TIEContext Context(nullptr, nullptr);
  EXPECT_EQ(Call->Execute(&Context)->AsInteger(), 3);
  EXPECT_EQ(F->SeenContext, &Context);
}

TEST(UserFunction, AssignAndStoringCarryNameCommentAndLimits) {
  TTestReasoner R;
  IUserFunction Source = NewRef<TIEUserFunction>("source");
  Source->SetComment("line one\r\nsays \"two\"");
  Source->SetMinArgumentCount(1);
  Source->SetMaxArgumentCount(3);
  Source->SetArgumentString(" <a>");

  IUserFunction Copy = NewRef<TIEUserFunction>("old");
  // Copy starts with max 0, so the 1..3 read after Assign can only have come from Source.
  Copy->SetMaxArgumentCount(0);
  Copy->AddReasoner(&R);
  // Assign sets the name through SetFunctionName, so R's table follows the new name.
  Copy->Assign(Source.Get());
  EXPECT_EQ(R.Names(), "source");  // the name went through SetFunctionName
  EXPECT_EQ(Copy->Comment(), Source->Comment());
  EXPECT_EQ(Copy->MinArgumentCount(), 1);
  EXPECT_EQ(Copy->MaxArgumentCount(), 3);
  // Assign does not carry ArgumentString; the copy reads empty.
  EXPECT_EQ(Copy->ArgumentString(), "");

  std::stringstream S;
  Source->WriteData(S);
  // Round trip: write Source, create a fresh object by its class name, read the data back into it.
  const TClassInfo& Info = TClassRegistry::Instance().Get(Source->GetClassName());
  IUserFunction Read = Ref<TIEUserFunction>::Adopt(dynamic_cast<TIEUserFunction*>(Info.Create()));
  ASSERT_TRUE(Read);
  Read->ReadData(S);
  EXPECT_EQ(Read->FunctionName(), "source");
  EXPECT_EQ(Read->Comment(), Source->Comment());
  EXPECT_EQ(Read->MinArgumentCount(), 1);
  EXPECT_EQ(Read->MaxArgumentCount(), 3);

  // A word where a number is expected in the third line makes ReadData raise EStreamError.
  std::stringstream Bad("\"name\"\n\"comment\"\nmany\n0\n");
  EXPECT_THROW(Read->ReadData(Bad), EStreamError);
}

// --- component functions --------------------------------------------------------------------

TEST(ComponentFunction, OnCallRunsOutsideDesignMode) {
  // The handler runs only when it is set and the component is not in design mode; otherwise the
  // call answers FCNil.
  struct Case {
    bool Designing, Handler, HandlerRuns;
  } Cases[] = {{false, false, false}, {false, true, true}, {true, true, false}};
  for (const Case& C : Cases) {
    auto* U = NewObject<TUserFunction>(nullptr, "hello");
    U->SetDesigning(C.Designing);
    bool Ran = false;
    TObject* Sender = nullptr;
    if (C.Handler)
      U->OnCall = [&](TObject* S, const IFunCall& Call, TIEContext*, IIEValue& Result) {
        Ran = true;
        Sender = S;
        EXPECT_EQ(Result, FCNil);
        Result = NewInteger(Call->GetArgumentCount());
      };
    IFunCall Call = NewCall(nullptr, "hello", {NewAtom("a")});
    // Binds the component's inner function directly; no reasoner is involved.
    Call->SetUserFunction(U->UserFunction());
    IIEValue Result = Call->Execute(nullptr);
    EXPECT_EQ(Ran, C.HandlerRuns);
    if (C.HandlerRuns) {
      EXPECT_EQ(Sender, U);
      EXPECT_EQ(Result->AsInteger(), 1);
    } else {
      EXPECT_EQ(Result, FCNil);
    }
    Free(U);
  }
}

TEST(ComponentFunction, EngineRegistrationFollowsNameEngineAndLifetimes) {
  auto* E = NewObject<TTestEngine>(nullptr);
  auto* U = NewObject<TUserFunction>(nullptr);
  U->SetEngine(E);
  // An unnamed component is not registered, even with an engine set.
  EXPECT_TRUE(E->Table.empty());  // no name, not registered
  // The function name follows the component name only until it is set on its own. After
  // SetFunctionName("hi"), renaming the component to "other" keeps "hi".
  U->SetName("greet");            // the function name follows the component's
  EXPECT_EQ(U->FunctionName(), "greet");
  EXPECT_EQ(E->Names(), "greet");
  U->SetFunctionName("hi");
  EXPECT_EQ(E->Names(), "hi");
  U->SetName("other");
  EXPECT_EQ(U->FunctionName(), "hi");

  IFunCall Call = NewCall(E, "hi");
  // With no OnCall handler, the call answers FCNil.
  EXPECT_EQ(Call->Execute(nullptr), FCNil);

  // Freeing the engine clears U's engine and drops the inner function's registration.
  Free(E);
  EXPECT_EQ(U->Engine(), nullptr);
  EXPECT_EQ(U->UserFunction()->GetReasonerCount(), 0);

  auto* E2 = NewObject<TTestEngine>(nullptr);
  U->SetEngine(E2);
  EXPECT_EQ(E2->Names(), "hi");
  TComponent* NotAnEngine = NewObject<TComponent>(nullptr);
  // A component that is not a reasoner is refused with EInvalidCast.
  EXPECT_THROW(U->SetEngine(NotAnEngine), EInvalidCast);
  Free(NotAnEngine);

  IFunCall Bound = NewCall(E2, "hi");
  EXPECT_EQ(Bound->Execute(nullptr), FCNil);
  // Freeing U removes "hi" from E2's table.
  Free(U);
  EXPECT_EQ(E2->Names(), "");
  // The call stays bound to the inner function, whose component is gone.
  EXPECT_EQ(MessageOf([&] { Bound->Execute(nullptr); }),
            "Function is unimplemented or unassigned: hi");
  // The first call's engine is gone, and with it the call.
  EXPECT_EQ(MessageOf([&] { Call->Execute(nullptr); }),
            "The inference engine of (hi) has been freed");
  Free(E2);
}

TEST(ComponentFunction, PublishedLimitsRebuildTheSynopsis) {
  const TClassInfo& Info = TClassRegistry::Instance().Get("TUserFunction");
  auto* U = dynamic_cast<TUserFunction*>(Info.Create(nullptr));
  ASSERT_NE(U, nullptr);
  SetPropValue(U, "ArgumentString", std::string("<a> <b> <c>"));
  SetPropValue(U, "MaxArgumentCount", int64_t{3});
  SetPropValue(U, "MinArgumentCount", int64_t{2});
  // The synopsis is rebuilt from the limits. Min 2 and max 3 keep <a> and <b> plain and put the
  // third placeholder in brackets.
  EXPECT_EQ(U->ArgumentString(), "<a> <b>[ <c>]");
  EXPECT_EQ(std::get<int64_t>(GetPropValue(U, "MinArgumentCount")), 2);
  ASSERT_NE(Info.FindProperty("OnCall"), nullptr);
  EXPECT_TRUE(Info.FindProperty("OnCall")->IsEvent());

  // Assign between components carries the limits.
  auto* Copy = NewObject<TUserFunction>(nullptr);
  Copy->Assign(U);
  EXPECT_EQ(Copy->MinArgumentCount(), 2);
  EXPECT_EQ(Copy->MaxArgumentCount(), 3);
  Free(Copy);
  Free(U);
}

// --- function calls -------------------------------------------------------------------------

TEST(FunctionCall, BindsOnFirstExecutionAndKeepsTheFunction) {
  TTestReasoner R;
  Ref<TCountFunction> First = NewRef<TCountFunction>();
  Ref<TCountFunction> Second = NewRef<TCountFunction>();
  R.Table["count"] = First;
  IFunCall Call = NewCall(&R, "count");
  EXPECT_FALSE(Call->UserFunction());
  Call->Execute(nullptr);
  // Replacing or clearing the table entry does not rebind: the call keeps First, so First gets all
  // 3 calls.
  R.Table["count"] = Second;
  Call->Execute(nullptr);
  R.Table.clear();
  Call->Execute(nullptr);
  EXPECT_EQ(First->Calls, 3);
  EXPECT_EQ(Second->Calls, 0);
  EXPECT_EQ(Call->UserFunction(), First);
}

// Building a call to an unknown name succeeds; only executing it fails, with or without a
// reasoner.
TEST(FunctionCall, UnknownFunctionFailsOnlyWhenExecuted) {
  TTestReasoner R;
  IFunCall Call = NewCall(&R, "nope", {NewInteger(1)});
  Call->AddArgument("x", dtAtom);
  const char* Expected = "Function is unimplemented or unassigned: nope";
  EXPECT_EQ(MessageOf([&] { Call->Execute(nullptr); }), Expected);
  EXPECT_EQ(MessageOf([&] { Call->SimpleExecute(nullptr); }), Expected);
  EXPECT_EQ(MessageOf([&] { NewCall(nullptr, "nope")->Execute(nullptr); }), Expected);
}

TEST(FunctionCall, NestedCallsAndVariablesResolveInTheContext) {
  TTestReasoner R;
  R.Table["plus"] = NewRef<TPlusFunction>();
  TIEContext Context(nullptr, nullptr);
  Context.AddLocalBinding("x", NewInteger(4));
  IFunCall Inner = NewCall(&R, "plus", {NewInteger(1), NewInteger(2)});
  IFunCall Outer = NewCall(&R, "plus", {NewVariable("x"), CallValue(Inner)});
  // 4 from the binding plus 1 + 2 from the nested call gives 7.
  EXPECT_EQ(Outer->Execute(&Context)->AsInteger(), 7);
  EXPECT_EQ(CallValue(Outer)->Resolve(&Context)->AsInteger(), 7);
}

// A value whose C++ kind does not fit the requested type raises with both named. Rejected values
// are not added, so the count stays 0.
TEST(FunctionCall, AddArgumentChecksTheType) {
  IFunCall Call = NewCall(nullptr, "f");
  struct Bad {
    std::function<void()> Add;
    const char* Message;
  } Bads[] = {
      {[&] { Call->AddArgument("x", dtInteger); },
       "Not a String type.  Value (x) is a dtInteger type"},
      {[&] { Call->AddArgument(5, dtAtom); }, "Not a Integer type.  Value (5) is a dtAtom type"},
      {[&] { Call->AddArgument(2.5, dtString); },
       "Not a Float type.  Value (2.5000) is a dtString type"},
  };
  for (const Bad& B : Bads) EXPECT_EQ(MessageOf(B.Add), B.Message);
  EXPECT_EQ(Call->GetArgumentCount(), 0);

  IIEValue Own = NewAtom("own");
  IFunCall Nested = NewCall(nullptr, "g");
  IValueVector List = NewRef<TValueVector>(std::initializer_list<IIEValue>{NewInteger(1)});
  EXPECT_EQ(Call->AddArgument(Own), 0);
  // A float added as dtInteger is cut toward zero: 2.9 gives 2 and -2.9 gives -2.
  EXPECT_EQ(Call->AddArgument(2.9, dtInteger), 1);
  EXPECT_EQ(Call->AddArgument(-2.9, dtInteger), 2);
  EXPECT_EQ(Call->AddArgument(3, dtFloat), 3);
  // A dtMultiVariable argument prints with the "$?" prefix.
  EXPECT_EQ(Call->AddArgument("v", dtMultiVariable), 4);
  EXPECT_EQ(Call->AddArgument(Nested), 5);
  EXPECT_EQ(Call->AddArgument(List), 6);
  // An IIEValue argument is stored as the same reference. A nested call or list is held by
  // pointer.
  EXPECT_EQ(Call->GetArgument(0), Own);  // the value itself
  EXPECT_EQ(Call->GetArgument(1)->AsInteger(), 2);
  EXPECT_EQ(Call->GetArgument(2)->AsInteger(), -2);
  EXPECT_EQ(Call->GetArgument(3)->DType(), dtFloat);
  EXPECT_EQ(Call->GetArgument(4)->GetToString(), "$?v");
  EXPECT_EQ(Call->GetArgument(5)->FunCallPtr(), Nested.Get());
  EXPECT_EQ(Call->GetArgument(6)->ListPtr(), List.Get());
  // Index 7 is one past the last argument, so GetArgument raises EListError.
  EXPECT_THROW(Call->GetArgument(7), EListError);
}

TEST(FunctionCall, PrintedForms) {
  // Builds a list value that prints in parentheses, as in (a 1).
  auto Pair = [](std::initializer_list<IIEValue> Items) {
    return NewList(NewRef<TValueVector>(Items));
  };
  struct Case {
    IFunCall Call;
    std::string Comment, Text;
  } Cases[] = {
      {NewCall(nullptr, "foo", {NewAtom("a"), NewInteger(1), NewString("x y")}), "",
       "(foo a 1 \"x y\")"},
      {NewCall(nullptr, "foo"), "", "(foo)"},
      {NewCall(nullptr, "modify",
               {NewVariable("f"), Pair({NewAtom("a"), NewInteger(1)}),
                Pair({NewAtom("b"), NewInteger(2)})}),
       "", "(modify ?f (a 1) (b 2))"},
      {NewCall(nullptr, "duplicate", {NewVariable("f"), Pair({NewAtom("c"), NewFloat(1.5)})}), "",
       "(duplicate ?f (c 1.5000))"},
      {NewCall(nullptr, "Modify", {NewVariable("f"), NewAtom("a")}), "", "(Modify ?f a)"},
      {NewCall(nullptr, "f"), "first line\r\n  ; second\nthird",
       "; first line\r\n; second\r\n; third\r\n(f)"},
      {NewCall(nullptr, "f"), "  \r\nlast\r\n", "\r\n; last\r\n(f)"},
  };
  // Each comment line gets "; " and ends with CRLF. Leading blanks and an existing ";" are
  // dropped, and a blank line prints as just CRLF: "  \r\nlast\r\n" gives "\r\n; last\r\n(f)".
  for (Case& C : Cases) {
    C.Call->SetComment(C.Comment);
    EXPECT_EQ(C.Call->GetToString(), C.Text);
  }
  TTestReasoner R;
  // The outer call has a reasoner, so it prints through PrettyPrint; the nested call has none and
  // prints plainly inside it.
  IFunCall WithReasoner = NewCall(&R, "g", {CallValue(NewCall(nullptr, "h", {NewInteger(1)}))});
  EXPECT_EQ(WithReasoner->GetToString(), "pp:(g (h 1))");
}

TEST(FunctionCall, EqualityAndHashIgnoreComments) {
  auto Make = [](const std::string& Name, std::initializer_list<IIEValue> Args,
                 const std::string& Comment) {
    IFunCall C = NewCall(nullptr, Name, Args);
    C->SetComment(Comment);
    // The tag is the comment length, so A and B also differ in tag, and the checks show that it is
    // ignored as well.
    C->SetTag(Comment.size());
    return C;
  };
  IFunCall A = Make("f", {NewAtom("a"), NewInteger(1)}, "one");
  IFunCall B = Make("f", {NewAtom("a"), NewInteger(1)}, "another comment");
  EXPECT_TRUE(A->Equals(B.Get()));
  EXPECT_EQ(A->GetHashCode(), B->GetHashCode());
  EXPECT_FALSE(NewAtom("x")->Equals(CallValue(A)));
  EXPECT_TRUE(CallValue(A)->Equals(CallValue(B)));

  // Each differs from A in one way: name case, one argument fewer, atom "1" against integer 1, or
  // one argument more.
  IFunCall Different[] = {
      Make("F", {NewAtom("a"), NewInteger(1)}, ""),
      Make("f", {NewAtom("a")}, ""),
      Make("f", {NewAtom("a"), NewAtom("1")}, ""),
      Make("f", {NewAtom("a"), NewInteger(1), NewInteger(1)}, ""),
  };
  for (const IFunCall& D : Different) EXPECT_FALSE(A->Equals(D.Get())) << D->GetToString();
  // Comparing with a cloneable that is not a call answers false instead of throwing.
  EXPECT_FALSE(A->Equals(static_cast<const TCloneable*>(NewAtom("f").Get())));
}

TEST(FunctionCall, CloneAndAssignCopyArgumentsAsClones) {
  TTestReasoner R;
  R.Table["count"] = NewRef<TCountFunction>();
  IValueVector List = NewRef<TValueVector>(std::initializer_list<IIEValue>{NewInteger(1)});
  IFunCall A = NewCall(&R, "count", {NewAtom("a"), NewList(List)});
  A->SetComment("note");
  A->SetTag(7);
  // Executing binds A to its function, so the unbound clone shows that the binding is not copied.
  A->Execute(nullptr);

  IFunCall C = A->Clone();
  EXPECT_EQ(C->Reasoner(), &R);
  EXPECT_EQ(C->Name(), "count");
  EXPECT_EQ(C->Comment(), "note");
  EXPECT_EQ(C->Tag(), 7);
  EXPECT_FALSE(C->UserFunction());
  EXPECT_TRUE(C->Equals(A.Get()));
  // The arguments are cloned, so changing the clone's atom leaves A's as "a".
  for (int I = 0; I < 2; ++I) EXPECT_NE(C->GetArgument(I), A->GetArgument(I));
  C->GetArgument(0)->SetAsAtom("changed");
  EXPECT_EQ(A->GetArgument(0)->AsAtom(), "a");

  IFunCall B = NewCall(nullptr, "other");
  B->Assign(A.Get());
  // Assign carries neither the reasoner nor the bound function, only the name, comment and cloned
  // arguments.
  EXPECT_EQ(B->Reasoner(), nullptr);
  EXPECT_FALSE(B->UserFunction());
  EXPECT_EQ(B->Name(), "count");
  EXPECT_TRUE(B->Equals(A.Get()));
  EXPECT_NE(B->GetArgument(0), A->GetArgument(0));

  // Assigning a call to itself keeps its two arguments.
  A->Assign(A.Get());
  EXPECT_EQ(A->GetArgumentCount(), 2);
  EXPECT_THROW(A->Assign(NewAtom("x").Get()), Exception);
}

TEST(FunctionCall, SimpleExecuteWrapsAllButTheSilentAbort) {
  Ref<TBodyFunction> F = NewRef<TBodyFunction>();
  IFunCall Call = NewCall(nullptr, "body");
  Call->SetUserFunction(F);

  // EAbort passes through SimpleExecute unchanged.
  F->Body = [] { throw EAbort("quiet"); };
  try {
    Call->SimpleExecute(nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const EAbort& E) {
    EXPECT_EQ(E.Message(), "quiet");
  }

  // Other errors are rewrapped as EIEException with the "<name> error: " prefix.
  F->Body = [] { throw EConvertError("bad number"); };
  try {
    Call->SimpleExecute(nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const EIEException& E) {
    EXPECT_EQ(E.Message(), "body error: bad number");
  }
  F->Body = [] { throw EIEException("boom"); };
  EXPECT_EQ(MessageOf([&] { Call->SimpleExecute(nullptr); }), "body error: boom");
  // Execute passes the same error on without the prefix.
  EXPECT_EQ(MessageOf([&] { Call->Execute(nullptr); }), "boom");  // Execute adds nothing
  F->Body = [] { throw std::runtime_error("std"); };
  // A std::runtime_error is neither wrapped nor caught, so it reaches the caller as is.
  EXPECT_THROW(Call->SimpleExecute(nullptr), std::runtime_error);
}

}  // namespace
}  // namespace norvale
