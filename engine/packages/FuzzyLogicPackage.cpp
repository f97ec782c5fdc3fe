/*
 * Builds the fuzzy-logic function package of the inference engine: the get and set functions for
 * the engine's fuzzy settings, fuzzy assertion, set union and intersection, curve shapes,
 * defuzzification, inspection of sets and universes, create-fuzzy-value and plot-fuzzy-value. Most
 * function classes are families sharing TFuzzyFamilyFunction, and each family is constructed with
 * one constexpr table of TFuzzyFunctionForm entries. A family instance adopts the entry whose name
 * matches its function name, taking its description, synopsis and argument bounds from it.
 * CreateFunctions adds one instance per table entry, and each Call branches on FunctionType() to
 * run the form it was named as, reading fuzzy arguments through the shared readers in the
 * anonymous namespace, which turn a fuzzy value, a fact or a fact ID into a set with its fuzzy
 * variable. The classes are registered by name during static initialization, the families with a
 * FunctionType property.
 */
#include "engine/packages/FuzzyLogicPackage.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/DefinedType.h"
#include "engine/core/IEFuzzy.h"
#include "engine/core/ValueVector.h"
#include "engine/facts/Fact.h"
#include "engine/packages/MathSupport.h"
#include "engine/packages/PackageSupport.h"
#include "fuzzy/FuzzyNames.h"
#include "platform/Format.h"

