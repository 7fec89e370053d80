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

    # Starship Prompt
    if type -q starship
        starship init fish | source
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
    if functions fish_greeting 2>/dev/null | string match -v -r '^\s*#' | string match -qr 'fastfetch|zarnwick.fetch'
        function fish_greeting
        end
    end
    # Mirevane startup animation
    if test -z "$MRV_ANIMATION_DONE"; and test -f '/home/u/it\'s/play.sh'
        set --global --export MRV_ANIMATION_DONE 1
        sh '/home/u/it\'s/play.sh'
        set --global __zarnwick_ff_suppressed 1
        if functions -q fastfetch
            functions -c fastfetch __zarnwick_ff_saved
        end
        function __zarnwick_ff_restore
            if set -q __zarnwick_ff_suppressed
                set -e __zarnwick_ff_suppressed
                functions -e fastfetch
                if functions -q __zarnwick_ff_saved
                    functions -c __zarnwick_ff_saved fastfetch
                    functions -e __zarnwick_ff_saved
                end
            end
        end
        function fastfetch --description "Zarnwick startup greeting suppressor"
            __zarnwick_ff_restore
        end
        function __zarnwick_cleanup --on-event fish_prompt
            __zarnwick_ff_restore
            functions -e __zarnwick_cleanup __zarnwick_ff_restore 2>/dev/null
        end
    end
end
