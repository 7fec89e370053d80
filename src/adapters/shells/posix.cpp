#include "adapters/shells/posix.hpp"

#include <sys/stat.h>

#include <system_error>

#include <fmt/format.h>

#include "adapters/factories.hpp"
#include "adapters/last_parse.hpp"
#include "adapters/managed/managed_block.hpp"
#include "adapters/shells/shell_rules.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"

namespace zarnwick::adapters::shells {
namespace {

std::string detection_block() {
  static const std::string block =
      ZW_SHELL_OVERRIDE_HEADER "\n"
      "__zw_term=\"\"\n"
      "case \"${STARSHIP_CONFIG-}\" in */zarnwick/terminals/*) unset STARSHIP_CONFIG ;; esac\n"
      "case \"${ZARNWICK_FASTFETCH_CONFIG-}\" in */zarnwick/terminals/*) unset ZARNWICK_FASTFETCH_CONFIG ;; esac\n" +
      posix_terminal_chain() +
      "if [ -n \"$__zw_term\" ]; then\n"
      "    __zw_base=\"${XDG_CONFIG_HOME:-$HOME/.config}/zarnwick/terminals/$__zw_term\"\n"
      "    if [ -f \"$__zw_base/starship.toml\" ]; then\n"
      "        " ZW_POSIX_STARSHIP_EXPORT "\"$__zw_base/starship.toml\"\n"
      "    fi\n"
      "    if [ -f \"$__zw_base/fastfetch.jsonc\" ]; then\n"
      "        " ZW_POSIX_FETCH_EXPORT "\"$__zw_base/fastfetch.jsonc\"\n"
      "    fi\n"
      "fi\n";
  return block;
}

// The texts in which the two shells differ.
struct Flavor {
  std::string_view id;
  std::string_view display_name;
  std::string_view header;
  std::string_view init_line;
  std::string_view read_marker;
  std::string_view starship_start;
  std::string_view fetch_launcher;
  std::string_view fetch_alias;
  std::string_view case_error, case_root, case_ssh, case_git;  // "{}" = if/elif, bg, fg
  std::string_view function_template;                         // header, bg, fg, cases
  std::string_view failure_german, failure_english;
  std::string_view description_german, description_english;
};

constexpr Flavor kBash{
    "bash",
    "GNU Bash",
    "# Zarnwick Bash Config\n",
    "eval \"$(" ZW_SHELL_STARSHIP_INIT "bash)\"",
    ZW_SHELL_STARSHIP_INIT "bash",
    "if command -v starship &>/dev/null; then\n"
    "    eval \"$(" ZW_SHELL_STARSHIP_INIT "bash)\"\n"
    "fi\n",
    "if [ -n \"${ZARNWICK_FETCH_BIN-}\" ] && [ -f \"$ZARNWICK_FETCH_BIN\" ] && [ -x \"$ZARNWICK_FETCH_BIN\" ]; then\n"
    "    \"$ZARNWICK_FETCH_BIN\"\n"
    "elif [ -x " ZW_SHELL_FETCH_STARTER_QUOTED " ]; then\n"
    "    " ZW_SHELL_FETCH_STARTER_QUOTED "\n"
    "elif command -v zarnwick-fetch &>/dev/null; then\n"
    "    zarnwick-fetch\n"
    "elif [ -n \"${ZARNWICK_FASTFETCH_CONFIG-}\" ] && command -v fastfetch &>/dev/null; then\n"
    "    " ZW_SHELL_FASTFETCH_CONFIG_CALL "\n"
    "elif command -v fastfetch &>/dev/null; then\n"
    "    fastfetch\n"
    "fi\n",
    // The alias names the program that passed its test, in the launcher's order of preference.
    "if [ -n \"${ZARNWICK_FETCH_BIN-}\" ] && [ -f \"$ZARNWICK_FETCH_BIN\" ] && [ -x \"$ZARNWICK_FETCH_BIN\" ]; then\n"
    "    " ZW_POSIX_FETCH_ALIAS "'\"$ZARNWICK_FETCH_BIN\"'\n"
    "elif [ -x " ZW_SHELL_FETCH_STARTER_QUOTED " ] && [ -f " ZW_SHELL_FETCH_MARKER_QUOTED " ]; then\n"
    "    " ZW_POSIX_FETCH_ALIAS "'" ZW_SHELL_FETCH_STARTER_QUOTED "'\n"
    "fi\n",
    "    if [ \"$rc\" -ne 0 ]; then\n"
    "        st=\"error\"\n"
    "        bg=\"{1}\"\n"
    "        fg=\"{2}\"\n",
    "    {0} [ \"${{EUID:-$(id -u)}}\" -eq 0 ]; then\n"
    "        st=\"root\"\n"
    "        bg=\"{1}\"\n"
    "        fg=\"{2}\"\n",
    "    {0} [ -n \"${{SSH_CONNECTION-}}${{SSH_TTY-}}\" ]; then\n"
    "        st=\"ssh\"\n"
    "        bg=\"{1}\"\n"
    "        fg=\"{2}\"\n",
    "    {0} command -v git >/dev/null 2>&1 && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then\n"
    "        st=\"git\"\n"
    "        bg=\"{1}\"\n"
    "        fg=\"{2}\"\n",
    "{0}\n"
    "_MRV_SIT_STATE=\"\"\n"
    "__zarnwick_situation_prompt() {{\n"
    "    local rc=$?\n"
    "    [ -t 1 ] || return $rc\n"
    "    local st=\"default\" bg=\"{1}\" fg=\"{2}\"\n"
    "{3}    if [ \"${{_MRV_SIT_STATE-}}\" != \"$st\" ]; then\n"
    "        _MRV_SIT_STATE=\"$st\"\n"
    "        printf '\\033]11;%s\\007\\033]10;%s\\007' \"$bg\" \"$fg\"\n"
    "    fi\n"
    "    return $rc\n"
    "}}\n"
    "if declare -p PROMPT_COMMAND 2>/dev/null | grep -q 'declare -a'; then\n"
    "    case \"${{PROMPT_COMMAND[*]}} ${{STARSHIP_PROMPT_COMMAND-}}\" in\n"
    "        *__zarnwick_situation_prompt*) ;;\n"
    "        *) PROMPT_COMMAND=(__zarnwick_situation_prompt \"${{PROMPT_COMMAND[@]}}\") ;;\n"
    "    esac\n"
    "else\n"
    "    case \"${{PROMPT_COMMAND-}} ${{STARSHIP_PROMPT_COMMAND-}}\" in\n"
    "        *__zarnwick_situation_prompt*) ;;\n"
    "        *) PROMPT_COMMAND=\"__zarnwick_situation_prompt${{PROMPT_COMMAND:+;$PROMPT_COMMAND}}\" ;;\n"
    "    esac\n"
    "fi\n",
    "Prüfung für Bash fehlgeschlagen: {}",
    "Bash validation failed: {}",
    "Zarnwick-Block in ~/.bashrc aktualisieren",
    "Update Zarnwick managed block in ~/.bashrc",
};

constexpr Flavor kZsh{
    "zsh",
    "Zsh",
    "# Zarnwick Zsh Config\n",
    "eval \"$(" ZW_SHELL_STARSHIP_INIT "zsh)\"",
    ZW_SHELL_STARSHIP_INIT "zsh",
    "if (( $+commands[starship] )); then\n"
    "    eval \"$(" ZW_SHELL_STARSHIP_INIT "zsh)\"\n"
    "fi\n",
    "if [[ -n \"${ZARNWICK_FETCH_BIN-}\" && -f \"$ZARNWICK_FETCH_BIN\" && -x \"$ZARNWICK_FETCH_BIN\" ]]; then\n"
    "    \"$ZARNWICK_FETCH_BIN\"\n"
    "elif [[ -x " ZW_SHELL_FETCH_STARTER_QUOTED " ]]; then\n"
    "    " ZW_SHELL_FETCH_STARTER_QUOTED "\n"
    "elif (( $+commands[zarnwick-fetch] )); then\n"
    "    zarnwick-fetch\n"
    "elif [[ -n \"${ZARNWICK_FASTFETCH_CONFIG-}\" ]] && (( $+commands[fastfetch] )); then\n"
    "    " ZW_SHELL_FASTFETCH_CONFIG_CALL "\n"
    "elif (( $+commands[fastfetch] )); then\n"
    "    fastfetch\n"
    "fi\n",
    "if [[ -n \"${ZARNWICK_FETCH_BIN-}\" && -f \"$ZARNWICK_FETCH_BIN\" && -x \"$ZARNWICK_FETCH_BIN\" ]]; then\n"
    "    " ZW_POSIX_FETCH_ALIAS "'\"$ZARNWICK_FETCH_BIN\"'\n"
    "elif [[ -x " ZW_SHELL_FETCH_STARTER_QUOTED " && -f " ZW_SHELL_FETCH_MARKER_QUOTED " ]]; then\n"
    "    " ZW_POSIX_FETCH_ALIAS "'" ZW_SHELL_FETCH_STARTER_QUOTED "'\n"
    "fi\n",
    "    if (( rc != 0 )); then\n"
    "        st=\"error\"\n"
    "        bg=\"{1}\"\n"
    "        fg=\"{2}\"\n",
    "    {0} (( EUID == 0 )); then\n"
    "        st=\"root\"\n"
    "        bg=\"{1}\"\n"
    "        fg=\"{2}\"\n",
    "    {0} [[ -n \"${{SSH_CONNECTION-}}${{SSH_TTY-}}\" ]]; then\n"
    "        st=\"ssh\"\n"
    "        bg=\"{1}\"\n"
    "        fg=\"{2}\"\n",
    "    {0} (( $+commands[git] )) && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then\n"
    "        st=\"git\"\n"
    "        bg=\"{1}\"\n"
    "        fg=\"{2}\"\n",
    "{0}\n"
    "_MRV_SIT_STATE=\"\"\n"
    "__zarnwick_situation_precmd() {{\n"
    "    local rc=$?\n"
    "    [[ -t 1 ]] || return $rc\n"
    "    local st=\"default\" bg=\"{1}\" fg=\"{2}\"\n"
    "{3}    if [[ \"${{_MRV_SIT_STATE-}}\" != \"$st\" ]]; then\n"
    "        _MRV_SIT_STATE=\"$st\"\n"
    "        printf '\\033]11;%s\\007\\033]10;%s\\007' \"$bg\" \"$fg\"\n"
    "    fi\n"
    "    return $rc\n"
    "}}\n"
    "autoload -Uz add-zsh-hook\n"
    "add-zsh-hook precmd __zarnwick_situation_precmd\n",
    "Zsh-Prüfung fehlgeschlagen: {}",
    "Zsh validation failed: {}",
    "Zarnwick-Block in ~/.zshrc aktualisieren",
    "Update Zarnwick managed block in ~/.zshrc",
};

const Flavor& flavor_of(PosixShell shell) { return shell == PosixShell::Bash ? kBash : kZsh; }

std::string situation_section(const Flavor& f, const ShellSituationColors& colors) {
  std::string cases;
  const std::pair<const std::optional<SituationColorPair>*, std::string_view> order[] = {
      {&colors.error, f.case_error}, {&colors.root, f.case_root}, {&colors.ssh, f.case_ssh}, {&colors.git, f.case_git}};
  for (const auto& [style, lines] : order) {
    auto pair = resolve_situation_pair(*style, colors.default_background, colors.default_foreground);
    if (!pair) continue;
    cases += fmt::format(fmt::runtime(lines), cases.empty() ? "if" : "elif", pair->first, pair->second);
  }
  if (cases.empty()) return {};
  cases += "    fi\n";
  return fmt::format(fmt::runtime(f.function_template), "# Zarnwick situation window colors",
                     colors.default_background, colors.default_foreground, cases);
}

// ---- the adapter ------------------------------------------------------------------------------
// What reading a start file depends on, its text in full.
struct StartText {
  PosixShell shell;
  Path file;
  SharedText text;
  bool operator==(const StartText&) const = default;
};

class PosixShellAdapter final : public ShellAdapter {
 public:
  PosixShellAdapter(PosixShell shell, Path start_file) : shell_(shell), start_file_(std::move(start_file)) {}

