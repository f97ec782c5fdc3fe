/*
 * Provides the financial functions of the knowledge language: annuity values (future and present
 * value, payment, its interest and principal parts, number of periods), rates found by root
 * solving (interest rate and internal rate of return), net present value and three depreciation
 * methods. Each function class gives its name, help text and argument count in AfterConstruction;
 * its Call reads the arguments with ReadArguments according to a layout string, passes them to the
 * matching finance routine and returns the result as a float. The finance routines compute in long
 * double and end in Finish, which checks the result against the arguments. CreateFunctions adds
 * one instance of each class, and the classes are registered by name when Registered is
 * initialised.
 */
#include "engine/packages/BusinessPackage.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ValueVector.h"
#include "engine/functions/FunctionCall.h"
#include "engine/packages/MathSupport.h"
#include "engine/packages/PackageSupport.h"
#include "platform/Format.h"
#include "platform/TypeInfo.h"

namespace norvale {

namespace {

using namespace packages;

// Help texts handed to Describe, one per function.
constexpr const char* SDoubleDecliningBalanceComment =
    "Returns the depreciation of an asset using the double-declining balance method.  It "
    "determines accelerated depreciation values for an asset, given the initial cost, life "
    "expectancy, end value, and depreciation period";
constexpr const char* SFutureValueComment =
    "Returns the future value of an investment of <present-value-numeric-expression> where "
    "<payment-numeric-expression> is invested for <num-periods-integer-expression> at the rate of "
    "<rate-numeric-expression> per period.  The last parameter indicates whether the investment "
    "is an ordinary annuity or an annuity due (enter ptEndOfPeriod if payments are at the end of "
    "each period, ptStartOfPeriod if they are at the beginning)";
constexpr const char* SInterestPaymentComment =
    "Returns the interest portion of a loan payment.  It calculates the portion of a loan payment "
    "that reflects the interest.  <rate-numeric-expression> represents the fixed periodic "
    "interest rate.  <period-integer-expression> identifies the payment period.  "
    "<num-periods-integer-expression> is the number of periods of the loan.  "
    "<present-value-numeric-expression> represents the amount borrowed (the principal).  "
    "<future-value-numeric-expression> is the future value of the investment.  The last "
    "parameter indicates whether the cash flow occurs at the beginning (ptStartOfPeriod) or end "
    "(ptEndOfPeriod) of the period";
constexpr const char* SInterestRateComment =
    "Returns the interest rate required to increase <present-value-numeric-expression> to "
    "<future-value-numeric-expression>.  It calculates the interest rate required in order for an "
    "investment of <present-value-numeric-expression>, with periodic payments of "
    "<payment-numeric-expression>, to be worth <future-value-numeric-expression> within "
    "<num-periods-integer-expression> compounding periods.  If <num-periods-integer-expression> "
    "represents years, an annual interest rate results; if it represents months, a monthly "
    "interest rate results, and so on.  The last parameter indicates whether the cash flow "
    "occurs at the beginning (ptStartOfPeriod) or end (ptEndOfPeriod) of the period";
constexpr const char* SInternalRateOfReturnComment =
    "Returns the internal rate of return on an investment.  It references a multifield that "
    "contains cash flow information and uses the supplied internal rate of return estimate to "
    "calculate results.  Before using this function, define a multifield containing expected "
    "cash flow amounts over a period of time.  It is assumed that the amounts are received at "
    "regular intervals.  Negative amounts are interpreted as cash outflows, and positive amounts "
    "as inflows.  The first amount must be a negative number, to reflect the initial investment.  "
    "The following amounts can all be the same for each time period, or they can be different "
    "(including a mixture of negatives, positives, or zeros).  Specify the estimated rate of "
    "return as the <guess-numeric-expression> parameter.  Pass the expected cash flow amounts as "
    "the <cash-flows-multifield-expression> parameter.";
constexpr const char* SNetPresentValueComment =
    "Returns the current value from a multifield of estimated cash flow values.  It calculates "
    "the current value of a multifield estimated cash flow values "
    "(<cash-flow-multifield-expression>), discounted at the given interest rate of "
    "<rate-numeric-expression>.  It helps determine how much an investment is currently worth, "
    "based on expected earnings, although its accuracy depends on the accuracy of the cash "
    "flows.  The last parameter indicates whether the cash flow occurs at the beginning "
    "(ptStartOfPeriod) or end (ptEndOfPeriod) of the period";
constexpr const char* SNumberOfPeriodsComment =
    "Returns the number of payment periods for an investment.  It computes the number of payment "
    "periods required for an investment of <present-value-numeric-expression> to reach a value "
    "of <future-value-numeric-expression>, while making regular payments of "
    "<payment-numeric-expression> and accruing interest at the rate of <rate-numeric-expression> "
    "per compounding period.  The last parameter indicates whether the cash flow occurs at the "
    "beginning (ptStartOfPeriod) or end (ptEndOfPeriod) of the period";
constexpr const char* SPaymentComment =
    "Returns the fully amortized payment of borrowing <present-value-numeric-expression> at "
    "<rate-numeric-expression> percent per period over <num-periods-integer-expression>.   It "
    "assumes that interest is paid at the end of each period.  <future-value-numeric-expression> "
    "is the value that the investment will reach at some point.  The last parameter indicates "
    "whether the cash flow occurs at the beginning (ptStartOfPeriod) or end (ptEndOfPeriod) of "
    "the period";
constexpr const char* SPeriodPaymentComment =
    "Returns the principal amount from a full payment.  It gives the part of the payment that is "
    "principal.  The interest-payment function gives the part of the payment that is interest.  "
    "The <rate-numeric-expression> parameter is the interest rate.  <period-integer-expression> "
    "is the number of periods into the loan for which the principal is desired, and "
    "<num-periods-integer-expression> is the number of periods of the loan.  "
    "<future-value-numeric-expression> is the value the investment will reach at some point.  The "
    "last parameter indicates whether the cash flow occurs at the beginning (ptStartOfPeriod) or "
    "end (ptEndOfPeriod) of the period";
constexpr const char* SPresentValueComment =
    "Returns the present value of an investment where <payment-numeric-expression> is received "
    "for <num-periods-integer-expression> and is discounted at the rate of "
    "<rate-numeric-expression> per period.  <future-value-numeric-expression> is the value the "
    "investment will reach at some point.  The last parameter indicates whether the cash flow "
    "occurs at the beginning (ptStartOfPeriod) or end (ptEndOfPeriod) of the period";
constexpr const char* SSLNDepreciationComment =
    "Returns the straight-line depreciation allowance of an asset.  The function divides the "
    "<cost-numeric-expression> minus the <salvage-numeric-expression> by the number of years of "
    "useful <life-integer-expression> of the asset.   <cost-numeric-expression> is the amount "
    "initially paid for the asset.  <salvage-numeric-expression> is the value of the asset at the "
    "end of its useful life.  To compute accelerated depreciation (allowing higher depreciation "
    "values in the first years of the assets life), use the syd-depreciation function";
constexpr const char* SSYDDepreciationComment =
    "SYD Depreciation (for \"sum-of-years-digits depreciation\") returns depreciation amounts for "
    "an asset using an accelerated depreciation method.   This allows for higher depreciation in "
    "the earlier years of an asset's life.  <cost-numeric-expression> is the initial cost of the "
    "asset.  <salvage-numeric-expression> is the value of the asset at the end of its life "
    "expectancy.  <life-integer-expression> is the length of the asset's life expectancy.  "
    "<period-integer-expression> is the period for which to calculate the depreciation";

// Argument synopses in call order, each starting with a blank; several functions share one.
constexpr const char* SDepreciationPeriodSynopsis =
    " <cost-numeric-expression> <salvage-numeric-expression> <life-integer-expression> "
    "<period-integer-expression>";
constexpr const char* SFutureValueSynopsis =
    " <rate-numeric-expression> <num-periods-integer-expression> <payment-numeric-expression> "
    "<present-value-numeric-expression> ptEndOfPeriod|ptStartOfPeriod";
constexpr const char* SPaymentPartSynopsis =
    " <rate-numeric-expression> <period-integer-expression> <num-periods-integer-expression> "
    "<present-value-numeric-expression> <future-value-numeric-expression> "
    "ptEndOfPeriod|ptStartOfPeriod";
constexpr const char* SInterestRateSynopsis =
    " <num-periods-integer-expression> <payment-numeric-expression> "
    "<present-value-numeric-expression> <future-value-numeric-expression> "
    "ptEndOfPeriod|ptStartOfPeriod";
constexpr const char* SInternalRateOfReturnSynopsis =
    " <guess-numeric-expression> <cash-flows-multifield-expression>";
constexpr const char* SNetPresentValueSynopsis =
    " <rate-numeric-expression> <cash-flows-multifield-expression> ptEndOfPeriod|ptStartOfPeriod";
constexpr const char* SNumberOfPeriodsSynopsis =
    " <rate-numeric-expression> <payment-numeric-expression> <present-value-numeric-expression> "
    "<future-value-numeric-expression> ptEndOfPeriod|ptStartOfPeriod";
constexpr const char* SPaymentSynopsis =
    " <rate-numeric-expression> <num-periods-integer-expression> "
    "<present-value-numeric-expression> <future-value-numeric-expression> "
    "ptEndOfPeriod|ptStartOfPeriod";
constexpr const char* SPresentValueSynopsis =
    " <rate-numeric-expression> <num-periods-integer-expression> <payment-numeric-expression> "
    "<future-value-numeric-expression> ptEndOfPeriod|ptStartOfPeriod";
constexpr const char* SSLNDepreciationSynopsis =
    " <cost-numeric-expression> <salvage-numeric-expression> <life-integer-expression>";

// Format patterns; each %s or %d is filled from the list passed to Format.
constexpr const char* SInvalidPaymentTime =
    "Invalid payment time for %s: %s (ptEndOfPeriod or ptStartOfPeriod expected)";
constexpr const char* SPeriodOutOfRange = "Invalid period %d: the periods run from 1 to %d";
constexpr const char* SRateNotFound = "No %s found: the iteration does not converge";
constexpr const char* SCashFlowsOfOneSign =
    "No internal rate of return: the cash flows need a negative and a positive amount";

}  // namespace

// --- the financial routines ----------------------------------------------------------------------
//
// They compute in extended precision and round once at the end; a result that is then not a
// finite number although the arguments were raises the matching arithmetic error.

namespace finance {

namespace {

using Real = long double;

// A / B, raising as a float division does: EZeroDivide for a non-zero A over zero, EInvalidOp for
// 0 / 0.
Real Quotient(Real A, Real B) {
  // An infinite or NaN A divided by zero goes ahead and gives infinity or NaN instead of raising.
  if (B == 0 && std::isfinite(A)) {
    if (A == 0) throw EInvalidOp();
    throw EZeroDivide();
  }
  return A / B;
}

// The natural logarithm of X: EZeroDivide at 0, EInvalidOp below.
Real Logarithm(Real X) {
  if (X == 0) throw EZeroDivide();
  if (X < 0) throw EInvalidOp();
  return std::log(X);
}

// ln(1 + Rate), precise for a small rate: EZeroDivide at -1, EInvalidOp below.
Real LogGrowth(Real Rate) {
  if (Rate == -1) throw EZeroDivide();
  if (Rate < -1) throw EInvalidOp();
  return std::log1p(Rate);
}

// Result rounded to a double, checked against the arguments it came from; a zero comes out
// without a sign.
double Finish(Real Result, std::initializer_list<double> Arguments) {
  // Adding 0.0 turns -0.0 into +0.0 and leaves any other value unchanged.
  return CheckFinite(static_cast<double>(Result), Arguments) + 0.0;
}

// Periods count from 1; with NPeriods below 1 every period raises.
void CheckPeriod(int Period, int NPeriods) {
  if (Period < 1 || Period > NPeriods)
    throw EMathError(Format(SPeriodOutOfRange, {Period, NPeriods}));
}

// (1 + Rate)^N and (1 + Rate)^N - 1, the second without cancellation for a small rate.
struct TCompound {
  Real Factor, Excess;
};

// Above -1 the power goes through logarithms, so the excess keeps its precision: at Rate 1e-10 and
// N 12 it is about 1.2e-9, not rounding noise. At or below -1 pow is used directly; Rate -1 with N
// 3 gives 0 and -1.
TCompound Compound(Real Rate, Real N) {
  if (Rate > -1) {
    const Real L = N * std::log1p(Rate);
    return {std::exp(L), std::expm1(L)};
  }
  const Real F = std::pow(1 + Rate, N);
  return {F, F - 1};
}

// Excess / Rate, the annuity factor of a compounding; N, its limit, at rate 0.
Real AnnuityFactor(Real Rate, Real N, Real Excess) { return Rate == 0 ? N : Excess / Rate; }

// 1 + Rate for payments at the start of the periods (each earns one period more), else 1.
Real Timing(Real Rate, TPaymentTime Time) { return Time == ptStartOfPeriod ? 1 + Rate : 1; }

// Money paid and received have opposite signs. E.g. Rate 0.1, N 2, Payment -100, PresentValue 0,
// end of period: Factor 1.21, annuity factor 0.21 / 0.1 = 2.1, result 210.
Real FutureValueOf(Real Rate, Real N, Real Payment, Real PresentValue, TPaymentTime Time) {
  const TCompound C = Compound(Rate, N);
  return -(PresentValue * C.Factor +
           Payment * Timing(Rate, Time) * AnnuityFactor(Rate, N, C.Excess));
}

// Written with the discount factor (1 + Rate)^-N, which stays finite for a long annuity at a
// positive rate where the growth factor does not.
Real PresentValueOf(Real Rate, Real N, Real Payment, Real FutureValue, TPaymentTime Time) {
  // Negating the annuity factor of -N gives (1 - (1 + Rate)^-N) / Rate, or N at rate 0. E.g. Rate
  // 0.1, N 2, Payment 100, FutureValue 0, end: the factor is about 1.7355 and the result about
  // -173.55.
  const TCompound D = Compound(Rate, -N);
  return -(FutureValue * D.Factor +
           Payment * Timing(Rate, Time) * -AnnuityFactor(Rate, -N, D.Excess));
}

// Discounted for a positive rate, compounded for a negative one, so that the factor that stays
// finite does the work.
Real PaymentOf(Real Rate, Real N, Real PresentValue, Real FutureValue, TPaymentTime Time) {
  // Both branches solve the same balance for the payment. E.g. Rate 0.1, N 2, PresentValue 1000,
  // FutureValue 0, end: -1000 / 1.7355, about -576.19.
  if (Rate >= 0) {
    const TCompound D = Compound(Rate, -N);
    // With N 0 the annuity factor is 0, and Quotient raises EZeroDivide, or EInvalidOp when
    // PresentValue + FutureValue is 0.
    return Quotient(-(PresentValue + FutureValue * D.Factor),
                    Timing(Rate, Time) * -AnnuityFactor(Rate, -N, D.Excess));
  }
  const TCompound C = Compound(Rate, N);
  return Quotient(-(PresentValue * C.Factor + FutureValue),
                  Timing(Rate, Time) * AnnuityFactor(Rate, N, C.Excess));
}

// The interest of the payment of Period: the balance after Period - 1 payments times the rate. A
// payment at the start of a period pays the interest of the period before it, so the first one
// pays none.
Real InterestPaymentOf(Real Rate, int Period, int NPeriods, Real PresentValue, Real FutureValue,
                       TPaymentTime Time) {
  CheckPeriod(Period, NPeriods);
  const Real Payment = PaymentOf(Rate, NPeriods, PresentValue, FutureValue, Time);
  // FutureValueOf gives the balance negated, so the interest has the sign of a payment. E.g. Rate
  // 0.1, Period 1, N 2, PresentValue 1000, end: Balance is -1000 and the interest -100.
  const Real Balance = FutureValueOf(Rate, Period - 1, Payment, PresentValue, Time);
  if (Time == ptEndOfPeriod) return Balance * Rate;
  if (Period == 1) return 0;
  // The interest is discounted back one period by dividing by 1 + Rate.
  return Quotient(Balance * Rate, 1 + Rate);
}

// --- solving for a rate ----------------------------------------------------------------------

constexpr int NewtonSteps = 100;
constexpr int BisectionSteps = 200;
// A Newton step no larger than this times max(1, |rate|) counts as settled.
constexpr double RateTolerance = 1e-12;

// Newton's method from Guess for at most NewtonSteps steps, the slope taken by central
// differences; nothing when it leaves the rates above -1, meets a flat or undefined spot, or does
// not settle.
template <class TF>
std::optional<double> Newton(TF F, double Guess) {
  double R = Guess;
  for (int Step = 0; Step < NewtonSteps; ++Step) {
    // At or below -1, 1 + Rate is not positive and discounting is undefined.
    if (!std::isfinite(R) || R <= -1) return std::nullopt;
    const double FR = F(R);
    if (!std::isfinite(FR)) return std::nullopt;
    if (FR == 0) return R;
    // The difference step is 1e-6 relative to the rate but at most half the distance to -1, so R -
    // H stays above -1; at R -0.999999 it is 5e-7.
    const double H = std::min(1e-6 * std::max(1.0, std::fabs(R)), (R + 1) / 2);
    const double Slope = (F(R + H) - F(R - H)) / (2 * H);
    if (!std::isfinite(Slope) || Slope == 0) return std::nullopt;
    const double Next = R - FR / Slope;
    // A settled step is accepted if the new rate is above -1 and F is finite there; F need not be
    // 0.
    if (std::fabs(Next - R) <= RateTolerance * std::max(1.0, std::fabs(Next))) {
      if (Next > -1 && std::isfinite(F(Next))) return Next;
      return std::nullopt;
    }
    R = Next;
  }
  return std::nullopt;
}

// A root by bisection: the rates from about -1 + 1e-6 to about 1e6 are sampled (1 / (1 + rate)
// from 2^20 down to 2^-20 in steps of 2^(1/8)), and of the sign changes found the one nearest to
// Guess is narrowed down. Nothing when F changes sign nowhere.
template <class TF>
std::optional<double> Bisection(TF F, double Guess) {
  std::optional<double> Lo, Hi;
  double FLo = 0, Distance = 0;
  double PrevR = 0, PrevF = 0;
  bool HavePrev = false;
  // K from 160 down to -160 takes the rate from 2^-20 - 1 up to 2^20 - 1, 321 samples.
  for (int K = 160; K >= -160; --K) {
    const double R = 1 / std::exp2(K / 8.0) - 1;
    const double FR = F(R);
    // A non-finite value breaks the chain, so no bracket spans it.
    if (!std::isfinite(FR)) {
      HavePrev = false;
      continue;
    }
    // A root found exactly is a bracket of its own; a bracket's distance from Guess is 0 when it
    // holds Guess.
    std::optional<double> NewLo, NewHi;
    if (FR == 0) {
      NewLo = NewHi = R;
    } else if (HavePrev && PrevF != 0 && (FR < 0) != (PrevF < 0)) {
      NewLo = PrevR;
      NewHi = R;
    }
    if (NewLo) {
      const double D = Guess < *NewLo ? *NewLo - Guess : Guess > *NewHi ? Guess - *NewHi : 0;
      // Only a strictly nearer bracket replaces one found earlier, so the first wins ties.
      if (!Lo || D < Distance) {
        Lo = NewLo;
        Hi = NewHi;
        // FLo is F at the low end; 0 marks a root found exactly.
        FLo = FR == 0 ? 0 : PrevF;
        Distance = D;
      }
    }
    PrevR = R;
    PrevF = FR;
    HavePrev = true;
  }
  if (!Lo) return std::nullopt;
  double A = *Lo, B = *Hi;
  if (FLo == 0) return A;
  for (int Step = 0; Step < BisectionSteps; ++Step) {
    const double Mid = A + (B - A) / 2;
    // Stops once the interval can no longer be halved in doubles.
    if (Mid == A || Mid == B) break;
    const double FM = F(Mid);
    if (!std::isfinite(FM)) return std::nullopt;
    if (FM == 0) return Mid;
    // The half whose low end has FLo's sign is dropped, keeping the sign change inside [A, B].
    if ((FM < 0) == (FLo < 0)) {
      A = Mid;
      FLo = FM;
    } else {
      B = Mid;
    }
  }
  // The midpoint of the last interval, also when the step limit is reached.
  return A + (B - A) / 2;
}

// The rate where F is 0: Newton's method from Guess, then bisection; EMathError naming What when
// neither finds one. A rate within the tolerance of 0 is 0 itself when 0 solves exactly (rather
// than a tiny number that prints as -0).
template <class TF>
double SolveRate(TF F, double Guess, const char* What) {
  std::optional<double> R = Newton(F, Guess);
  if (!R) R = Bisection(F, Guess);
  if (!R) throw EMathError(Format(SRateNotFound, {What}));
  // F(0) is evaluated only for a rate this close to 0.
  if (std::fabs(*R) <= RateTolerance && F(0) == 0) return 0;
  return *R;
}

}  // namespace

// NPeriods converts exactly; 0 periods gives -PresentValue. NPeriods is not passed to Finish,
// being an integer.
double FutureValue(double Rate, int NPeriods, double Payment, double PresentValue,
                   TPaymentTime Time) {
  return Finish(FutureValueOf(Rate, NPeriods, Payment, PresentValue, Time),
                {Rate, Payment, PresentValue});
}

double PresentValue(double Rate, int NPeriods, double Payment, double FutureValue,
                    TPaymentTime Time) {
  return Finish(PresentValueOf(Rate, NPeriods, Payment, FutureValue, Time),
                {Rate, Payment, FutureValue});
}

double Payment(double Rate, int NPeriods, double PresentValue, double FutureValue,
               TPaymentTime Time) {
  return Finish(PaymentOf(Rate, NPeriods, PresentValue, FutureValue, Time),
                {Rate, PresentValue, FutureValue});
}

double InterestPayment(double Rate, int Period, int NPeriods, double PresentValue,
                       double FutureValue, TPaymentTime Time) {
  return Finish(InterestPaymentOf(Rate, Period, NPeriods, PresentValue, FutureValue, Time),
                {Rate, PresentValue, FutureValue});
}

// The principal part is the payment minus its interest; with the figures of InterestPaymentOf,
// -576.19 - (-100) = -476.19.
double PeriodPayment(double Rate, int Period, int NPeriods, double PresentValue, double FutureValue,
                     TPaymentTime Time) {
  const Real Interest = InterestPaymentOf(Rate, Period, NPeriods, PresentValue, FutureValue, Time);
  return Finish(PaymentOf(Rate, NPeriods, PresentValue, FutureValue, Time) - Interest,
                {Rate, PresentValue, FutureValue});
}

// Solves FutureValue = 0 for the number of periods: (1 + Rate)^N is
// (Payment * Timing - FutureValue * Rate) / (Payment * Timing + PresentValue * Rate).
double NumberOfPeriods(double Rate, double Payment, double PresentValue, double FutureValue,
                       TPaymentTime Time) {
  const std::initializer_list<double> Arguments{Rate, Payment, PresentValue, FutureValue};
  // At rate 0 nothing accrues: PresentValue 1000, FutureValue 0 and Payment -100 give 10 periods.
  if (Rate == 0) return Finish(Quotient(-(Real(PresentValue) + FutureValue), Payment), Arguments);
  const Real Flow = Payment * Timing(Rate, Time);
  // E.g. Rate 0.1, Payment -576.19, PresentValue 1000, FutureValue 0, end: -576.19 / -476.19 is
  // 1.21, and ln 1.21 / ln 1.1 gives 2 periods.
  const Real Growth = Quotient(Flow - Real(FutureValue) * Rate, Flow + Real(PresentValue) * Rate);
  // A growth of 0 raises EZeroDivide and a negative one EInvalidOp.
  const Real Log = Logarithm(Growth);
  // LogGrowth raises at Rate -1 or below.
  return Finish(Quotient(Log, LogGrowth(Rate)), Arguments);
}

// The rate where the present value of everything, PresentValue now, the payments and
// FutureValue discounted, is 0; the search starts at 10%.
double InterestRate(int NPeriods, double Payment, double PresentValue, double FutureValue,
                    TPaymentTime Time) {
  const Real N = NPeriods;
  // Worth is PresentValue minus PresentValueOf at the same terms, the value of the whole deal now,
  // which is 0 at the rate sought.
  auto Worth = [&](double Rate) {
    // The solvers evaluate Worth only at rates above -1, where Compound uses logarithms.
    const TCompound D = Compound(Rate, -N);
    return static_cast<double>(PresentValue + FutureValue * D.Factor +
                               Payment * Timing(Rate, Time) * -AnnuityFactor(Rate, -N, D.Excess));
  };
  return SolveRate(Worth, 0.1, "interest rate");
}

double InternalRateOfReturn(double Guess, std::span<const double> CashFlows) {
  const bool Outflow =
      std::any_of(CashFlows.begin(), CashFlows.end(), [](double C) { return C < 0; });
  const bool Inflow =
      std::any_of(CashFlows.begin(), CashFlows.end(), [](double C) { return C > 0; });
  // With no negative or no positive flow, including an empty list, no search is tried.
  if (!Outflow || !Inflow) throw EMathError(SCashFlowsOfOneSign);
  // The flows discounted to the time of the first one.
  auto Worth = [CashFlows](double Rate) {
    // Each flow is discounted one period more than the one before, the first not at all; flows
    // -100 and 110 at rate 0.1 give -100 + 110 / 1.1 = 0.
    const Real Discount = 1 / (1 + Real(Rate));
    Real Sum = 0, Factor = 1;
    for (double C : CashFlows) {
      Sum += C * Factor;
      Factor *= Discount;
    }
    return static_cast<double>(Sum);
  };
  return SolveRate(Worth, Guess, "internal rate of return");
}

double NetPresentValue(double Rate, std::span<const double> CashFlows, TPaymentTime Time) {
  Real Sum = 0, Factor = 1;
  // An infinite sum raises only if Rate and every flow were finite.
  bool Finite = std::isfinite(Rate);
  for (size_t I = 0; I < CashFlows.size(); ++I) {
    // At the end of periods the first flow is discounted too. Rate 0.1 with flows 110, 121 gives
    // 100 + 100 = 200 at the end and 110 + 110 = 220 at the start; Rate -1 raises EZeroDivide once
    // a flow is discounted.
    if (I > 0 || Time == ptEndOfPeriod) Factor = Quotient(Factor, 1 + Real(Rate));
    Sum += CashFlows[I] * Factor;
    Finite = Finite && std::isfinite(CashFlows[I]);
  }
  const auto R = static_cast<double>(Sum);
  if (!std::isfinite(R) && Finite) RaiseNotFinite(R, irOverflow);
  // An empty list gives 0; the added 0.0 drops the sign of a zero.
  return R + 0.0;
}

// The book value before Period is Cost * (1 - 2 / Life)^(Period - 1) until it would fall below
// Salvage, and Salvage from then on; a period writes off twice its share of the book value, but
// never below Salvage.
double DoubleDecliningBalance(double Cost, double Salvage, int Life, int Period) {
  CheckPeriod(Period, Life);
  // E.g. Cost 1000, Salvage 100, Life 5, Period 2: Rate 0.4, Book 600, charge min(240, 500) = 240.
  const Real Rate = Real(2) / Life;
  const Real Book = Cost * std::pow(1 - Rate, Real(Period - 1));
  // Capped at Book - Salvage and never negative, so once the book value reaches Salvage the charge
  // is 0.
  return Finish(std::max<Real>(0, std::min(Book * Rate, Book - Salvage)), {Cost, Salvage});
}

double SLNDepreciation(double Cost, double Salvage, int Life) {
  // Cost 1000, Salvage 100, Life 5 give 180; Life 0 raises EZeroDivide, or EInvalidOp when Cost
  // equals Salvage.
  return Finish(Quotient(Real(Cost) - Salvage, Life), {Cost, Salvage});
}

// (Cost - Salvage) times the years left, counting this one, over the sum of the years' digits.
double SYDDepreciation(double Cost, double Salvage, int Life, int Period) {
  CheckPeriod(Period, Life);
  const Real Years = Life;
  // Cost 1000, Salvage 100, Life 5: Period 1 gives 900 * 5 * 2 / 30 = 300, Period 5 gives 60.
  return Finish((Real(Cost) - Salvage) * (Years - Period + 1) * 2 / (Years * (Years + 1)),
                {Cost, Salvage});
}

}  // namespace finance

// --- reading the arguments -----------------------------------------------------------------------

namespace {

// The arguments of a call, by kind, each kind in the order of the call.
struct TArguments {
  // Four floats and two integers are as many as any layout below uses.
  double Floats[4] = {};
  int32_t Integers[2] = {};
  std::vector<double> CashFlows;
  // Stays at the end of the period when the layout has no 't'.
  TPaymentTime Time = ptEndOfPeriod;
};

// The payment time a value names; EIEException naming the function and the text for any other.
TPaymentTime PaymentTimeOf(const TIEUserFunction& Function, const IIEValue& Value) {
  const std::string Text = Value->AsString();
  // A negative ordinal means the text names no payment time.
  const int Ordinal = TEnumTraits<TPaymentTime>::Info().OrdinalOf(Text);
  if (Ordinal < 0) throw EIEException(Format(SInvalidPaymentTime, {Function.FunctionName(), Text}));
  return static_cast<TPaymentTime>(Ordinal);
}

// The elements of a list value read as floats, as they are (not evaluated); an empty position
// reads as nil.
std::vector<double> CashFlowsOf(const IIEValue& Value) {
  std::vector<double> Flows;
  const TValueVector* List = Value->ListPtr();
  if (!List) {
    // AsList is called for its effect on a value that is not a list, and its result dropped.
    if (Value->DType() != dtList) static_cast<void>(Value->AsList());
    return Flows;
  }
  Flows.reserve(static_cast<size_t>(List->Count()));
  for (int I = 0; I < List->Count(); ++I) {
    const IIEValue& Item = (*List)[I];
    Flows.push_back((Item ? Item : FCNil)->AsFloat());
  }
  return Flows;
}

// The arguments of the call as Layout describes them, one letter per argument: 'f' a float, 'i'
// an integer, 'c' cash flows, 't' the payment time. They are evaluated in this order: the payment
// time, the floats and cash flows in order, the integers from the last to the first.
TArguments ReadArguments(const TIEUserFunction& Function, const IFunCall& FunCall,
                         TIEContext* Context, std::string_view Layout) {
  TArguments A;
  const int Count = static_cast<int>(Layout.size());
  // The payment time is read before anything else, so an invalid one raises before other arguments
  // are evaluated; each layout here is non-empty.
  if (Layout.back() == 't') A.Time = PaymentTimeOf(Function, Argument(FunCall, Count - 1, Context));
  int Floats = 0, Integers = 0;
  for (int I = 0; I < Count; ++I) {
    if (Layout[I] == 'f') A.Floats[Floats++] = NumericOf(*Argument(FunCall, I, Context));
    if (Layout[I] == 'c') A.CashFlows = CashFlowsOf(Argument(FunCall, I, Context));
    // Integers are only counted in this pass.
    if (Layout[I] == 'i') ++Integers;
  }
  // Reading from the last argument back fills Integers from its last slot, so Integers[0] is still
  // the first 'i': for "fiifft" argument 2 goes to Integers[1], then argument 1 to Integers[0].
  for (int I = Count; I-- > 0;)
    if (Layout[I] == 'i') A.Integers[--Integers] = Argument(FunCall, I, Context)->AsInteger();
  return A;
}

template <class T>
void AddFunction(TUserFunctionList& Functions) {
  Functions.Add(NewRef<T>());
}

}  // namespace

// --- the package -------------------------------------------------------------------------------

void TBusinessPackage::CreateFunctions() {
  // The base functions come first, then these twelve.
  TUserPackage::CreateFunctions();
  TUserFunctionList& F = Functions();
  AddFunction<TDoubleDecliningBalanceFunction>(F);
  AddFunction<TFutureValueFunction>(F);
  AddFunction<TInterestPaymentFunction>(F);
  AddFunction<TInterestRateFunction>(F);
  AddFunction<TInternalRateOfReturnFunction>(F);
  AddFunction<TNetPresentValueFunction>(F);
  AddFunction<TNumberOfPeriodsFunction>(F);
  AddFunction<TPaymentFunction>(F);
  AddFunction<TPeriodPaymentFunction>(F);
  AddFunction<TPresentValueFunction>(F);
  AddFunction<TSLNDepreciationFunction>(F);
  AddFunction<TSYDDepreciationFunction>(F);
}

void TDoubleDecliningBalanceFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  // Both counts, 4, equal the length of the layout that Call reads by position.
  Describe(*this, "double-declining-balance", SDoubleDecliningBalanceComment,
           SDepreciationPeriodSynopsis, 4, 4);
}

