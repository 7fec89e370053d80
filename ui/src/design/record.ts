import { bool, isObject, num, pick, str, strList, strMap } from "./values";

export interface BackgroundImage {
  path: string;
  fit: string | null;
  visibility: number | null;
  position: string | null;
  linear: boolean | null;
  tintGaps: boolean | null;
  flip: string | null;
}

export interface BarStyle {
  elapsed: string | null;
  total: string | null;
  width: number | null;
  border_left: string | null;
  border_right: string | null;
  color_elapsed: string | null;
  color_total: string | null;
  color_border: string | null;
}

export interface AnimationState {
  kind: string;
  speed: number;
  repetitions: number;
  transition: string;
  show_sysinfo: boolean;
  play_at_start: boolean;
  sysinfo_runs_at_start: boolean;
  live_on: boolean;
  dirty: boolean;
  notice: string | null;
}

/** The fetch extras as the view writes them: only set members. */
export interface FetchExtras {
  logo_position?: string;
  logo_preserve_aspect_ratio?: boolean;
  logo_spin?: boolean;
  logo_spin_speed?: number;
  logo_spin_tilt?: number;
  key_language?: string;
  size_binary_prefix?: string;
  size_ndigits?: number;
  space_before_unit?: string;
  trailing_zeros?: string;
  disk_health?: boolean;
  show_empty_ram_slots?: boolean;
  show_all_ips?: boolean;
}

export type Capabilities = Record<string, unknown>;

/** One prompt rule as the view writes it: module, show, min_seconds. */
export type PromptRule = Record<string, unknown>;

export interface WorkingDesign {
  id: string;
  name: string;
  terminal: string;
  terminalId: string;
  bg: string;
  fg: string;
  accent: string;
  symbolColor: string | null;
  segBackgrounds: Record<string, string>;
  logoColor: string;
  logoColorOwn: boolean;
  sysinfoColorOwn: boolean;
  logoGradientTo: string | null;
  sysinfoColor: string;
  valueColor: string | null;
  segColors: Record<string, string>;
  segments: string[];
  protectedModules: string[];
  promptOrder: string[];
  font: string;
  fontFamily: string;
  fontSize: number;
  cursorStyle: string;
  lineHeightPercent: number;
  letterSpacingPx: number;
  cursorBlink: boolean;
  cursorTrail: boolean;
  showLogo: boolean;
  logoStyle: string;
  logoText: string;
  logoLetterStyle: string;
  logoSmall: boolean;
  logoDistro: string | null;
  logoPreviewText: string | null;
  logoType: string;
  /** The image logo's width in columns; null while the file sets none (fastfetch then sizes the picture). */
  logoWidth: number | null;
  logoLineColors: string[] | null;
  logoImagePath: string | null;
  logoImageDataUrl: string | null;
  showSysinfo: boolean;
  sysinfoStyle: string;
  sysinfoModules: string[] | null;
  sysinfoSeparator: string;
  sysinfoSeparatorOwn: boolean;
  alignValues: boolean;
  alignGap: number;
  showTemps: boolean;
  barTrafficLight: boolean;
  showSysinfoIcons: boolean;
  itemKeyColors: Record<string, string>;
  itemValueColors: Record<string, string>;
  itemLabels: Record<string, string>;
  itemIcons: Record<string, string>;
  groupBox: string;
  groupTitles: string[];
  groupColors: string[];
  runAtStart: boolean;
  opacity: number;
  blur: boolean;
  addNewline: boolean;
  transient: boolean;
  promptTwoLine: boolean;
  promptSymbol: string | null;
  promptRules: PromptRule[];
  segmentSymbols: Record<string, string>;
  animation: AnimationState;
  cursorColor: string | null;
  /** The palette's cursor, which the terminal gets while no colour of its own is set. */
  paletteCursor: string | null;
  ansi: string[];
  padding: number | null;
  hideDecorations: boolean;
  shortDir: boolean;
  promptOwnFormat: boolean;
  /** The entries of the user's fastfetch modules array when it holds more than the design keeps. */
  fetchEntriesOverLimit: number | null;
  rightPrompt: string | null;
  backgroundImage: BackgroundImage | null;
  backgroundImageDataUrl: string | null;
  separator: string;
  barMode: string;
  barModeOwn: boolean;
  barStyle: BarStyle | null;
  treePrefixes: boolean;
  ffExtras: FetchExtras | null;
  demoCmd: string;
  capabilities: Capabilities;
  /**
   * The view the record was built from. Its draft side tells what the draft itself holds: where
   * the draft sets nothing the record shows the live value, which an undo must not write back.
   */
  source?: Record<string, unknown>;
}