  std::string adapter_id() const override { return std::string(flavor_of(shell_).id); }
  std::string adapter_display_name() const override { return std::string(flavor_of(shell_).display_name); }
  IntegrationTarget shell_block_target() const override { return ManagedBlockTarget{start_file_, "#"}; }

  Result<std::optional<ShellApplyRequest>> shell_read_current() const override {
    if (auto dir = require_home(); !dir) return std::unexpected(dir.error());
    struct stat st{};
    if (::stat(start_file_.c_str(), &st) != 0) return std::optional<ShellApplyRequest>{};
    auto text = lib::read_text_file_shared(start_file_, lib::kTextFileCap);
    if (!text) return std::unexpected(text.error());
    // Read each time; parsed again only when the bytes differ from ones parsed before.
    static thread_local LastParse<StartText, ShellApplyRequest> last;
    return std::optional{last.get(StartText{shell_, start_file_, {std::move(*text)}}, [](const StartText& in) {
      return std::pair{read_posix_start_text(in.shell, in.text.text(), in.file), true};
    })};
  }

  Issues shell_validate(const ShellApplyRequest& request) const override { return validate_shell_request(request); }

  Result<PlannedComponent> shell_render_block(const ShellApplyRequest& request) const override {
    if (auto dir = require_home(); !dir) return std::unexpected(dir.error());
    auto body = render_posix_block(shell_, request);
    if (!body) return std::unexpected(body.error());
    const Flavor& f = flavor_of(shell_);
    PlannedComponent component;
    component.files.push_back(PlannedFile{start_file_, lib::lang_text(f.description_german, f.description_english),
                                          managed::ManagedBlock{std::move(*body), "#"}});
    return component;
  }