namespace norvale {

namespace {

using namespace packages;

// --- the catalogue ---------------------------------------------------------------------------

constexpr TFuzzyFunctionForm ActivationThresholdForms[] = {
    {"get-activation-threshold",
     "Returns the Rule Activation Threshold value as a floating point number between 0 and 1.  The "
     "Rule ActivationThreshold value controls the cutoff value for whether a rule is activated.  "
     "If the activation strength of the pattern matches between the rule patterns and facts falls "
     "below the threshold, the rule will not get activated (for that particular set of pattern "
     "matches, it may activate with other pattern matches).  The default threshold is 0.",
     " ", 0, 0},
    {"set-activation-threshold",
     "Sets the Rule Activation Threshold to the floating point expression, which should be a "
     "number between 0 and 1.  The Rule Activation Threshold value controls the cutoff value for "
     "whether a rule is activated.  If the activation strength of the pattern matches between the "
     "rule patterns and facts falls below the threshold, the rule will not get activated (for that "
     "particular set of pattern matches, it may activate with other pattern matches).  The default "
     "threshold is 0.  The function returns the previous value of the threshold.",
     " <numeric-expression> ", 1, 1},
};

// Both assertion forms take facts after an inference keyword: fuzzy-assert needs the keyword,
// hence its minimum of two arguments, while fuzzy-assert-unconditional may omit it, hence a
// minimum of one, and TFuzzyAssertFunction::Call tells the two cases apart. SetOrdinal stores an
// entry's index as the ordinal, so the order of entries in every table here decides which ordinal
// each name receives.
constexpr TFuzzyFunctionForm AssertForms[] = {
    {"fuzzy-assert",
     "Asserts or adds each fuzzy fact argument to the fact list using the specified fuzzy "
     "inference type.  Five inference methods are available: min-max, sum, mean, product, and "
     "bounded-sum.  The fact index of the last fact added is returned.  If a fact is not fuzzy, it "
     "is asserted normally.",
     " <fuzzy-inference-expression> <fact-expression>*", 2, Any},
    {"fuzzy-assert-unconditional",
     "Asserts or adds each fuzzy fact argument to the fact list using the specified fuzzy "
     "*intersection* inference type.  Unlike the regular assert functions, this function asserts "
     "the fact unconditionally, which means the asserted fact is combined with any fact on the "
     "fact list using an intersection inference type, as opposed to a union inference type "
     "(default).  Five inference methods are available: min-max, sum, mean, product, and "
     "bounded-sum.  The fact index of the last fact added is returned.  If a fact is not fuzzy, it "
     "isasserted normally.",
     " [<fuzzy-inference-expression>] <fact-expression>*", 1, Any},
};

// The plain forms combine two or more fuzzy values with foZadeh; the -x forms first take an
// operation keyword, so their minimum is three arguments: the keyword and two values.
constexpr TFuzzyFunctionForm OperationForms[] = {
    {"fuzzy-union",
     "Returns a fuzzy set value, which is the union, or the fuzzy OR, of the fuzzy value "
     "expressions.  The union is defined as the maximum of the fuzzy set values",
     " <fuzzy-value-expression> <fuzzy-value-expression>+", 2, Any},
    {"fuzzy-union-x",
     "Returns a fuzzy set value, which is the union of the fuzzy value expressions.  The first "
     "parameter defines the fuzzy union algorithm to use: zadeh, mean, mean-sqr, mean-sqrt, "
     "product, bounded-sum, sum.",
     " <fuzzy-union-type-expression> <fuzzy-value-expression> <fuzzy-value-expression>+", 3, Any},
    {"fuzzy-intersection",
     "Returns a fuzzy set value, which is the intersection, or the fuzzy AND, of the fuzzy value "
     "expressions.  The intersection is defined as the minimum of the fuzzy set values",
     " <fuzzy-value-expression> <fuzzy-value-expression>+", 2, Any},
    {"fuzzy-intersection-x",
     "Returns a fuzzy set value, which is the intersection of the fuzzy value expressions.  The "
     "first parameter defines the fuzzy intersection algorithm to use: zadeh, mean, mean-sqr, "
     "mean-sqrt, product, bounded-sum, sum.",
     " <fuzzy-intersection-type-expression> <fuzzy-value-expression> <fuzzy-value-expression>+", 3,
     Any},
};

// All shape arguments are numbers; pi accepts two or three and beta two to four, and
// TCreateFuzzyShapeFunction::Call picks the curve's parameters by the count it actually receives.
constexpr TFuzzyFunctionForm ShapeForms[] = {
    {"s",
     "Returns a fuzzy value using a growth curve function, i.e., the probability increases from 0 "
     "to 1 between the arguments",
     " <numeric-expression> <numeric-expression> ", 2, 2},
    {"z",
     "Returns a fuzzy value using a decline curve function, i.e., the probability decreases from 0 "
     "to 1 between the arguments",
     " <numeric-expression> <numeric-expression> ", 2, 2},
    {"pi",
     "Returns a typical bell curve fuzzy value, e.g., the probablities increase as the X value "
     "gets closer to the middle point",
     " [ <center-numeric-expression> <range-numeric-expression> ] |  [ <left-numeric-expression> "
     "<center-numeric-expression> <right-numeric-expression> ]",
     2, 3},
    {"tri",
     "Returns a fuzzy value with a saw-tooth type shape, e.g., the probablities increase as the X "
     "value gets closer to the center point",
     " <left-numeric-expression> <center-numeric-expression> <right-numeric-expression> ", 3, 3},
    {"beta",
     "Returns a fuzzy value with a beta bell curve shape, e.g., the probablities increase as the X "
     "value gets closer to the middle point",
     " <center-numeric-expression> <range-numeric-expression> [ <inflection-numeric-expression> [ "
     "<weight-numeric-expression> ]]",
     2, 4},
};

// Each defuzzify form takes exactly one argument, read like every fuzzy argument in this file: a
// fact or fact ID contributes its first fuzzy slot.
constexpr TFuzzyFunctionForm DefuzzifyForms[] = {
    {"moment-defuzzify",
     "Returns a defuzzified floating point value, which represents the defuzzified fuzzy set using "
     "the centre of gravity (or first moment of inertia) function.  The centroid method is a good "
     "method to use in process control and robotics since it tends to smooth out the fuzzy region.",
     " <fact-id-expression> | <fact-expression> | <fuzzy-value-expression> ", 1, 1},
    {"maximum-defuzzify",
     "Returns a defuzzified floating point value, which represents the defuzzified fuzzy set using "
     "the mean of maxima function.  It takes the average X value of the maximum points in the "
     "fuzzy set.  This method is faster than the moment-defuzzify function, but ignores any fuzzy "
     "operations that do not change the maximum value in the fuzzy set.",
     " <fact-id-expression> | <fact-expression> | <fuzzy-value-expression> ", 1, 1},
    {"is-undecidable",
     "Returns TRUE if the fuzzy set is undecidable.  A fuzzy set is undecidable when it is an "
     "empty fuzzy set or the area of the fuzzy set is 0.  A fuzzy set is determined to be "
     "undecidable when the fuzzy set is defuzzified.  If no defuzzification has been performed, "
     "this function always returns TRUE",
     " <fact-id-expression> | <fact-expression> | <fuzzy-value-expression> ", 1, 1},
    {"get-compatibility-index",
     "Returns a floating point value between 0 and 1 representing the unit compatibility index of "
     "the fuzzy set.  The unit compatibility index helps measure the validity of the model which "
     "created the fuzzy set.  If, over many tests of the fuzzy expert system, the unit "
     "compatibility index is less than 0.2 or greater than 0.8, the fuzzy model is exhibiting "
     "boolean behavior and is probably not behaving well at the extremes of the model",
     " <fact-id-expression> | <fact-expression> | <fuzzy-value-expression> ", 1, 1},
};

// In this and the three setting tables below, the get form takes no arguments and the set form
// exactly one; each setter's Call returns the value in force before the change.
constexpr TFuzzyFunctionForm AutoTermsForms[] = {
    {"get-fuzzy-auto-terms",
     "Returns a boolean value for the FuzzyAutoTerms control variable.  The fuzzy auto terms "
     "property controls whether three terms: low, medium, and high, are automatically created for "
     "fuzzy variables when they are added to the engine",
     " ", 0, 0},
    {"set-fuzzy-auto-terms",
     "Sets the FuzzyAutoTerms control variable to the boolean value expression.  The fuzzy auto "
     "terms property controls whether three terms: low, medium, and high, are automatically "
     "created for fuzzy variables when they are added to the engine.  The previous value of the "
     "property is returned.",
     " <boolean-expression> ", 1, 1},
};

constexpr TFuzzyFunctionForm CorrelationForms[] = {
    {"get-fuzzy-correlation",
     "Returns the fuzzy correlation method being used in the inference engine, as an atom.  Fuzzy "
     "correlation controls how the truth of a rule's premise (IF portion) modifies the truth of "
     "the rule's consequents, e.g., facts asserted in a rule cannot have greater truth than the "
     "truth values of the premise.  Two correlation methods are available: minimum and product.",
     " ", 0, 0},
    {"set-fuzzy-correlation",
     "Sets the fuzzy correlation method to use in the inference engine, and returns the *previous* "
     "value as an atom.  Fuzzy correlation controls how the truth of a rule's premise (IF portion) "
     "modifies the truth of the rule's consequents, e.g., facts asserted in a rule cannot have "
     "greater truth than the truth values of the premise.  Two correlation methods are available: "
     "minimum and product.",
     " <correlation-expression> ", 1, 1},
};

constexpr TFuzzyFunctionForm InferenceForms[] = {
    {"get-fuzzy-inference",
     "Returns the fuzzy inference method being used in the inference engine, as an atom.  The "
     "Fuzzy Inference method controls how assertions are combined with facts already on the fact "
     "list.  Five inference methods are available: min-max, sum, mean, product, and bounded-sum.",
     " ", 0, 0},
    {"set-fuzzy-inference",
     "Sets the fuzzy inference method to use in the inference engine.  The previous inference "
     "method is returned, as an atom.  The Fuzzy Inference method controls how assertions are "
     "combined with facts already on the fact list.  Five inference methods are available: "
     "min-max, sum, mean, product, and bounded-sum.",
     " <fuzzy-inference-expression> ", 1, 1},
};

constexpr TFuzzyFunctionForm ThresholdForms[] = {
    {"get-fuzzy-threshold",
     "Returns the Fuzzy Equals Threshold value as a floating point number between 0 and 1.  The "
     "Fuzzy Equals Threshold value controls the alpha cutoff for whether two fuzzy sets equal.  If "
     "the maximum of the minimum values is above this threshold, the fuzzy sets equal.  The "
     "default threshold is 0.",
     " ", 0, 0},
    {"set-fuzzy-threshold",
     "Sets the Fuzzy Equals Threshold value to the expression.  The expression must be between 0 "
     "and 1.  The Fuzzy Equals Threshold value controls the alpha cutoff for whether two fuzzy "
     "sets equal.  If the maximum of the minimum values is above this threshold, the fuzzy sets "
     "equal.  The default threshold is 0.  The function returns the previous value of the "
     "threshold.",
     " <numeric-expression> ", 1, 1},
};

// get-fs-x, get-fs-y and get-fs-value need a second argument: the point index for the first two,
// the X value for the last.
constexpr TFuzzyFunctionForm GetFuzzyForms[] = {
    {"get-fs",
     "Returns the fuzzy set value as a vector of singletons, e.g.,  ((x0 y0) (x1 y1)).  If the "
     "argument is a fact or fact id, the FIRST fuzzy slot found in the fact is used as the fuzzy "
     "value.",
     " <fact-expression> | <fact-id-expression> | <fuzzy-value-expression>", 1, 1},
    {"get-fs-length",
     "Returns the number of singletons in the fuzzy set as an integer.  If the argument is a fact "
     "or fact id, the FIRST fuzzy slot found in the fact is used as the fuzzy value.",
     " <fact-expression> | <fact-id-expression> | <fuzzy-value-expression>", 1, 1},
    {"get-fs-x",
     "Returns the floating point X coordinate value of the Ith singleton in the fuzzy set, where "
     "the singletons are numbered from 0 to n-1.  If the first argument is a fact or fact id, the "
     "FIRST fuzzy slot found in the fact is used as the fuzzy value.",
     " <fact-expression> | <fact-id-expression> | <fuzzy-value-expression> <integer-expression> ",
     2, 2},
    {"get-fs-y",
     "Returns the floating point Y coordinate value of the Ith singleton in the fuzzy set, where "
     "the singletons are numbered from 0 to n-1.  If the first argument is a fact or fact id, the "
     "FIRST fuzzy slot found in the fact is used as the fuzzy value.",
     " <fact-expression> | <fact-id-expression> | <fuzzy-value-expression> <integer-expression> ",
     2, 2},
    {"get-fs-variable",
     "Returns the linguistic fuzzy variable name of the specified fuzzy set.  If the argument is a "
     "fact or fact id, the FIRST fuzzy slot found in the fact is used as the fuzzy value.",
     " <fact-expression> | <fact-id-expression> | <fuzzy-value-expression>", 1, 1},
    {"get-fs-value",
     "Returns the degree of membership, or Y value, of the fuzzy set at the specified X value "
     "<numeric-expression>.  The <numeric-expression> must be between the lower and upper limits "
     "of the universe of discourse for the fuzzy set.  If the first argument is a fact or fact id, "
     "the FIRST fuzzy slot found in the fact is used as the fuzzy value.",
     " <fact-expression> | <fact-id-expression> | <fuzzy-value-expression> <numeric-expression> ",
     2, 2},
};

// The universe forms accept a fuzzy type name as well as a fuzzy value or fact; a set without a
// fuzzy variable has no universe and is refused.
constexpr TFuzzyFunctionForm UniverseForms[] = {
    {"get-u", "Returns the universe of discourse for the fuzzy fact or fuzzy type",
     " <fuzzy-type-expression> | <fuzzy-fact-expression> | <fuzzy-fact-id-expression>", 1, 1},
    {"get-u-from",
     "Returns the lower limit for the universe of discourse for the fuzzy fact or fuzzy type",
     " <fuzzy-type-expression> | <fuzzy-fact-expression> | <fuzzy-fact-id-expression>", 1, 1},
    {"get-u-to",
     "Returns the upper limit for the universe of discourse for the fuzzy fact or fuzzy type",
     " <fuzzy-type-expression> | <fuzzy-fact-expression> | <fuzzy-fact-id-expression>", 1, 1},
    {"get-u-units",
     "Returns the units as a string for the universe of discourse for the fuzzy fact or fuzzy type",
     " <fuzzy-type-expression> | <fuzzy-fact-expression> | <fuzzy-fact-id-expression>", 1, 1},
};

// create-fuzzy-value and plot-fuzzy-value are single functions rather than families, so their text
// is kept in separate strings and handed to Describe from their AfterConstruction.
constexpr const char* SCreateFuzzyValueComment =
    "Returns a fuzzy value created for the specified fuzzy variable";
constexpr const char* SCreateFuzzyValueSynopsis =
    " <fuzzy-variable-expression> <fuzzy-set-expression>";
constexpr const char* SPlotFuzzyValueComment =
    "Plots Fuzzy values or entire Fuzzy Variable using printout/text statements";
constexpr const char* SPlotFuzzyValueSynopsis =
    " <io-stream-identifier-string-expression> <plot-chars-string-expression> "
    "<low-limit-numeric-expression> <high-limit-numeric-expression> "
    "<fuzzy-variable-name-expression>|<fuzzy-value-expression>|<fact-id-expression>|<fact-"
    "expression>+";

// --- messages --------------------------------------------------------------------------------

constexpr const char* SInvalidFuzzyOperation =
    "Invalid Fuzzy operation specified (%s) for %s, expected %s";
// Filled with the printed argument and the list ExpectedNames builds for the inference
// enumeration.
constexpr const char* SInvalidFuzzyInference =
    "Invalid Fuzzy Inference specified (%s), expected %s";
// Same layout as the inference message, with the names of the correlation enumeration.
constexpr const char* SInvalidFuzzyCorrelation =
    "Invalid Fuzzy Correlation specified (%s), expected %s";
// Receives the limits after PlotLimit has clipped or replaced them, not the raw arguments.
constexpr const char* SInvalidPlotLimits = "Invalid low and high limits specified: %.4f to %.4f";
// Filled with the first set's name and its variable's name, then the other set's name and its
// variable's name, with "nil" for a set that has no variable.
constexpr const char* SDifferentFuzzyVariables =
    "Fuzzy variables are different, %s is a term from %s and %s is a term from %s";
// The argument kinds the universe functions accept, shown when the argument is of none of them.
constexpr const char* SUniverseArgumentTypes = "Atom, String, Fuzzy";
// A fuzzy slot whose list holds no set.
constexpr const char* SEmptyFuzzySlot = "Fuzzy slot %s of fact %s holds no fuzzy value";
// A point index outside the set: the index, the function, the number of points.
constexpr const char* SFuzzyPointIndexRange =
    "Point index %d out of range for %s: the fuzzy set has %d points";
// A set made without a variable (the shapes) has no universe of discourse.
constexpr const char* SNoFuzzyVariable = "Fuzzy value %s has no fuzzy variable";
// Raised when a name refers to a defined type whose FuzzyType is null.
constexpr const char* SNotFuzzyType = "Defined type %s is not a fuzzy type";

// The number of points of the curves the shapes make.
constexpr int kShapePoints = 7;

// --- reading arguments -----------------------------------------------------------------------

// The keyword of a setting; a value out of the table reads as the table's first (as the engine
// treats it).
template <size_t N>
IIEValue KeywordOf(const std::array<std::string_view, N>& Names, int Value) {
  // Converting to size_t makes a negative Value wrap to a very large index, so -1 also fails the I
  // < N test and reads as Names[0]; Names must therefore hold at least one entry.
  const auto I = static_cast<size_t>(Value);
  return NewAtom(std::string(I < N ? Names[I] : Names[0]));
}

// Atoms and strings are the only kinds taken as keywords and type names.
bool IsText(const TIEValue& V) { return V.DType() == dtAtom || V.DType() == dtString; }

// The word a keyword argument gives: its text, or the printed form of any other value.
std::string WordOf(const TIEValue& V) { return IsText(V) ? V.Text() : V.GetToString(); }

double NumberArgument(const IFunCall& FunCall, int Index, TIEContext* Context) {
  // Evaluates argument Index in Context and converts the result with NumericOf, so callers get a
  // plain double.
  return NumericOf(*Argument(FunCall, Index, Context));
}

// The value names of an enumeration without their three-letter prefix, lower-cased, joined by
// ", ": "minmax, sum, mean, product, boundedsum".
template <class E>
std::string ExpectedNames() {
  // Names are listed in the order of the enumeration's info table.
  const TEnumInfo& Info = TEnumTraits<E>::Info();
  std::string List;
  for (int I = 0; I < Info.Count(); ++I) {
    if (I > 0) List += ", ";
    // substr(3) drops the prefix: "fimMinMax" becomes "MinMax", lower-cased to "minmax".
    List += LowerCase(Info.NameOf(I).substr(3));
  }
  return List;
}

// The operation keywords, each but the last followed by ", ", the last preceded by "or ".
std::string ExpectedOperations() {
  std::string List;
  for (size_t I = 0; I < FuzzyOperationNames.size(); ++I) {
    // For names a, b, c the loop builds "a, b, or c": the separator follows every name but the
    // last, and "or " precedes only the last, so a single name gives "or a".
    if (I + 1 == FuzzyOperationNames.size()) List += "or ";
    List += FuzzyOperationNames[I];
    if (I + 1 < FuzzyOperationNames.size()) List += ", ";
  }
  return List;
}

TFuzzyInferenceMethod InferenceOf(const TIEValue& V) {
  // M is zero-initialised so it holds a defined value before parsing; IsText is tested first, so a
  // number or fact is refused without being parsed and is shown in the error through WordOf's
  // printed form.
  TFuzzyInferenceMethod M{};
  if (!IsText(V) || !IsFuzzyInference(V.Text(), M))
    RaiseIE(SInvalidFuzzyInference, {WordOf(V), ExpectedNames<TFuzzyInferenceMethod>()});
  return M;
}

// The defined type named Name; the table's lookup error when there is none.
IIEDefinedType DefinedTypeNamed(TInferenceEngine& Engine, const std::string& Name) {
  // A missing name raises SUnknownTemplateType with the name, so callers get a non-null type back.
  IIEDefinedType Type = Engine.DefinedTypes().Find(Name);
  if (!Type) RaiseIE(SUnknownTemplateType, {Name});
  return Type;
}

// The fuzzy variable of the defined type named Name; an error when the type is not fuzzy.
IFuzzyVariable FuzzyTypeNamed(TInferenceEngine& Engine, const std::string& Name) {
  IIEDefinedType Type = DefinedTypeNamed(Engine, Name);
  // A defined type that is not fuzzy has a null FuzzyType; this turns that into an error naming
  // the type.
  if (!Type->FuzzyType()) RaiseIE(SNotFuzzyType, {Name});
  return Type->FuzzyType();
}

// A fuzzy set read from an argument, with the variable it belongs to: the set's own, else (for
// a fact's slot) the slot's.
struct TFuzzyArgument {
  // The set read; null only when FuzzySlotOf finds no fuzzy slot, since every other path raises
  // instead.
  IFuzzySet Set;
  // May be null, as for a set built by the shape functions; FuzzySlotOf takes it from the slot's
  // declared type and then prefers the set's own.
  IFuzzyVariable Variable;
};

// The first fuzzy slot of Fact, in the order of its slot names. Nil Set when there is none.
TFuzzyArgument FuzzySlotOf(TInferenceEngine& Engine, TFact& Fact) {
  // A fact without a template has no slot descriptions, so it is treated as having no fuzzy slot.
  TFactTemplate* Template = Fact.TemplatePtr();
  if (!Template) return {};
  // Only the first slot, in the fact's own name order, whose template description is fuzzy is
  // read; later fuzzy slots are ignored.
  for (const std::string& Name : Fact.GetSlotNames()) {
    TFactSlot* Slot = Template->FindSlot(Name);
    if (!Slot || !Slot->IsFuzzy()) continue;
    TFuzzyArgument R;
    // The slot's declared type supplies the variable first, so a value that carries none still
    // gets one.
    if (const IIEDefinedType& Type = Slot->ExtendedTypeInfo()) R.Variable = Type->FuzzyType();
    IIEValue Value = Fact.GetValue(Name);
    // An absent value is read as nil and goes through the default case.
    if (!Value) Value = FCNil;
    switch (Value->DType()) {
      case dtList: {
        const TValueVector* List = Value->ListPtr();
        // A list holds the set as its first element; an empty list, or a list value without a
        // vector, is an error rather than a nil set.
        if (!List || List->Count() == 0) RaiseIE(SEmptyFuzzySlot, {Name, Fact.GetToString()});
        // A null first element is read through FCNil instead of being dereferenced; if that gives
        // no set, the check after the switch raises.
        R.Set = (List->Get(0) ? List->Get(0) : FCNil)->AsFuzzy();
        break;
      }
      case dtInteger:
      case dtFloat:
        // A plain number in a fuzzy slot is evaluated as a fuzzy expression of the slot's
        // variable, in the engine's global context rather than the caller's.
        R.Set = Engine.EvalFuzzyExpression(R.Variable, Value, Engine.GlobalContext())->AsFuzzy();
        break;
      default:
        R.Set = Value->AsFuzzy();
    }
    // A fuzzy slot that yields no set is an error here, not a fall-through to the next fuzzy slot.
    if (!R.Set) RaiseIE(SEmptyFuzzySlot, {Name, Fact.GetToString()});
    // The set's own variable wins over the slot's declared one.
    if (R.Set->Variable()) R.Variable = R.Set->Variable();
    return R;
  }
  return {};
}

// Whether V names a fact: an integer or fact ID (looked up in the engine) or a fact.
bool NamesFact(const TIEValue& V) {
  // Integers count as fact IDs, so wherever this test comes first a bare integer is looked up as a
  // fact rather than read as a number.
  return V.DType() == dtInteger || V.DType() == dtFactId || V.DType() == dtFact;
}

// The fact V names (NamesFact): "No Such Fact with ID=%s exists" for an ID without a fact.
IFact FactOf(TInferenceEngine& Engine, const IIEValue& V) {
  if (V->DType() == dtFact) return V->AsFact();
  // A fact ID and a plain integer are both converted with AsInteger before the lookup.
  IFact Fact = Engine.GetFactByID(V->AsInteger());
  if (!Fact) RaiseIE(SNoSuchFact, {V->GetToString()});
  return Fact;
}

// The shared reading of a fuzzy argument that has been evaluated.
TFuzzyArgument FuzzyOf(TInferenceEngine& Engine, const IIEValue& V) {
  if (NamesFact(*V)) {
    IFact Fact = FactOf(Engine, V);
    // Within a fact the fuzzy value is the first fuzzy slot as chosen by FuzzySlotOf.
    TFuzzyArgument R = FuzzySlotOf(Engine, *Fact);
    // A fact with no fuzzy slot raises SNotFuzzyFact, so every return from FuzzyOf carries a
    // non-null Set.
    if (!R.Set) RaiseIE(SNotFuzzyFact);
    return R;
  }
  TFuzzyArgument R;
  R.Set = V->AsFuzzy();
  if (!R.Set)
    RaiseIE(SNotCorrectType, {"fuzzy value", V->GetToString(), GetIETypeName(V->DType())});
  // Here the variable comes from the set alone; a set built without one leaves it null.
  R.Variable = R.Set->Variable();
  return R;
}

TFuzzyArgument FuzzyArgument(const IFunCall& FunCall, int Index, TIEContext* Context) {
  // Evaluates argument Index in Context and reads it with FuzzyOf against the context's engine.
  return FuzzyOf(EngineOf(Context), Argument(FunCall, Index, Context));
}

// A result of a computation on the points of Set: a result that is not a finite number although
// the points are raises EOverflow (an intermediate sum or product was too large).
double CheckedResult(double Result, const TIFuzzySet& Set) {
  if (std::isfinite(Result)) [[likely]]
    return Result;
  // A non-finite point means the input already held the value, so the result is passed back
  // unchanged; an empty set has no point to account for a non-finite result, so that case also
  // raises EOverflow.
  for (const TFuzzyPoint& P : Set.Points())
    if (!std::isfinite(P.X) || !std::isfinite(P.Y)) return Result;
  throw EOverflow();
}

}  // namespace

// --- the package -----------------------------------------------------------------------------

void TFuzzyLogicPackage::CreateFunctions() {
  // The base package's functions are added first; the families follow, one instance per table
  // entry, each constructed with that entry's name so it adopts the matching form.
  TUserPackage::CreateFunctions();
  TUserFunctionList& F = Functions();
  // Constructed without a name: Describe in its AfterConstruction gives it "create-fuzzy-value",
  // as it gives plot-fuzzy-value its name at the end of this list.
  F.Add(NewRef<TCreateFuzzySetFunction>());
  for (const TFuzzyFunctionForm& Form : AssertForms) F.Add(NewRef<TFuzzyAssertFunction>(Form.Name));
  for (const TFuzzyFunctionForm& Form : OperationForms)
    F.Add(NewRef<TFuzzyOperationFunction>(Form.Name));
  for (const TFuzzyFunctionForm& Form : GetFuzzyForms) F.Add(NewRef<TGetFuzzyFunction>(Form.Name));
  for (const TFuzzyFunctionForm& Form : ActivationThresholdForms)
    F.Add(NewRef<TRWActivationThresholdFunction>(Form.Name));
  for (const TFuzzyFunctionForm& Form : AutoTermsForms) F.Add(NewRef<TRWFuzzyAutoTerms>(Form.Name));
  for (const TFuzzyFunctionForm& Form : CorrelationForms)
    F.Add(NewRef<TRWFuzzyCorrelationFunction>(Form.Name));
  for (const TFuzzyFunctionForm& Form : InferenceForms)
    F.Add(NewRef<TRWFuzzyInferenceFunction>(Form.Name));
  for (const TFuzzyFunctionForm& Form : ThresholdForms)
    F.Add(NewRef<TRWFuzzyThresholdFunction>(Form.Name));
  for (const TFuzzyFunctionForm& Form : UniverseForms)
    F.Add(NewRef<TUniverseOfDiscourseFunction>(Form.Name));
  for (const TFuzzyFunctionForm& Form : DefuzzifyForms)
    F.Add(NewRef<TDefuzzifyFunction>(Form.Name));
  for (const TFuzzyFunctionForm& Form : ShapeForms)
    F.Add(NewRef<TCreateFuzzyShapeFunction>(Form.Name));
  F.Add(NewRef<TPlotFuzzySetFunction>());
}

// --- the families ----------------------------------------------------------------------------

void TFuzzyFamilyFunction::SetOrdinal(int Value) {
  // An ordinal outside the table is ignored and leaves the previous form in place.
  if (Value < 0 || Value >= FCount) return;
  FOrdinal = Value;
  const TFuzzyFunctionForm& Form = FForms[Value];
  // The shown comment combines the entry's description with the function's current name.
  SetComment(FunctionComment(Form.Description, FunctionName()));
  SetArgumentString(Form.Synopsis);
  // The maximum first: each step keeps the pair ordered, so both arrive as given.
  SetMaxArgumentCount(Form.Max);
  SetMinArgumentCount(Form.Min);
}

void TFuzzyFamilyFunction::SetFunctionName(const TIEName& Value) {
  // The base name is set even when it matches no entry; only a matching name moves the ordinal, so
  // a foreign name keeps the previous form's comment, synopsis and bounds.
  TIEUserFunction::SetFunctionName(Value);
  for (int I = 0; I < FCount; ++I)
    if (Value == FForms[I].Name) SetOrdinal(I);
}

void TFuzzyFamilyFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  for (int I = 0; I < FCount; ++I) {
    // A name given at construction that is one of this family's forms selects that form directly.
    if (FunctionName() == FForms[I].Name) {
      SetOrdinal(I);
      return;
    }
  }
  // Otherwise the function is renamed to the table's first form, and SetFunctionName then selects
  // ordinal 0, so every family instance ends with a name and a form from its own table.
  SetFunctionName(FForms[0].Name);
}

