// Why a control is missing for the chosen terminal, and the one rule every zone applies to its
// capability-bound controls.
import { capabilityPossible, type WorkingDesign } from "../design";
import { isObject } from "../design/values";
import type { TextLookup } from "../i18n";

export interface UnsupportedEntry {
  /** The capability's feature id. */
  id: string;
  label: string;
  reason: string;
}

const FIXED_KEYS: Record<string, string> = {
  opacity_support: "capabilities.opacity_unsupported",
  cursor_trail: "capabilities.cursor_trail_unsupported",
  cursor_shape: "capabilities.cursor_shape_unsupported",
  custom_palette: "capabilities.custom_palette_unsupported",
  padding: "capabilities.padding_unsupported",
  cursor_color: "capabilities.cursor_color_unsupported",
  cursor_blink: "capabilities.cursor_blink_unsupported",
  font_custom: "capabilities.font_custom_unsupported",
  prompt_starship: "capabilities.prompt_starship_unsupported",
  background_image: "capabilities.background_image_unsupported",
  fastfetch_support: "capabilities.fastfetch_unsupported",
};

// For these the backend's own reason is the better text; the fixed one covers a blank reason.
const OWN_REASON_KEYS: Record<string, string> = {
  hide_decorations: "capabilities.hide_decorations_unsupported",
  font_line_height: "capabilities.font_spacing_unsupported",
  font_letter_spacing: "capabilities.font_spacing_unsupported",
};

function blurKey(reason: string): string {
  const r = reason.toLowerCase();
  // A window rule wins: it is what the user can actually do, compositor or not.
  if (r.includes("window-rule") || r.includes("window rule")) return "capabilities.blur_window_rules";
  if (r.includes("compositor") || r.includes("kwin") || r.includes("wayland")) return "capabilities.blur_compositor";
  return "capabilities.blur_unsupported";
}

/** The text that explains why the control of `feature` is missing for `terminal`. */
export function capabilityReason(feature: string, terminal: string, reason: string | null | undefined, t: TextLookup): string {
  const own = (reason ?? "").trim();
  if (feature === "blur_support") return t(blurKey(own), { terminal });
  const ownKey = OWN_REASON_KEYS[feature];
  if (ownKey) return own !== "" ? own : t(ownKey, { terminal });
  return t(FIXED_KEYS[feature] ?? "capabilities.generic_unsupported", { terminal });
}

/** One capability-bound control (or set of controls) of a zone. */
export interface GatedControl {
  feature: string;
  /** The control's label, shown in the unsupported list. */
  label: string;
  /** How many of the zone's advanced controls disappear with it. */
  advanced?: number;
}

export interface CapabilityOutcome {
  /** Whether the control of a feature is drawn. */
  drawn: (feature: string) => boolean;
  unsupported: UnsupportedEntry[];
  /** The advanced controls that disappeared; the zone lowers its advanced count by this. */
  advancedHidden: number;
}

const reasonOf = (design: Pick<WorkingDesign, "capabilities">, feature: string): string => {
  const entry = design.capabilities[feature];
  return isObject(entry) && typeof entry.reason === "string" ? entry.reason : "";
};

/**
 * The capability rule: a control is drawn unless its feature is unsupported; each hidden one
 * gets an entry in the unsupported list and takes its advanced controls out of the count.
 */
export function capabilityControls(
  design: Pick<WorkingDesign, "capabilities">,
  terminal: string,
  controls: readonly GatedControl[],
  t: TextLookup,
): CapabilityOutcome {
  const hidden = new Set<string>();
  const unsupported: UnsupportedEntry[] = [];
  let advancedHidden = 0;
  for (const control of controls) {
    if (capabilityPossible(design.capabilities, control.feature)) continue;
    hidden.add(control.feature);
    unsupported.push({
      id: control.feature,
      label: control.label,
      reason: capabilityReason(control.feature, terminal, reasonOf(design, control.feature), t),
    });
    advancedHidden += control.advanced ?? 0;
  }
  return { drawn: (feature) => !hidden.has(feature), unsupported, advancedHidden };
}
