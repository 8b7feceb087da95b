#!/usr/bin/env bash
# The compiler's corpus, beside this script:
#   programs/NAME.qm  compiled by vrtc into one library and run by the
#                     runner once for each line "% run: ARGS..." in it
#                     ("% run here: ARGS..." for the build's own target only)
#                     (ARGS as for qornu-run after the library, in shell
#                     quoting); all the runs in order are compared with
#                     expected/NAME.txt, each as "=== ARGS", standard output,
#                     "--- stderr", standard error, "--- exit N", formed as
#                     examples/check.sh forms them; vrtc's warnings, when
#                     it gives any, first, under "=== vrtc".
#   errors/NAME.qm    must be refused: vrtc's standard error and
#                     "--- exit N" are compared with expected/errors/NAME.txt,
#                     and no file may have been written. vrtc runs in the
#                     source's folder with the bare file name, so the text
#                     names no machine's paths.
#   the command line  a few driver cases (options, unreadable files, paths
#                     with blanks, no output on failure), compared with
#                     expected/command_line.txt; for the build's own target
#                     only (no --target or --prefix given).
# The generated C must compile without warnings: CFLAGS gets
# -Wall -Wextra -Werror after what it held.
#
# Usage: run_corpus.sh [OPTION...] [NAME...]   (NAMEs pick programs/errors)
#   --install BUILD   install that build into WORK/prefix first; vrtc and the
#                     runner default to the installed ones
#   --vrtc PATH       the compiler (default: the installed one, else vrtc in PATH)
#   --runner "CMD"    the runner command, in shell quoting, e.g. an emulator
#                     and its program (default: qornu-run beside vrtc)
#   --target T, --prefix P   passed on to vrtc
#   --work DIR        scratch folder, emptied first and kept (default: a
#                     temporary one, removed)
#   -j N              files checked at once (default: the cores, at most 8)
#   --update          rewrite the expected files instead of comparing
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
update=0 install="" vrtc="" runner_text="" target="" prefix="" work="" jobs=""
picked=()
while (($#)); do
  case $1 in
    --update) update=1 ;;
    --install) install=$2; shift ;;
    --vrtc) vrtc=$2; shift ;;
    --runner) runner_text=$2; shift ;;
    --target) target=$2; shift ;;
    --prefix) prefix=$2; shift ;;
    --work) work=$2; shift ;;
    -j) jobs=$2; shift ;;
    -*) echo "run_corpus.sh: unknown option $1 (see the top of the script)" >&2; exit 2 ;;
    *) picked+=("$1") ;;
  esac
  shift
done