// Defines each family's constructor: it passes the class's table and its entry count, taken with
// std::size at compile time, to TFuzzyFamilyFunction along with the name.
#define NORVALE_FUZZY_FAMILY_FORMS(Class, Forms) \
  Class::Class(const TIEName& Name)              \
      : TFuzzyFamilyFunction(Forms, static_cast<int>(std::size(Forms)), Name) {}

// Each catalogue table above is bound to exactly one class here.
NORVALE_FUZZY_FAMILY_FORMS(TRWActivationThresholdFunction, ActivationThresholdForms)
NORVALE_FUZZY_FAMILY_FORMS(TFuzzyAssertFunction, AssertForms)
NORVALE_FUZZY_FAMILY_FORMS(TFuzzyOperationFunction, OperationForms)
NORVALE_FUZZY_FAMILY_FORMS(TCreateFuzzyShapeFunction, ShapeForms)
NORVALE_FUZZY_FAMILY_FORMS(TDefuzzifyFunction, DefuzzifyForms)
NORVALE_FUZZY_FAMILY_FORMS(TRWFuzzyAutoTerms, AutoTermsForms)
NORVALE_FUZZY_FAMILY_FORMS(TRWFuzzyCorrelationFunction, CorrelationForms)
NORVALE_FUZZY_FAMILY_FORMS(TRWFuzzyInferenceFunction, InferenceForms)
NORVALE_FUZZY_FAMILY_FORMS(TRWFuzzyThresholdFunction, ThresholdForms)
NORVALE_FUZZY_FAMILY_FORMS(TGetFuzzyFunction, GetFuzzyForms)
NORVALE_FUZZY_FAMILY_FORMS(TUniverseOfDiscourseFunction, UniverseForms)

