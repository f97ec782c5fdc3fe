;;; A small warehouse. Orders come in; each is filled from stock when there is enough of its item,
;;; put on back order when there is not, and refused when the item is unknown. Whenever an item's
;;; stock falls below its reorder point a purchase is placed with its supplier. At the end a
;;; report lists the stock, the purchases and the takings.
;;;
;;; Run it with   build/apps/norvale examples/stock/stock.clp
;;; and then try (facts), (agenda), (rules), (watch rules), (reset) and (run) at the prompt.

(deftype count extends (type INTEGER) (range 0 100000))
(deftype status extends (type SYMBOL) (allowed-symbols new filled back-ordered refused))

(deftemplate item "an item the warehouse keeps"
   (slot name)
   (slot stock (type count))
   (slot reorder-at (type count) (default 5))
   (slot price (type FLOAT))
   (slot supplier))

(deftemplate order "a customer's order for one item"
   (slot id (type INTEGER))
   (slot customer)
   (slot item)
   (slot quantity (type count) (default 1))
   (slot status (type status) (default new)))

(deftemplate purchase "stock ordered from a supplier"
   (slot item)
   (slot supplier)
   (slot quantity (type count)))

(defglobal ?*takings* = 0.0)

;;; Enough to bring the stock back to twice its reorder point, in whole boxes of ten.
(deffunction restock-quantity (?stock ?reorder-at)
   (bind ?missing (- (* 2 ?reorder-at) ?stock))
   (* 10 (div (+ ?missing 9) 10)))

(deffacts warehouse
   (item (name lamp) (stock 12) (reorder-at 5) (price 39.5) (supplier lumen))
   (item (name chair) (stock 3) (reorder-at 4) (price 120.0) (supplier oakworks))
   (item (name desk) (stock 2) (reorder-at 1) (price 310.0) (supplier oakworks))
   (item (name pen) (stock 200) (reorder-at 50) (price 1.25) (supplier inkwell))
   (order (id 1) (customer ann) (item lamp) (quantity 8))
   (order (id 2) (customer bob) (item chair) (quantity 2))
   (order (id 3) (customer cid) (item desk) (quantity 3))
   (order (id 4) (customer ann) (item pen) (quantity 160))
   (order (id 5) (customer dee) (item sofa))
   (order (id 6) (customer bob) (item chair) (quantity 2)))

;;; Orders are handled in the order they came in: the lowest new order id first.
(defrule fill-order
   ?o <- (order (id ?id) (customer ?c) (item ?i) (quantity ?q) (status new))
   (not (order (id ?other&:(< ?other ?id)) (status new)))
   ?s <- (item (name ?i) (stock ?n&:(>= ?n ?q)) (price ?p))
   =>
   (modify ?s (stock (- ?n ?q)))
   (modify ?o (status filled))
   (bind ?*takings* (+ ?*takings* (* ?q ?p)))
   (format t "order %d: %d %s for %s, %.2f%n" ?id ?q ?i ?c (* ?q ?p)))

(defrule back-order
   ?o <- (order (id ?id) (customer ?c) (item ?i) (quantity ?q) (status new))
   (not (order (id ?other&:(< ?other ?id)) (status new)))
   (item (name ?i) (stock ?n&:(< ?n ?q)))
   =>
   (modify ?o (status back-ordered))
   (printout t "order " ?id ": only " ?n " " ?i " in stock, " ?q " back-ordered for " ?c crlf))

(defrule refuse-order
   ?o <- (order (id ?id) (customer ?c) (item ?i) (status new))
   (not (order (id ?other&:(< ?other ?id)) (status new)))
   (not (item (name ?i)))
   =>
   (modify ?o (status refused))
   (printout t "order " ?id ": we do not sell " ?i ", sorry " (upcase ?c) crlf))

(defrule reorder (declare (salience 10))
   (item (name ?i) (stock ?n) (reorder-at ?r&:(< ?n ?r)) (supplier ?s))
   (not (purchase (item ?i)))
   =>
   (bind ?q (restock-quantity ?n ?r))
   (assert (purchase (item ?i) (supplier ?s) (quantity ?q)))
   (printout t "  " ?i " is low (" ?n " left): " ?q " ordered from " ?s crlf))

;;; The report, once every order is handled.
(defrule report-header (declare (salience -100))
   =>
   (printout t crlf "item      stock   value" crlf))

(defrule report-item (declare (salience -110))
   (item (name ?i) (stock ?n) (price ?p))
   =>
   (format t "%-8s %6d %7.2f%n" ?i ?n (* ?n ?p)))

(defrule report-purchase (declare (salience -120))
   (purchase (item ?i) (supplier ?s) (quantity ?q))
   =>
   (printout t "on order from " ?s ": " ?q " " ?i crlf))

(defrule report-takings (declare (salience -130))
   =>
   (format t "takings: %.2f%n" ?*takings*))

(reset)
(run)
