import { untitledTrimmed, type ZoneId } from "../design/compare";
import { isObject } from "../design/values";

/** The view members of each zone that the live system reads back as well. */
const LIVE_FIELDS: Record<ZoneId, readonly string[]> = {
  background: ["bg", "fg", "ansi", "opacity", "blur", "hide_decorations", "background_image"],
  fontCursor: ["font_family", "font_size", "cursor_style", "line_height_percent", "letter_spacing_px", "cursor_blink", "cursor_trail"],
  logo: ["show_logo", "logo_style", "logo_small", "logo_distro", "logo_color", "logo_gradient_to", "logo_width", "logo_type"],
  sysinfo: [
    "show_sysinfo", "sysinfo_style", "sysinfo_modules", "sysinfo_color", "run_at_start", "bar_mode", "bar_style",
    "tree_prefixes", "group_box", "group_titles", "group_colors", "sysinfo_value_color", "item_key_colors",
    "item_value_colors", "item_labels", "show_sysinfo_icons", "sysinfo_separator", "align_values", "align_gap",
    "show_temps", "bar_traffic_light",
  ],
  prompt: ["segments", "separator", "add_newline", "short_dir"],
};

const folded = (v: unknown): unknown => {
  if (typeof v === "string") return v.trim().toLowerCase();
  if (typeof v === "number") return Math.round(v * 100);
  if (Array.isArray(v)) return v.map(folded);
  if (isObject(v)) return Object.fromEntries(Object.keys(v).sort().map((k) => [k, folded(v[k])]));
  return v;
};

/**
 * Whether the draft sets a value of the zone that the live system shows otherwise, as the view
 * holds both sides; a value the draft leaves unset follows the live one and differs in nothing.
 */
export function zoneDiffersFromLive(zone: ZoneId, view: Record<string, unknown> | undefined): boolean {
  if (!view) return false;
  return LIVE_FIELDS[zone].some((field) => {
    const draft = view[`draft_${field}`];
    // A draft without a palette of its own sends an empty one.
    if (draft === undefined || draft === null || (Array.isArray(draft) && draft.length === 0)) return false;
    const live = view[`live_${field}`] ?? null;
    const read = field === "group_titles" ? (t: unknown) => untitledTrimmed(t as string[]) : folded;
    return JSON.stringify(read(draft)) !== JSON.stringify(read(live));
  });
}