#undef NORVALE_FUZZY_FAMILY_FORMS

// --- the settings ----------------------------------------------------------------------------

// Each setter reads its argument first, so an argument that is refused changes nothing.

void TRWActivationThresholdFunction::Call(const IFunCall& FunCall, TIEContext* Context,
                                          IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(Context);
  if (FunctionType() == atfGetActivationThreshold) {
    // The getter returns the engine's current minimum activation strength.
    Result = NewFloat(Engine.MinActivationStrength());
    return;
  }
  // The argument is evaluated before anything is written, and the old strength is captured before
  // the new one is stored, so the result is the previous value.
  const double Value = NumberArgument(FunCall, 0, Context);
  Result = NewFloat(Engine.MinActivationStrength());
  // The double is narrowed to float for the engine, so 0.1, for example, is kept at float
  // precision.
  Engine.SetMinActivationStrength(static_cast<float>(Value));
}

void TRWFuzzyAutoTerms::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(Context);
  if (FunctionType() == fatGetFuzzyAutoTerms) {
    Result = BoolValue(Engine.FuzzyAutoTerms());
    return;
  }
  const IIEValue Value = Argument(FunCall, 0, Context);
  Result = BoolValue(Engine.FuzzyAutoTerms());
  // Only an argument equal to FCTrue turns the setting on; any other value turns it off.
  Engine.SetFuzzyAutoTerms(Value->Equals(FCTrue));
}

