# ── Zarnwick Fish Configuration ─────────────────────────────────────────────
# Automatically generated. External settings are preserved.

if status is-interactive
end
