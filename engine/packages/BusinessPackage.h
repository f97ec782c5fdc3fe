// The business package: annuity payments and values, interest, periods, net present value,
// internal rate of return, depreciation. Every function answers a float.
//
// Amounts follow the cash-flow sign convention: money paid out is negative, money received
// positive, so borrowing 1000 (a present value of 1000) is repaid by negative payments. The
// annuity routines use the standard formulas with rate 0 as their limit case; interest-rate and
// internal-rate-of-return solve for the rate with Newton's method for at most 100 steps, then by
// bisection over a sign change, and raise EMathError when neither finds a rate (internal-rate-of-
// return at once when the flows do not hold both a negative and a positive amount).
//
// A value outside a routine's domain raises the arithmetic error of the math package
// (MathSupport.h): (sln-depreciation 1 0 0) divides by zero (EZeroDivide). A period outside
// 1..the number of periods raises EMathError naming it. The payment time is the text of one of
// the names of TPaymentTime; any other text raises EIEException.
//
// The arguments are evaluated in this order: the payment time (the last argument), the float
// arguments and cash flows in order, then the integer arguments, the last one first.
#pragma once

#include <span>
#include <vector>

#include "engine/functions/IEPackages.h"
#include "platform/TypeInfo.h"

namespace norvale {

// When the payments of an annuity fall: at the end of each period (an ordinary annuity) or at its
// start (an annuity due).
enum TPaymentTime { ptEndOfPeriod, ptStartOfPeriod };
NORVALE_ENUM(TPaymentTime, "ptEndOfPeriod", "ptStartOfPeriod")

class TBusinessPackage : public TUserPackage {
 public:
  using TUserPackage::TUserPackage;

 protected:
  // The inherited step, then one instance of each function class, in catalogue order.
  void CreateFunctions() override;
};

// The financial routines the functions call. Periods are counted from 1; EMathError (or one of
// its arithmetic errors) for arguments they have no answer for.
namespace finance {

// Value after NPeriods of PresentValue and of a Payment each period, at Rate per period.
double FutureValue(double Rate, int NPeriods, double Payment, double PresentValue,
                   TPaymentTime Time);
// Value now of a Payment each period for NPeriods and of FutureValue at their end.
double PresentValue(double Rate, int NPeriods, double Payment, double FutureValue,
                    TPaymentTime Time);
// The payment each period that takes PresentValue to FutureValue in NPeriods.
double Payment(double Rate, int NPeriods, double PresentValue, double FutureValue,
               TPaymentTime Time);
// The interest and the principal parts of the payment of Period (1..NPeriods).
double InterestPayment(double Rate, int Period, int NPeriods, double PresentValue,
                       double FutureValue, TPaymentTime Time);
double PeriodPayment(double Rate, int Period, int NPeriods, double PresentValue, double FutureValue,
                     TPaymentTime Time);
// The number of periods a Payment each period takes PresentValue to FutureValue.
double NumberOfPeriods(double Rate, double Payment, double PresentValue, double FutureValue,
                       TPaymentTime Time);
// The rate per period at which a Payment each period takes PresentValue to FutureValue in
// NPeriods.
double InterestRate(int NPeriods, double Payment, double PresentValue, double FutureValue,
                    TPaymentTime Time);
// The rate at which the cash flows (one per period, the first at once) are worth nothing now;
// Guess is where the search starts.
double InternalRateOfReturn(double Guess, std::span<const double> CashFlows);
// The cash flows (one per period) discounted at Rate: the first one period back at the end of the
// period, not at all at its start.
double NetPresentValue(double Rate, std::span<const double> CashFlows, TPaymentTime Time);
// The depreciations of Period (1..Life): double-declining balance, straight line, sum of the
// years' digits.
double DoubleDecliningBalance(double Cost, double Salvage, int Life, int Period);
double SLNDepreciation(double Cost, double Salvage, int Life);
double SYDDepreciation(double Cost, double Salvage, int Life, int Period);

}  // namespace finance

// A function of the business package: the metadata it sets after construction, and its body.
#define NORVALE_BUSINESS_FUNCTION(Class)                                                \
  class Class : public TIEUserFunction {                                                \
   public:                                                                              \
    void AfterConstruction() override;                                                  \
                                                                                        \
   protected:                                                                           \
    void Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) override; \
  };

NORVALE_BUSINESS_FUNCTION(TDoubleDecliningBalanceFunction)  // double-declining-balance
NORVALE_BUSINESS_FUNCTION(TFutureValueFunction)             // future-value
NORVALE_BUSINESS_FUNCTION(TInterestPaymentFunction)         // interest-payment
NORVALE_BUSINESS_FUNCTION(TInterestRateFunction)            // interest-rate
NORVALE_BUSINESS_FUNCTION(TInternalRateOfReturnFunction)    // internal-rate-of-return
NORVALE_BUSINESS_FUNCTION(TNetPresentValueFunction)         // net-present-value
NORVALE_BUSINESS_FUNCTION(TNumberOfPeriodsFunction)         // number-of-periods
NORVALE_BUSINESS_FUNCTION(TPaymentFunction)                 // payment
NORVALE_BUSINESS_FUNCTION(TPeriodPaymentFunction)           // period-payment
NORVALE_BUSINESS_FUNCTION(TPresentValueFunction)            // present-value
NORVALE_BUSINESS_FUNCTION(TSLNDepreciationFunction)         // sln-depreciation
NORVALE_BUSINESS_FUNCTION(TSYDDepreciationFunction)         // syd-depreciation

#undef NORVALE_BUSINESS_FUNCTION

}  // namespace norvale
