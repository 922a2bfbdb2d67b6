# bash completion for notemap: its commands, their options, text maps for
# make and check, any map for show.
_notemap() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    if [[ $COMP_CWORD -eq 1 ]]; then
        COMPREPLY=($(compgen -W "make show check --help --version" -- "$cur"))
        return
    fi
    local IFS=$'\n' name
    compopt -o filenames 2>/dev/null
    if [[ $prev == -o || $prev == --output ]]; then
        COMPREPLY=($(compgen -f -- "$cur"))
        return
    fi
    if [[ ${COMP_WORDS[1]} == make && $cur == -* ]]; then
        COMPREPLY=($(compgen -W "-o --output= -y --yes" -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -d -- "$cur"))
    for name in $(compgen -f -- "$cur"); do
        case ${COMP_WORDS[1]},$name in
            make,*.txt|check,*.txt|show,*.txt|show,*.dat|show,*.DAT) [[ -f $name ]] && COMPREPLY+=("$name") ;;
        esac
    done
}
complete -F _notemap notemap
