# bash completion for tavcfg(1): the options, as the program's own --help
# lists them; the directories of -C and of -d X=DIR; the files of --dump=
# and --dosbox=; the setting names of --set.
_tavcfg()
{
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
        -C | --directory)
            _filedir -d
            return
            ;;
        -d | --drive)
            # X=DIR: the host directory after the drive letter.
            if [[ $cur == [A-Za-z]?(:)=* ]]; then
                local drive=${cur%%=*}=
                cur=${cur#*=}
                _filedir -d
                COMPREPLY=("${COMPREPLY[@]/#/$drive}")
            fi
            return
            ;;
        --set)
            COMPREPLY=($(compgen -W '$(_tavcfg_set_names "$1")' -- "$cur"))
            compopt -o nospace
            return
            ;;
        -h | --help | -V | --version)
            return
            ;;
    esac
    # The file of an optional argument comes only after "=".
    if [[ $split == true ]]; then
        case $prev in
            --dump | --dosbox) _filedir ;;
        esac
        return
    fi

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '$(_tavcfg_long_options "$1")' -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
    fi
}

# The field names of --set, as "$1 --help" lists them ("    reader   SLMR, ..."),
# each with its "=".
_tavcfg_set_names()
{
    LC_ALL=C "$1" --help 2>/dev/null | sed -n 's/^    \([a-z][a-z-]*\)  .*/\1=/p'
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
