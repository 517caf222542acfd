#!/bin/bash
# The completions in the real shells, typed in tmux: bash with
# bash-completion loaded (with "=" and ":" in COMP_WORDBREAKS, as bash has
# them, and without), zsh with compinit and fish. Each line of the table is
# typed, TAB pressed, and the line the shell then shows must be the
# completed one: nothing doubled, blanks quoted, a directory ending in "/".
#   completion_shells_test.sh SOURCE_DIR PROGRAM
src=$1 program=$2
if ! command -v tmux >/dev/null 2>&1; then
  echo "SKIPPED: tmux is not installed (Debian: tmux)"
  exit 77
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tavcfg-shells.XXXXXX") || exit 1
# tmux's socket goes with the scratch directory.
export TMUX_TMPDIR=$scratch
socket=tavcfg-shells
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
bin=$(cd "$(dirname "$program")" && pwd)
cd "$scratch" || exit 1
mkdir -p work/dosdir "work/my dir" home && : >work/subfile

# Typed line, and the line after TAB.
cases=(
  "tavcfg -d C=d|tavcfg -d C=dosdir/"
  "tavcfg --drive=C=d|tavcfg --drive=C=dosdir/"
  "tavcfg -d c:=d|tavcfg -d c:=dosdir/"
  "tavcfg -d C=my|tavcfg -d C=my\\ dir/"
  "tavcfg -C d|tavcfg -C dosdir/"
  "tavcfg --directory=my|tavcfg --directory=my\\ dir/"
  "tavcfg --dump=subf|tavcfg --dump=subfile"
  "tavcfg --dosbox=subf|tavcfg --dosbox=subfile"
  "tavcfg --set rea|tavcfg --set reader="
  "tavcfg --set reader=b|tavcfg --set reader=Blue\\ Wave"
  "tavcfg --set reader=Blue\\ W|tavcfg --set reader=Blue\\ Wave"
  "tavcfg --set monitor=V|tavcfg --set monitor=VGA/EGA"
  "tavcfg --set tearline=n|tavcfg --set tearline=No"
  "tavcfg --set style=F|tavcfg --set style=Fidonet"
  "tavcfg -l --set tag|tavcfg -l --set tagline-file="
)

# The shells' start-up files, each with the prompt "$ " and the program in
# PATH, and nothing of the user's.
cat >bashrc <<EOF
PS1='\$ '
source /usr/share/bash-completion/bash_completion
source '$src/completion/tavcfg.bash'
PATH='$bin':\$PATH
EOF
{ cat bashrc; echo 'COMP_WORDBREAKS=${COMP_WORDBREAKS//[=:]/}'; } >bashrc-nobreak
mkdir -p zsh
cat >zsh/.zshrc <<EOF
PS1='\$ '
fpath=('$src/completion' \$fpath)
path=('$bin' \$path)
autoload -Uz compinit && compinit -u -D
EOF
# fish makes completions from the manual pages in the background on its
# first start, unless their directory is there.
mkdir -p config/fish data/fish/generated_completions
cat >config/fish/config.fish <<EOF
function fish_prompt; echo -n '\$ '; end
function fish_greeting; end
set -g fish_autosuggestion_enabled 0
set -g fish_complete_path '$src/completion' \$fish_complete_path
set -gx PATH '$bin' \$PATH
EOF

# The last prompt line of the pane (tmux drops the blank after an empty prompt).
prompt_line() { tmux -L "$socket" capture-pane -p -t "shells:=$1" | grep -E '^\$( |$)' | tail -n 1; }

# Waits up to 10 s for the pane's prompt line to be $2.
wait_line() {
  local i
  for ((i = 0; i < 100; i++)); do
    [[ $(prompt_line "$1") == "$2" ]] && return 0
    sleep 0.1
  done
  return 1
}

status=0 ran=0
# Starts the shell $2 in window $1 in work/, then types each case there.
try_shell() {
  local name=$1 command=$2 entry typed expected
  tmux -L "$socket" -f /dev/null new-window -d -n "$name" -c "$scratch/work" \
    "env -i HOME='$scratch/home' TERM=xterm-256color LANG=C.UTF-8 PATH=/usr/bin:/bin $command"
  if ! wait_line "$name" '$'; then
    echo "$name: no prompt: $(tmux -L "$socket" capture-pane -p -t "shells:=$name")"
    status=1
    return
  fi
  ran=1
  for entry in "${cases[@]}"; do
    typed=${entry%%|*} expected=${entry#*|}
    tmux -L "$socket" send-keys -t "shells:=$name" -l "$typed"
    tmux -L "$socket" send-keys -t "shells:=$name" Tab
    if ! wait_line "$name" "\$ $expected"; then
      echo "$name: '$typed' TAB shows '$(prompt_line "$name")', expected '\$ $expected'"
      status=1
    fi
    tmux -L "$socket" send-keys -t "shells:=$name" C-u
    wait_line "$name" '$' || { echo "$name: the line is not cleared"; status=1; return; }
  done
}

tmux -L "$socket" -f /dev/null new-session -d -s shells -n idle -x 200 -y 30 "sleep 600"
if [[ -f /usr/share/bash-completion/bash_completion ]]; then
  try_shell bash "bash --noprofile --rcfile '$scratch/bashrc' -i"
  try_shell bash-no-breaks "bash --noprofile --rcfile '$scratch/bashrc-nobreak' -i"
else
  echo "SKIPPED for bash: bash-completion is not installed (Debian: bash-completion)"
fi
if command -v zsh >/dev/null 2>&1; then
  try_shell zsh "ZDOTDIR='$scratch/zsh' zsh -i"
else
  echo "SKIPPED for zsh: zsh is not installed (Debian: zsh)"
fi
if command -v fish >/dev/null 2>&1; then
  try_shell fish "XDG_CONFIG_HOME='$scratch/config' XDG_DATA_HOME='$scratch/data' fish -i"
else
  echo "SKIPPED for fish: fish is not installed (Debian: fish)"
fi
[[ $ran == 1 ]] || { echo "SKIPPED: none of bash-completion, zsh and fish is installed"; exit 77; }
exit $status
