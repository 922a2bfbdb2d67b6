# bash completion for noteflip: its options, the values of --bends and --mpe, songs
# (.mid in any letter case) and folders as FILEs, note maps for -m.
_noteflip() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    # Where = breaks words (bash's default), --map=FILE comes as --map = FILE.
    if [[ $cur == = ]]; then
        cur=
    elif [[ $prev == = ]]; then
        prev=${COMP_WORDS[COMP_CWORD-2]}
    fi
    case $prev in
        --bends)
            COMPREPLY=($(compgen -W "mirror keep follow" -- "$cur"))
            return ;;
        --mpe)
            COMPREPLY=($(compgen -W "auto off lower upper" -- "$cur"))
            return ;;
        -m|--map)
            _noteflip_files '@(txt|TXT|dat|DAT)'
            return ;;
        -o|--output)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
            return ;;
        -j|--jobs)
            COMPREPLY=($(compgen -W "1 2 4 8 16" -- "$cur"))
            return ;;
    esac
    case $cur in
        --bends=*)
            COMPREPLY=($(compgen -W "mirror keep follow" -- "${cur#--bends=}"))
            return ;;
        --mpe=*)
            COMPREPLY=($(compgen -W "auto off lower upper" -- "${cur#--mpe=}"))
            return ;;
        --map=*|--output=*)
            local word=${cur#*=}
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$word"))
            return ;;
        -*)
            COMPREPLY=($(compgen -W "-a --all-tracks -m --map= --bends= --mpe= -o --output= -r
                --recursive -j --jobs= -y --yes -n --no-clobber -q --quiet -v --verbose
                -h --help --readme --version --" -- "$cur"))
            [[ ${COMPREPLY[0]-} == *= ]] && compopt -o nospace 2>/dev/null
            return ;;
    esac
    _noteflip_files '@(mid|MID|Mid|mID|miD|MId|MiD|mId)'
}

# Folders, and files whose name matches the extended pattern after the dot.
_noteflip_files() {
    local IFS=$'\n' pattern=$1 name
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -d -- "$cur"))
    shopt -s extglob
    for name in $(compgen -f -- "$cur"); do
        [[ -f $name && $name == *.$pattern ]] && COMPREPLY+=("$name")
    done
}
complete -F _noteflip noteflip
