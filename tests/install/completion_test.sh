#!/bin/bash
# The bash completion, sourced into bash with bash-completion's functions
# and called as bash calls it (COMP_WORDS split as bash splits the line,
# COMP_CWORD, COMP_LINE, COMP_POINT): the long options that begin as typed,
# as the program's --help lists them; the --set names; directories for -C
# and -d X=DIR; files for --dump=.
#   completion_test.sh SOURCE_DIR PROGRAM
options=""
src=$1 program=$2
if [[ ! -f /usr/share/bash-completion/bash_completion ]]; then
  echo "SKIPPED: bash-completion is not installed (Debian: bash-completion)"
  exit 77
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tavcfg-completion.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/subdir" && : >"$scratch/subfile"

# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion
# shellcheck disable=SC1091
source "$src/completion/tavcfg.bash"
# The program typed by its name, as the user would.
PATH=$(dirname "$program"):$PATH
# compopt works only inside a completion bash started itself: recorded here.
compopt() { options+=" $*"; }

# The completions of the line typed up to its end, sorted, one blank apart,
# in $got; the options the function gave compopt in $options.
complete_line() {
  local line=$1 word
  COMP_WORDS=()
  for word in $line; do
    # bash makes words of the breaks "=" and ":" too.
    while [[ $word =~ ^([^=:]*)([=:]+)(.*)$ ]]; do
      [[ -n ${BASH_REMATCH[1]} ]] && COMP_WORDS+=("${BASH_REMATCH[1]}")
      COMP_WORDS+=("${BASH_REMATCH[2]}")
      word=${BASH_REMATCH[3]}
    done
    [[ -n $word ]] && COMP_WORDS+=("$word")
  done
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  options=""
  _tavcfg "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//')
}

# The long options of the option lines of --help that begin with $1, as
# they are completed: "=" after one that needs its argument.
help_options() {
  tavcfg --help | grep -oE '^ {2,6}(-[[:alnum:]], )?--[[:alnum:]-]+=?' | grep -oE -- '--[[:alnum:]-]+=?' |
    grep -- "^$1" | sort | tr '\n' ' ' | sed 's/ $//'
}

status=0
check() {  # line, expected completions
  complete_line "$1"
  if [[ $got != "$2" ]]; then
    echo "'$1' completes to '$got', expected '$2'"
    status=1
  fi
}

# tavcfg --d: the long options that begin so, those the help lists and no
# other; the ones of this build among them.
d_options=$(help_options --d)
for known in --directory= --drive= --dump; do
  [[ " $d_options " == *" $known "* ]] || { echo "--help lists no $known"; status=1; }
done
check "tavcfg --d" "$d_options"
[[ $options == *nospace* ]] || { echo "'--d' does not keep the cursor after '--directory='"; status=1; }
check "tavcfg --" "$(help_options --)"
check "tavcfg --l" "--load"
check "tavcfg --x" ""
check "tavcfg --set sig" "signature-directory="
check "tavcfg --set " \
  "monitor= reader= signature-directory= style= tagline-file= tearline= work-directory="
check "tavcfg -l --set t" "tagline-file= tearline="
# Only what follows the last "=" is replaced by readline, as "=" breaks
# words here: the completions hold no more (completion_shells_test.sh types them).
check "tavcfg -C $scratch/sub" "$scratch/subdir/"
check "tavcfg --directory=$scratch/sub" "$scratch/subdir/"
check "tavcfg -d C=$scratch/sub" "$scratch/subdir/"
check "tavcfg --dump=$scratch/subf" "$scratch/subfile"
check "tavcfg --dump $scratch/subf" ""
exit $status
