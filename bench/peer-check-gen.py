#!/usr/bin/env python3
"""Generates the rule programs of bench/peer-check.sh and compares the facts both engines end with.

    peer-check-gen.py generate --seed S --programs N [--program I] DIR
        writes DIR/NNNN/ for each program: program.clp (the constructs), schema.json (the
        templates, for reading the facts back), clips.bat and norvale.bat (the commands).
    peer-check-gen.py compare --seed S [--keep KEEP] DIR
        reads clips.out, norvale.out and norvale.err of each program, prints one line per program
        whose facts differ and the summary, copies each differing program to KEEP/seedS-NNNN/ and
        exits 1 when any differ.

The programs are built so that their final fact set cannot depend on the order in which rules
fire, so any difference is a wrong match in one of the engines:
  - actions only assert, never retract or modify, and every value asserted is a bound variable or
    a constant of the program's small domain (integers 0 to 3, symbols a and b), so there are
    finitely many facts to reach and the run ends at the same fixpoint in any order;
  - each relation and template has a level (0 to 2). A rule of stratum k reads (patterns and
    exists) things of level <= k, negates (not) things of level < k and asserts things of
    level >= k; its salience is -10k. When a rule of stratum k can fire, the rules of lower strata
    are at rest, and nothing asserted from then on is read by them, so what a not tests for is
    already complete: stratified negation;
  - an assert whose length can grow (a multifield variable beside other fields) only goes to a
    level above all the rule reads, so lengths stay bounded too;
  - each field holds integers, symbols or both (mix); numeric functions only see integer fields,
    so neither engine meets a type error.
The peer is a yardstick with flaws of its own: a few forms that CLIPS 6.30 matches wrongly or
crashes on are not generated (Rule.field and Rule.pattern list them), and a rule it refuses is
made again (Program.check). Program I of seed S is generated from its own random stream, so it
comes out the same when run alone (--program I).
"""
import argparse
import json
import os
import random
import re
import shutil
import subprocess
import sys

INTS = ['0', '1', '2', '3']
SYMS = ['a', 'b']
DOMAIN = {'int': INTS, 'sym': SYMS, 'mix': INTS + SYMS}
SINGLE_NAMES = ['?x', '?y', '?z', '?a', '?b', '?w']
MULTI_NAMES = ['$?m', '$?n', '$?k']
MAX_LEVEL = 2


def compatible(var_type, field_type):
    """Whether a variable of var_type may be asserted into (or usefully joined with) a field."""
    return var_type == field_type or field_type == 'mix'


class Relation:
    """Ordered facts (name f1 f2 ...) whose fields are all of one type; lo..hi fields."""

    def __init__(self, name, type_, lo, hi, level):
        self.name, self.type, self.lo, self.hi, self.level = name, type_, lo, hi, level


class Template:
    """A deftemplate: slots is a list of (name, multi, type)."""

    def __init__(self, name, slots, level):
        self.name, self.slots, self.level = name, slots, level

    def text(self):
        return '(deftemplate %s %s)' % (self.name, ' '.join(
            '(%s %s)' % ('multislot' if multi else 'slot', slot) for slot, multi, _ in self.slots))


