;;; A small shop's orders: every order is priced from its quantity and unit price, a customer's
;;; discount comes from the host program (discount-rate), and each invoice is reported through the
;;; host's function report. The host reads the invoices back when the run is over.

(deftemplate customer
   (slot name)
   (slot level (default new)))

(deftemplate order
   (slot id)
   (slot customer)
   (slot item)
   (slot quantity (default 1))
   (slot price))

(deftemplate invoice
   (slot order)
   (slot customer)
   (slot total)
   (slot note (default "")))

(deffacts shop
   (customer (name ann) (level gold))
   (customer (name bob))
   (customer (name cid) (level silver))
   (order (id 1) (customer ann) (item lamp) (quantity 2) (price 40))
   (order (id 2) (customer bob) (item chair) (price 120))
   (order (id 3) (customer cid) (item desk) (price 300))
   (order (id 4) (customer ann) (item pen) (quantity 10) (price 1.5)))

;;; Each order becomes an invoice: the gross amount less the customer's discount.
(defrule price-order
   (order (id ?id) (customer ?c) (item ?item) (quantity ?q) (price ?p))
   (customer (name ?c) (level ?level))
   =>
   (bind ?gross (* ?q ?p))
   (bind ?total (- ?gross (* ?gross (discount-rate ?level))))
   (assert (invoice (order ?id) (customer ?c) (total ?total)))
   (report "order " ?id ": " ?q " x " ?item " for " ?c ", total " ?total))

;;; Large invoices get free delivery, once.
(defrule free-delivery
   ?i <- (invoice (order ?id) (total ?t&:(>= ?t 100)) (note ""))
   =>
   (modify ?i (note "free delivery"))
   (report "order " ?id " ships free"))
