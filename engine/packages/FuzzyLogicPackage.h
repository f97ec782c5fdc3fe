// The fuzzy-logic package: fuzzy assertion, unions and intersections, the shape functions,
// defuzzification, inspection of fuzzy values, the fuzzy settings and plots.
//
// Most classes serve several function names each: the name selects the behaviour through the
// published enumerated property FunctionType, and every change of the name selects it again (so a
// function read back from a stream by name behaves as its name says), setting the comment, the
// synopsis and the argument limits of that name. A name of none of the class's names leaves the
// type as it was. A new object without a name takes the class's first name.
//
// A fuzzy argument (the fact, fact ID or fuzzy value the inspection and defuzzification functions
// take) is read thus: an integer or fact ID names a fact of the engine, whose first fuzzy slot
// gives the set; a fact gives its first fuzzy slot; any other value must be a fuzzy value. A fuzzy
// slot holding a list gives the set of its first element, one holding a number the set the
// engine's fuzzy expressions make of that number for the slot's variable.
//
// The shape functions (s, z, pi, tri, beta) make sets without a fuzzy variable, named by the
// call's text: get-fs-variable answers nil for them and the universe functions refuse them.
// Finite numbers whose shape or plot would reach beyond the doubles raise the arithmetic error of
// the math package (EOverflow) instead of making points or columns that are not numbers.
#pragma once

#include "engine/functions/IEPackages.h"
#include "platform/TypeInfo.h"

namespace norvale {

class TFuzzyLogicPackage : public TUserPackage {
 public:
  using TUserPackage::TUserPackage;

 protected:
  // The inherited step, then one instance of each function name, in catalogue order.
  void CreateFunctions() override;
};

// --- the type enumerations --------------------------------------------------------------------

enum TRWActivationThresholdFunctionType { atfGetActivationThreshold, atfSetActivationThreshold };
NORVALE_ENUM(TRWActivationThresholdFunctionType, "atfGetActivationThreshold",
             "atfSetActivationThreshold")
enum TFuzzyAssertFunctionType { fafAssert, fafAssertUnconditional };
NORVALE_ENUM(TFuzzyAssertFunctionType, "fafAssert", "fafAssertUnconditional")
enum TFuzzyOperationFunctionType {
  fofFuzzyUnion,
  fofFuzzyUnionX,
  fofFuzzyIntersection,
  fofFuzzyIntersectionX
};
NORVALE_ENUM(TFuzzyOperationFunctionType, "fofFuzzyUnion", "fofFuzzyUnionX", "fofFuzzyIntersection",
             "fofFuzzyIntersectionX")
enum TCreateFuzzyShapeFunctionType {
  fsGrowthShape,
  fsDeclineShape,
  fsPIShape,
  fsTriangleShape,
  fsBetaShape
};
NORVALE_ENUM(TCreateFuzzyShapeFunctionType, "fsGrowthShape", "fsDeclineShape", "fsPIShape",
             "fsTriangleShape", "fsBetaShape")
enum TDefuzzifyFunctionType { dftMoment, dftMaximum, dftUndecidable, dftCompatibilityIndex };
NORVALE_ENUM(TDefuzzifyFunctionType, "dftMoment", "dftMaximum", "dftUndecidable",
             "dftCompatibilityIndex")
enum TRWFuzzyAutoTermsType { fatGetFuzzyAutoTerms, fatSetFuzzyAutoTerms };
NORVALE_ENUM(TRWFuzzyAutoTermsType, "fatGetFuzzyAutoTerms", "fatSetFuzzyAutoTerms")
enum TRWFuzzyCorrelationFunctionType { fcfGetCorrelation, fcfSetCorrelation };
NORVALE_ENUM(TRWFuzzyCorrelationFunctionType, "fcfGetCorrelation", "fcfSetCorrelation")
enum TRWFuzzyInferenceFunctionType { fifGetInference, fifSetInference };
NORVALE_ENUM(TRWFuzzyInferenceFunctionType, "fifGetInference", "fifSetInference")
enum TRWFuzzyThresholdFunctionType { ftfGetFuzzyThreshold, ftfSetFuzzyThreshold };
NORVALE_ENUM(TRWFuzzyThresholdFunctionType, "ftfGetFuzzyThreshold", "ftfSetFuzzyThreshold")
enum TGetFuzzyFunctionType {
  gffGetFs,
  gffGetFsLength,
  gffGetFsX,
  gffGetFsY,
  gffGetFsVariable,
  gffGetFsValue
};
NORVALE_ENUM(TGetFuzzyFunctionType, "gffGetFs", "gffGetFsLength", "gffGetFsX", "gffGetFsY",
             "gffGetFsVariable", "gffGetFsValue")
enum TUniverseOfDiscourseFunctionType { uodGet, uodGetFrom, uodGetTo, uodGetUnits };
NORVALE_ENUM(TUniverseOfDiscourseFunctionType, "uodGet", "uodGetFrom", "uodGetTo", "uodGetUnits")

// --- the function classes ---------------------------------------------------------------------

// What one name of a function family sets.
struct TFuzzyFunctionForm {
  const char* Name;
  const char* Description;
  const char* Synopsis;
  int Min, Max;
};

// The base of the classes that serve several names; the type is an ordinal into Forms.
class TFuzzyFamilyFunction : public TIEUserFunction {
 public:
  // A name that is one of the forms' selects that form: Comment, ArgumentString and the limits.
  void SetFunctionName(const TIEName& Value) override;
  // Selects the form of the name given at construction, or the first form.
  void AfterConstruction() override;

