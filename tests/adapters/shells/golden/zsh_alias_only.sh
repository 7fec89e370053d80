# Zarnwick Zsh Config
case $- in
    *i*)
        # Zarnwick Per-Terminal Override Detection
        __zw_term=""
        case "${STARSHIP_CONFIG-}" in */zarnwick/terminals/*) unset STARSHIP_CONFIG ;; esac
        case "${ZARNWICK_FASTFETCH_CONFIG-}" in */zarnwick/terminals/*) unset ZARNWICK_FASTFETCH_CONFIG ;; esac
        if [ "${TERM-}" = "xterm-kitty" ]; then
            __zw_term="kitty"
        elif [ "${TERM-}" = "xterm-ghostty" ]; then
            __zw_term="ghostty"
        elif [ "${TERM-}" = "alacritty" ] || [ "${TERM-}" = "alacritty-direct" ]; then
            __zw_term="alacritty"
        elif [ "${TERM-}" = "foot" ] || [ "${TERM-}" = "foot-extra" ] || [ "${TERM-}" = "foot-direct" ]; then
            __zw_term="foot"
        elif [ -n "${KONSOLE_VERSION-}" ]; then
            __zw_term="konsole"
        elif [ -n "${TERMINATOR_UUID-}" ]; then
            __zw_term="terminator"
        elif [ "${TERM_PROGRAM-}" = "WezTerm" ] || [ -n "${WEZTERM_PANE-}" ] || [ -n "${WEZTERM_EXECUTABLE-}" ]; then
            __zw_term="wezterm"
        elif [ -n "${ALACRITTY_WINDOW_ID-}" ] || [ -n "${ALACRITTY_SOCKET-}" ]; then
            __zw_term="alacritty"
        elif [ "${TERM_PROGRAM-}" = "ghostty" ] || [ -n "${GHOSTTY_RESOURCES_DIR-}" ]; then
            __zw_term="ghostty"
        elif [ -n "${KITTY_WINDOW_ID-}" ]; then
            __zw_term="kitty"
        fi
        if [ -n "$__zw_term" ]; then
            __zw_base="${XDG_CONFIG_HOME:-$HOME/.config}/zarnwick/terminals/$__zw_term"
            if [ -f "$__zw_base/starship.toml" ]; then
                export STARSHIP_CONFIG="$__zw_base/starship.toml"
            fi
            if [ -f "$__zw_base/fastfetch.jsonc" ]; then
                export ZARNWICK_FASTFETCH_CONFIG="$__zw_base/fastfetch.jsonc"
            fi
        fi
        if [[ -n "${ZARNWICK_FETCH_BIN-}" && -f "$ZARNWICK_FETCH_BIN" && -x "$ZARNWICK_FETCH_BIN" ]]; then
            alias fastfetch='"$ZARNWICK_FETCH_BIN"'
        elif [[ -x "$HOME/.local/bin/zarnwick-fetch" && -f "$HOME/.local/bin/.zarnwick-fetch.managed" ]]; then
            alias fastfetch='"$HOME/.local/bin/zarnwick-fetch"'
        fi
        ;;
esac
