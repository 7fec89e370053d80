/** The monospace face the page bundles: every card can draw with it without asking the system. */
export const BUNDLED_MONO = "JetBrains Mono Variable";

/** The families of a CSS font list, in order, without their quotes. */
export function fontFamilies(list: string): string[] {
  const out: string[] = [];
  for (const raw of list.match(/("[^"]*"|'[^']*'|[^,]+)/g) ?? []) {
    const family = raw.trim().replace(/^(["'])(.*)\1$/, "$2").trim();
    if (family) out.push(family);
  }
  return out;
}

/**
 * The font list a card draws with: of the wanted families only those the system has installed
 * (`installed`, from the backend's font list; none known yet counts as none), then the bundled
 * face. A family that is not installed would send the engine looking for it for every card.
 */
export function drawableFonts(wanted: string | null | undefined, installed: readonly string[] | null): string {
  const have = new Set((installed ?? []).map((f) => f.toLowerCase()));
  const named = new Set([BUNDLED_MONO.toLowerCase()]);
  const kept: string[] = [];
  for (const family of fontFamilies(wanted ?? "")) {
    const key = family.toLowerCase();
    if (!have.has(key) || named.has(key)) continue;
    named.add(key);
    kept.push(family);
  }
  return [...kept, BUNDLED_MONO].map((f) => `"${f.replace(/["\\]/g, "")}"`).join(", ");
}
