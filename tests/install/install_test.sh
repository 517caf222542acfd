#!/bin/sh
# make install into a scratch DESTDIR puts the stripped program, the manual
# page, the bash, zsh and fish completions and the documentation under PREFIX (the default
# /usr/local, and another one); the program installed there runs; make
# uninstall then leaves no file behind. make install asks for no Debian
# package beyond what building takes (a compiler, make, CMake, pkg-config
# and ncurses): it runs where, to scripts/ensure-packages, every other
# package is missing and the user is not root.
#   install_test.sh SOURCE_DIR BUILD_DIR
set -u
src=$1 build=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tavcfg-install.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT INT TERM
# The build tree is configured again by make: as it was.
werror=$(sed -n 's/^TAV_WERROR:BOOL=//p' "$build/CMakeCache.txt")
status=0
fail() { echo "$*"; status=1; }

if ! command -v readelf >/dev/null 2>&1; then
  echo "SKIPPED: readelf is not installed (Debian: binutils)"
  exit 77
fi

. "$src/tests/install/only_packages.sh"
only_packages "$scratch/stubs" g++ make cmake pkg-config libncurses-dev

for prefix in "" /opt/tavcfg; do
  root=$scratch/root
  rm -rf "$root"
  mkdir -p "$root"
  if [ -n "$prefix" ]; then set -- PREFIX="$prefix"; else set --; prefix=/usr/local; fi
  if ! PATH=$scratch/stubs:$PATH make -C "$src" --no-print-directory install BUILD="$build" \
    WERROR="${werror:-ON}" JOBS=2 DESTDIR="$root" "$@" >"$scratch/log" 2>&1; then
    cat "$scratch/log"; fail "make install failed (PREFIX $prefix)"; continue
  fi
  for f in bin/tavcfg share/man/man1/tavcfg.1 share/bash-completion/completions/tavcfg \
           share/zsh/site-functions/_tavcfg share/fish/vendor_completions.d/tavcfg.fish share/doc/tavcfg/README.md share/doc/tavcfg/LICENSE; do
    [ -f "$root$prefix/$f" ] || fail "PREFIX $prefix: make install did not install $f"
  done
  program=$root$prefix/bin/tavcfg
  if [ -x "$program" ]; then
    readelf -S "$program" | grep -q '\.symtab' && fail "PREFIX $prefix: the installed program is not stripped"
    first=$("$program" --version | head -n 1)
    [ "$first" = "tavcfg (TavCfg) 3.0" ] || fail "PREFIX $prefix: the installed program's --version says '$first'"
  else
    fail "PREFIX $prefix: no executable program installed"
  fi
  cmp -s "$src/doc/tavcfg.1" "$root$prefix/share/man/man1/tavcfg.1" || fail "PREFIX $prefix: the manual page differs"
  find "$root" ! -type d | grep -qv "^$root$prefix/" && fail "PREFIX $prefix: files outside PREFIX: $(find "$root" ! -type d)"

  if ! make -C "$src" --no-print-directory uninstall BUILD="$build" DESTDIR="$root" "$@" >"$scratch/log" 2>&1; then
    cat "$scratch/log"; fail "make uninstall failed (PREFIX $prefix)"; continue
  fi
  left=$(find "$root" ! -type d)
  [ -z "$left" ] || fail "PREFIX $prefix: make uninstall left: $left"
  [ -d "$root$prefix/share/doc/tavcfg" ] && fail "PREFIX $prefix: make uninstall left share/doc/tavcfg"
done
exit $status