void TDoubleDecliningBalanceFunction::Call(const IFunCall& FunCall, TIEContext* Context,
                                           IIEValue& Result) {
  // The base Call runs before any argument is read.
  TIEUserFunction::Call(FunCall, Context, Result);
  const TArguments A = ReadArguments(*this, FunCall, Context, "ffii");
  // "ffii" is cost, salvage, life and period.
  Result = NewFloat(
      finance::DoubleDecliningBalance(A.Floats[0], A.Floats[1], A.Integers[0], A.Integers[1]));
}

void TFutureValueFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "future-value", SFutureValueComment, SFutureValueSynopsis, 5, 5);
}

void TFutureValueFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // "fifft" is rate, periods, payment, present value and time.
  const TArguments A = ReadArguments(*this, FunCall, Context, "fifft");
  Result =
      NewFloat(finance::FutureValue(A.Floats[0], A.Integers[0], A.Floats[1], A.Floats[2], A.Time));
}

void TInterestPaymentFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "interest-payment", SInterestPaymentComment, SPaymentPartSynopsis, 6, 6);
}

void TInterestPaymentFunction::Call(const IFunCall& FunCall, TIEContext* Context,
                                    IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // "fiifft" is rate, period, periods, present value, future value and time.
  const TArguments A = ReadArguments(*this, FunCall, Context, "fiifft");
  Result = NewFloat(finance::InterestPayment(A.Floats[0], A.Integers[0], A.Integers[1], A.Floats[1],
                                             A.Floats[2], A.Time));
}

void TInterestRateFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "interest-rate", SInterestRateComment, SInterestRateSynopsis, 5, 5);
}

void TInterestRateFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // "iffft" is periods, payment, present value, future value and time, so Integers[0] is the
  // period count.
  const TArguments A = ReadArguments(*this, FunCall, Context, "iffft");
  Result =
      NewFloat(finance::InterestRate(A.Integers[0], A.Floats[0], A.Floats[1], A.Floats[2], A.Time));
}

void TInternalRateOfReturnFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "internal-rate-of-return", SInternalRateOfReturnComment,
           SInternalRateOfReturnSynopsis, 2, 2);
}

void TInternalRateOfReturnFunction::Call(const IFunCall& FunCall, TIEContext* Context,
                                         IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // "fc" is the guess and the cash flows; there is no payment time.
  const TArguments A = ReadArguments(*this, FunCall, Context, "fc");
  Result = NewFloat(finance::InternalRateOfReturn(A.Floats[0], A.CashFlows));
}

void TNetPresentValueFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "net-present-value", SNetPresentValueComment, SNetPresentValueSynopsis, 3, 3);
}

void TNetPresentValueFunction::Call(const IFunCall& FunCall, TIEContext* Context,
                                    IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // "fct" is rate, cash flows and time.
  const TArguments A = ReadArguments(*this, FunCall, Context, "fct");
  Result = NewFloat(finance::NetPresentValue(A.Floats[0], A.CashFlows, A.Time));
}

void TNumberOfPeriodsFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "number-of-periods", SNumberOfPeriodsComment, SNumberOfPeriodsSynopsis, 5, 5);
}

void TNumberOfPeriodsFunction::Call(const IFunCall& FunCall, TIEContext* Context,
                                    IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // "fffft" is rate, payment, present value, future value and time.
  const TArguments A = ReadArguments(*this, FunCall, Context, "fffft");
  Result = NewFloat(
      finance::NumberOfPeriods(A.Floats[0], A.Floats[1], A.Floats[2], A.Floats[3], A.Time));
}

void TPaymentFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "payment", SPaymentComment, SPaymentSynopsis, 5, 5);
}

void TPaymentFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // Same layout as future-value, the third argument here being the present value.
  const TArguments A = ReadArguments(*this, FunCall, Context, "fifft");
  Result = NewFloat(finance::Payment(A.Floats[0], A.Integers[0], A.Floats[1], A.Floats[2], A.Time));
}

void TPeriodPaymentFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "period-payment", SPeriodPaymentComment, SPaymentPartSynopsis, 6, 6);
}

void TPeriodPaymentFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // Same layout as interest-payment; the result is the principal part.
  const TArguments A = ReadArguments(*this, FunCall, Context, "fiifft");
  Result = NewFloat(finance::PeriodPayment(A.Floats[0], A.Integers[0], A.Integers[1], A.Floats[1],
                                           A.Floats[2], A.Time));
}

void TPresentValueFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "present-value", SPresentValueComment, SPresentValueSynopsis, 5, 5);
}

void TPresentValueFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // "fifft" is rate, periods, payment, future value and time.
  const TArguments A = ReadArguments(*this, FunCall, Context, "fifft");
  Result =
      NewFloat(finance::PresentValue(A.Floats[0], A.Integers[0], A.Floats[1], A.Floats[2], A.Time));
}

void TSLNDepreciationFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "sln-depreciation", SSLNDepreciationComment, SSLNDepreciationSynopsis, 3, 3);
}

void TSLNDepreciationFunction::Call(const IFunCall& FunCall, TIEContext* Context,
                                    IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // "ffi" is cost, salvage and life.
  const TArguments A = ReadArguments(*this, FunCall, Context, "ffi");
  Result = NewFloat(finance::SLNDepreciation(A.Floats[0], A.Floats[1], A.Integers[0]));
}

void TSYDDepreciationFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "syd-depreciation", SSYDDepreciationComment, SDepreciationPeriodSynopsis, 4, 4);
}

void TSYDDepreciationFunction::Call(const IFunCall& FunCall, TIEContext* Context,
                                    IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // Same layout as double-declining-balance.
  const TArguments A = ReadArguments(*this, FunCall, Context, "ffii");
  Result =
      NewFloat(finance::SYDDepreciation(A.Floats[0], A.Floats[1], A.Integers[0], A.Integers[1]));
}