class Program:
    def __init__(self, rng):
        self.rng = rng
        int_only = rng.random() < 0.3  # programs where every field is an integer
        types = ['int'] if int_only else ['int', 'int', 'sym', 'mix']
        pick_type = lambda: rng.choice(types)
        self.things = []
        for name in sorted(rng.sample(['p', 'q', 'r', 's'], rng.randint(1, 3))):
            lo = hi = rng.randint(1, 3)
            if rng.random() < 0.5:
                lo, hi = 0, 3
            self.things.append(Relation(name, pick_type(), lo, hi, rng.randint(0, MAX_LEVEL)))
        for name in sorted(rng.sample(['t', 'u'], rng.randint(0, 2))):
            slots = [('s%d' % i, False, pick_type()) for i in range(rng.randint(1, 3))]
            slots += [(m, True, pick_type()) for m in ['ms', 'mt'][:rng.randint(0, 2)]]
            rng.shuffle(slots)
            self.things.append(Template(name, slots, rng.randint(0, MAX_LEVEL)))
        if len(self.things) < 2:
            self.things.append(Relation('v', pick_type(), 1, 2, rng.randint(0, MAX_LEVEL)))
        self.facts = [self.fact() for _ in range(rng.randint(5, 20))]
        self.rules = {}
        for i in range(rng.randint(2, 8)):
            self.rules['r%d' % (i + 1)] = Rule(self, 'r%d' % (i + 1)).text()

    def check(self, clips, folder):
        """Makes the rules again that the peer refuses, until it takes them all.

        The peer refuses a rule with a pattern whose constraints it can tell never hold together
        (1|a&~a, or ?x bound to 0 and then ?x&~0 further on). Inside a not, such a pattern makes
        the not always hold, so the rule cannot simply be left out of the comparison: it is
        replaced by another.
        """
        for _ in range(100):
            with open(os.path.join(folder, 'check.clp'), 'w') as f:
                f.write(self.text())
            with open(os.path.join(folder, 'check.bat'), 'w') as f:
                f.write('(load "check.clp")\n(exit)\n')
            out = subprocess.run([clips, '-f', 'check.bat'], cwd=folder, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                 errors='replace').stdout
            refused, rule = set(), None
            for line in out.splitlines():
                m = re.match(r'Defining defrule: (\S+)', line)
                if m:
                    rule = m.group(1)
                elif re.match(r'\[[A-Z]+\d+\]', line) and rule:
                    refused.add(rule)
            if not refused:
                break
            for name in sorted(refused):
                self.rules[name] = Rule(self, name).text()
        for name in ('check.clp', 'check.bat'):
            os.remove(os.path.join(folder, name))

    def values(self, type_, lo, hi):
        return [self.rng.choice(DOMAIN[type_]) for _ in range(self.rng.randint(lo, hi))]

    def fact(self):
        thing = self.rng.choice(self.things)
        if isinstance(thing, Relation):
            return '(%s)' % ' '.join([thing.name] + self.values(thing.type, thing.lo, thing.hi))
        parts = [thing.name]
        for slot, multi, type_ in thing.slots:
            if not multi:
                parts.append('(%s %s)' % (slot, self.rng.choice(DOMAIN[type_])))
            elif self.rng.random() < 0.8:  # an empty multislot is written out or left out
                parts.append('(%s)' % ' '.join([slot] + self.values(type_, 0, 3)))
        return '(%s)' % ' '.join(parts)

    def text(self):
        out = [t.text() for t in self.things if isinstance(t, Template)]
        out.append('(deffacts init\n   %s)' % '\n   '.join(self.facts))
        out += self.rules.values()
        return '\n\n'.join(out) + '\n'

    def schema(self):
        return {t.name: [[slot, multi] for slot, multi, _ in t.slots]
                for t in self.things if isinstance(t, Template)}