void TRWFuzzyCorrelationFunction::Call(const IFunCall& FunCall, TIEContext* Context,
                                       IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(Context);
  // The method in force is converted to its keyword before the branch, so the getter returns it
  // and the setter returns the previous method; a method outside the name table reads as its first
  // name.
  Result = KeywordOf(FuzzyCorrelationNames, Engine.FuzzyCorrelationMethod());
  if (FunctionType() == fcfGetCorrelation) return;
  const IIEValue Value = Argument(FunCall, 0, Context);
  TFuzzyCorrelationMethod Method{};
  // Non-text arguments are refused without parsing, and the error lists the enumeration's names
  // without their prefix.
  if (!IsText(*Value) || !IsFuzzyCorrelation(Value->Text(), Method))
    RaiseIE(SInvalidFuzzyCorrelation, {WordOf(*Value), ExpectedNames<TFuzzyCorrelationMethod>()});
  // Reached only with a parsed method, so a refused argument leaves the engine unchanged.
  Engine.SetFuzzyCorrelationMethod(Method);
}

void TRWFuzzyInferenceFunction::Call(const IFunCall& FunCall, TIEContext* Context,
                                     IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(Context);
  // As for correlation, the keyword of the method in force is taken before any change, so the
  // setter returns the previous method.
  Result = KeywordOf(FuzzyInferenceNames, Engine.FuzzyInferenceMethod());
  if (FunctionType() == fifGetInference) return;
  // InferenceOf raises on a bad keyword before SetFuzzyInferenceMethod is called.
  Engine.SetFuzzyInferenceMethod(InferenceOf(*Argument(FunCall, 0, Context)));
}

