;;; A loan desk that looks things up only when it needs them. Applications come in; to decide one
;;; the rules need the applicant's income and, when the income is high enough, a credit score.
;;; Income and credit-score facts chain backwards: when a rule waits for one that is not there,
;;; the engine asserts a goal (need-income ..., need-credit-score ...) and the goal rules answer it
;;; from the payroll, the tax office or the credit bureau. Nobody's credit is looked up unless
;;; their income passed, and an applicant with two applications is looked up once.
;;;
;;; Run it with   build/apps/norvale examples/loans/loans.clp
;;; and then try (facts), (watch facts), (reset) and (run) at the prompt.

(deftemplate application "a request for a loan"
   (slot id (type INTEGER))
   (slot person)
   (slot amount (type INTEGER)))

(deftemplate income "what a person earns in a year"
   (slot person)
   (slot yearly (type INTEGER) (default 0)))

(deftemplate credit-score "a person's score at the credit bureau"
   (slot person)
   (slot score (type INTEGER) (default 0)))

(do-backward-chaining income)
(do-backward-chaining credit-score)

(deffacts records
   (next 1)
   (application (id 1) (person ann) (amount 20000))
   (application (id 2) (person bob) (amount 50000))
   (application (id 3) (person cid) (amount 10000))
   (application (id 4) (person dee) (amount 30000))
   (application (id 5) (person ann) (amount 5000))
   (payroll ann 90000)
   (payroll bob 60000)
   (payroll dee 95000)
   (tax-return cid 45000)
   (bureau ann 720)
   (bureau bob 810)
   (bureau cid 580)
   (bureau dee 690))

;;; The goal rules: where an income or a score comes from.

(defrule income-from-payroll
   (need-income (person ?p))
   (payroll ?p ?yearly)
   =>
   (printout t "  payroll: " ?p " earns " ?yearly crlf)
   (assert (income (person ?p) (yearly ?yearly))))

(defrule income-from-tax-office
   (need-income (person ?p))
   (not (payroll ?p ?))
   (tax-return ?p ?yearly)
   =>
   (printout t "  tax office: " ?p " declared " ?yearly crlf)
   (assert (income (person ?p) (yearly ?yearly))))

(defrule score-from-bureau
   (need-credit-score (person ?p))
   (bureau ?p ?score)
   =>
   (printout t "  credit bureau: " ?p " scores " ?score crlf)
   (assert (credit-score (person ?p) (score ?score))))

;;; The decisions, one application at a time. A loan may be at most a third of a year's income,
;;; and needs a credit score of 650.

(defrule refuse-for-income
   ?next <- (next ?id)
   (application (id ?id) (person ?p) (amount ?amount))
   (income (person ?p) (yearly ?yearly))
   (test (> (* 3 ?amount) ?yearly))
   =>
   (printout t "application " ?id ": " ?amount " for " ?p " refused, income " ?yearly
      " too low" crlf)
   (retract ?next)
   (assert (next (+ ?id 1))))

(defrule refuse-for-score
   ?next <- (next ?id)
   (application (id ?id) (person ?p) (amount ?amount))
   (income (person ?p) (yearly ?yearly))
   (test (<= (* 3 ?amount) ?yearly))
   (credit-score (person ?p) (score ?score))
   (test (< ?score 650))
   =>
   (printout t "application " ?id ": " ?amount " for " ?p " refused, credit score " ?score crlf)
   (retract ?next)
   (assert (next (+ ?id 1))))

(defrule approve
   ?next <- (next ?id)
   (application (id ?id) (person ?p) (amount ?amount))
   (income (person ?p) (yearly ?yearly))
   (test (<= (* 3 ?amount) ?yearly))
   (credit-score (person ?p) (score ?score))
   (test (>= ?score 650))
   =>
   (printout t "application " ?id ": " ?amount " for " ?p " approved" crlf)
   (retract ?next)
   (assert (next (+ ?id 1))))

(reset)
(run)