class Rule:
    def __init__(self, program, name):
        self.rng = program.rng
        self.program = program
        self.name = name
        self.scope = {}  # variable -> ('s' or 'm', type), what the element being built can see
        self.outer = set()  # the variables bound before the pattern being built
        self.in_pattern = set()  # the variables standing bare in its fields so far
        self.after_multifield = False  # whether a multifield element comes before the field

    # Variables in scope.
    def singles(self, type_=None):
        return [v for v, (k, t) in self.scope.items()
                if k == 's' and (type_ is None or t == type_)]

    def multis(self, type_=None):
        return [v for v, (k, t) in self.scope.items()
                if k == 'm' and (type_ is None or compatible(t, type_))]

    def joinable(self, type_):
        """The variables that may stand bare in a field of type type_: an integer variable only
        in integer fields, as the peer may evaluate a predicate over it with the value of such a
        field before it checks the join."""
        return [v for v in self.singles() if self.scope[v][1] in (type_, 'sym', 'mix')]

    def fresh(self, kind, type_):
        """A variable name not in scope (names bound in an earlier not or exists come back)."""
        free = [n for n in (SINGLE_NAMES if kind == 's' else MULTI_NAMES) if n not in self.scope]
        if not free:
            return None
        name = self.rng.choice(free)
        self.scope[name] = (kind, type_)
        return name

    # Field constraints.
    def predicate(self, var, type_):
        """A predicate call over var, of type type_, and maybe other bound variables."""
        rng = self.rng
        others = [v for v in self.singles() if v != var]
        int_others = [v for v in self.singles('int') if v != var]
        if type_ == 'int':
            forms = ['(> %s %s)' % (var, rng.choice(INTS)), '(< %s %s)' % (var, rng.choice(INTS)),
                     '(%s %s)' % (rng.choice(['oddp', 'evenp']), var)]
            if int_others:
                o = rng.choice(int_others)
                forms += ['(> %s %s)' % (var, o), '(<> %s %s)' % (var, o),
                          '(= %s (+ %s 1))' % (var, o), '(<= (+ %s %s) 3)' % (var, o)]
        else:
            forms = ['(eq %s %s)' % (var, rng.choice(DOMAIN[type_])),
                     '(neq %s %s)' % (var, rng.choice(DOMAIN[type_]))]
            if type_ == 'mix':
                forms.append('(%s %s)' % (rng.choice(['numberp', 'symbolp']), var))
        if others:
            forms.append('(neq %s %s)' % (var, rng.choice(others)))
        return rng.choice(forms)

    def term(self, type_):
        """One term of a connected constraint that binds nothing."""
        rng = self.rng
        compat = [v for v in self.singles() if compatible(self.scope[v][1], type_)
                  or compatible(type_, self.scope[v][1])]
        ints = self.singles('int')
        forms = [lambda: rng.choice(DOMAIN[type_]),
                 lambda: '~' + rng.choice(DOMAIN[type_]),
                 lambda: '%s|%s' % tuple(rng.sample(DOMAIN[type_], 2))]
        joinable = self.joinable(type_)
        if joinable:
            forms.append(lambda: rng.choice(joinable))
        if compat:
            forms += [lambda: '~' + rng.choice(compat),
                      lambda: '%s|%s' % (rng.choice(compat), rng.choice(DOMAIN[type_]))]
        # Two variables in a disjunction are both bound by earlier elements (one of the same
        # pattern beside one of an earlier element crashes the peer: see field).
        earlier = [v for v in compat if v in self.outer]
        if len(earlier) >= 2:
            forms += [lambda: '%s|%s' % tuple(rng.sample(earlier, 2))] * 2
        if ints and type_ in ('int', 'mix'):
            forms.append(lambda: '=(%s %s 1)' % (rng.choice(['+', '-']), rng.choice(ints)))
            forms.append(lambda: ':(> %s %s)' % (rng.choice(ints), rng.choice(INTS)))
        return rng.choice(forms)()

    def field(self, type_):
        """The constraint of one single field of type type_.

        The peer (CLIPS 6.30) goes wrong on a few forms, which are made again when they come out:
          - it crashes on a field with | that names both a variable standing bare in an earlier
            field of the same pattern and one that does not: ?x|?b in (s ?x ?b) (s ?x ?x|?b), or
            ?z|1&~?y in (u ?z) (t ?y ?z|1&~?y);
          - after a multifield element, where the field's place varies, it misses matches of a |
            that names a variable ((r ?z ?w) (s $? ?z|3) does not match (s 3)) and of = ((r ?a)
            (q $? =(- ?a 1) ?) does not match (r 2) (q 0 3 0 1 3), nor (q $? ?a =(+ ?a 1)) (q 1 2));
          - a constant and a variable of the same pattern joined by &, as in (q ?b b&~?b) or
            (q ?b b&:(neq ?b b)), match as if only the constant were there.
        """
        for _ in range(50):
            scope = dict(self.scope)
            text = self.field_once(type_)
            lead = re.match(r'(\?\w+)(&|$)', text)
            named = set(re.findall(r'\?\w+', text))
            if lead and lead.group(1) not in scope:
                named.discard(lead.group(1))
            local = named & self.in_pattern
            parts = re.split(r'[&|]', text)
            constant = any(re.fullmatch(r'-?\d+|[a-z]\w*', part) for part in parts)
            wrong = ('|' in text and (local and named - local or named and self.after_multifield)
                     or '=(' in text and self.after_multifield
                     or '&' in text and '|' not in text and constant and local)
            if not wrong:
                if lead:
                    self.in_pattern.add(lead.group(1))
                return text
            self.scope = scope
        return '?'

    def field_once(self, type_):
        rng = self.rng
        r = rng.random()
        if r < 0.15:
            return '?'
        if r < 0.55:  # a variable alone: new binding, or a join when in scope
            joinable = self.joinable(type_)
            if joinable and rng.random() < 0.5:
                return rng.choice(joinable)
            return self.fresh('s', type_) or rng.choice(DOMAIN[type_])
        if r < 0.7:
            return self.term(type_)
        if r < 0.8:  # two terms joined by &, the second one negated and not one of the first's
            a = self.term(type_)
            b = [v for v in DOMAIN[type_] + self.singles() if v not in re.split(r'[~|&]', a)]
            return '%s&~%s' % (a, rng.choice(b)) if b else a
        # A new variable constrained at once: ?v&~?x, ?v&1|2, ?v&:(> ?v 1), ...
        others = self.term(type_)
        var = self.fresh('s', type_)
        if var is None:
            return others
        if rng.random() < 0.5:
            return '%s&:%s' % (var, self.predicate(var, type_))
        return '%s&%s' % (var, others)

    def sequence(self, type_, lo, hi, fixed, most_multifields=4):
        """Constraints of a multifield place (an ordered fact's fields, a multislot), with at most
        most_multifields multifield elements."""
        rng = self.rng
        self.after_multifield = False
        if fixed and rng.random() < 0.75:
            return [self.field(type_) for _ in range(lo)]
        out = []
        for _ in range(rng.randint(0, 4)):
            multifields = sum(e.startswith('$') for e in out)
            self.after_multifield = multifields > 0
            r = rng.random()
            if r < 0.5 or multifields >= most_multifields:
                out.append(self.field(type_))
            elif r < 0.75:
                out.append('$?')
            elif r < 0.9 or not self.multis(type_):
                out.append(self.fresh('m', type_) or '$?')
            else:
                out.append(rng.choice(self.multis(type_)))
        return out

    def pattern(self, thing):
        self.outer = set(self.scope)
        self.in_pattern = set()
        if isinstance(thing, Relation):
            return '(%s)' % ' '.join(
                [thing.name] + self.sequence(thing.type, thing.lo, thing.hi, thing.lo == thing.hi))
        slots = [s for s in thing.slots if self.rng.random() < 0.7]
        self.rng.shuffle(slots)
        # The peer goes wrong on two more forms of slots, which are kept out:
        #   - an empty multislot between two places of one variable, as in
        #     (u (s0 ?b) (ms) (s1 ?b)), matches whatever the two hold: empty multislots come
        #     first in the pattern;
        #   - several multifield elements in each of two multislots, as in
        #     (u (ms $? $?) (mt $? $? 1)), match (u (mt 1 0 0) (ms a a a)): one multislot of a
        #     pattern at most has more than one.
        empty, parts = [], []
        most = 4
        for slot, multi, type_ in slots:
            self.after_multifield = False
            values = self.sequence(type_, 0, 3, False, most) if multi else [self.field(type_)]
            if multi and sum(v.startswith('$') for v in values) > 1:
                most = 1
            (empty if multi and not values else parts).append('(%s)' % ' '.join([slot] + values))
        return '(%s)' % ' '.join([thing.name] + empty + parts)

    def test(self):
        rng = self.rng
        ints, singles, multis = self.singles('int'), self.singles(), self.multis()
        forms = []
        if len(ints) >= 2:
            a, b = rng.sample(ints, 2)
            forms += ['(> %s %s)' % (a, b), '(<> %s %s)' % (a, b), '(= (+ %s 1) %s)' % (a, b),
                      '(or (= %s 0) (> %s %s))' % (a, b, a)]
        if ints:
            forms.append('(>= %s %s)' % (rng.choice(ints), rng.choice(INTS)))
        if len(singles) >= 2:
            forms += ['(neq %s %s)' % tuple(rng.sample(singles, 2)),
                      '(eq %s %s)' % tuple(rng.sample(singles, 2))]
        if multis:
            forms.append('(> (length$ %s) %d)' % (rng.choice(multis), rng.randint(0, 2)))
        return '(test %s)' % rng.choice(forms) if forms else None

    # Right-hand side.
    def value(self, type_):
        vars_ = [v for v in self.singles() if compatible(self.scope[v][1], type_)]
        if vars_ and self.rng.random() < 0.7:
            return self.rng.choice(vars_)
        return self.rng.choice(DOMAIN[type_])

    def values(self, type_, lo, hi, fixed, grow):
        """Fields to assert into a multifield place, within the bounds that keep runs finite."""
        rng = self.rng
        multis = self.multis(type_)
        if not fixed and multis and rng.random() < 0.5:
            if grow:
                out = [rng.choice(multis)] + [self.value(type_) for _ in range(rng.randint(1, 2))]
                rng.shuffle(out)
                return out
            return [rng.choice(multis)]
        return [self.value(type_) for _ in range(rng.randint(lo, hi))]

    def assertion(self, thing, grow):
        if isinstance(thing, Relation):
            fields = self.values(thing.type, thing.lo, thing.hi, thing.lo == thing.hi, grow)
            return '(assert (%s))' % ' '.join([thing.name] + fields)
        parts = [thing.name]
        for slot, multi, type_ in thing.slots:
            if not multi:
                parts.append('(%s %s)' % (slot, self.value(type_)))
            elif self.rng.random() < 0.8:
                parts.append('(%s)' % ' '.join([slot] + self.values(type_, 0, 3, False, grow)))
        return '(assert (%s))' % ' '.join(parts)

    def text(self):
        rng = self.rng
        things = self.program.things
        stratum = rng.choice(sorted({t.level for t in things}))
        readable = [t for t in things if t.level <= stratum]
        negatable = [t for t in things if t.level < stratum]
        kinds = ['pattern'] * rng.randint(1, 3)
        kinds += ['test'] * rng.choice([0, 0, 0, 1, 2])
        kinds += ['exists'] * rng.choice([0, 0, 1])
        if negatable:
            kinds += ['not'] * rng.choice([0, 1, 1, 2])
        rng.shuffle(kinds)
        if kinds[0] == 'test':  # a test first has no variables to look at
            kinds.append(kinds.pop(0))
        lhs, read_level = [], 0
        for kind in kinds:
            if kind == 'test':
                element = self.test()
                if element:
                    lhs.append(element)
                continue
            thing = rng.choice(negatable if kind == 'not' else readable)
            read_level = max(read_level, thing.level)
            if kind == 'pattern':
                lhs.append(self.pattern(thing))
                continue
            # Variables first bound inside not or exists are its own: drop them afterwards, so
            # their names may be bound again by later elements.
            outer = dict(self.scope)
            lhs.append('(%s %s)' % (kind, self.pattern(thing)))
            self.scope = outer
        targets = [t for t in things if t.level >= stratum]
        rhs = [self.assertion(t, t.level > read_level)
               for t in (rng.choice(targets) for _ in range(rng.randint(1, 2)))]
        head = ['(defrule %s' % self.name]
        if stratum:
            head.append('(declare (salience %d))' % (-10 * stratum))
        return '\n   '.join(head + lhs + ['=>'] + rhs) + ')'