void TRWFuzzyThresholdFunction::Call(const IFunCall& FunCall, TIEContext* Context,
                                     IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(Context);
  if (FunctionType() == ftfGetFuzzyThreshold) {
    Result = NewFloat(Engine.FuzzyEqualsThreshold());
    return;
  }
  const double Value = NumberArgument(FunCall, 0, Context);
  // Captured before the store, so set-fuzzy-threshold returns the old value; the new value is
  // narrowed to float.
  Result = NewFloat(Engine.FuzzyEqualsThreshold());
  Engine.SetFuzzyEqualsThreshold(static_cast<float>(Value));
}

// --- fuzzy assertion -------------------------------------------------------------------------

void TFuzzyAssertFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(Context);
  // The flag is passed on to Engine.Assert with every fact.
  const bool Unconditional = FunctionType() == fafAssertUnconditional;
  const IIEValue First = Argument(FunCall, 0, Context);
  // min-max is the method used when the unconditional form omits the keyword.
  TFuzzyInferenceMethod Method = fimMinMax;
  int From = 1;
  // The plain form always parses the first argument as a method and raises if it is not one; the
  // unconditional form parses it only when it is an atom or string, so with a fact first, From
  // stays 0 and that fact is asserted with min-max.
  if (IsText(*First) || !Unconditional)
    Method = InferenceOf(*First);
  else
    From = 0;  // the method left out: the first argument is the first fact
  // -1 marks that nothing has been asserted yet.
  int Id = -1;
  for (int I = From, N = FunCall->GetArgumentCount(); I < N; ++I) {
    // The already evaluated first argument is reused when it is a fact, so it is not evaluated
    // twice; each fact is cloned, then resolved in the caller's context, then asserted.
    IFact Fact = (I == 0 ? First : Argument(FunCall, I, Context))->AsFact()->Clone();
    Context->Resolve(Fact);
    Id = Engine.Assert(Fact, Method, Unconditional);
  }
  // Returns the ID of the last fact asserted, or FALSE when the loop ran no times or the last
  // Assert returned a negative ID.
  Result = Id >= 0 ? NewFactId(Id) : FCFalse;
}

// --- unions and intersections ----------------------------------------------------------------

void TFuzzyOperationFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  const TFuzzyOperationFunctionType Type = FunctionType();
  // Union or intersection is fixed by the form; the -x forms differ from the plain ones only in
  // reading an operation keyword.
  const bool Union = Type == fofFuzzyUnion || Type == fofFuzzyUnionX;
  // The plain forms keep this operation; only the -x forms replace it.
  TFuzzyOperation Operation = foZadeh;
  int From = 0;
  if (Type == fofFuzzyUnionX || Type == fofFuzzyIntersectionX) {
    const IIEValue Keyword = Argument(FunCall, 0, Context);
    if (!IsText(*Keyword) || !IsFuzzyOperation(Keyword->Text(), Operation))
      RaiseIE(SInvalidFuzzyOperation, {WordOf(*Keyword), FunctionName(), ExpectedOperations()});
    From = 1;
  }
  // Folds left: for values a, b, c the result is (a op b) op c. Facts and fact IDs contribute
  // their first fuzzy slot, and the operands' variables are not compared here.
  IFuzzySet Set = FuzzyArgument(FunCall, From, Context).Set;
  for (int I = From + 1, N = FunCall->GetArgumentCount(); I < N; ++I) {
    const IFuzzySet Other = FuzzyArgument(FunCall, I, Context).Set;
    Set = Union ? Set->Union(*Other, Operation) : Set->Intersection(*Other, Operation);
  }
  Result = NewRef<TIEValue>(Set);
}

// --- the shapes ------------------------------------------------------------------------------

void TCreateFuzzyShapeFunction::Call(const IFunCall& FunCall, TIEContext* Context,
                                     IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(Context);
  const int N = FunCall->GetArgumentCount();
  std::vector<double> A;
  // Every argument is evaluated as a number before the set is built, whichever shape is chosen.
  for (int I = 0; I < N; ++I) A.push_back(NumberArgument(FunCall, I, Context));
  // The set has no fuzzy variable and takes the call's printed form as its name, so
  // get-fs-variable answers nil for it and the universe functions refuse it.
  IFuzzySet Set = NewRef<TIEFuzzySet>(nullptr, FunCall->GetToString());
  Set->SetParser(&Engine);
  switch (FunctionType()) {
    case fsGrowthShape:
    case fsDeclineShape:
      // s and z share SCurve; the flag chooses growth or decline, and the midpoint lies halfway
      // between the ends, so (s 10 20) passes 15. CheckFinite receives the midpoint together with
      // both ends.
      Set->SCurve(kShapePoints, FunctionType() == fsGrowthShape, A[0], A[1],
                  CheckFinite(A[0] + (A[1] - A[0]) / 2, A[0], A[1]));
      break;
    case fsPIShape:
      // Two arguments are center and range by the synopsis and are passed range first; three are
      // left, center, right and are passed as left, right, center.
      if (N == 2)
        Set->PI(kShapePoints, A[1], A[0]);
      else
        Set->PI(kShapePoints, A[0], A[2], A[1]);
      break;
    case fsTriangleShape:
      // The triangle is built from the three points as given, without kShapePoints.
      Set->Triangle(A[0], A[1], A[2]);
      break;
    case fsBetaShape: {
      // Without a third argument the inflection is the mean of the first two: (beta 50 10) uses
      // 30.
      const double Inflection = N > 2 ? A[2] : CheckFinite((A[0] + A[1]) / 2, A[0], A[1]);
      // The weight overload of Beta is called only when a fourth argument is given.
      if (N > 3)
        Set->Beta(kShapePoints, A[1], A[0], Inflection, A[3]);
      else
        Set->Beta(kShapePoints, A[1], A[0], Inflection);
      break;
    }
  }
  // Finite numbers whose curve is not (an end beyond the largest double) overflow.
  for (const TFuzzyPoint& P : Set->Points())
    if (!std::isfinite(P.X) || !std::isfinite(P.Y)) throw EOverflow();
  // Reached only when every point of the curve is finite, including curves from non-finite
  // arguments, which raise in the loop above.
  Result = NewRef<TIEValue>(Set);
}

