# ── Zarnwick Fish Configuration ─────────────────────────────────────────────
# Automatically generated. External settings are preserved.

if status is-interactive
    # Zarnwick Per-Terminal Override Detection
    set -l __zw_term ""
    string match -q -- '*/zarnwick/terminals/*' "$STARSHIP_CONFIG"; and set -e STARSHIP_CONFIG
    string match -q -- '*/zarnwick/terminals/*' "$ZARNWICK_FASTFETCH_CONFIG"; and set -e ZARNWICK_FASTFETCH_CONFIG
    if test "$TERM" = "xterm-kitty"
        set __zw_term "kitty"
    else if test "$TERM" = "xterm-ghostty"
        set __zw_term "ghostty"
    else if test "$TERM" = "alacritty"; or test "$TERM" = "alacritty-direct"
        set __zw_term "alacritty"
    else if test "$TERM" = "foot"; or test "$TERM" = "foot-extra"; or test "$TERM" = "foot-direct"
        set __zw_term "foot"
    else if test -n "$KONSOLE_VERSION"
        set __zw_term "konsole"
    else if test -n "$TERMINATOR_UUID"
        set __zw_term "terminator"
    else if test "$TERM_PROGRAM" = "WezTerm"; or test -n "$WEZTERM_PANE"; or test -n "$WEZTERM_EXECUTABLE"
        set __zw_term "wezterm"
    else if test -n "$ALACRITTY_WINDOW_ID"; or test -n "$ALACRITTY_SOCKET"
        set __zw_term "alacritty"
    else if test "$TERM_PROGRAM" = "ghostty"; or test -n "$GHOSTTY_RESOURCES_DIR"
        set __zw_term "ghostty"
    else if test -n "$KITTY_WINDOW_ID"
        set __zw_term "kitty"
    end
    if test -n "$__zw_term"
        set -l __zw_cfg_home "$HOME/.config"
        if test -n "$XDG_CONFIG_HOME"
            set __zw_cfg_home "$XDG_CONFIG_HOME"
        end
        set -l __zw_base "$__zw_cfg_home/zarnwick/terminals/$__zw_term"
        if test -f "$__zw_base/starship.toml"
            set -gx STARSHIP_CONFIG "$__zw_base/starship.toml"
        end
        if test -f "$__zw_base/fastfetch.jsonc"
            set -gx ZARNWICK_FASTFETCH_CONFIG "$__zw_base/fastfetch.jsonc"
        end
    end

    if begin; test -x "$HOME/.local/bin/zarnwick-fetch"; and test -f "$HOME/.local/bin/.zarnwick-fetch.managed"; end; or test -x "$ZARNWICK_FETCH_BIN"
        function fastfetch --wraps fastfetch
            if test -n "$ZARNWICK_FETCH_BIN"; and test -x "$ZARNWICK_FETCH_BIN"
                "$ZARNWICK_FETCH_BIN" $argv
            else
                "$HOME/.local/bin/zarnwick-fetch" $argv
            end
        end
    end
    # Zarnwick situation window colors
    set -e _MRV_SIT_STATE
    function __zarnwick_situation_prompt --on-event fish_prompt
        set -l rc $status
        isatty stdout; or return $rc
        set -l st default
        set -l bg "#121212"
        set -l fg "#dcdcdc"
        if type -q git; and git rev-parse --is-inside-work-tree >/dev/null 2>&1
            set st git
            set bg "#121212"
            set fg "#ABCDEF"
        end
        if test "$_MRV_SIT_STATE" != "$st"
            set -g _MRV_SIT_STATE $st
            printf '\033]11;%s\007\033]10;%s\007' "$bg" "$fg"
        end
        return $rc
    end
end
