// The engine's text plot of fuzzy sets (PlotFuzzySet): the layout, the characters of several
// sets, the rounding of rows, and what keeps the grid in bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/IEFuzzy.h"
#include "engine/core/ValueVector.h"
#include "engine/engine/InferenceEngine.h"

namespace norvale {
namespace {

class FuzzyPlotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine = NewObject<TInferenceEngine>(nullptr);
    Engine->OnPrintOut = [this](TObject*, const std::string& OutID, const std::string& Text) {
      Calls.push_back({OutID, Text});
    };
    Variable = NewRef<TIEFuzzyVariable>("level");
    Variable->SetUniverse(0, 100);
  }
  void TearDown() override {
    Variable = nullptr;
    Free(Engine);
  }
  // A set of Variable through the points (x, y).
  IIEValue Set(const std::string& Name, std::initializer_list<TFuzzyPoint> Points,
               bool WithVariable = true) {
    IFuzzySet S = NewRef<TIEFuzzySet>(WithVariable ? Variable.Get() : nullptr, Name);
    for (const TFuzzyPoint& P : Points) S->AddPoint(P.X, P.Y);
    return NewRef<TIEValue>(S);
  }
  static IValueVector List(std::initializer_list<IIEValue> Values) {
    return NewRef<TValueVector>(Values);
  }
  // The printed lines without their line ends; every call must be one line ended by CR LF.
  std::vector<std::string> Lines() {
    std::vector<std::string> R;
    for (const auto& [OutID, Text] : Calls) {
      EXPECT_EQ(OutID, "plot");
      EXPECT_TRUE(Text.size() >= 2 && Text.compare(Text.size() - 2, 2, "\r\n") == 0) << Text;
      R.push_back(Text.substr(0, Text.size() - 2));
    }
    Calls.clear();
    return R;
  }
  // Row r (membership r / 20) of the last plot, without its label.
  static std::string Row(const std::vector<std::string>& Plot, int R, bool WithVariable) {
    return Plot.at(static_cast<size_t>((WithVariable ? 3 : 2) + (20 - R))).substr(4);
  }

  TInferenceEngine* Engine = nullptr;
  IFuzzyVariable Variable;
  std::vector<std::pair<std::string, std::string>> Calls;
};

TEST_F(FuzzyPlotTest, TheLayoutOfAPlotWithItsVariable) {
  Engine->PlotFuzzySet("plot", Set("rising", {{0, 0}, {100, 1}}), 0, 100, "*");
  const std::vector<std::string> Plot = Lines();
  ASSERT_EQ(Plot.size(), 28u);
  EXPECT_EQ(Plot[0], "Fuzzy Variable: level");
  EXPECT_EQ(Plot[1], "Fuzzy Values: rising(*)");
  EXPECT_EQ(Plot[2], "");
  // Each row is labelled with its membership; column j stands for x = 2 (j - 1).
  EXPECT_EQ(Plot[3].substr(0, 4), "1.00");
  EXPECT_EQ(Plot[13].substr(0, 4), "0.50");
  EXPECT_EQ(Plot[23].substr(0, 4), "0.00");
  for (int R = 0; R <= 20; ++R) EXPECT_EQ(Plot[static_cast<size_t>(23 - R)].size(), 54u);
  EXPECT_EQ(Row(Plot, 0, true), "**" + std::string(48, ' '));  // x = 0 and 2
  EXPECT_EQ(Row(Plot, 10, true), std::string(24, ' ') + "***" + std::string(23, ' '));
  EXPECT_EQ(Row(Plot, 20, true), std::string(49, ' ') + "*");  // x = 98
  EXPECT_EQ(Plot[24], "    |----|----|----|----|----|----|----|----|----|----|");
  EXPECT_EQ(Plot[25], "   0.00     20.00     40.00     60.00     80.00    100.00");
  EXPECT_EQ(Plot[26], "");
  EXPECT_EQ(Plot[27], "Universe of Discourse: From 0.00 to 100.00");
  // The engine's plot keeps the limits it is given, even outside the universe.
  Engine->PlotFuzzySet("plot", Set("rising", {{0, 0}, {100, 1}}), -50, 150, "*");
  EXPECT_EQ(Lines()[25], " -50.00    -10.00     30.00     70.00    110.00    150.00");
}