// --- defuzzification -------------------------------------------------------------------------

void TDefuzzifyFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // The argument may be a fuzzy value, a fact or a fact ID; facts give their first fuzzy slot.
  const IFuzzySet Set = FuzzyArgument(FunCall, 0, Context).Set;
  switch (FunctionType()) {
    case dftMoment:
      // The numeric results pass through CheckedResult, so an overflow inside the computation
      // raises EOverflow; the undecidable test returns a boolean and is not checked.
      Result = NewFloat(CheckedResult(Set->MomentDefuzzify(), *Set));
      break;
    case dftMaximum:
      Result = NewFloat(CheckedResult(Set->MaximumDefuzzify(), *Set));
      break;
    case dftUndecidable:
      Result = BoolValue(Set->Undecidable());
      break;
    case dftCompatibilityIndex:
      Result = NewFloat(CheckedResult(Set->CompatibilityIndex(), *Set));
      break;
  }
}

// --- inspection ------------------------------------------------------------------------------

void TGetFuzzyFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(Context);
  // Fuzzy is kept as a local so Set, a reference into it, stays valid for the whole switch.
  const TFuzzyArgument Fuzzy = FuzzyArgument(FunCall, 0, Context);
  const TIFuzzySet& Set = *Fuzzy.Set;
  switch (FunctionType()) {
    case gffGetFs: {
      // Each point becomes one (x y) singleton with both coordinates as floats.
      ISingletonsVector Points = NewRef<TSingletonsVector>(&Engine);
      for (const TFuzzyPoint& P : Set.Points()) Points->Add(NewFloat(P.X), NewFloat(P.Y));
      Result = NewRef<TIEValue>(Points);
      break;
    }
    case gffGetFsLength:
      Result = NewInteger(Set.Count());
      break;
    case gffGetFsX:
    case gffGetFsY: {
      // Points are numbered from 0: with 5 points, index 5 raises with the index, the function
      // name and the count 5.
      const int32_t Index = Argument(FunCall, 1, Context)->AsInteger();
      if (Index < 0 || Index >= Set.Count())
        RaiseIE(SFuzzyPointIndexRange, {Index, FunctionName(), Set.Count()});
      Result = NewFloat(FunctionType() == gffGetFsX ? Set.X(Index) : Set.Y(Index));
      break;
    }
    case gffGetFsVariable:
      // A set made without a variable (a shape) answers nil.
      Result = Fuzzy.Variable ? NewAtom(Fuzzy.Variable->Name()) : FCNil;
      break;
    case gffGetFsValue:
      // The X value is evaluated as a number and passed straight to DegreeOfMembership.
      Result = NewFloat(Set.DegreeOfMembership(NumberArgument(FunCall, 1, Context)));
      break;
  }
}

// --- the universe of discourse ---------------------------------------------------------------

void TUniverseOfDiscourseFunction::Call(const IFunCall& FunCall, TIEContext* Context,
                                        IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(Context);
  const IIEValue What = Argument(FunCall, 0, Context);
  IFuzzyVariable Variable;
  // Text is taken as a defined type name and must name a fuzzy type; a fuzzy value, a fact, or an
  // integer or fact ID is read through FuzzyOf; anything else is refused.
  if (IsText(*What)) {
    Variable = FuzzyTypeNamed(Engine, What->Text());
  } else if (What->DType() == dtFuzzy || NamesFact(*What)) {
    const TFuzzyArgument Fuzzy = FuzzyOf(Engine, What);
    // Sets without a variable, such as the shapes', have no universe and raise with the set's
    // name.
    if (!Fuzzy.Variable) RaiseIE(SNoFuzzyVariable, {Fuzzy.Set->Name()});
    Variable = Fuzzy.Variable;
  } else {
    RaiseIE(SInvalidDeffunctionArgument, {GetIETypeName(What->DType()), SUniverseArgumentTypes});
  }
  switch (FunctionType()) {
    case uodGet:
      Result = NewString(
          Format("%.4f - %.4f %s", {Variable->From(), Variable->To(), Variable->Units()}));
      break;
    case uodGetFrom:
      Result = NewFloat(Variable->From());
      break;
    case uodGetTo:
      Result = NewFloat(Variable->To());
      break;
    case uodGetUnits:
      Result = NewString(Variable->Units());
      break;
  }
}

// --- create-fuzzy-value ----------------------------------------------------------------------

void TCreateFuzzySetFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  // At least two arguments (the variable and at least one set term), with no maximum.
  Describe(*this, "create-fuzzy-value", SCreateFuzzyValueComment, SCreateFuzzyValueSynopsis, 2,
           Any);
}

void TCreateFuzzySetFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(Context);
  // Only the first argument is evaluated here: text names a defined type whose fuzzy variable is
  // taken, a fuzzy value lends its variable, and anything else leaves Variable null.
  const IIEValue First = Argument(FunCall, 0, Context);
  IFuzzyVariable Variable;
  if (IsText(*First))
    Variable = DefinedTypeNamed(Engine, First->Text())->FuzzyType();
  else if (First->DType() == dtFuzzy && First->FuzzyPtr())
    Variable = First->FuzzyPtr()->Variable();
  IValueVector Expression = NewRef<TValueVector>();
  // The remaining arguments are collected with GetArgument, as the call's own expressions rather
  // than values from Argument, and the engine evaluates them together as one fuzzy expression for
  // Variable in the caller's context.
  for (int I = 1, N = FunCall->GetArgumentCount(); I < N; ++I)
    Expression->Add(FunCall->GetArgument(I));
  Result = Engine.EvalFuzzyExpression(Variable, Expression, Context);
}

// --- plot-fuzzy-value ------------------------------------------------------------------------

void TPlotFuzzySetFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  // Five arguments are required: stream name, plot characters, low limit, high limit and one thing
  // to plot; more fuzzy values may follow.
  Describe(*this, "plot-fuzzy-value", SPlotFuzzyValueComment, SPlotFuzzyValueSynopsis, 5, Any);
}

namespace {

// The plot's limit from the evaluated argument Given: a number, kept within the universe when
// there is one; otherwise the universe's bound, or without a universe the set's own extreme.
double PlotLimit(const TIEValue& Given, const TIFuzzyVariable* Variable, const TIFuzzySet* Set,
                 bool IsLow) {
  // A numeric limit is clipped into the universe: raised to From at the low end, lowered to To at
  // the high end.
  if (Given.DType() == dtInteger || Given.DType() == dtFloat) {
    double Limit = Given.AsNumeric();
    // Example: with a universe from 0 to 100, a low of -10 becomes 0 and a high of 150 becomes
    // 100.
    if (Variable)
      Limit = IsLow ? std::max(Limit, Variable->From()) : std::min(Limit, Variable->To());
    return Limit;
  }
  // A non-numeric limit, such as nil, takes the universe's bound.
  if (Variable) return IsLow ? Variable->From() : Variable->To();
  // With neither a variable nor a set there is nothing to bound the plot, and 0 is returned.
  if (!Set) return 0;
  return IsLow ? Set->LowestX() : Set->HighestX();
}

}  // namespace

void TPlotFuzzySetFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TInferenceEngine& Engine = EngineOf(Context);
  // All five fixed arguments are evaluated before any of them is checked.
  const std::string Name = Argument(FunCall, 0, Context)->AsString();
  const std::string Chars = Argument(FunCall, 1, Context)->AsString();
  const IIEValue LowArgument = Argument(FunCall, 2, Context);
  const IIEValue HighArgument = Argument(FunCall, 3, Context);
  const IIEValue What = Argument(FunCall, 4, Context);
  // At least one plot character is needed, since each item takes one from Chars.
  if (Chars.empty()) RaiseIE(SNoPlotCharacters);

  // Variable mode plots every term of a fuzzy type; value mode the given sets.
  IFuzzyVariable Variable;
  std::vector<TFuzzyArgument> Values;
  // Value mode: the first value's variable, null for a shape, becomes the plot's variable.
  if (What->DType() == dtFuzzy || NamesFact(*What)) {
    Values.push_back(FuzzyOf(Engine, What));
    Variable = Values.front().Variable;
    for (int I = 5, N = FunCall->GetArgumentCount(); I < N; ++I) {
      TFuzzyArgument Other = FuzzyArgument(FunCall, I, Context);
      // Two shapes both have a null variable and so pass this test; sets of different fuzzy
      // variables raise.
      if (Other.Variable != Variable) {
        auto NameOf = [](const IFuzzyVariable& V) { return V ? V->Name() : std::string("nil"); };
        RaiseIE(SDifferentFuzzyVariables, {Values.front().Set->Name(), NameOf(Variable),
                                           Other.Set->Name(), NameOf(Other.Variable)});
      }
      Values.push_back(std::move(Other));
    }
  } else {
    // Variable mode: the fifth argument names a fuzzy type, and arguments after it are not read.
    Variable = FuzzyTypeNamed(Engine, What->AsString());
  }

  // PlotLimit falls back on the first set's extremes only in value mode without a variable.
  const TIFuzzySet* First = Values.empty() ? nullptr : Values.front().Set.Get();
  // Both limits are settled before they are compared.
  const double Low = PlotLimit(*LowArgument, Variable.Get(), First, true);
  const double High = PlotLimit(*HighArgument, Variable.Get(), First, false);
  // The negated test also refuses NaN limits; equal limits, such as 50 and 50, are refused too.
  if (!(Low < High)) RaiseIE(SInvalidPlotLimits, {Low, High});
  CheckFinite(High - Low, Low, High);

  std::vector<TFuzzyPlotItem> Items;
  if (Values.empty()) {
    for (int I = 0; I < Variable->TermCount(); ++I) {
      const IFuzzySet& Term = Variable->Term(I);
      // Terms whose Plot() is false are skipped, and each character is chosen by the count of
      // items already kept, so skipped terms use up no character.
      if (!Term->Plot()) continue;
      Items.push_back(
          {Term.Get(), Term->Name(), FuzzyPlotChar(Chars, static_cast<int>(Items.size()))});
    }
  } else {
    for (const TFuzzyArgument& V : Values)
      Items.push_back(
          {V.Set.Get(), V.Set->Name(), FuzzyPlotChar(Chars, static_cast<int>(Items.size()))});
  }
  // Each line goes to the stream named by the first argument with a newline appended; Variable may
  // be null here in value mode.
  for (const std::string& Line : FuzzyPlotLines(Variable.Get(), Items, Low, High))
    Engine.PrintOut(Name, Line + NewLineString);
  // The function returns TRUE once every line has been printed.
  Result = FCTrue;
}

namespace {

// The comma expression runs every registration during static initialization of this file and
// stores true; the variable exists only for that effect. create-fuzzy-value and plot-fuzzy-value
// are registered without a FunctionType property, since each names itself in AfterConstruction.
const bool Registered =
    (RegisterClass<TFuzzyLogicPackage, TUserPackage>("TFuzzyLogicPackage"),
     RegisterClass<TRWActivationThresholdFunction, TIEUserFunction>(
         "TRWActivationThresholdFunction")
         .Property("FunctionType", &TRWActivationThresholdFunction::FunctionType,
                   &TRWActivationThresholdFunction::SetFunctionType),
     RegisterClass<TFuzzyAssertFunction, TIEUserFunction>("TFuzzyAssertFunction")
         .Property("FunctionType", &TFuzzyAssertFunction::FunctionType,
                   &TFuzzyAssertFunction::SetFunctionType),
     RegisterClass<TFuzzyOperationFunction, TIEUserFunction>("TFuzzyOperationFunction")
         .Property("FunctionType", &TFuzzyOperationFunction::FunctionType,
                   &TFuzzyOperationFunction::SetFunctionType),
     RegisterClass<TCreateFuzzySetFunction, TIEUserFunction>("TCreateFuzzySetFunction"),
     RegisterClass<TCreateFuzzyShapeFunction, TIEUserFunction>("TCreateFuzzyShapeFunction")
         .Property("FunctionType", &TCreateFuzzyShapeFunction::FunctionType,
                   &TCreateFuzzyShapeFunction::SetFunctionType),
     RegisterClass<TDefuzzifyFunction, TIEUserFunction>("TDefuzzifyFunction")
         .Property("FunctionType", &TDefuzzifyFunction::FunctionType,
                   &TDefuzzifyFunction::SetFunctionType),
     RegisterClass<TRWFuzzyAutoTerms, TIEUserFunction>("TRWFuzzyAutoTerms")
         .Property("FunctionType", &TRWFuzzyAutoTerms::FunctionType,
                   &TRWFuzzyAutoTerms::SetFunctionType),
     RegisterClass<TRWFuzzyCorrelationFunction, TIEUserFunction>("TRWFuzzyCorrelationFunction")
         .Property("FunctionType", &TRWFuzzyCorrelationFunction::FunctionType,
                   &TRWFuzzyCorrelationFunction::SetFunctionType),
     RegisterClass<TRWFuzzyInferenceFunction, TIEUserFunction>("TRWFuzzyInferenceFunction")
         .Property("FunctionType", &TRWFuzzyInferenceFunction::FunctionType,
                   &TRWFuzzyInferenceFunction::SetFunctionType),
     RegisterClass<TRWFuzzyThresholdFunction, TIEUserFunction>("TRWFuzzyThresholdFunction")
         .Property("FunctionType", &TRWFuzzyThresholdFunction::FunctionType,
                   &TRWFuzzyThresholdFunction::SetFunctionType),
     RegisterClass<TGetFuzzyFunction, TIEUserFunction>("TGetFuzzyFunction")
         .Property("FunctionType", &TGetFuzzyFunction::FunctionType,
                   &TGetFuzzyFunction::SetFunctionType),
     RegisterClass<TPlotFuzzySetFunction, TIEUserFunction>("TPlotFuzzySetFunction"),
     RegisterClass<TUniverseOfDiscourseFunction, TIEUserFunction>("TUniverseOfDiscourseFunction")
         .Property("FunctionType", &TUniverseOfDiscourseFunction::FunctionType,
                   &TUniverseOfDiscourseFunction::SetFunctionType),
     true);

}  // namespace

}  // namespace norvale
