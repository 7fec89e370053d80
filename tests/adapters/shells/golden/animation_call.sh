# Mirevane startup animation
if [ -z "${MRV_ANIMATION_DONE-}" ] && [ -f '/opt/it'\''s here/play.sh' ]; then
    MRV_ANIMATION_DONE=1
    export MRV_ANIMATION_DONE
    sh '/opt/it'\''s here/play.sh'
    __zarnwick_ff_saved="$(typeset -f fastfetch 2>/dev/null)"
    __zarnwick_ff_restore() {
        local rc=$?
        if [ -n "${__zarnwick_ff_suppressed-}" ]; then
            unset __zarnwick_ff_suppressed
            unset -f fastfetch
            if [ -n "${__zarnwick_ff_saved-}" ]; then
                eval "function ${__zarnwick_ff_saved}"
            fi
            unset __zarnwick_ff_saved
        fi
        return $rc
    }
    __zarnwick_ff_suppressed=1
    function fastfetch { __zarnwick_ff_restore; }
    if [ -n "${ZSH_VERSION-}" ]; then
        precmd_functions+=(__zarnwick_ff_restore)
    elif [ -n "${BASH_VERSION-}" ]; then
        if declare -p PROMPT_COMMAND 2>/dev/null | grep -q 'declare -a'; then
            PROMPT_COMMAND+=(__zarnwick_ff_restore)
        else
            PROMPT_COMMAND="${PROMPT_COMMAND:+$PROMPT_COMMAND
}__zarnwick_ff_restore"
        fi
    fi
fi
