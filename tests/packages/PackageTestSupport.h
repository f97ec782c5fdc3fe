// What the tests of the built-in packages share: finding an engine's package, checking a
// package's catalogue, and streaming a package into an engine that has none.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>

#include "engine/engine/InferenceEngine.h"
#include "engine/functions/IEPackages.h"
#include "platform/Streaming.h"
#include "platform/TypeInfo.h"

namespace norvale::test {

// The engine's package of class TPackage; nil when it has none.
template <class TPackage>
TPackage* PackageOf(TInferenceEngine* Engine) {
  for (int I = 0; I < Engine->ComponentCount(); ++I)
    if (auto* P = dynamic_cast<TPackage*>(Engine->Components(I))) return P;
  return nullptr;
}

inline std::string Written(TComponent* C) {
  std::ostringstream Out;
  TWriter(Out).WriteComponent(C);
  return Out.str();
}

inline void ReadInto(TComponent* C, const std::string& Text) {
  std::istringstream In(Text);
  TReader(In).ReadComponent(C);
}

// One function of a package's catalogue; a nil Comment is not checked.
struct TCatalogueRow {
  const char* Class;
  const char* Name;
  const char* Synopsis;
  int Min, Max;
  const char* Comment = nullptr;
};

// The package holds exactly these functions in this order, and each class is registered by name
// (a new one made by name has the same function name).
inline void ExpectCatalogue(const TUserPackage& Package,
                            std::initializer_list<TCatalogueRow> Rows) {
  ASSERT_EQ(Package.Functions().Count(), static_cast<int>(Rows.size()));
  int I = 0;
  for (const TCatalogueRow& Row : Rows) {
    const IUserFunction& F = Package.Functions()[I++];
    EXPECT_EQ(F->ClassName(), Row.Class) << Row.Name;
    EXPECT_EQ(F->FunctionName(), Row.Name) << Row.Class;
    EXPECT_EQ(F->ArgumentString(), Row.Synopsis) << Row.Name;
    EXPECT_EQ(F->MinArgumentCount(), Row.Min) << Row.Name;
    EXPECT_EQ(F->MaxArgumentCount(), Row.Max) << Row.Name;
    if (Row.Comment) {
      EXPECT_EQ(F->Comment(), Row.Comment) << Row.Name;
    }
    auto Made = IUserFunction::Adopt(
        dynamic_cast<TIEUserFunction*>(TClassRegistry::Instance().Create(Row.Class)));
    ASSERT_TRUE(Made) << Row.Class;
    // A class serving several names is made with its first name (the class's first row).
    const TCatalogueRow* First = Rows.begin();
    while (std::string(First->Class) != Row.Class) ++First;
    if (std::string(Row.Class) != "TVerifyTypePFunction") {  // named by its creator
      EXPECT_EQ(Made->FunctionName(), First->Name);
    }
  }
}

// A new engine without packages holding a TPackage read from Package's streamed text; the
// functions come back with their classes, names and comments. The caller frees the engine.
template <class TPackage>
TInferenceEngine* StreamedIntoBareEngine(TPackage* Package) {
  const std::string Text = Written(Package);
  TInferenceEngine* Bare = NewObject<TInferenceEngine>(nullptr);
  Bare->SetPackages({});
  TPackage* Back = NewObject<TPackage>(Bare);
  ReadInto(Back, Text);
  EXPECT_EQ(Back->Functions().Count(), Package->Functions().Count());
  for (int I = 0; I < Package->Functions().Count() && I < Back->Functions().Count(); ++I) {
    EXPECT_EQ(Back->Functions()[I]->ClassName(), Package->Functions()[I]->ClassName());
    EXPECT_EQ(Back->Functions()[I]->FunctionName(), Package->Functions()[I]->FunctionName());
    EXPECT_EQ(Back->Functions()[I]->Comment(), Package->Functions()[I]->Comment());
  }
  EXPECT_EQ(Written(Back), Text);
  return Bare;
}

}  // namespace norvale::test
