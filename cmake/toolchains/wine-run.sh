#!/bin/sh
# Runs a Windows program under Wine:  wine-run.sh PREFIX DLL_DIRS PROGRAM [ARG...]
#   PREFIX    the Wine prefix to use (made on first use), unless WINEPREFIX is set
#   DLL_DIRS  ':'-separated Unix folders searched for DLLs (before WINEPATH)
# The program's exit status is passed on. Concurrent first uses of a prefix
# would race each other to create it, so the first one creates it under a
# lock while the others wait.
set -eu
prefix=$1 dll_dirs=$2
shift 2
export WINEPREFIX="${WINEPREFIX:-$prefix}"
# Quiet, but for DLLs that cannot be found or loaded.
export WINEDEBUG="${WINEDEBUG:--all,err+module}"
# No .NET or HTML engine: nothing here needs them, and Wine would offer to
# install them on first use.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
dirs=$(printf '%s' "$dll_dirs" | tr ':' ';')
export WINEPATH="$dirs${WINEPATH:+;$WINEPATH}"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  flock "$WINEPREFIX.lock" sh -c '[ -f "$WINEPREFIX/system.reg" ] || wineboot --init >/dev/null 2>&1; wineserver --wait'
fi
# Wine's background processes (its server and services) outlive the
# program. Started by the program they would hold its output open, and a
# reader of that output (ctest) would wait seconds for them to exit: start
# them here first, with no output of theirs.
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
exec wine "$@"
