// The status facts as label and value pairs, read from the system status reply.
import { isObject, num, str, strList } from "../../design/values";
import type { TextLookup } from "../../i18n";

export interface StatusRow {
  id: string;
  label: string;
  value: string;
}

/** "name (version)", the version only when there is one. */
const withVersion = (name: string, version: string | null) => (version ? `${name} (${version})` : name);

export function statusRows(status: unknown, t: TextLookup): StatusRow[] {
  const s = isObject(status) ? status : {};
  const program = (installed: string, version: string) =>
    s[installed] === true ? t("statusDialog.installed", { version: str(s[version]) || "ok" }) : t("statusDialog.missing");
  const terminals = strList(s.installed_terminals) ?? [];
  return [
    { id: "app-version", label: t("statusDialog.appVersion"), value: str(s.app_version) ?? "—" },
    {
      id: "active-terminal",
      label: t("statusDialog.activeTerminal"),
      value: withVersion(str(s.terminal_name) || "—", str(s.terminal_version)),
    },
    {
      id: "installed-terminals",
      label: t("statusDialog.installedTerminals"),
      value: terminals.length > 0 ? terminals.join(", ") : t("statusDialog.none"),
    },
    { id: "shell", label: t("statusDialog.shell"), value: withVersion(str(s.shell_name) || "—", str(s.shell_version)) },
    { id: "starship", label: "Starship", value: program("starship_installed", "starship_version") },
    { id: "fastfetch", label: "Fastfetch", value: program("fastfetch_installed", "fastfetch_version") },
    {
      id: "original-state",
      label: t("statusDialog.originalState"),
      value:
        s.ist_captured === true
          ? t("statusDialog.istSaved", { count: num(s.ist_file_count) ?? 0 })
          : t("statusDialog.istNotCaptured"),
    },
    {
      id: "drafts-timeline",
      label: t("statusDialog.draftsTimeline"),
      value: t("statusDialog.draftsTimelineValue", {
        drafts: num(s.my_designs_count) ?? 0,
        states: num(s.timeline_count) ?? 0,
      }),
    },
  ];
}