 protected:
  TFuzzyFamilyFunction(const TFuzzyFunctionForm* Forms, int Count, const TIEName& Name)
      : TIEUserFunction(Name), FForms(Forms), FCount(Count) {}
  int Ordinal() const noexcept { return FOrdinal; }
  // Selects form Value (out of range: nothing) and sets its metadata.
  void SetOrdinal(int Value);

 private:
  const TFuzzyFunctionForm* FForms;
  int FCount;
  int FOrdinal = 0;
};

#define NORVALE_FUZZY_FAMILY(Class, Type)                                               \
  class Class : public TFuzzyFamilyFunction {                                           \
   public:                                                                              \
    Class() : Class(TIEName()) {}                                                       \
    explicit Class(const TIEName& Name);                                                \
    Type FunctionType() const noexcept { return static_cast<Type>(Ordinal()); }         \
    void SetFunctionType(Type Value) { SetOrdinal(static_cast<int>(Value)); }           \
                                                                                        \
   protected:                                                                           \
    void Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) override; \
  };

// get-activation-threshold, set-activation-threshold: the engine's MinActivationStrength.
NORVALE_FUZZY_FAMILY(TRWActivationThresholdFunction, TRWActivationThresholdFunctionType)
// fuzzy-assert, fuzzy-assert-unconditional: facts asserted with a chosen inference method.
NORVALE_FUZZY_FAMILY(TFuzzyAssertFunction, TFuzzyAssertFunctionType)
// fuzzy-union, fuzzy-union-x, fuzzy-intersection, fuzzy-intersection-x.
NORVALE_FUZZY_FAMILY(TFuzzyOperationFunction, TFuzzyOperationFunctionType)
// s, z, pi, tri, beta: new sets of seven points (a triangle has three), without a variable.
NORVALE_FUZZY_FAMILY(TCreateFuzzyShapeFunction, TCreateFuzzyShapeFunctionType)
// moment-defuzzify, maximum-defuzzify, is-undecidable, get-compatibility-index.
NORVALE_FUZZY_FAMILY(TDefuzzifyFunction, TDefuzzifyFunctionType)
// get-fuzzy-auto-terms, set-fuzzy-auto-terms (on only for the atom TRUE).
NORVALE_FUZZY_FAMILY(TRWFuzzyAutoTerms, TRWFuzzyAutoTermsType)
// get-fuzzy-correlation, set-fuzzy-correlation: the keyword of FuzzyCorrelationMethod.
NORVALE_FUZZY_FAMILY(TRWFuzzyCorrelationFunction, TRWFuzzyCorrelationFunctionType)
// get-fuzzy-inference, set-fuzzy-inference: the keyword of FuzzyInferenceMethod.
NORVALE_FUZZY_FAMILY(TRWFuzzyInferenceFunction, TRWFuzzyInferenceFunctionType)
// get-fuzzy-threshold, set-fuzzy-threshold: FuzzyEqualsThreshold (clamped to 0 .. 1).
NORVALE_FUZZY_FAMILY(TRWFuzzyThresholdFunction, TRWFuzzyThresholdFunctionType)
// get-fs, get-fs-length, get-fs-x, get-fs-y, get-fs-variable, get-fs-value.
NORVALE_FUZZY_FAMILY(TGetFuzzyFunction, TGetFuzzyFunctionType)
// get-u, get-u-from, get-u-to, get-u-units: the universe of a fuzzy type, fact or value.
NORVALE_FUZZY_FAMILY(TUniverseOfDiscourseFunction, TUniverseOfDiscourseFunctionType)

#undef NORVALE_FUZZY_FAMILY

// (create-fuzzy-value <variable> <expression>...): the expression, not evaluated beforehand,
// evaluated for the variable named by the first argument (a defined type's name or a fuzzy
// value, whose variable is taken).
class TCreateFuzzySetFunction : public TIEUserFunction {
 public:
  void AfterConstruction() override;

 protected:
  void Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) override;
};

// (plot-fuzzy-value <logical-name> <chars> <low> <high> <what> [<fuzzy>...]): a text plot of a
// fuzzy type's terms or of fuzzy values, printed to the logical name; TRUE.
class TPlotFuzzySetFunction : public TIEUserFunction {
 public:
  void AfterConstruction() override;

 protected:
  void Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) override;
};

}  // namespace norvale
