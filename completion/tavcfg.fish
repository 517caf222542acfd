# fish completion for tavcfg(1): the options; the directories of -C and of
# -d X=DIR; the files of --dump= and --dosbox=; the field names of --set and
# the options of each choice field, as the program's own --help lists them.

# X=DIR of -d: the host directory after the drive letter.
function __tavcfg_drive
    # "--drive=C=d" is completed after its "--drive=".
    set -l token (string replace -r '^--[a-z]*=' '' -- (commandline -ct))
    if string match -qr '^[A-Za-z]:?=' -- $token
        set -l drive (string replace -r '=.*' '=' -- $token)
        for dir in (__fish_complete_directories (string replace -r '^[^=]*=' '' -- $token))
            printf '%s%s\n' $drive $dir
        end
    end
end

# NAME=VALUE of --set: the names with their "=", then the options of a
# choice field.
function __tavcfg_setting
    set -l token (string replace -r '^--[a-z]*=' '' -- (commandline -ct))
    set -l help (env LC_ALL=C tavcfg --help 2>/dev/null)
    if not string match -q '*=*' -- $token
        printf '%s\n' $help | sed -n 's/^    \([a-z][a-z-]*\)  .*/\1=/p'
        return
    end
    set -l name (string replace -r '=.*' '' -- $token)
    printf '%s\n' $help | awk -v name=$name '
        /^    [a-z][a-z-]*  / { on = ($1 == name); if (on) { sub(/^    [a-z-]+ +/, ""); text = $0 }; next }
        on && /^        / { sub(/^ +/, ""); text = text " " $0; next }
        { on = 0 }
        END {
            if (text !~ /^[A-Z][^,]*(, [A-Z][^,]*)*$/ || text ~ /[(]/) exit
            gsub(/ or /, ", ", text)
            n = split(text, v, ", ")
            for (i = 1; i <= n; i++) print name "=" v[i]
        }'
end

complete -c tavcfg -f
complete -c tavcfg -s h -l help -d 'print the help'
complete -c tavcfg -s V -l version -d 'print the version'
complete -c tavcfg -s C -l directory -x -a '(__fish_complete_directories (commandline -ct))' -d 'work in DIR as if started there'
complete -c tavcfg -s d -l drive -x -a '(__tavcfg_drive)' -d 'the DOS drive X: is the host directory DIR'
complete -c tavcfg -l dosbox -r -F -d 'the drives of a DOSBox configuration'
complete -c tavcfg -s l -l load -d 'start the form from TAV.CFG'
complete -c tavcfg -l dump -r -F -d 'print the settings of a TAV.CFG'
complete -c tavcfg -l set -x -a '(__tavcfg_setting)' -d 'set the field NAME to VALUE and save'
complete -c tavcfg -l colors -x -a 'pc terminal' -d "the form's colours"
