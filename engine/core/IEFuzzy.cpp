/*
 * Supplies the engine's own fuzzy set and fuzzy variable types, helpers that fill a variable with
 * default terms, and a text plot of sets. TIEFuzzySet compares itself with engine values: numbers
 * by their degree of membership, fuzzy values through Iterate. Equals gives a yes or no answer
 * against the owning variable's threshold, while FuzzyEquals returns a degree and also stores it
 * in FFuzzyValue. A namespace-scope initializer registers a factory, so sets made through
 * SetFuzzySetFactory are TIEFuzzySet objects, and TIEFuzzyVariable makes its terms the same way.
 * FuzzyPlotLines samples each set into a 21-row by 50-column character grid and adds a legend, a
 * value axis and a scale.
 */
#include "engine/core/IEFuzzy.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/core/IEValue.h"
#include "fuzzy/FuzzyNames.h"
#include "platform/Format.h"

namespace norvale {

namespace {

// A set with no variable gets threshold 0, so Equals then accepts any membership degree strictly
// above 0.
double ThresholdOf(const TIFuzzySet& Set) {
  // Variable() is called twice, and the second call is only reached when the first returned
  // non-null.
  return Set.Variable() ? Set.Variable()->Threshold() : 0.0;
}

// Values are fuzzy sets from now on: whatever the value model makes (singletons resolved into
// sets, for one) is an engine set.
const bool FactoryInstalled =
    (SetFuzzySetFactory([]() -> IFuzzySet { return NewRef<TIEFuzzySet>(); }), true);

}  // namespace

// --- TIEFuzzySet ----------------------------------------------------------------------------

TIEFuzzySet::TIEFuzzySet(TIFuzzyVariable* Variable, const std::string& Name)
    : TIFuzzySet(Variable, Name) {}

// A yes or no match. A number matches when its membership degree is strictly above the threshold,
// so a degree equal to the threshold fails. A fuzzy value matches when Iterate with
// FuzzyOperatorMinThreshold gives more than 0.
bool TIEFuzzySet::Equals(const TObject* Other) const {
  // Engine values are tried before bare fuzzy sets, so a value that is both a TIEValue and a
  // TIFuzzySet is judged by its DType.
  if (auto* V = dynamic_cast<const TIEValue*>(Other)) {
    switch (V->DType()) {
      case dtInteger:
      case dtFloat:
        return DegreeOfMembership(V->AsNumeric()) > ThresholdOf(*this);
      case dtFuzzy: {
        const TIFuzzySet* S = V->FuzzyPtr();
        // A dtFuzzy value that holds no set never matches.
        return S && Iterate(*S, FuzzyOperatorMinThreshold) > 0;
      }
      // Every other value type, atoms and strings included, is unequal to a fuzzy set.
      default:
        return false;
    }
  }
  // Reached only when Other is not a TIEValue. A plain fuzzy set is compared in the same way as a
  // dtFuzzy value.
  if (auto* S = dynamic_cast<const TIFuzzySet*>(Other))
    return Iterate(*S, FuzzyOperatorMinThreshold) > 0;
  // A null Other fails both dynamic_casts and ends up here.
  return false;
}

// The graded form of Equals. It uses FuzzyOperatorMaxOfMin for sets and has no threshold. Inputs
// that cannot be compared give 0. It is non-const because it writes FFuzzyValue.
double TIEFuzzySet::FuzzyEquals(const TObject* Other) {
  double Degree = 0;
  if (auto* V = dynamic_cast<const TIEValue*>(Other)) {
    switch (V->DType()) {
      case dtInteger:
      case dtFloat:
        Degree = DegreeOfMembership(V->AsNumeric());
        break;
      case dtFuzzy:
        if (const TIFuzzySet* S = V->FuzzyPtr()) Degree = Iterate(*S, FuzzyOperatorMaxOfMin);
        break;
      default:
        break;
    }
  } else if (auto* S = dynamic_cast<const TIFuzzySet*>(Other)) {
    Degree = Iterate(*S, FuzzyOperatorMaxOfMin);
  }
  // The degree is stored as a float, so the returned double is the degree rounded to float
  // precision, not the exact value that was computed.
  FFuzzyValue = static_cast<float>(Degree);
  return FFuzzyValue;
}

// Makes a blank set with no variable, which therefore gets threshold 0 in Equals.
IFuzzySet TIEFuzzySet::NewInstance() const { return NewRef<TIEFuzzySet>(); }

// --- TIEFuzzyVariable -----------------------------------------------------------------------

IFuzzySet TIEFuzzyVariable::CreateSet(const std::string& Name) {
  // The new set is tied to this variable, so its threshold comes from here. It is not added as a
  // term; AddTerm does that.
  return NewRef<TIEFuzzySet>(this, Name);
}

IFuzzyVariable TIEFuzzyVariable::NewInstance() const { return NewRef<TIEFuzzyVariable>(); }

// The threshold is set on every call. A term is added only when no term of that name exists yet,
// so a repeated call, or a call on a variable that already has "medium", keeps the existing
// shapes.
void AddAutomaticTerms(TIFuzzyVariable& Variable, double Threshold) {
  Variable.SetThreshold(Threshold);
  const double From = Variable.From(), To = Variable.To();
  // BeginUpdate and EndUpdate bracket each term's points, so the shape is completed before the set
  // is handed to AddTerm.
  auto Add = [&Variable](const char* Name, auto Shape) {
    if (Variable.FindTerm(Name)) return;
    IFuzzySet S = Variable.CreateSet(Name);
    S->BeginUpdate();
    Shape(*S);
    S->EndUpdate();
    Variable.AddTerm(S);
  };
  // A falling line from full membership at From down to 0 at To.
  Add("low", [&](TIFuzzySet& S) {
    S.AddPoint(From, 1);
    S.AddPoint(To, 0);
  });
  // The peak is at the midpoint. For example, From 0 and To 10 give Triangle(0, 5, 10).
  Add("medium", [&](TIFuzzySet& S) { S.Triangle(From, From + (To - From) / 2, To); });
  // The mirror of "low": it rises from 0 at From to 1 at To.
  Add("high", [&](TIFuzzySet& S) {
    S.AddPoint(From, 0);
    S.AddPoint(To, 1);
  });
}

// --- text plots -----------------------------------------------------------------------------

namespace {

// The grid therefore has kPlotRows + 1 = 21 rows.
constexpr int kPlotRows = 20;     // rows 0 .. 20, row r standing for membership r / 20
constexpr int kPlotColumns = 50;  // columns 1 .. 50
// Four spaces of indent, then ten marks of five characters under the 50 columns.
constexpr const char* kPlotAxis = "    |----|----|----|----|----|----|----|----|----|----|";
// Six values: Low, each fifth of the range, and High.
constexpr const char* kPlotScale = "%7.2f %9.2f %9.2f %9.2f %9.2f %9.2f";
// Filled with the variable's own range, which can differ from the Low and High being plotted.
constexpr const char* kPlotUniverse = "Universe of Discourse: From %0.2f to %.2f";

// X rounded to the nearest integer, a tie to the even neighbour, whatever the rounding mode.
double RoundHalfEven(double X) {
  // Uses floor and fmod on the value itself instead of the current rounding mode. For example, 2.5
  // gives 2 and 3.5 gives 4, but 2.51 gives 3.
  const double Floor = std::floor(X);
  const double Fraction = X - Floor;
  if (Fraction > 0.5 || (Fraction == 0.5 && std::fmod(Floor, 2.0) != 0)) return Floor + 1;
  return Floor;
}

}  // namespace

// A negative Index gives the first character. An Index past the end gives the last one, so "ab"
// with Index 5 gives 'b'. An empty Chars raises an exception instead of indexing.
char FuzzyPlotChar(const std::string& Chars, int Index) {
  if (Chars.empty()) RaiseIE(SNoPlotCharacters);
  const auto I = static_cast<size_t>(Index < 0 ? 0 : Index);
  return I < Chars.size() ? Chars[I] : Chars.back();
}

// Each item's character is written wherever its rounded degree falls. A later item overwrites an
// earlier one in a cell they share. An item with no Set appears only in the legend.
std::vector<std::string> FuzzyPlotLines(const TIFuzzyVariable* Variable,
                                        const std::vector<TFuzzyPlotItem>& Items, double Low,
                                        double High) {
  std::vector<std::string> Grid(kPlotRows + 1, std::string(kPlotColumns, ' '));
  std::string Legend;
  // Column J samples Low + (J - 1) * Step, so High itself is never sampled. For example, Low 0 and
  // High 100 give Step 2 and samples 0, 2, ..., 98.
  const double Step = (High - Low) / kPlotColumns;
  for (const TFuzzyPlotItem& Item : Items) {
    Legend += " " + Item.Name + "(" + Item.Char + ")";
    if (!Item.Set) continue;
    for (int J = 1; J <= kPlotColumns; ++J) {
      const double Degree = Item.Set->DegreeOfMembership(Low + (J - 1) * Step);
      // A NaN degree is skipped, because clamping it could not produce a valid row.
      if (std::isnan(Degree)) continue;
      // Clamping keeps Row in 0..20, so the grid index stays in range. For example, a degree of
      // 0.125 gives 2.5, which rounds to row 2.
      const double Row = RoundHalfEven(std::clamp(Degree, 0.0, 1.0) * kPlotRows);
      Grid[static_cast<size_t>(Row)][static_cast<size_t>(J - 1)] = Item.Char;
    }
  }
  std::vector<std::string> Lines;
  Lines.reserve(kPlotRows + 8);
  if (Variable) Lines.push_back("Fuzzy Variable: " + Variable->Name());
  Lines.push_back("Fuzzy Values:" + Legend);
  Lines.emplace_back();
  // Rows are emitted from membership 1.0 at the top down to 0 at the bottom. Each row is prefixed
  // by its membership as formatted by FuzzyFormatStr.
  for (int R = kPlotRows; R >= 0; --R)
    Lines.push_back(FuzzyFormatStr(static_cast<double>(R) / kPlotRows) + Grid[R]);
  Lines.emplace_back(kPlotAxis);
  // Q is a fifth of the plotted range. For example, 0 to 100 gives a scale of 0, 20, 40, 60, 80,
  // 100.
  const double Q = (High - Low) / 5;
  Lines.push_back(Format(kPlotScale, {Low, Low + Q, Low + 2 * Q, Low + 3 * Q, Low + 4 * Q, High}));
  Lines.emplace_back();
  if (Variable) Lines.push_back(Format(kPlotUniverse, {Variable->From(), Variable->To()}));
  return Lines;
}

}  // namespace norvale
