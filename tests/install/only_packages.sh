# Sourced by the install tests: only_packages DIR PACKAGE... writes into DIR
# a dpkg-query to which only the PACKAGEs are installed (when asked whether
# one is, as scripts/ensure-packages asks; dpkg-shlibdeps asks the real
# one where a library comes from) and an id that says
# the user is not root, so that scripts/ensure-packages, run with DIR first
# in PATH, fails naming any other package a make target asks for.
only_packages() {
  stubs=$1
  shift
  mkdir -p "$stubs"
  {
    echo '#!/bin/sh'
    echo '# dpkg-query -W -f=FORMAT PACKAGE; any other question to the real one'
    echo '[ "$1" = -W ] || exec /usr/bin/dpkg-query "$@"'
    echo 'for pkg; do :; done'
    echo "case ' $* ' in *\" \$pkg \"*) printf 'install ok installed' ;; *) exit 1 ;; esac"
  } >"$stubs/dpkg-query"
  {
    echo '#!/bin/sh'
    echo '[ "$1" = -u ] && { echo 65534; exit 0; }'
    echo 'exec /usr/bin/id "$@"'
  } >"$stubs/id"
  chmod +x "$stubs/dpkg-query" "$stubs/id"
}