export interface BuildOptions {
  id: string;
  name: string;
  demoCmd?: string;
}

const RIGHT_PROMPTS = ["time", "cmd_duration", "status"];
const BAR_STYLE_KEYS = [
  "elapsed",
  "total",
  "width",
  "border_left",
  "border_right",
  "color_elapsed",
  "color_total",
  "color_border",
] as const;
const EXTRA_TEXTS = ["logo_position", "key_language", "size_binary_prefix", "space_before_unit", "trailing_zeros"] as const;
const EXTRA_NUMBERS = ["logo_spin_speed", "logo_spin_tilt", "size_ndigits"] as const;
const EXTRA_FLAGS = ["logo_preserve_aspect_ratio", "logo_spin", "disk_health", "show_empty_ram_slots", "show_all_ips"] as const;

/** The CSS font list for a family: characters that could leave the quoted name are dropped. */
export function cssFontList(family: string): string {
  const clean = family.replace(/['"\\;{}]/g, "");
  return `'${clean}', var(--zw-symbol-font, ui-monospace), ui-monospace, monospace`;
}

function readBarStyle(v: unknown): BarStyle | null {
  if (!isObject(v)) return null;
  const out = {} as Record<string, string | number | null>;
  for (const k of BAR_STYLE_KEYS) out[k] = k === "width" ? num(v[k]) : str(v[k]);
  return out as unknown as BarStyle;
}

function readExtras(v: unknown): FetchExtras | null {
  if (!isObject(v)) return null;
  const out: Record<string, unknown> = {};
  for (const k of EXTRA_TEXTS) if (str(v[k]) !== null) out[k] = v[k];
  for (const k of EXTRA_NUMBERS) if (num(v[k]) !== null) out[k] = v[k];
  for (const k of EXTRA_FLAGS) if (bool(v[k]) !== null) out[k] = v[k];
  return out as FetchExtras;
}

function readBackgroundImage(v: unknown): BackgroundImage | null {
  if (!isObject(v)) return null;
  const path = str(v.path);
  if (path === null) return null;
  return {
    path,
    fit: str(v.fit),
    visibility: num(v.visibility),
    position: str(v.position),
    linear: bool(v.linear),
    tintGaps: bool(v.tint_gaps),
    flip: str(v.flip),
  };
}

function readAnimation(v: unknown): AnimationState {
  const a = isObject(v) ? v : {};
  return {
    kind: str(a.kind) ?? "none",
    speed: num(a.speed) ?? 1,
    repetitions: num(a.repetitions) ?? 1,
    transition: str(a.transition) ?? "direct",
    show_sysinfo: bool(a.show_sysinfo) ?? false,
    play_at_start: bool(a.play_at_start) ?? false,
    sysinfo_runs_at_start: bool(a.sysinfo_runs_at_start) ?? false,
    live_on: bool(a.live_on) ?? false,
    dirty: bool(a.dirty) ?? false,
    notice: str(a.notice),
  };
}

const nonEmptyMap = (m: Record<string, string> | null) => (m && Object.keys(m).length > 0 ? m : null);

/** The most entries the design holds of a user's fastfetch modules array. */
export const FETCH_ITEM_LIMIT = 48;

/** The flat record every screen reads, from one terminal's live/draft view. */
export function buildWorkingDesign(view: unknown, capabilities: unknown, options: BuildOptions): WorkingDesign {
  const v = isObject(view) ? view : {};
  const both = <T>(read: (x: unknown) => T | null, field: string) => pick(read, v[`draft_${field}`], v[`live_${field}`]);
  const present = (field: string) => v[field] !== undefined && v[field] !== null;

  const terminalId = (str(v.terminal_id) ?? "").toLowerCase();
  const accent = both(str, "accent") ?? "#d97736";
  const logoColor = both(str, "logo_color");
  const sysinfoColor = both(str, "sysinfo_color");
  const separatorSet = both(str, "sysinfo_separator");
  const barMode = both(str, "bar_mode");
  const fontFamily = both(str, "font_family") ?? "JetBrains Mono";
  const prompt = isObject(v.draft_prompt) ? v.draft_prompt : {};
  const rightPrompt = both(str, "right_prompt");
  const lineColors = strList(v.draft_logo_line_colors);

  return {
    id: options.id,
    name: options.name,
    terminal: terminalId ? terminalId[0].toUpperCase() + terminalId.slice(1) : "",
    terminalId,
    bg: both(str, "bg") ?? "#11141a",
    fg: both(str, "fg") ?? "#e5e9f0",
    accent,
    symbolColor: str(v.symbol_color),
    segBackgrounds: strMap(v.seg_backgrounds) ?? {},
    logoColor: logoColor ?? accent,
    logoColorOwn: logoColor !== null,
    sysinfoColorOwn: sysinfoColor !== null,
    logoGradientTo:
      present("draft_logo_style") || present("draft_logo_color") || present("draft_logo_gradient_to")
        ? str(v.draft_logo_gradient_to)
        : str(v.live_logo_gradient_to),
    sysinfoColor: sysinfoColor ?? accent,
    valueColor: both(str, "sysinfo_value_color"),
    segColors: nonEmptyMap(strMap(v.draft_seg_colors)) ?? strMap(v.live_seg_colors) ?? {},
    segments: both(strList, "segments") ?? ["user", "dir", "git"],
    protectedModules: strList(v.protected_modules) ?? [],
    promptOrder: strList(v.prompt_order) ?? [],
    font: cssFontList(fontFamily),
    fontFamily,
    fontSize: both(num, "font_size") ?? 14,
    cursorStyle: both(str, "cursor_style") ?? "block",
    lineHeightPercent: both(num, "line_height_percent") ?? 100,
    letterSpacingPx: both(num, "letter_spacing_px") ?? 0,
    cursorBlink: both(bool, "cursor_blink") ?? true,
    cursorTrail: both(bool, "cursor_trail") ?? false,
    showLogo: both(bool, "show_logo") ?? true,
    logoStyle: both(str, "logo_style") ?? "minimal",
    logoText: both(str, "logo_text") ?? "",
    logoLetterStyle: str(v.draft_logo_letter_style) ?? "block",
    logoSmall: both(bool, "logo_small") ?? false,
    logoDistro:
      present("draft_logo_style") || present("draft_logo_small") ? str(v.draft_logo_distro) : str(v.live_logo_distro),
    logoPreviewText: str(v.draft_logo_preview),
    logoType: both(str, "logo_type") ?? "auto",
    logoWidth: both(num, "logo_width"),
    logoLineColors: lineColors && lineColors.length > 0 ? [...lineColors] : null,
    logoImagePath: str(v.draft_logo_image_path),
    logoImageDataUrl: null,
    showSysinfo: both(bool, "show_sysinfo") ?? true,
    sysinfoStyle: both(str, "sysinfo_style") ?? "standard",
    sysinfoModules: both(strList, "sysinfo_modules"),
    sysinfoSeparator: separatorSet ?? ": ",
    sysinfoSeparatorOwn: separatorSet !== null,
    alignValues: both(bool, "align_values") ?? false,
    alignGap: both(num, "align_gap") ?? 0,
    showTemps: both(bool, "show_temps") ?? false,
    barTrafficLight: both(bool, "bar_traffic_light") ?? false,
    showSysinfoIcons: both(bool, "show_sysinfo_icons") ?? false,
    itemKeyColors: nonEmptyMap(strMap(v.draft_item_key_colors)) ?? strMap(v.live_item_key_colors) ?? {},
    itemValueColors: nonEmptyMap(strMap(v.draft_item_value_colors)) ?? strMap(v.live_item_value_colors) ?? {},
    itemLabels: { ...(both(strMap, "item_labels") ?? {}) },
    itemIcons: { ...(strMap(v.draft_item_icons) ?? {}) },
    groupBox: both(str, "group_box") ?? "none",
    groupTitles: both(strList, "group_titles") ?? [],
    groupColors: both(strList, "group_colors") ?? [],
    runAtStart: both(bool, "run_at_start") ?? false,
    opacity: both(num, "opacity") ?? 1,
    blur: both(bool, "blur") ?? false,
    addNewline: both(bool, "add_newline") ?? true,
    transient: both(bool, "transient") ?? true,
    promptTwoLine: bool(prompt.two_line) ?? false,
    promptSymbol: str(prompt.symbol),
    promptRules: Array.isArray(prompt.rules) ? prompt.rules.filter(isObject).map((r) => ({ ...r })) : [],
    segmentSymbols: strMap(prompt.segment_symbols) ?? {},
    animation: readAnimation(v.draft_animation),
    cursorColor: str(v.draft_cursor_color),
    paletteCursor: str(v.draft_palette_cursor),
    ansi: strList(v.draft_ansi) ?? [],
    padding: num(v.draft_padding),
    hideDecorations: both(bool, "hide_decorations") ?? false,
    shortDir: both(bool, "short_dir") ?? false,
    promptOwnFormat: bool(v.live_prompt_own_format) ?? false,
    fetchEntriesOverLimit: num(v.live_fetch_entries_over_limit),
    rightPrompt: rightPrompt !== null && RIGHT_PROMPTS.includes(rightPrompt) ? rightPrompt : null,
    backgroundImage:
      v.draft_background_image_cleared === true
        ? null
        : readBackgroundImage(isObject(v.draft_background_image) ? v.draft_background_image : v.live_background_image),
    backgroundImageDataUrl: null,
    separator: both(str, "separator") ?? "none",
    barMode: barMode ?? "number",
    barModeOwn: barMode !== null,
    barStyle: readBarStyle(isObject(v.draft_bar_style) ? v.draft_bar_style : v.live_bar_style),
    treePrefixes: both(bool, "tree_prefixes") ?? false,
    ffExtras: readExtras(isObject(v.draft_ff_extras) ? v.draft_ff_extras : v.live_ff_extras),
    demoCmd: options.demoCmd ?? "fastfetch",
    capabilities: isObject(capabilities) ? capabilities : {},
    source: v,
  };
}

/** A capability is possible when it is reported and its status is not "unsupported". */
export function capabilityPossible(capabilities: Capabilities, key: string): boolean {
  const entry = capabilities[key];
  if (entry === undefined || entry === null) return false;
  const status = isObject(entry) ? entry.status : entry;
  return status !== "unsupported";
}

export const lineHeightAdjustable = (c: Capabilities) => capabilityPossible(c, "font_line_height");
export const letterSpacingAdjustable = (c: Capabilities) => capabilityPossible(c, "font_letter_spacing");
export const backgroundImagePossible = (c: Capabilities) => capabilityPossible(c, "background_image");
export const backgroundImageOptionPossible = (c: Capabilities, option: string) =>
  capabilityPossible(c, `background_image_${option}`);

/** The cursor the terminal gets: the design's own colour, else the palette's cursor, else the text colour. */
export const shownCursorColor = (d: Pick<WorkingDesign, "cursorColor" | "paletteCursor" | "fg">): string =>
  d.cursorColor || d.paletteCursor || d.fg;

/** The longest design name the backend takes, counted in characters (code points) after trimming. */
export const DESIGN_NAME_MAX_CHARS = 80;
export const designNameLength = (name: string) => [...name.trim()].length;
