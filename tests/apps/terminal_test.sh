#!/usr/bin/env bash
# The norvale program as a person uses it: typed into a terminal that tmux runs, and read back
# from the screen. Each check waits for what it expects to show (polling the screen up to a
# timeout), so a slow machine only makes it slower.
#
#   terminal_test.sh NORVALE_PROGRAM
#
# Exits 0 when every check passes, 1 when one fails, and 77 (a skip for CTest) without tmux.
set -u

NORVALE=${1:?usage: terminal_test.sh NORVALE_PROGRAM}
if ! command -v tmux >/dev/null 2>&1; then
  echo "SKIPPED: tmux is not installed, and the terminal tests type into a terminal it runs"
  exit 77
fi

WORK=$(mktemp -d)
SOCKET="norvale-test-$$-$RANDOM"
SESSION=""
sessions=0
# History files and the like go to a home of the test's own.
export HOME="$WORK/home"
mkdir -p "$HOME"
cleanup() {
  tmux -L "$SOCKET" kill-server >/dev/null 2>&1
  rm -rf "$WORK"
}
trap cleanup EXIT

TIMEOUT=${NORVALE_TERMINAL_TIMEOUT:-20}
passed=0
failed=0

# The server's settings: none of the user's, and panes stay after their program ends, so that
# its last screen and exit status can be read.
printf 'set-option -g remain-on-exit on\n' >"$WORK/tmux.conf"
t() { tmux -L "$SOCKET" -f "$WORK/tmux.conf" "$@" 2>/dev/null; }
# The screen with the lines scrolled off it, trailing blanks cut.
screen() { t capture-pane -p -J -S - -t "$SESSION" | sed -e 's/[[:space:]]*$//'; }
# The last line of the screen that is not empty.
last_line() { screen | sed -e '/^$/d' | tail -n 1; }
# How many prompts (of either kind) the screen shows.
prompts() { screen | grep -cE '^(norvale>|     \.\.\.>)'; }
# Waits until the screen matches the extended regular expression $1.
wait_screen() {
  local deadline=$((SECONDS + TIMEOUT))
  until screen | grep -qE -- "$1"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}
# Waits until the last non-empty line matches $1.
wait_last() {
  local deadline=$((SECONDS + TIMEOUT))
  until last_line | grep -qE -- "$1"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}
# Waits until the line editor reads keys one by one (the terminal is out of line mode): keys sent
# before that are taken by the terminal's own line editing, where Ctrl-D is lost.
wait_editing() {
  local deadline=$((SECONDS + TIMEOUT)) tty
  tty=$(t display-message -p -t "$SESSION" '#{pane_tty}')
  until stty -F "$tty" -a 2>/dev/null | grep -qw -- -icanon; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}
# Waits until the program has ended; its exit status in $status. (The status comes from the
# shell that started it: tmux's own record of it can lag far behind.)
wait_exit() {
  local deadline=$((SECONDS + TIMEOUT))
  until [ -s "$WORK/status" ]; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
  status=$(cat "$WORK/status")
}
check() {  # NAME COMMAND...: one check, passed when COMMAND succeeds
  local name=$1
  shift
  if "$@"; then
    echo "ok: $name"
    passed=$((passed + 1))
  else
    echo "FAILED: $name"
    echo "--- the screen ---"
    screen
    echo "------------------"
    failed=$((failed + 1))
  fi
}
type_line() {  # types the text literally, then Enter, once the line editor reads keys
  wait_editing || return 1
  t send-keys -t "$SESSION" -l -- "$1"
  t send-keys -t "$SESSION" Enter
}
# Types a line at the prompt and waits for the next prompt, as a person waits for the answer
# before typing on (what is typed ahead while a command runs is echoed into its output).
submit() {
  local before deadline=$((SECONDS + TIMEOUT))
  before=$(prompts)
  type_line "$1"
  until (($(prompts) > before)); do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
  wait_editing
}
# Sends keys (tmux key names) once the line editor reads them.
keys() {
  wait_editing && t send-keys -t "$SESSION" "$@"
}
# Starts norvale (with arguments) in a fresh terminal, a new tmux session. The session before goes
# once the new one is there (the server ends with its last session).
start() {
  local previous=$SESSION
  sessions=$((sessions + 1))
  SESSION="norvale-$sessions"
  rm -f "$WORK/status"
  t new-session -d -s "$SESSION" -x 100 -y 50 \
    bash -c '"$0" "$@"; echo $? >"'"$WORK/status"'"' "$NORVALE" "$@"
  [ -z "$previous" ] || t kill-session -t "$previous"
}
prompt='^norvale>'

