#!/bin/sh
# The manual page: mandoc's and groff's checks find nothing to warn about,
# and its ENVIRONMENT section names every variable the program reads: each
# getenv() of the sources, and the locale's variables where the program
# takes its locale from the environment.
#   man_page_test.sh SOURCE_DIR
set -u
src=$1
page=$src/doc/tavcfg.1
status=0

for tool in mandoc groff; do
  if ! command -v $tool >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (Debian: $tool)"
    exit 77
  fi
done

out=$(mandoc -Tlint -W warning "$page" 2>&1)
if [ -n "$out" ]; then
  echo "mandoc -Tlint warns:"; echo "$out"; status=1
fi
out=$(groff -ww -z -man "$page" 2>&1)
if [ -n "$out" ]; then
  echo "groff -ww warns:"; echo "$out"; status=1
fi

environment=$(sed -n '/^\.SH ENVIRONMENT/,/^\.SH /p' "$page")
code="$src/app $src/config $src/fields $src/form $src/platform"
# shellcheck disable=SC2086
read_vars=$(grep -rhoE 'getenv\("[A-Za-z_][A-Za-z0-9_]*"\)' $code | sed 's/.*("\(.*\)")/\1/' | sort -u)
# shellcheck disable=SC2086
if grep -rqE 'setlocale\([A-Z_]+, *""\)' $code; then
  read_vars="$read_vars LC_ALL LC_CTYPE LANG"
fi
[ -n "$read_vars" ] || { echo "no getenv() found in the sources: the search is broken"; status=1; }
for var in $read_vars; do
  if ! printf '%s\n' "$environment" | grep -qw -- "$var"; then
    echo "ENVIRONMENT does not name $var, which the program reads"
    status=1
  fi
done
exit $status
