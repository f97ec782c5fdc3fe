// The whole catalogue of built-in functions, across every package a default engine creates.
#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <set>
#include <string>

#include "PackageTestSupport.h"
#include "TestSupport.h"
#include "engine/functions/FunctionCall.h"

namespace norvale {
namespace {

using test::MessageOf;

// Every function of every package is the one its name finds, and checks its argument count
// before it evaluates any argument: each argument here raises when evaluated, so a function that
// evaluated first would answer with that error instead.
TEST(Catalogue, EveryFunctionIsFoundByNameAndRefusesWrongArgumentCounts) {
  TInferenceEngine* Engine = NewObject<TInferenceEngine>(nullptr);
  const IIEValue Poison = NewRef<TIEValue>(IFunCall(NewRef<TFunctionCall>(Engine, "fail-if-run")));
  auto CallWith = [&](const std::string& Name, int Count) {
    IFunCall Call = NewRef<TFunctionCall>(Engine, Name);
    for (int I = 0; I < Count; ++I) Call->AddArgument(Poison);
    return MessageOf([&] { Call->Execute(Engine->GlobalContext()); });
  };
  std::set<std::string> Names;
  int Packages = 0;
  for (int C = 0; C < Engine->ComponentCount(); ++C) {
    auto* Package = dynamic_cast<TUserPackage*>(Engine->Components(C));
    if (!Package) continue;
    ++Packages;
    for (int I = 0; I < Package->Functions().Count(); ++I) {
      const IUserFunction& F = Package->Functions()[I];
      const std::string Name = F->FunctionName();
      SCOPED_TRACE(Name);
      EXPECT_TRUE(Names.insert(Name).second) << "registered twice";
      IUserFunction Found;
      ASSERT_TRUE(Engine->UserFunctions().Find(Name, Found));
      EXPECT_EQ(Found.Get(), F.Get());
      if (F->MinArgumentCount() > 0) {
        EXPECT_EQ(CallWith(Name, F->MinArgumentCount() - 1), "Too few arguments for " + Name);
      }
      if (F->MaxArgumentCount() < std::numeric_limits<int32_t>::max()) {
        EXPECT_EQ(CallWith(Name, F->MaxArgumentCount() + 1), "Too many arguments for " + Name);
      }
    }
  }
  // The engine created the package of each member of its Packages set.
  EXPECT_EQ(Packages, std::popcount(Engine->Packages().Bits()));
  Free(Engine);
}

}  // namespace
}  // namespace norvale