namespace {

// The comma expression registers the package and the twelve function classes, each with its base
// class, under their class names as this constant is initialised.
const bool Registered =
    (RegisterClass<TBusinessPackage, TUserPackage>("TBusinessPackage"),
     RegisterClass<TDoubleDecliningBalanceFunction, TIEUserFunction>(
         "TDoubleDecliningBalanceFunction"),
     RegisterClass<TFutureValueFunction, TIEUserFunction>("TFutureValueFunction"),
     RegisterClass<TInterestPaymentFunction, TIEUserFunction>("TInterestPaymentFunction"),
     RegisterClass<TInterestRateFunction, TIEUserFunction>("TInterestRateFunction"),
     RegisterClass<TInternalRateOfReturnFunction, TIEUserFunction>("TInternalRateOfReturnFunction"),
     RegisterClass<TNetPresentValueFunction, TIEUserFunction>("TNetPresentValueFunction"),
     RegisterClass<TNumberOfPeriodsFunction, TIEUserFunction>("TNumberOfPeriodsFunction"),
     RegisterClass<TPaymentFunction, TIEUserFunction>("TPaymentFunction"),
     RegisterClass<TPeriodPaymentFunction, TIEUserFunction>("TPeriodPaymentFunction"),
     RegisterClass<TPresentValueFunction, TIEUserFunction>("TPresentValueFunction"),
     RegisterClass<TSLNDepreciationFunction, TIEUserFunction>("TSLNDepreciationFunction"),
     RegisterClass<TSYDDepreciationFunction, TIEUserFunction>("TSYDDepreciationFunction"), true);

}  // namespace

}  // namespace norvale
