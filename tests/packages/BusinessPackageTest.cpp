// The business package: the annuity routines and their rate-0 limits, the solvers for a rate, net
// present value, depreciation, the arithmetic errors, the order the arguments are evaluated in,
// the payment time, the argument counts, and the catalogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/packages/BusinessPackage.h"
#include "language/LanguageFixture.h"
#include "packages/PackageTestSupport.h"

namespace norvale {
namespace {

class BusinessPackageTest : public test::LanguageFixture {};

// Each call is evaluated in the language and compared as text with four decimals. Worked numbers:
// the sum-of-years digits for life 9 add to 45, so period 1 writes off 900 * 9 / 45 = 180 and
// period 9 writes off 900 / 45 = 20. Double-declining balance over 5 periods writes off 400, 240,
// 144 and 86.4, then only 29.6 of the 129.6 left. A loan of 1000 at 10% over 3 periods pays
// 402.1148, of which 100 is interest in period 1 and 69.7885, on the 697.8852 still owed, in
// period 2.
TEST_F(BusinessPackageTest, Results) {
  // In the last case 3.9 periods give the same payment as 3. A salvage above the cost gives a
  // write-off of 0. The rate-0 cases are plain sums: 100 over 4 periods is 25 a period, and -100 +
  // 60 + 60 = 20.
  struct {
    const char* Call;
    const char* Result;
  } Cases[] = {
      {"(sln-depreciation 1000 100 9)", "100.0000"},
      {"(syd-depreciation 1000 100 9 1)", "180.0000"},
      {"(syd-depreciation 1000 100 9 9)", "20.0000"},
      {"(double-declining-balance 1000 100 5 1)", "400.0000"},
      {"(double-declining-balance 1000 100 5 2)", "240.0000"},
      // The last period writes off only down to the salvage value.
      {"(double-declining-balance 1000 100 5 5)", "29.6000"},
      {"(double-declining-balance 1000 100 1 1)", "900.0000"},
      {"(double-declining-balance 1000 1200 5 1)", "0.0000"},
      // Borrowing 1000 at 10% for 3 periods: payments are outflows.
      {"(payment 0.1 3 1000 0 ptEndOfPeriod)", "-402.1148"},
      {"(payment 0.1 3 1000 0 ptStartOfPeriod)", "-365.5589"},
      {"(payment 0.1 3 0 1331 ptEndOfPeriod)", "-402.1148"},
      {"(future-value 0.1 3 -100 0 ptEndOfPeriod)", "331.0000"},
      {"(future-value 0.1 3 -100 0 ptStartOfPeriod)", "364.1000"},
      {"(future-value 0.1 3 0 -1000 ptEndOfPeriod)", "1331.0000"},
      {"(present-value 0.1 3 -100 0 ptEndOfPeriod)", "248.6852"},
      {"(present-value 0.1 3 -100 0 ptStartOfPeriod)", "273.5537"},
      {"(present-value 0.1 3 0 1331 ptEndOfPeriod)", "-1000.0000"},
      {"(interest-payment 0.1 1 3 1000 0 ptEndOfPeriod)", "-100.0000"},
      {"(interest-payment 0.1 2 3 1000 0 ptEndOfPeriod)", "-69.7885"},
      {"(period-payment 0.1 1 3 1000 0 ptEndOfPeriod)", "-302.1148"},
      // A payment at the start of a period pays the interest of the period before it.
      {"(interest-payment 0.1 1 3 1000 0 ptStartOfPeriod)", "0.0000"},
      {"(interest-payment 0.1 2 3 1000 0 ptStartOfPeriod)", "-63.4441"},
      {"(period-payment 0.1 1 3 1000 0 ptStartOfPeriod)", "-365.5589"},
      {"(number-of-periods 0.1 -402.1148036253776 1000 0 ptEndOfPeriod)", "3.0000"},
      {"(interest-rate 3 -402.1148036253776 1000 0 ptEndOfPeriod)", "0.1000"},
      {"(interest-rate 1 0 -100 200 ptEndOfPeriod)", "1.0000"},
      {"(net-present-value 0.1 (create$ -100 60 60) ptEndOfPeriod)", "3.7566"},
      {"(net-present-value 0.1 (create$ -100 60 60) ptStartOfPeriod)", "4.1322"},
      {"(net-present-value 0.1 (create$) ptEndOfPeriod)", "0.0000"},
      {"(internal-rate-of-return 0.1 (create$ -100 60 60))", "0.1307"},
      {"(internal-rate-of-return 0.1 (create$ -1000 0 0 1331))", "0.1000"},
      // Rate 0 is the limit of the formulas, not a division by zero.
      {"(payment 0 4 100 0 ptEndOfPeriod)", "-25.0000"},
      {"(payment 0 4 100 0 ptStartOfPeriod)", "-25.0000"},
      {"(payment 0 4 0 -100 ptEndOfPeriod)", "25.0000"},
      {"(future-value 0 4 -25 0 ptEndOfPeriod)", "100.0000"},
      {"(present-value 0 4 -25 0 ptStartOfPeriod)", "100.0000"},
      {"(number-of-periods 0 -25 100 0 ptEndOfPeriod)", "4.0000"},
      {"(interest-payment 0 2 4 100 0 ptEndOfPeriod)", "0.0000"},
      {"(period-payment 0 2 4 100 0 ptEndOfPeriod)", "-25.0000"},
      {"(net-present-value 0 (create$ -100 60 60) ptEndOfPeriod)", "20.0000"},
      {"(interest-rate 4 -25 100 0 ptEndOfPeriod)", "0.0000"},
      // The names of the payment time are read without regard to case; numbers as texts too.
      {"(payment 0.1 3 1000 0 PTENDOFPERIOD)", "-402.1148"},
      {"(payment \"0.1\" 3.9 1000 0 \"ptEndOfPeriod\")", "-402.1148"},
  };
  // Streaming C.Call names the case that fails, since all the cases share one test.
  for (const auto& C : Cases) EXPECT_EQ(Eval(C.Call), C.Result) << C.Call;
}

// The routines agree with one another: a payment found for a loan gives back its rate, its
// number of periods, its present and its future value, and its interest and principal parts add
// up to it period by period, the principal parts to the whole loan.
TEST(BusinessRoutines, AgreeWithOneAnother) {
  // Each loan has a rate, a period count and the two amounts. Between them they cover a tiny rate,
  // a negative rate, a single period, a 360-period loan and future values of both signs.
  struct {
    double Rate;
    int N;
    double PV, FV;
  } Loans[] = {
      {0.1, 3, 1000, 0},   {0.005, 360, 250000, 0}, {0.07, 10, -500, 2000}, {0.25, 4, 100, -50},
      {1e-9, 12, 1200, 0}, {0.02, 1, 1000, 100},    {-0.05, 8, 1000, -200}, {0.5, 30, 10, 10},
  };
  for (const auto& L : Loans) {
    // Every loan is checked at both payment times.
    for (TPaymentTime T : {ptEndOfPeriod, ptStartOfPeriod}) {
      SCOPED_TRACE(testing::Message()
                   << L.Rate << " " << L.N << " " << L.PV << " " << L.FV << " " << T);
      // The tolerance grows with the amounts: 1e-9 * 1000 = 1e-6 for the first loan and 2.5e-4 for
      // the loan of 250000.
      const double Tolerance = 1e-9 * (std::fabs(L.PV) + std::fabs(L.FV));
      // P is the value all the other routines are checked against: given P, each routine must give
      // back the input it solves for.
      const double P = finance::Payment(L.Rate, L.N, L.PV, L.FV, T);
      EXPECT_NEAR(finance::FutureValue(L.Rate, L.N, P, L.PV, T), L.FV, Tolerance);
      EXPECT_NEAR(finance::PresentValue(L.Rate, L.N, P, L.FV, T), L.PV, Tolerance);
      // The period count and the rate are compared with fixed tolerances rather than the one
      // scaled by the amounts.
      EXPECT_NEAR(finance::NumberOfPeriods(L.Rate, P, L.PV, L.FV, T), L.N, 1e-6);
      EXPECT_NEAR(finance::InterestRate(L.N, P, L.PV, L.FV, T), L.Rate, 1e-9);
      double Principal = 0;
      // In every period from 1 to N, the interest part and the principal part must add up to the
      // whole payment.
      for (int Period = 1; Period <= L.N; ++Period) {
        const double I = finance::InterestPayment(L.Rate, Period, L.N, L.PV, L.FV, T);
        const double R = finance::PeriodPayment(L.Rate, Period, L.N, L.PV, L.FV, T);
        EXPECT_NEAR(I + R, P, Tolerance) << Period;
        Principal += R;
      }
      // What the payments repay is the loan less what the last cash flow settles; at the start
      // of the periods the last balance still earns a period's interest before it.
      const double Settled = T == ptStartOfPeriod ? L.FV / (1 + L.Rate) : L.FV;
      // For example, 1000 at 10% over 3 periods, paid at the end: the principal parts -302.1148,
      // -332.3263 and -365.5589 sum to -1000. The tolerance is multiplied by N because N terms
      // each bring their own error.
      EXPECT_NEAR(Principal, -(L.PV + Settled), Tolerance * L.N);
    }
  }
}

TEST(BusinessRoutines, LongAnnuitiesAndSmallRates) {
  // The growth factor of 100000 periods at 10% is no double; the discounted forms are.
  EXPECT_NEAR(finance::PresentValue(0.1, 100000, -100, 0, ptEndOfPeriod), 1000, 1e-9);
  EXPECT_NEAR(finance::Payment(0.1, 100000, 1000, 0, ptEndOfPeriod), -100, 1e-9);
  // At -10% it is 0.9^100000 that vanishes, and the payment that builds a future value of 1000 is
  // again -100.
  EXPECT_NEAR(finance::Payment(-0.1, 100000, 0, 1000, ptEndOfPeriod), -100, 1e-9);
  // A rate near 0 is near the limit case, without cancellation.
  EXPECT_NEAR(finance::Payment(1e-15, 12, 1200, 0, ptEndOfPeriod), -100, 1e-9);
  EXPECT_NEAR(finance::FutureValue(1e-15, 12, -100, 0, ptEndOfPeriod), 1200, 1e-9);
  // 1000 cash flows.
  std::vector<double> Flows(1000, 1);
  Flows[0] = -500;
  const double R = finance::InternalRateOfReturn(0.1, Flows);
  // The start-of-period value is the end-of-period one times 1 + R (4.1322 = 3.7566 * 1.1 in the
  // cases above), so both are zero at the rate of return.
  EXPECT_NEAR(finance::NetPresentValue(R, Flows, ptStartOfPeriod), 0, 1e-9);
}

// The depreciation methods write off the cost less the salvage over the life, the double-
// declining balance never below the salvage. The closed forms match the period-by-period method.
TEST(BusinessRoutines, DepreciationSchedules) {
  // Salvage values below, equal to and above the cost of 1000, with lives from 1 to 12.
  for (double Salvage : {0.0, 100.0, 900.0, 1000.0, 1200.0}) {
    for (int Life = 1; Life <= 12; ++Life) {
      SCOPED_TRACE(testing::Message() << Salvage << " " << Life);
      // Book follows a double-declining schedule the test computes itself, while Syd and Sln add
      // up what the other two methods write off.
      double Book = 1000, Syd = 0, Sln = 0;
      for (int Period = 1; Period <= Life; ++Period) {
        // Twice the straight-line rate on what is left, but never past the salvage and never
        // negative. Cost 1000, salvage 100 and life 5 give 400, 240, 144, 86.4 and 29.6; a salvage
        // of 1200 gives 0 in every period.
        double Expected = std::min(Book * 2 / Life, Book - Salvage);
        Expected = std::max(Expected, 0.0);
        EXPECT_NEAR(finance::DoubleDecliningBalance(1000, Salvage, Life, Period), Expected, 1e-9)
            << Period;
        Book -= Expected;
        Syd += finance::SYDDepreciation(1000, Salvage, Life, Period);
        Sln += finance::SLNDepreciation(1000, Salvage, Life);
      }
      // The book value may stay above the salvage (with a salvage of 0, for example), but never
      // goes below it, nor below the cost when the salvage is higher.
      EXPECT_GE(Book, std::min(1000.0, Salvage) - 1e-9);
      // The sum-of-years and straight-line totals equal the cost less the salvage exactly, even
      // when that is negative: -200 for a salvage of 1200.
      EXPECT_NEAR(Syd, 1000 - Salvage, 1e-9);
      EXPECT_NEAR(Sln, 1000 - Salvage, 1e-9);
    }
  }
  // A long life is not walked period by period: the book value is about 1000 / e^2 at its end.
  constexpr double Long = 2147483647;
  // For N the largest 32-bit int, (1 - 2/N)^(N - 1) is close to e^-2. The book value before the
  // last period is then about 135.34, and 2/N of it is some 1.26e-7.
  EXPECT_NEAR(finance::DoubleDecliningBalance(1000, 0, 2147483647, 2147483647),
              1000 * std::exp(-2.0) * 2 / Long, 1e-15);
}

// Newton's method from a guess that leads it astray gives way to bisection, which finds the rate
// all the same; between several rates the one nearest the guess is taken.
TEST_F(BusinessPackageTest, TheSolverFallsBackOnBisection) {
  // Each guess must end on the one root of -100 + 60x + 60x^2 with x = 1/(1 + r), namely r =
  // 0.1306...; the guesses include 0, large values, and -1, where 1 + r is zero.
  for (const char* Guess : {"0.1", "0", "1e6", "-5", "-1", "50"})
    EXPECT_NEAR(
        ValueOf(std::string("(internal-rate-of-return ") + Guess + " (create$ -100 60 60))"),
        0.13066238629180732, 1e-12)
        << Guess;
  // -100 + 230 / (1 + r) - 132 / (1 + r)^2 is 0 at 10% and at 20%.
  EXPECT_NEAR(ValueOf("(internal-rate-of-return 0.05 (create$ -100 230 -132))"), 0.1, 1e-12);
  // 0.05 is nearer 0.1 and 0.3 is nearer 0.2, so the same cash flows give different rates.
  EXPECT_NEAR(ValueOf("(internal-rate-of-return 0.3 (create$ -100 230 -132))"), 0.2, 1e-12);
}

// Cash flows of one sign have no rate of return: the call raises at once instead of searching
// without end. A rate that no search can find raises too.
TEST_F(BusinessPackageTest, RatesThatDoNotExistRaise) {
  // The exact message for cash flows that lack either a negative or a positive amount.
  constexpr const char* OneSign =
      "No internal rate of return: the cash flows need a negative and a positive amount";
  // All positive, all negative, all zero, empty, and a negative followed only by zeros: none of
  // these has both signs.
  for (const char* Flows : {"(create$ 100 60 60)", "(create$ -100 -60 -60)", "(create$ 0 0)",
                            "(create$)", "(create$ -100 0 0)"})
    EXPECT_EQ(EvalError(std::string("(internal-rate-of-return 0.1 ") + Flows + ")"), OneSign)
        << Flows;
  // The error is an EMathError, so callers can catch it by that type.
  EXPECT_THROW(Eval("(internal-rate-of-return 0.1 (create$ 100 60 60))"), EMathError);
  // -100 + 250 / (1 + r) - 170 / (1 + r)^2 stays below 0.
  EXPECT_EQ(EvalError("(internal-rate-of-return 0.1 (create$ -100 250 -170))"),
            "No internal rate of return found: the iteration does not converge");
  // With payment, present value and future value all 100 and none of the opposite sign, the search
  // reports that it did not converge.
  EXPECT_EQ(EvalError("(interest-rate 3 100 100 100 ptEndOfPeriod)"),
            "No interest rate found: the iteration does not converge");
  // With 0 periods the rate has no effect, so the search fails the same way.
  EXPECT_EQ(EvalError("(interest-rate 0 -10 100 0 ptEndOfPeriod)"),
            "No interest rate found: the iteration does not converge");
  EXPECT_THROW(Eval("(interest-rate 3 100 100 100 ptEndOfPeriod)"), EMathError);
}

// A value outside a routine's domain raises an arithmetic error, never a NaN or an infinity.
TEST_F(BusinessPackageTest, DomainErrorsRaise) {
  constexpr const char* Invalid = "Invalid floating point operation";
  constexpr const char* Pole = "Floating point division by zero";
  constexpr const char* Overflow = "Floating point overflow";
  // A nonzero amount over zero is a division by zero, and zero over zero an invalid operation.
  // (sln-depreciation 1 0 0) is (1 - 0) / 0, while (sln-depreciation 1 1 0) is 0 / 0, and a rate-0
  // payment over 0 periods follows the same split. A rate of -1 makes 1 + rate zero. At 10%, a
  // loan of 1000 earns 100 a period, so a payment of 50 never repays it and no period count
  // exists.
  struct {
    const char* Call;
    const char* Message;
  } Cases[] = {
      {"(sln-depreciation 1 0 0)", Pole},
      {"(sln-depreciation 1 1 0)", Invalid},
      {"(payment 0.1 0 1000 0 ptEndOfPeriod)", Pole},
      {"(payment 0 0 1000 0 ptEndOfPeriod)", Pole},
      {"(payment 0 0 0 0 ptEndOfPeriod)", Invalid},
      {"(payment -1 3 1000 100 ptStartOfPeriod)", Pole},
      {"(number-of-periods 0 0 100 0 ptEndOfPeriod)", Pole},
      // Payments that never repay the loan (less than its interest, or none).
      {"(number-of-periods 0.1 -50 1000 0 ptEndOfPeriod)", Invalid},
      {"(number-of-periods 0.1 0 1000 0 ptEndOfPeriod)", Pole},
      {"(number-of-periods -1 -50 1000 0 ptEndOfPeriod)", Pole},
      {"(number-of-periods -2 -50 1000 0 ptEndOfPeriod)", Invalid},
      {"(net-present-value -1 (create$ 1 2) ptEndOfPeriod)", Pole},
      {"(net-present-value -1 (create$ 1 2) ptStartOfPeriod)", Pole},
      {"(future-value 10 1000 -1 0 ptEndOfPeriod)", Overflow},
      {"(net-present-value -0.999999 (create$ 1e300 1e300) ptEndOfPeriod)", Overflow},
      {"(interest-payment 0.1 4 3 1000 0 ptEndOfPeriod)",
       "Invalid period 4: the periods run from 1 to 3"},
      {"(period-payment 0.1 0 3 1000 0 ptEndOfPeriod)",
       "Invalid period 0: the periods run from 1 to 3"},
      {"(syd-depreciation 1000 100 9 10)", "Invalid period 10: the periods run from 1 to 9"},
      {"(syd-depreciation 1000 100 0 1)", "Invalid period 1: the periods run from 1 to 0"},
      {"(double-declining-balance 1000 100 5 0)", "Invalid period 0: the periods run from 1 to 5"},
      {"(double-declining-balance 1000 100 -3 1)",
       "Invalid period 1: the periods run from 1 to -3"},
  };
  // At rate -0.999999 the divisor 1 + rate is 1e-6, so the second flow of 1e300 becomes 1e300 /
  // 1e-12 = 1e312, past the largest double; 11^1000 overflows the same way.
  for (const auto& C : Cases) EXPECT_EQ(EvalError(C.Call), C.Message) << C.Call;
  // A period of 1 at start-of-period timing divides by nothing, even at rate -1.
  EXPECT_EQ(Eval("(net-present-value -1 (create$ 5) ptStartOfPeriod)"), "5.0000");

  // A division by zero raises EZeroDivide, and a period out of range raises EMathError.
  EXPECT_THROW(Eval("(sln-depreciation 1 0 0)"), EZeroDivide);
  EXPECT_THROW(Eval("(interest-payment 0.1 4 3 1000 0 ptEndOfPeriod)"), EMathError);
  // try catches the error, and ?__ERROR holds its message as a string, so programs in the language
  // can handle it.
  EXPECT_EQ(Eval("(try (sln-depreciation 1 0 0) catch ?__ERROR)"),
            "\"Floating point division by zero\"");
}

TEST_F(BusinessPackageTest, BadArguments) {
  // Any name other than the two payment times is rejected, with the function's name in the
  // message.
  EXPECT_EQ(EvalError("(payment 0.1 3 1000 0 ptMiddleOfPeriod)"),
            "Invalid payment time for payment: ptMiddleOfPeriod (ptEndOfPeriod or "
            "ptStartOfPeriod expected)");
  // The payment time must be one of the two names; the number 0 is rejected the same way.
  EXPECT_EQ(EvalError("(net-present-value 0.1 (create$ 1) 0)"),
            "Invalid payment time for net-present-value: 0 (ptEndOfPeriod or ptStartOfPeriod "
            "expected)");
  // Cash flows that are not a multifield, amounts and numbers that are not numbers.
  for (const char* Call :
       {"(net-present-value 0.1 5 ptEndOfPeriod)", "(internal-rate-of-return 0.1 abc)",
        "(internal-rate-of-return 0.1 (create$ -1 x))", "(payment x 3 1000 0 ptEndOfPeriod)",
        "(payment 0.1 x 1000 0 ptEndOfPeriod)"})
    EXPECT_NE(EvalError(Call), "<no exception>") << Call;
}

// The payment time is evaluated first, then the float arguments in order, then the integers from
// the last to the first.
TEST_F(BusinessPackageTest, ArgumentsAreEvaluatedInTheirOrder) {
  // tag prints its name and returns its value, so the console shows the order in which the
  // arguments were evaluated.
  Engine->Parse("(deffunction tag (?name ?value) (printout t ?name \" \") ?value)", true);
  // Empties the console before the first case, so each comparison sees only that call's tags.
  TakeConsole();
  struct {
    const char* Call;
    const char* Order;
  } Cases[] = {
      {"(payment (tag r 0.1) (tag n 3) (tag pv 1000) (tag fv 0) (tag t ptEndOfPeriod))",
       "t r pv fv n "},
      {"(interest-payment (tag r 0.1) (tag per 1) (tag n 3) (tag pv 1000) (tag fv 0) "
       "(tag t ptEndOfPeriod))",
       "t r pv fv n per "},
      {"(syd-depreciation (tag c 1000) (tag s 100) (tag life 9) (tag per 1))", "c s per life "},
      {"(net-present-value (tag r 0.1) (tag flows (create$ 1)) (tag t ptEndOfPeriod))",
       "t r flows "},
      {"(interest-rate (tag n 3) (tag p -100) (tag pv 250) (tag fv 0) (tag t ptEndOfPeriod))",
       "t p pv fv n "},
  };
  // For payment: the time t first, then the floats r, pv and fv in order, then the single integer
  // n. interest-payment takes its integers from last to first, n before per, and syd-depreciation
  // likewise takes per before life.
  for (const auto& C : Cases) {
    Eval(C.Call);
    EXPECT_EQ(TakeConsole(), C.Order) << C.Call;
  }
}

// Every function of the catalogue checks its argument count before it evaluates anything.
TEST_F(BusinessPackageTest, ArgumentCounts) {
  // PackageOf finds the business package in the fixture's engine, and ASSERT_TRUE ends the test if
  // it is missing.
  TBusinessPackage* P = test::PackageOf<TBusinessPackage>(Engine);
  ASSERT_TRUE(P);
  for (int I = 0; I < P->Functions().Count(); ++I) {
    const IUserFunction& F = P->Functions()[I];
    const std::string Name = F->FunctionName();
    // Few has one argument fewer than the minimum and Many one more than the maximum: for payment,
    // whose count is 5, that is 4 and 6.
    std::string Few = "(" + Name, Many = "(" + Name;
    for (int A = 0; A < F->MinArgumentCount() - 1; ++A) Few += " (fail)";
    for (int A = 0; A <= F->MaxArgumentCount(); ++A) Many += " (fail)";
    EXPECT_EQ(EvalError(Few + ")"), "Too few arguments for " + Name);
    EXPECT_EQ(EvalError(Many + ")"), "Too many arguments for " + Name);
  }
}

TEST_F(BusinessPackageTest, ThePackageStreamsOutAndIn) {
  TBusinessPackage* P = test::PackageOf<TBusinessPackage>(Engine);
  ASSERT_TRUE(P);
  // Bare is an engine the package was streamed into; the test releases it itself with Free.
  TInferenceEngine* Bare = test::StreamedIntoBareEngine(P);
  // The streamed package still computes: (1000 - 100) / 9 gives 100.0000.
  EXPECT_EQ(Bare->ParseNExecuteFunCall("(sln-depreciation 1000 100 9)")->GetToString(), "100.0000");
  Free(Bare);
}

TEST_F(BusinessPackageTest, CatalogueInOrder) {
  TBusinessPackage* P = test::PackageOf<TBusinessPackage>(Engine);
  ASSERT_TRUE(P);
  // Each entry gives the class, the function name, the argument text, the minimum and maximum
  // counts, and the help text. The entries are in alphabetical order of both class and function
  // name, and every function has a fixed count, with its minimum equal to its maximum.
  test::ExpectCatalogue(
      *P,
      {
          {"TDoubleDecliningBalanceFunction", "double-declining-balance",
           " <cost-numeric-expression> <salvage-numeric-expression> <life-integer-expression> "
           "<period-integer-expression>",
           4, 4,
           "Returns the depreciation of an asset using the double-declining balance method.  It "
           "determines accelerated depreciation values for an asset, given the initial cost, "
           "life expectancy, end value, and depreciation period"},
          {"TFutureValueFunction", "future-value",
           " <rate-numeric-expression> <num-periods-integer-expression> "
           "<payment-numeric-expression> <present-value-numeric-expression> "
           "ptEndOfPeriod|ptStartOfPeriod",
           5, 5,
           "Returns the future value of an investment of <present-value-numeric-expression> "
           "where <payment-numeric-expression> is invested for <num-periods-integer-expression> "
           "at the rate of <rate-numeric-expression> per period.  The last parameter indicates "
           "whether the investment is an ordinary annuity or an annuity due (enter ptEndOfPeriod "
           "if payments are at the end of each period, ptStartOfPeriod if they are at the "
           "beginning)"},
          {"TInterestPaymentFunction", "interest-payment",
           " <rate-numeric-expression> <period-integer-expression> "
           "<num-periods-integer-expression> <present-value-numeric-expression> "
           "<future-value-numeric-expression> ptEndOfPeriod|ptStartOfPeriod",
           6, 6,
           "Returns the interest portion of a loan payment.  It calculates the portion of a loan "
           "payment that reflects the interest.  <rate-numeric-expression> represents the fixed "
           "periodic interest rate.  <period-integer-expression> identifies the payment period.  "
           "<num-periods-integer-expression> is the number of periods of the loan.  "
           "<present-value-numeric-expression> represents the amount borrowed (the principal).  "
           "<future-value-numeric-expression> is the future value of the investment.  The last "
           "parameter indicates whether the cash flow occurs at the beginning (ptStartOfPeriod) "
           "or end (ptEndOfPeriod) of the period"},
          {"TInterestRateFunction", "interest-rate",
           " <num-periods-integer-expression> <payment-numeric-expression> "
           "<present-value-numeric-expression> <future-value-numeric-expression> "
           "ptEndOfPeriod|ptStartOfPeriod",
           5, 5,
           "Returns the interest rate required to increase <present-value-numeric-expression> to "
           "<future-value-numeric-expression>.  It calculates the interest rate required in "
           "order for an investment of <present-value-numeric-expression>, with periodic "
           "payments of <payment-numeric-expression>, to be worth "
           "<future-value-numeric-expression> within <num-periods-integer-expression> "
           "compounding periods.  If <num-periods-integer-expression> represents years, an "
           "annual interest rate results; if it represents months, a monthly interest rate "
           "results, and so on.  The last parameter indicates whether the cash flow occurs at "
           "the beginning (ptStartOfPeriod) or end (ptEndOfPeriod) of the period"},
          {"TInternalRateOfReturnFunction", "internal-rate-of-return",
           " <guess-numeric-expression> <cash-flows-multifield-expression>", 2, 2,
           "Returns the internal rate of return on an investment.  It references a multifield "
           "that contains cash flow information and uses the supplied internal rate of return "
           "estimate to calculate results.  Before using this function, define a multifield "
           "containing expected cash flow amounts over a period of time.  It is assumed that the "
           "amounts are received at regular intervals.  Negative amounts are interpreted as cash "
           "outflows, and positive amounts as inflows.  The first amount must be a negative "
           "number, to reflect the initial investment.  The following amounts can all be the "
           "same for each time period, or they can be different (including a mixture of "
           "negatives, positives, or zeros).  Specify the estimated rate of return as the "
           "<guess-numeric-expression> parameter.  Pass the expected cash flow amounts as the "
           "<cash-flows-multifield-expression> parameter."},
          {"TNetPresentValueFunction", "net-present-value",
           " <rate-numeric-expression> <cash-flows-multifield-expression> "
           "ptEndOfPeriod|ptStartOfPeriod",
           3, 3,
           "Returns the current value from a multifield of estimated cash flow values.  It "
           "calculates the current value of a multifield estimated cash flow values "
           "(<cash-flow-multifield-expression>), discounted at the given interest rate of "
           "<rate-numeric-expression>.  It helps determine how much an investment is currently "
           "worth, based on expected earnings, although its accuracy depends on the accuracy of "
           "the cash flows.  The last parameter indicates whether the cash flow occurs at the "
           "beginning (ptStartOfPeriod) or end (ptEndOfPeriod) of the period"},
          {"TNumberOfPeriodsFunction", "number-of-periods",
           " <rate-numeric-expression> <payment-numeric-expression> "
           "<present-value-numeric-expression> <future-value-numeric-expression> "
           "ptEndOfPeriod|ptStartOfPeriod",
           5, 5,
           "Returns the number of payment periods for an investment.  It computes the number of "
           "payment periods required for an investment of <present-value-numeric-expression> to "
           "reach a value of <future-value-numeric-expression>, while making regular payments of "
           "<payment-numeric-expression> and accruing interest at the rate of "
           "<rate-numeric-expression> per compounding period.  The last parameter indicates "
           "whether the cash flow occurs at the beginning (ptStartOfPeriod) or end "
           "(ptEndOfPeriod) of the period"},
          {"TPaymentFunction", "payment",
           " <rate-numeric-expression> <num-periods-integer-expression> "
           "<present-value-numeric-expression> <future-value-numeric-expression> "
           "ptEndOfPeriod|ptStartOfPeriod",
           5, 5,
           "Returns the fully amortized payment of borrowing <present-value-numeric-expression> "
           "at <rate-numeric-expression> percent per period over "
           "<num-periods-integer-expression>.   It assumes that interest is paid at the end of "
           "each period.  <future-value-numeric-expression> is the value that the investment "
           "will reach at some point.  The last parameter indicates whether the cash flow occurs "
           "at the beginning (ptStartOfPeriod) or end (ptEndOfPeriod) of the period"},
          {"TPeriodPaymentFunction", "period-payment",
           " <rate-numeric-expression> <period-integer-expression> "
           "<num-periods-integer-expression> <present-value-numeric-expression> "
           "<future-value-numeric-expression> ptEndOfPeriod|ptStartOfPeriod",
           6, 6,
           "Returns the principal amount from a full payment.  It gives the part of the payment "
           "that is principal.  The interest-payment function gives the part of the payment that "
           "is interest.  The <rate-numeric-expression> parameter is the interest rate.  "
           "<period-integer-expression> is the number of periods into the loan for which the "
           "principal is desired, and <num-periods-integer-expression> is the number of periods "
           "of the loan.  <future-value-numeric-expression> is the value the investment will "
           "reach at some point.  The last parameter indicates whether the cash flow occurs at "
           "the beginning (ptStartOfPeriod) or end (ptEndOfPeriod) of the period"},
          {"TPresentValueFunction", "present-value",
           " <rate-numeric-expression> <num-periods-integer-expression> "
           "<payment-numeric-expression> <future-value-numeric-expression> "
           "ptEndOfPeriod|ptStartOfPeriod",
           5, 5,
           "Returns the present value of an investment where <payment-numeric-expression> is "
           "received for <num-periods-integer-expression> and is discounted at the rate of "
           "<rate-numeric-expression> per period.  <future-value-numeric-expression> is the "
           "value the investment will reach at some point.  The last parameter indicates whether "
           "the cash flow occurs at the beginning (ptStartOfPeriod) or end (ptEndOfPeriod) of "
           "the period"},
          {"TSLNDepreciationFunction", "sln-depreciation",
           " <cost-numeric-expression> <salvage-numeric-expression> <life-integer-expression>", 3,
           3,
           "Returns the straight-line depreciation allowance of an asset.  The function divides "
           "the <cost-numeric-expression> minus the <salvage-numeric-expression> by the number "
           "of years of useful <life-integer-expression> of the asset.   "
           "<cost-numeric-expression> is the amount initially paid for the asset.  "
           "<salvage-numeric-expression> is the value of the asset at the end of its useful "
           "life.  To compute accelerated depreciation (allowing higher depreciation values in "
           "the first years of the assets life), use the syd-depreciation function"},
          {"TSYDDepreciationFunction", "syd-depreciation",
           " <cost-numeric-expression> <salvage-numeric-expression> <life-integer-expression> "
           "<period-integer-expression>",
           4, 4,
           "SYD Depreciation (for \"sum-of-years-digits depreciation\") returns depreciation "
           "amounts for an asset using an accelerated depreciation method.   This allows for "
           "higher depreciation in the earlier years of an asset's life.  "
           "<cost-numeric-expression> is the initial cost of the asset.  "
           "<salvage-numeric-expression> is the value of the asset at the end of its life "
           "expectancy.  <life-integer-expression> is the length of the asset's life expectancy. "
           " <period-integer-expression> is the period for which to calculate the depreciation"},
      });
}

}  // namespace
}  // namespace norvale
