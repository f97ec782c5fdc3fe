;;; A fuzzy fan controller. Each step a sensor reports the room's temperature and humidity as
;;; plain numbers. The rules read them as linguistic values (cold, comfortable, warm, hot; dry,
;;; humid), each rule matches as strongly as its inputs fit its terms, and what it asserts about
;;; the fan speed is weakened to that strength. The conclusions of one step combine into one fan
;;; fact, which is defuzzified (centre of gravity) into the speed to set.
;;;
;;; Run it with   build/apps/norvale examples/fan/fan.clp
;;; and then try at the prompt: (facts); (plot-fuzzy-value t "olmh" nil nil fan-speed) to see the
;;; terms of the fan speed; (plot-fuzzy-value t "*" nil nil 18) to see what the rules concluded
;;; at step 3 (fact f-18); (watch facts), (reset) and (run) to follow the conclusions combine.

(deftype temperature extends (type FUZZY) (range 0 40) (units C)
   (values (term cold (z 12 18))
           (term comfortable (tri 16 21 26))
           (term warm (tri 22 27 32))
           (term hot (s 28 35))))

(deftype humidity extends (type FUZZY) (range 0 100) (units %)
   (values (term dry (z 30 60))
           (term humid (s 50 80))))

(deftype fan-speed extends (type FUZZY) (range 0 100) (units %)
   (values (term off ((0 1) (10 0)))
           (term low (tri 5 25 45))
           (term medium (tri 35 55 75))
           (term high (s 65 95))))

(deftemplate reading "what the sensor reports at a step"
   (slot step (type INTEGER))
   (slot celsius (type FLOAT))
   (slot humidity (type INTEGER)))

(deftemplate room "the room's climate at a step, as linguistic values"
   (slot step (type INTEGER))
   (slot temp (type temperature))
   (slot moisture (type humidity)))

(deftemplate fan "the fan speed the rules ask for at a step"
   (slot step (type INTEGER))
   (slot speed (type fan-speed)))

(deffacts sensor
   (clock 1)
   (reading (step 1) (celsius 14.0) (humidity 40))
   (reading (step 2) (celsius 19.5) (humidity 55))
   (reading (step 3) (celsius 24.0) (humidity 70))
   (reading (step 4) (celsius 29.0) (humidity 45))
   (reading (step 5) (celsius 33.5) (humidity 85)))

;;; The crisp readings of the current step become the room's fuzzy values.
(defrule sense (declare (salience 10))
   (clock ?s)
   (reading (step ?s) (celsius ?c) (humidity ?h))
   =>
   (assert (room (step ?s) (temp ?c) (moisture ?h))))

(defrule cold-room-fan-off
   (room (step ?s) (temp cold))
   =>
   (assert (fan (step ?s) (speed off))))

(defrule comfortable-room-low
   (room (step ?s) (temp comfortable))
   =>
   (assert (fan (step ?s) (speed low))))

(defrule humid-comfortable-room-medium
   (room (step ?s) (temp somewhat comfortable) (moisture humid))
   =>
   (assert (fan (step ?s) (speed medium))))

(defrule warm-room-medium
   (room (step ?s) (temp warm))
   =>
   (assert (fan (step ?s) (speed medium))))

(defrule hot-room-high
   (room (step ?s) (temp hot))
   =>
   (assert (fan (step ?s) (speed high))))

(defrule very-humid-warm-room-high
   (room (step ?s) (temp warm or hot) (moisture very humid))
   =>
   (assert (fan (step ?s) (speed high))))

;;; When every rule of the step has fired: the speed to set, and on to the next step.
(defrule set-speed (declare (salience -10))
   ?clock <- (clock ?s)
   (reading (step ?s) (celsius ?c) (humidity ?h))
   (fan (step ?s) (speed ?speed))
   =>
   (format t "step %d: %.1f C, %d %% humidity -> fan at %.1f %%%n"
      ?s ?c ?h (moment-defuzzify ?speed))
   (retract ?clock)
   (assert (clock (+ ?s 1))))

(reset)
(run)