# --- a session: a rule typed over several lines, run, and its output ------------------------------
start
check "the prompt shows" wait_last "$prompt"
check "a template is typed" submit '(deftemplate person (slot name))'
check "and echoed" wait_screen '^\(deftemplate person'
check "a rule's first line is typed" submit '(defrule greet'
check "an open parenthesis asks for more" wait_last '^ *\.\.\.>$'
submit '  (person (name ?n))'
submit '  =>'
check "the rule's last line is typed" submit '  (printout t "Hello, " ?n "! (from greet)" crlf))'
check "the rule is taken once it is closed" wait_last "$prompt"
submit '(reset)'
submit '(assert (person (name Ada)))'
check "run is typed" submit '(run)'
check "running fires the rule" wait_screen '^Hello, Ada! \(from greet\)$'

# --- history: the up arrow brings back earlier entries ----------------------------------------------
keys Up
check "up recalls the last entry" wait_last '^norvale> \(run\)$'
keys Up
check "up again recalls the one before" wait_last '^norvale> \(assert \(person \(name Ada\)\)\)$'
keys C-c
check "Ctrl-C at the prompt drops the line" wait_last '^norvale>$'
submit '(+ 20 22)'
check "the console goes on after it" wait_screen '^42$'
submit '(str-cat "café" "ü")'
check "letters beyond ASCII are typed as they are" wait_screen '^"caféü"$'

# --- a read request asks with the last output line ---------------------------------------------------
type_line '(printout t "Your name? ") (bind ?who (readline))'
check "the read prompt is the question" wait_last '^Your name\?$'
type_line 'Grace'
check "the answer is read" wait_screen '^"Grace"$'
check "and the prompt comes back" wait_last "$prompt"
type_line '(printout t "Colour? ") (bind ?colour (readline)) (printout t "never" crlf)'
check "another read request waits" wait_last '^Colour\?$'
keys C-c
check "Ctrl-C at the read request brings the prompt back" wait_last "$prompt"
submit '(+ 2 3)'
check "the command asking was given up" eval '! screen | grep -q "^never$" && screen | grep -q "^5$"'

# --- Ctrl-C stops a loop that would not end -----------------------------------------------------------
type_line '(printout t "looping" crlf) (while TRUE (bind ?x 1))'
check "the loop runs" wait_screen '^looping$'
t send-keys -t "$SESSION" C-c
check "Ctrl-C ends the loop and the prompt comes back" wait_last "$prompt"
submit '(* 6 9)'
check "the engine answers after the stop" wait_screen '^54$'

# --- Ctrl-D leaves, and the history stays for the next session -----------------------------------------
keys C-d
check "Ctrl-D leaves with status 0" eval 'wait_exit && [ "$status" = 0 ]'
check "the history is kept in the home folder" grep -q '(run)' "$HOME/.norvale_history"
start
check "a new session starts" wait_last "$prompt"
keys Up
check "up recalls the previous session's last entry" wait_last '^norvale> \(\* 6 9\)$'
keys C-c
check "Ctrl-C drops the recalled entry" wait_last '^norvale>$'
keys C-d
check "and Ctrl-D leaves again" wait_exit

# --- one expression, and a file that does not load ------------------------------------------------------
check "norvale -e prints the result" eval '[ "$("$NORVALE" -e "(+ 1 2)")" = 3 ]'
printf '(deftemplate person (slot name))\n\n(defrule broken\n  (person (name ?n))\n  => => )\n' \
  >"$WORK/broken.clp"
"$NORVALE" "$WORK/broken.clp" </dev/null >"$WORK/out" 2>"$WORK/err"
code=$?
check "a load error exits non-zero" [ "$code" -ne 0 ]
check "the load error names the file and line" grep -q "^norvale: $WORK/broken.clp:5: " "$WORK/err"
start "$WORK/broken.clp"
check "also when started at a terminal" eval 'wait_exit && [ "$status" = 1 ]'
check "the terminal shows the file and line" wait_screen "broken.clp:5: "

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