absolute() { [[ $1 == /* ]] && printf '%s' "$1" || printf '%s/%s' "$PWD" "$1"; }
if [[ -n $work ]]; then
  work=$(absolute "$work")
  # Emptied only when an earlier run made it: a mistyped folder is never removed.
  if [[ -n $(ls -A "$work" 2>/dev/null) && ! -f $work/.corpus-work ]]; then
    echo "run_corpus.sh: $work holds files of its own; give another --work" >&2
    exit 2
  fi
  rm -rf "$work"
  mkdir -p "$work"
  touch "$work/.corpus-work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

if [[ -n $install ]]; then
  if ! log=$(cmake --install "$install" --prefix "$work/prefix" 2>&1); then
    printf '%s\ncorpus: installing %s failed\n' "$log" "$install"
    exit 1
  fi
  [[ -n $vrtc ]] || vrtc="$work/prefix/bin/vrtc"
fi
[[ -n $vrtc ]] || vrtc=$(command -v vrtc) || { echo "run_corpus.sh: no vrtc (give --vrtc)" >&2; exit 2; }
vrtc=$(absolute "$vrtc")
if [[ -n $runner_text ]]; then
  eval "runner=($runner_text)"
else
  runner=("$(dirname "$vrtc")/qornu-run")
fi
vrtc_options=()
[[ -n $target ]] && vrtc_options+=(--target "$target")
[[ -n $prefix ]] && vrtc_options+=(--prefix "$(absolute "$prefix")")
extension=.so
[[ $target == windows-32 ]] && extension=.dll
[[ -n $jobs ]] || jobs=$(($(nproc) < 8 ? $(nproc) : 8))
export CFLAGS="${CFLAGS:-} -Wall -Wextra -Werror"
export WINEDEBUG=-all
# The host's solvers run in the calling thread only: a thread pool per
# program, many programs at once, would oversubscribe the machine (and
# reserve more memory than the limit below allows).
export OPENBLAS_NUM_THREADS=1

# A compiler or program that runs away must not take the machine with it:
# every command gets a time limit, and an address-space limit where its
# executable can live with one (a sanitized one reserves terabytes of
# shadow memory; the sanitizer's own RSS limit holds it instead).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}hard_rss_limit_mb=2048"
memory_kb=$((2 * 1024 * 1024))
fits() { (ulimit -v "$memory_kb" && "$@") </dev/null >/dev/null 2>&1; }
vrtc_kb=$memory_kb runner_kb=$memory_kb
fits "$vrtc" --version || vrtc_kb=unlimited
fits "${runner[@]}" --version || runner_kb=unlimited
limited() {
  local kb=$1
  shift
  (ulimit -v "$kb" && exec timeout 120 "$@")
}
vrtc() { limited "$vrtc_kb" "$vrtc" "$@"; }
run() { limited "$runner_kb" "${runner[@]}" "$@"; }

# Each check writes its verdict to $work/results/KEY.failed (present only on
# failure) and what it has to say to $work/results/KEY.report.
results="$work/results"
mkdir -p "$results"

# What a command printed, as check.sh forms it: standard output, the
# marker, standard error (without the system's reason for a failed load,
# which differs between platforms), the exit status; no carriage returns.
#   record OUT ERR STATUS
record() {
  cat "$1"
  echo "--- stderr"
  grep -v '^qornu-run: reason: ' "$2"
  echo "--- exit $3"
}

# Compares the text in file ACTUAL with EXPECTED (or writes it there).
#   verdict KEY ACTUAL EXPECTED
verdict() {
  local key=$1 actual=$2 expected=$3 text
  text=$(tr -d '\r' <"$actual")
  if ((update)); then
    mkdir -p "$(dirname "$expected")"
    printf '%s\n' "$text" >"$expected"
  elif [[ ! -f $expected ]]; then
    echo "$key: no expected file ${expected#"$here/"}" >>"$results/$key.report"
    touch "$results/$key.failed"
  elif ! diff -u "$expected" <(printf '%s\n' "$text") >>"$results/$key.report"; then
    echo "$key: output differs" >>"$results/$key.report"
    touch "$results/$key.failed"
  fi
}

check_program() {
  local name=$1 source="$here/programs/$1.qm" dir="$work/programs/$1" key="program $1"
  local library="$dir/$1$extension" line args options status
  mkdir -p "$dir"
  # The run lines are comments of their own, at the top of the file or
  # (to keep the line numbers of a program given elsewhere) at its end.
  local runs=()
  # "% run here:" runs for the build's own target only (the runner of
  # another target may lack what the run needs, such as a vrtc to compile
  # an anonymous function given on its command line); with --target their
  # blocks are taken from the expected text unchecked.
  mapfile -t runs < <(sed -n 's/^% run: *//p; s/^% run here: */here: /p' "$source")
  if ((${#runs[@]} == 0)); then
    echo "$key: no '% run:' line" >"$results/$key.report"
    touch "$results/$key.failed"
    return
  fi
  if ! vrtc "${vrtc_options[@]}" -o "$library" "$source" >"$dir/vrtc.log" 2>&1; then
    { cat "$dir/vrtc.log"; echo "$key: vrtc failed"; } >"$results/$key.report"
    touch "$results/$key.failed"
    return
  fi
  # vrtc's warnings, if any, come first, under the file's bare name.
  if [[ -s $dir/vrtc.log ]]; then
    local log
    log=$(<"$dir/vrtc.log")
    printf '=== vrtc\n%s\n' "${log//"$(dirname "$source")/"/}"
  fi >"$dir/actual"
  for line in "${runs[@]}"; do
    if [[ $line == "here: "* ]]; then
      line=${line#here: }
      if [[ -n $target ]]; then
        awk -v head="=== $line" '$0 == head { on = 1; print; next } /^=== / { on = 0 } on' "$here/expected/$name.txt"
        continue
      fi
    fi
    eval "args=($line)"
    # The runner's own options (--nargout N) stand before the library.
    options=()
    while ((${#args[@]})) && [[ ${args[0]} == --* ]]; do
      options+=("${args[0]}")
      [[ ${args[0]} == --nargout ]] && options+=("${args[1]}") && args=("${args[@]:1}")
      args=("${args[@]:1}")
    done
    run "${options[@]}" "$library" "${args[@]}" </dev/null >"$dir/out" 2>"$dir/err"
    status=$?
    echo "=== $line"
    record "$dir/out" "$dir/err" "$status"
  done >>"$dir/actual"
  # Paths differ between machines; the library appears as LIBRARY and the
  # source (in tracebacks) under its bare name.
  local text
  text=$(<"$dir/actual")
  text=${text//"$library"/LIBRARY}
  printf '%s\n' "${text//"$(dirname "$source")/"/}" >"$dir/actual"
  verdict "$key" "$dir/actual" "$here/expected/$name.txt"
}

check_error() {
  local name=$1 dir="$work/errors/$1" key="error $1" status left
  mkdir -p "$dir/src"
  cp "$here/errors/$name.qm" "$dir/src/"
  (cd "$dir/src" && vrtc "${vrtc_options[@]}" "$name.qm") </dev/null >"$dir/out" 2>"$dir/err"
  status=$?
  { cat "$dir/err"; echo "--- exit $status"; } >"$dir/actual"
  verdict "$key" "$dir/actual" "$here/expected/errors/$name.txt"
  left=$(cd "$dir/src" && ls -A | grep -vx "$name.qm")
  if [[ -s $dir/out || -n $left ]]; then
    { echo "$key: vrtc wrote"; cat "$dir/out"; printf '%s\n' "$left"; } >>"$results/$key.report"
    touch "$results/$key.failed"
  fi
}

# vrtc stopped by the signal SIG while its C compiler runs (a stand-in
# that waits on a process of its own): vrtc ends by the signal, and neither
# that process nor a file of vrtc's may be left (its temporary folder goes
# to tmp/, listed here; the rest shows in the files left). SIGINT cannot be
# sent this way: a background job of a script starts with it ignored, and
# vrtc leaves an ignored signal ignored.
#   interrupted_build SIG
interrupted_build() {
  mkdir -p tmp stub
  printf '#!/bin/sh\nsleep 60 &\necho $! >stub/sleeper\nwait\n' >stub/slowcc
  chmod +x stub/slowcc
  PATH="$PWD/stub:$PATH" CC=slowcc TMPDIR="$PWD/tmp" "$vrtc" prog.qm &
  local pid=$! k sleeper
  for ((k = 0; k < 400; ++k)); do
    [[ -s stub/sleeper ]] && break
    sleep 0.05
  done
  kill -"$1" "$pid"
  wait "$pid" 2>/dev/null  # without the shell's report of the signal
  echo "vrtc ended with status $?"
  sleeper=$(<stub/sleeper)
  # Ended, or a zombie that no one reaps in a container without an init;
  # a loaded machine may take a moment to deliver the signal vrtc sent.
  for ((k = 0; k < 100; ++k)); do
    [[ -e /proc/$sleeper ]] && ! grep -q ') Z ' "/proc/$sleeper/stat" 2>/dev/null || break
    sleep 0.05
  done
  if [[ -e /proc/$sleeper ]] && ! grep -q ') Z ' "/proc/$sleeper/stat" 2>/dev/null; then
    echo "the C compiler's process still runs"
    kill "$sleeper"
  fi
  rm -r stub
  ls -A tmp
  rmdir tmp
}

# The driver's own behaviour, in a folder holding prog.qm (the program
# square_then_set), "with blank/prog.qm", notes.txt and the folder
# folder.qm. The last block lists what is left there: a failed command
# must leave nothing behind.
command_cases=(
  "vrtc --version"
  "vrtc"
  "vrtc --target pdp-11 prog.qm"
  "vrtc --target windows-32 prog.qm"
  "vrtc -x prog.qm"
  "vrtc missing.qm"
  "vrtc notes.txt"
  "vrtc -o prog.qm prog.qm"
  "vrtc -o no/such/folder/prog.so prog.qm"
  "vrtc -S 'with blank/prog.qm' && test -s prog.c"
  "vrtc -S -o 'with blank/out.c' prog.qm && test -s 'with blank/out.c'"
  "vrtc -o 'with blank/lib prog.so' 'with blank/prog.qm' && run 'with blank/lib prog.so' f 3"
  "vrtc --help | head -1"
  "vrtc folder.qm"
  "vrtc notes.txt/prog.qm"
  "vrtc -o ./ prog.qm"
  "vrtc -S -o 'with blank' prog.qm"
  "vrtc -S -o folder.qm/ prog.qm"
  # An output that is not a regular file is written through, never replaced.
  "vrtc -S -o plain.c prog.qm && mkfifo pipe && { timeout 20 cat pipe >got.c & vrtc -S -o pipe prog.qm; wait; } && test -p pipe && cmp got.c plain.c && rm pipe got.c"
  "mkfifo pipe && { timeout 20 cat pipe >got.so & vrtc -o pipe prog.qm; wait; } && test -p pipe && run ./got.so f 2 && rm pipe got.so"
  "echo old >target.c && ln -s target.c link.c && vrtc -S -o link.c prog.qm && test -L link.c && cmp target.c plain.c && rm link.c target.c plain.c"
  # Line ends of carriage returns alone, in a program and in a message.
  "printf 'function y = f(x)\\ry = x + 1;\\rend\\r' >cr.qm && vrtc cr.qm && run cr.so f 2 && rm cr.qm cr.so"
  "printf 'function y = f(x)\\ry = x +;\\rend\\r' >cr.qm && vrtc cr.qm || { rm cr.qm; false; }"
  # Warnings: shown, dropped by -w, errors that stop the build with -Werror.
  "printf 'function y = f(x)\\n  t = 2;\\n  y = x;\\nend\\n' >warn.qm && vrtc warn.qm && vrtc -w warn.qm && rm warn.so"
  "printf 'function y = f(x)\\n  t = 2;\\n  y = x;\\nend\\n' >warn.qm && vrtc -Werror warn.qm || { rm warn.qm; false; }"
  # Two files with local functions of the same name: each is FILE>NAME.
  "printf 'function r = a(x)\\n  r = helper(x);\\nend\\nfunction r = helper(x)\\n  r = x + 1;\\nend\\n' >a.qm && sed 's/a(x)/b(x)/; s/x + 1/x * 10/' a.qm >b.qm && vrtc -o ab.so a.qm b.qm && run ab.so 'a>helper' 1 && run ab.so 'b>helper' 1 && run ab.so 'b>b' 2 && { run ab.so helper 1; rm a.qm b.qm ab.so; }"
  "interrupted_build TERM"
  "interrupted_build HUP"
)
check_command_line() {
  local key="command line" dir="$work/command_line" command status
  mkdir -p "$dir/cwd/with blank"
  cp "$here/programs/square_then_set.qm" "$dir/cwd/prog.qm"
  cp "$here/programs/square_then_set.qm" "$dir/cwd/with blank/prog.qm"
  echo "not a program" >"$dir/cwd/notes.txt"
  mkdir "$dir/cwd/folder.qm"
  for command in "${command_cases[@]}"; do
    echo "=== $command"
    (
      cd "$dir/cwd"
      eval "$command"
    ) </dev/null >"$dir/out" 2>"$dir/err"
    status=$?
    record "$dir/out" "$dir/err" "$status"
  done >"$dir/actual"
  echo "=== files left" >>"$dir/actual"
  (cd "$dir/cwd" && find . -mindepth 1 | LC_ALL=C sort) >>"$dir/actual"
  verdict "$key" "$dir/actual" "$here/expected/command_line.txt"
}

# Runs "check_KIND NAME" in the background, at most $jobs at once.
spawn() {
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n; done
  "$@" &
}

shopt -s nullglob
chosen() {
  ((${#picked[@]} == 0)) && return 0
  local p
  for p in "${picked[@]}"; do [[ $p == "$1" ]] && return 0; done
  return 1
}
keys=()
for source in "$here"/programs/*.qm; do
  name=$(basename "$source" .qm)
  chosen "$name" || continue
  keys+=("program $name")
  spawn check_program "$name"
done
for source in "$here"/errors/*.qm; do
  name=$(basename "$source" .qm)
  chosen "$name" || continue
  keys+=("error $name")
  spawn check_error "$name"
done
if [[ -z $target && -z $prefix ]] && ((${#picked[@]} == 0)); then
  keys+=("command line")
  spawn check_command_line
fi
wait

failed=0
for key in "${keys[@]}"; do
  [[ -f "$results/$key.report" ]] && cat "$results/$key.report"
  [[ -f "$results/$key.failed" ]] && failed=$((failed + 1))
done
if ((update)); then
  echo "corpus: wrote the expected output of ${#keys[@]} checks$( ((failed)) && echo "; $failed failed")"
else
  echo "corpus: $((${#keys[@]} - failed)) passed, $failed failed"
fi
exit $((failed != 0))