  std::optional<std::string> shell_prompt_init_line(std::string_view prompt_tool) const override {
    if (prompt_tool != "starship") return std::nullopt;
    return std::string(flavor_of(shell_).init_line);
  }

  std::string shell_export_line(std::string_view name, std::string_view value) const override {
    return fmt::format("export {}={}", name, quote_posix_word(value));
  }

  Result<void> shell_write_file(std::string_view content) const override {
    auto dir = require_home();
    if (!dir) return std::unexpected(dir.error());
    std::error_code ec;
    std::filesystem::create_directories(*dir, ec);
    if (ec) return std::unexpected(lib::AppError::from_error_code(ec));
    return lib::atomic_write(start_file_, content);
  }

  std::vector<Path> shell_files() const override { return {start_file_}; }

 private:
  // Without a known home folder the start file would be a relative path: refuse it before
  // anything is read, rendered or written.
  Result<Path> require_home() const { return lib::require_absolute_dir(start_file_.parent_path()); }

  PosixShell shell_;
  Path start_file_;
};

}  // namespace

Result<std::string> render_posix_block(PosixShell shell, const ShellApplyRequest& r) {
  const Flavor& f = flavor_of(shell);
  const Issues issues = validate_shell_request(r);
  if (design::validation::has_errors(issues))
    return std::unexpected(lib::AppError::validation_failed(design::validation::localized(
        f.failure_german, f.failure_english, design::validation::errors_debug_list(issues))));

  const bool fetch = has_integration(r, "fastfetch");
  const bool alias = fetch || has_integration(r, "fastfetch-alias");

  std::string text(f.header);
  for (const auto& [name, value] : r.aliases) text += fmt::format("alias {}={}\n", name, quote_posix_word(value));
  for (const auto& [name, value] : r.env_vars) text += fmt::format("export {}={}\n", name, quote_posix_word(value));

  std::string interactive;
  if (alias || r.prompt_hook) interactive += detection_block();
  if (r.prompt_hook == "starship") interactive += f.starship_start;
  if (r.animation_player) interactive += render_startup_animation_call(*r.animation_player);
  else if (fetch) interactive += f.fetch_launcher;
  if (alias) interactive += f.fetch_alias;
  if (r.situation_colors) interactive += situation_section(f, *r.situation_colors);

  if (!interactive.empty()) {
    text += "case $- in\n    *i*)\n";
    text += indent_lines(interactive, "        ");
    text += "        ;;\nesac\n";
  }
  return text;
}

ShellApplyRequest read_posix_start_text(PosixShell shell, std::string_view text, const Path& start_file) {
  const Flavor& f = flavor_of(shell);
  ShellApplyRequest r;
  r.shell_id = std::string(f.id);
  r.config_path = start_file;
  auto split = managed::split_at_managed_block(text, "#");
  if (!split) {
    r.unmanaged_text = std::string(text);
    return r;
  }
  for (std::string_view line : trimmed_lines(split->body)) {
    if (line.find(f.read_marker) != std::string_view::npos) {
      r.prompt_hook = "starship";
    } else if (line.starts_with(kPosixFetchAlias) && (line.find("zarnwick-fetch") != std::string_view::npos ||
                                                         line.find("ZARNWICK_FETCH_BIN") != std::string_view::npos)) {
      add_integration(r, "fastfetch-alias");
    } else if (line == "fastfetch" || line.starts_with("fastfetch ") || line == "zarnwick-fetch" ||
               line == "\"$HOME/.local/bin/zarnwick-fetch\"") {
      add_integration(r, "fastfetch");
    } else if (line.size() < 6 || line.find("$__zw_base/") != std::string_view::npos) {
      continue;
    } else if (line.starts_with("alias ")) {
      auto def = parse_alias_definition(line.substr(6));
      if (!def) continue;
      if (def->first == "fastfetch" && (def->second.find("zarnwick-fetch") != std::string::npos ||
                                        def->second.find("ZARNWICK_FASTFETCH_CONFIG") != std::string::npos))
        continue;
      r.aliases[def->first] = def->second;
    } else if (line.starts_with("export ")) {
      if (auto var = parse_export_assignment(line.substr(7))) r.env_vars[var->first] = var->second;
    }
  }
  if (auto player = find_animation_player_call(split->body, unquote_posix_single)) r.animation_player = Path(*player);
  r.unmanaged_text = split->before + split->after;
  return r;
}

}  // namespace zarnwick::adapters::shells

namespace zarnwick::adapters {

std::shared_ptr<const ShellAdapter> make_bash_adapter(const StartFileAdapterData& data) {
  return std::make_shared<const shells::PosixShellAdapter>(shells::PosixShell::Bash, data.start_file);
}

std::shared_ptr<const ShellAdapter> make_zsh_adapter(const StartFileAdapterData& data) {
  return std::make_shared<const shells::PosixShellAdapter>(shells::PosixShell::Zsh, data.start_file);
}

}  // namespace zarnwick::adapters