TEST_F(FuzzyPlotTest, SeveralSetsTakeTheirCharactersInTurn) {
  IIEValue Low = Set("low", {{0, 1}, {100, 0}});
  IIEValue High = Set("high", {{0, 0}, {100, 1}});
  IIEValue Flat = Set("flat", {{0, 0.5}, {100, 0.5}});
  Engine->PlotFuzzySet("plot", List({Low, High, Flat}), 0, 100, "ab");
  std::vector<std::string> Plot = Lines();
  EXPECT_EQ(Plot[1], "Fuzzy Values: low(a) high(b) flat(b)");
  EXPECT_EQ(Row(Plot, 20, true)[0], 'a');
  EXPECT_EQ(Row(Plot, 0, true)[0], 'b');
  // Later sets are drawn over earlier ones: where low and high cross, flat is on top.
  EXPECT_EQ(Row(Plot, 10, true), std::string(50, 'b'));
  // A set without a variable: no variable line and no universe line.
  Engine->PlotFuzzySet("plot", List({Set("alone", {{0, 0}, {10, 1}}, false)}), 0, 10, "#");
  Plot = Lines();
  ASSERT_EQ(Plot.size(), 26u);
  EXPECT_EQ(Plot[0], "Fuzzy Values: alone(#)");
  EXPECT_EQ(Plot.back(), "");
  // An empty list plots an empty grid.
  Engine->PlotFuzzySet("plot", List({}), 0, 10, "#");
  Plot = Lines();
  EXPECT_EQ(Plot[0], "Fuzzy Values:");
  EXPECT_EQ(Row(Plot, 0, false), std::string(50, ' '));
}

// A membership whose row is a half lands on the even row.
TEST_F(FuzzyPlotTest, RowsRoundHalvesToEven) {
  // Over 0 .. 50 column j stands for x = j - 1; the set rises as x / 40, so 20 x / 40 = x / 2.
  Engine->PlotFuzzySet("plot", Set("r", {{0, 0}, {40, 1}}), 0, 50, "*");
  const std::vector<std::string> Plot = Lines();
  EXPECT_EQ(Row(Plot, 0, true).substr(0, 3), "** ");    // x = 0, and x = 1: 0.5 goes to 0
  EXPECT_EQ(Row(Plot, 2, true).substr(2, 5), " *** ");  // x = 3 .. 5: 1.5, 2, 2.5 go to 2
  EXPECT_EQ(Row(Plot, 4, true).substr(6, 5), " *** ");  // x = 7 .. 9: 3.5, 4, 4.5 go to 4
}

TEST_F(FuzzyPlotTest, EmptyCharactersAreRefused) {
  IIEValue S = Set("s", {{0, 0}, {100, 1}});
  for (int Overload = 0; Overload < 2; ++Overload) {
    try {
      if (Overload == 0)
        Engine->PlotFuzzySet("plot", S, 0, 100, "");
      else
        Engine->PlotFuzzySet("plot", List({S}), 0, 100, "");
      ADD_FAILURE() << "no exception";
    } catch (const EIEException& E) {
      EXPECT_EQ(E.Message(), SNoPlotCharacters);
    }
  }
  EXPECT_TRUE(Calls.empty());
}

// Memberships above 1 are drawn in the top row; a position that is not a number marks nothing.
TEST_F(FuzzyPlotTest, TheGridKeepsItsBounds) {
  // The unbounded sum of two sets reaches 2.
  IIEValue Sum = NewRef<TIEValue>(Set("a", {{0, 1}, {100, 1}})
                                      ->AsFuzzy()
                                      ->Union(*Set("b", {{0, 1}, {100, 1}})->AsFuzzy(), foSum));
  ASSERT_DOUBLE_EQ(Sum->AsFuzzy()->DegreeOfMembership(50), 2);
  Engine->PlotFuzzySet("plot", Sum, 0, 100, "*");
  std::vector<std::string> Plot = Lines();
  EXPECT_EQ(Row(Plot, 20, true), std::string(50, '*'));
  EXPECT_EQ(Plot.size(), 28u);

  const double NaN = std::numeric_limits<double>::quiet_NaN();
  Engine->PlotFuzzySet("plot", Set("s", {{0, 0}, {100, 1}}), NaN, 100, "*");
  Plot = Lines();
  ASSERT_EQ(Plot.size(), 28u);
  for (int R = 0; R <= 20; ++R) EXPECT_EQ(Row(Plot, R, true), std::string(50, ' ')) << R;
  // Limits further apart than a double reaches are an overflow.
  EXPECT_THROW(Engine->PlotFuzzySet("plot", Set("s", {{0, 0}, {1, 1}}), -1e308, 1e308, "*"),
               EOverflow);
  EXPECT_TRUE(Calls.empty());
  // A value that is not fuzzy is refused before anything is printed.
  EXPECT_THROW(Engine->PlotFuzzySet("plot", NewInteger(5), 0, 1, "*"), EIEException);
  EXPECT_THROW(Engine->PlotFuzzySet("plot", List({NewInteger(5)}), 0, 1, "*"), EIEException);
  EXPECT_THROW(Engine->PlotFuzzySet("plot", IIEValue(), 0, 1, "*"), EIEException);
  EXPECT_TRUE(Calls.empty());
}

}  // namespace
}  // namespace norvale