# Commands run after the program is loaded: the facts are listed after a marker line.
COMMANDS = '(reset)\n(run)\n(printout t "==facts==" crlf)\n(facts)\n'


def generate(args):
    indexes = [args.program] if args.program is not None else range(1, args.programs + 1)
    for i in indexes:
        program = Program(random.Random('peer-check %d %d' % (args.seed, i)))
        folder = os.path.join(args.dir, '%04d' % i)
        os.makedirs(folder, exist_ok=True)
        program.check(args.clips, folder)
        with open(os.path.join(folder, 'program.clp'), 'w') as f:
            f.write(program.text())
        with open(os.path.join(folder, 'schema.json'), 'w') as f:
            json.dump(program.schema(), f)
        with open(os.path.join(folder, 'clips.bat'), 'w') as f:
            f.write('(load "program.clp")\n' + COMMANDS + '(exit)\n')
        with open(os.path.join(folder, 'norvale.bat'), 'w') as f:
            f.write(COMMANDS)


def canonical(fact, schema):
    """The fact's text in one form for both engines, or None for the initial fact.

    The engines print the same fact differently: ours ends a list of fields with a blank before
    the parenthesis, puts the slots in its own order and leaves out single slots that hold nil and
    empty multislots; the peer prints every slot in the template's order. So the slots are put in
    the template's order, the missing ones filled in (nil, or empty), and blanks made single.
    Ours names the initial fact Initial-Fact, the peer initial-fact: both are dropped.
    """
    tokens = re.findall(r'[()]|[^\s()]+', fact)
    if len(tokens) < 3 or tokens[0] != '(' or tokens[-1] != ')':
        return fact
    name = tokens[1]
    if name.lower() == 'initial-fact':
        return None
    if name not in schema:
        return '(%s)' % ' '.join(tokens[1:-1])
    slots, i = {}, 2
    while i < len(tokens) - 1:
        if tokens[i] != '(' or ')' not in tokens[i:]:
            return fact
        end = tokens.index(')', i)
        slots[tokens[i + 1]] = tokens[i + 2:end]
        i = end + 1
    parts = [name]
    for slot, multi in schema[name]:
        values = slots.pop(slot, [] if multi else ['nil'])
        parts.append('(%s)' % ' '.join([slot] + values))
    parts += ['(%s ?unknown-slot)' % ' '.join([s] + v) for s, v in slots.items()]
    return '(%s)' % ' '.join(parts)


