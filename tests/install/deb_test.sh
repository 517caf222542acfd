#!/bin/sh
# make deb builds the binary Debian package; its contents are the program
# (stripped), the manual page, the copyright file (the licence of LICENSE),
# the changelog, the README and the bash, zsh and fish completions (zsh's
# where Debian's zsh looks), and nothing else; its
# version is the program's, its dependencies those dpkg-shlibdeps found;
# lintian reports no error and no warning. Unpacked into a scratch root
# (dpkg -x), the program runs and its manual page renders without a warning.
# packaging/debian is a debian/ directory of its own: copied to debian/ in
# a copy of the sources, dpkg-buildpackage builds the source and binary
# packages from it, and lintian finds no error and no warning in either.
#   deb_test.sh SOURCE_DIR BUILD_DIR PROGRAM
set -u
src=$1 build=$2 program=$3
for tool in dpkg-buildpackage dh lintian readelf groff; do
  if ! command -v $tool >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (Debian: dpkg-dev, debhelper, lintian, binutils, groff)"
    exit 77
  fi
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tavcfg-deb.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT INT TERM
status=0
fail() { echo "$*"; status=1; }

# make deb asks for no Debian package beyond what building and the package
# build take.
. "$src/tests/install/only_packages.sh"
only_packages "$scratch/stubs" g++ make cmake pkg-config libncurses-dev build-essential dpkg-dev debhelper
if ! PATH=$scratch/stubs:$PATH make -C "$src" --no-print-directory deb BUILD="$build" JOBS=4 >"$scratch/log" 2>&1; then
  cat "$scratch/log"
  echo "make deb failed"
  exit 1
fi
deb=$(tail -n 1 "$scratch/log")
case $deb in
  "$build"/deb/tavcfg_*.deb | "$(cd "$build" && pwd)"/deb/tavcfg_*.deb) ;;
  *) cat "$scratch/log"; echo "make deb named no package inside the build tree: '$deb'"; exit 1 ;;
esac
[ -f "$deb" ] || { echo "no package at $deb"; exit 1; }

echo "contents of $deb:"
dpkg-deb -c "$deb"
# debhelper compresses a document only from 4 KiB on: the README may be either.
files=$(dpkg-deb -c "$deb" | grep -v '^d' | awk '{print $6}' | sed 's|/README\.md\.gz$|/README.md|' | sort | tr '\n' ' ')
expected="./usr/bin/tavcfg ./usr/share/bash-completion/completions/tavcfg ./usr/share/doc/tavcfg/README.md \
./usr/share/doc/tavcfg/changelog.gz ./usr/share/doc/tavcfg/copyright ./usr/share/fish/vendor_completions.d/tavcfg.fish \
./usr/share/man/man1/tavcfg.1.gz ./usr/share/zsh/vendor-completions/_tavcfg "
[ "$files" = "$expected" ] || fail "the package holds: $files
expected: $expected"

version=$("$program" --version | head -n 1 | sed 's/.* //')
[ "$(dpkg-deb -f "$deb" Package)" = tavcfg ] || fail "the package is not named tavcfg"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version), program $version"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libtinfo6 libstdc++6; do
  echo "$depends" | grep -q "$lib (>= " || fail "Depends lacks $lib with its version: $depends"
done

# lintian says "running with root privileges is not recommended" as root.
# It leaves scratch files of its own in TMPDIR: they go with ours.
mkdir -p "$scratch/tmp"
TMPDIR=$scratch/tmp lintian --fail-on error,warning --info "$deb" >"$scratch/lintian" 2>&1
lintian_status=$?
grep -v 'running with root privileges' "$scratch/lintian"
[ $lintian_status -eq 0 ] || fail "lintian failed (status $lintian_status)"
grep -qE '^[EW]: ' "$scratch/lintian" && fail "lintian reports errors or warnings"

root=$scratch/root
dpkg -x "$deb" "$root" || { echo "dpkg -x failed"; exit 1; }
first=$("$root/usr/bin/tavcfg" --version | head -n 1)
[ "$first" = "tavcfg (TavCfg) $version" ] || fail "the packaged program's --version says '$first'"
readelf -S "$root/usr/bin/tavcfg" | grep -q '\.symtab' && fail "the packaged program is not stripped"
for pair in tavcfg.bash:bash-completion/completions/tavcfg _tavcfg:zsh/vendor-completions/_tavcfg \
  tavcfg.fish:fish/vendor_completions.d/tavcfg.fish; do
  cmp -s "$src/completion/${pair%%:*}" "$root/usr/share/${pair#*:}" ||
    fail "the packaged completion at ${pair#*:} differs from completion/${pair%%:*}"
done
# The copyright file carries the licence of LICENSE, word for word.
licence=$(sed -n '/^Permission is hereby granted/,$p' "$src/LICENSE" | tr -s ' \n' '  ')
copyright=$(sed -n '/^License: Expat/,$p' "$root/usr/share/doc/tavcfg/copyright" | sed '1d; s/^ \.$//; s/^ //' |
  tr -s ' \n' '  ')
[ -n "$licence" ] && [ "$licence" = "$copyright" ] || fail "the copyright file's licence is not that of LICENSE"
grep -q '^Copyright: 2026 The TavCfg project authors$' "$root/usr/share/doc/tavcfg/copyright" ||
  fail "the copyright file names no copyright holder"

page=$(zcat "$root/usr/share/man/man1/tavcfg.1.gz" | MANWIDTH=80 groff -man -Tascii -ww 2>"$scratch/groff")
[ -s "$scratch/groff" ] && fail "groff warns on the packaged manual page: $(cat "$scratch/groff")"
for text in "NAME" "tavcfg - full-screen configuration editor" "EXIT STATUS" "ENVIRONMENT"; do
  printf '%s\n' "$page" | sed 's/.\x08//g' | tr -s ' ' | grep -qF -- "$text" || fail "the packaged manual page shows no '$text'"
done

# The sources as a release has them (the files git knows, or the tree
# without its build directories), with packaging/debian as debian/.
tree=$scratch/source/tavcfg-$version
mkdir -p "$tree"
if git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$src" && git ls-files -co --exclude-standard -z | tar -cf - --null --no-recursion --ignore-failed-read -T - 2>/dev/null) |
    tar -xf - -C "$tree"
else
  (cd "$src" && tar -cf - --exclude='./build*' --exclude=./debian .) | tar -xf - -C "$tree"
fi
[ -e "$tree/debian" ] && fail "the sources hold a debian/ directory already"
cp -R "$src/packaging/debian" "$tree/debian"
if (cd "$tree" && dpkg-buildpackage -us -uc -j4) >"$scratch/source.log" 2>&1; then
  changes=$(ls "$scratch"/source/tavcfg_"$version"_*.changes)
  TMPDIR=$scratch/tmp lintian --fail-on error,warning --info "$changes" >"$scratch/lintian" 2>&1
  lintian_status=$?
  grep -v 'running with root privileges' "$scratch/lintian"
  [ $lintian_status -eq 0 ] || fail "lintian failed on the build from debian/ (status $lintian_status)"
  grep -qE '^[EW]: ' "$scratch/lintian" && fail "lintian reports errors or warnings on the build from debian/"
  ls "$scratch"/source/tavcfg_"$version".dsc >/dev/null 2>&1 || fail "the build from debian/ made no source package"
else
  cat "$scratch/source.log"
  fail "dpkg-buildpackage failed with packaging/debian copied to debian/"
fi
exit $status
