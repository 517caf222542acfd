# bash completion for tavcfg(1): the options, as the program's own --help
# lists them; the directories of -C and of -d X=DIR; the files of --dump=
# and --dosbox=; the field names of --set and the options of each choice
# field, as --help lists them too.
#
# Each completion is made for the whole word as typed ("-d C=d", "--dump=f",
# "--set reader=B"), then cut to the part that readline replaces: what
# follows the last "=" or ":" of the word that is in COMP_WORDBREAKS. So
# nothing is doubled whether or not "=" breaks words.
_tavcfg()
{
    local cur prev words cword split
    _init_completion -s -n : || return
    # The whole word: with "--dump=f" split into --dump and f, joined again;
    # the completions start with what comes before $cur.
    local word=$cur lead=""
    [[ $split == true ]] && lead=$prev= word=$prev=$cur

    case $prev in
        -C | --directory)
            _tavcfg_directories "$lead" "$cur"
            _tavcfg_fit "$word"
            return
            ;;
        -d | --drive)
            # X=DIR: the host directory after the drive letter.
            if [[ $cur == [A-Za-z]?(:)=* ]]; then
                _tavcfg_directories "$lead${cur%%=*}=" "${cur#*=}"
                _tavcfg_fit "$word"
            fi
            return
            ;;
        --set)
            _tavcfg_settings "$1" "$cur" "$lead"
            _tavcfg_fit "$word"
            return
            ;;
        -h | --help | -V | --version)
            return
            ;;
    esac
    # The file of an optional argument comes only after "=".
    if [[ $split == true ]]; then
        case $prev in
            --dump | --dosbox)
                _tavcfg_files "$lead" "$cur"
                _tavcfg_fit "$word"
                ;;
        esac
        return
    fi

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '$(_tavcfg_long_options "$1")' -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        _tavcfg_fit "$word"
    fi
}

# COMPREPLY without the start of the word $1 that readline keeps: up to its
# last "=" or ":" that breaks words.
_tavcfg_fit()
{
    local word=$1 i c keep=""
    for ((i = ${#word} - 1; i >= 0; i--)); do
        c=${word:i:1}
        if [[ ($c == = || $c == :) && $COMP_WORDBREAKS == *"$c"* ]]; then
            keep=${word:0:i+1}
            break
        fi
    done
    [[ -n $keep ]] || return 0
    for i in "${!COMPREPLY[@]}"; do
        COMPREPLY[i]=${COMPREPLY[i]#"$keep"}
    done
}

# Completions quoted for the shell after the prefix $1, from the names that
# _filedir made for $2: directories end in "/" and take no space after them.
_tavcfg_quoted()
{
    local prefix=$1 name i
    compopt +o filenames 2>/dev/null
    for i in "${!COMPREPLY[@]}"; do
        name=${COMPREPLY[i]}
        [[ -d $name && $name != */ ]] && name+=/
        printf -v name '%q' "$name"
        COMPREPLY[i]=$prefix$name
    done
    if [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == */ ]]; then
        compopt -o nospace 2>/dev/null
    fi
}

# The directories that begin as $2 typed, after $1.
_tavcfg_directories()
{
    local cur=$2
    _filedir -d
    _tavcfg_quoted "$1"
}

# The files and directories that begin as $2 typed, after $1.
_tavcfg_files()
{
    local cur=$2
    _filedir
    _tavcfg_quoted "$1"
}

# NAME=VALUE of --set as typed in $2, after $3: the names as "$1 --help"
# lists them, each with its "="; after "NAME=" the options of a choice
# field, quoted for the shell.
_tavcfg_settings()
{
    local program=$1 typed=$2 lead=$3 value
    if [[ $typed != *=* ]]; then
        COMPREPLY=($(compgen -P "$lead" -W '$(_tavcfg_set_names "$program")' -- "$typed"))
        compopt -o nospace
        return
    fi
    local name=${typed%%=*} start
    # What was typed, as the shell will read it ("Blue\ W" is "Blue W").
    start=$(dequote "${typed#*=}")
    while IFS= read -r value; do
        # The program takes an option in any letter case.
        if [[ ${value,,} == "${start,,}"* ]]; then
            printf -v value '%q' "$value"
            COMPREPLY+=("$lead$name=$value")
        fi
    done < <(_tavcfg_set_values "$program" "$name")
}

# The field names of --set, as "$1 --help" lists them ("    reader   SLMR, ..."),
# each with its "=".
_tavcfg_set_names()
{
    LC_ALL=C "$1" --help 2>/dev/null | sed -n 's/^    \([a-z][a-z-]*\)  .*/\1=/p'
}

# The options of the choice field $2, one a line, from its lines in
# "$1 --help" ("    style     Normal, Blue Wave, Fidonet or None"); none for
# a field whose value is any text.
_tavcfg_set_values()
{
    LC_ALL=C "$1" --help 2>/dev/null | awk -v name="$2" '
        /^    [a-z][a-z-]*  / { on = ($1 == name); if (on) { sub(/^    [a-z-]+ +/, ""); text = $0 }; next }
        on && /^        / { sub(/^ +/, ""); text = text " " $0; next }
        { on = 0 }
        END {
            if (text !~ /^[A-Z][^,]*(, [A-Z][^,]*)*$/ || text ~ /[(]/) exit
            gsub(/ or /, ", ", text)
            n = split(text, v, ", ")
            for (i = 1; i <= n; i++) print v[i]
        }'
}

# The long options in the option lines of "$1 --help" ("  -C, --directory=DIR"
# or "      --dump[=FILE]"), with "=" where the option needs its argument.
_tavcfg_long_options()
{
    LC_ALL=C "$1" --help 2>/dev/null |
        sed -n 's/^ \{2,6\}\(-[[:alnum:]], \)\{0,1\}\(--[[:alnum:]-]*=\{0,1\}\).*/\2/p'
} &&
    complete -F _tavcfg tavcfg

# ex: filetype=sh