def listed_facts(output, schema):
    """The facts listed after the marker line, in canonical form; None without the marker."""
    lines = output.splitlines()
    if '==facts==' not in lines:
        return None
    facts = []
    for line in lines[lines.index('==facts==') + 1:]:
        if line.startswith('For a total of'):
            break
        m = re.match(r'f-\d+\s+(.*)$', line)
        if m:
            fact = canonical(m.group(1).strip(), schema)
            if fact is not None:
                facts.append(fact)
    return facts


def read(path):
    try:
        with open(path, errors='replace') as f:
            return f.read()
    except FileNotFoundError:
        return ''


def first_line(text):
    lines = [l for l in text.splitlines() if l.strip()]
    return lines[0].strip() if lines else '(no output)'


def compare(args):
    folders = sorted(d for d in os.listdir(args.dir) if d.isdigit())
    agree = differ = invalid = 0
    for folder in folders:
        path = os.path.join(args.dir, folder)
        schema = json.loads(read(os.path.join(path, 'schema.json')))
        peer_out = read(os.path.join(path, 'clips.out'))
        ours_out = read(os.path.join(path, 'norvale.out'))
        ours_err = read(os.path.join(path, 'norvale.err'))
        peer_rc = read(os.path.join(path, 'clips.rc')).strip()
        ours_rc = read(os.path.join(path, 'norvale.rc')).strip()
        label = 'seed %d program %d' % (args.seed, int(folder))
        peer_errors = [l for l in peer_out.splitlines()
                       if re.match(r'\[[A-Z]+\d+\]', l) or l.startswith('ERROR')]
        peer = listed_facts(peer_out, schema)
        if peer_rc != '0' or peer_errors or peer is None:
            # The generator made something the peer refuses or cannot finish: not a finding.
            invalid += 1
            why = peer_errors[0] if peer_errors else 'exit status %s' % peer_rc
            print('%s: not compared, CLIPS: %s' % (label, why))
            continue
        ours = listed_facts(ours_out, schema)
        if ours_rc != '0' or ours_err.strip() or ours is None:
            why = 'timed out' if ours_rc == '124' else first_line(ours_err + ours_out)
            line = '%s: differ, norvale failed (exit status %s): %s' % (label, ours_rc, why)
        else:
            only_ours = sorted(set(ours) - set(peer))
            only_peer = sorted(set(peer) - set(ours))
            twice = sorted({f for f in ours if ours.count(f) > 1})
            if not (only_ours or only_peer or twice):
                agree += 1
                continue
            line = '%s: differ' % label
            if only_ours:
                line += '; only norvale: ' + ' '.join(only_ours)
            if only_peer:
                line += '; only CLIPS: ' + ' '.join(only_peer)
            if twice:
                line += '; norvale holds twice: ' + ' '.join(twice)
        differ += 1
        print(line)
        if args.keep:
            kept = os.path.join(args.keep, 'seed%d-%s' % (args.seed, folder))
            shutil.rmtree(kept, ignore_errors=True)
            shutil.copytree(path, kept)
    summary = '%d programs, %d agree, %d differ' % (len(folders), agree, differ)
    if invalid:
        summary += ', %d not compared (refused by CLIPS)' % invalid
    print(summary)
    if args.keep and differ:
        print('differing programs kept in %s' % args.keep)
    return 1 if differ or invalid else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    sub = parser.add_subparsers(dest='command', required=True)
    gen = sub.add_parser('generate')
    gen.add_argument('--seed', type=int, default=1)
    gen.add_argument('--programs', type=int, default=200)
    gen.add_argument('--program', type=int)
    gen.add_argument('--clips', default='clips')
    gen.add_argument('dir')
    cmp = sub.add_parser('compare')
    cmp.add_argument('--seed', type=int, default=1)
    cmp.add_argument('--keep')
    cmp.add_argument('dir')
    args = parser.parse_args()
    if args.command == 'generate':
        generate(args)
        return 0
    return compare(args)


if __name__ == '__main__':
    sys.exit(main())
