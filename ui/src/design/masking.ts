export const MASKED_ADDRESS = "192.0.2.1";
export const MASKED_HOST = "rechner";
export const MASKED_USER = "nutzer";

const OCTET = "(?:25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)";
const IPV4 = new RegExp(`(?<![\\d.])${OCTET}(?:\\.${OCTET}){3}(?!\\d|\\.\\d)`, "g");

const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

export interface IdentityNames {
  user?: string | null;
  host?: string | null;
}

/** Hides addresses, the host and the user in a screenshot text; names match literally. */
export function maskIdentity(text: string, identity: IdentityNames): string {
  let out = text.replace(IPV4, MASKED_ADDRESS);
  const pairs: Array<[string, string]> = [
    [identity.host ?? "", MASKED_HOST],
    [identity.user ?? "", MASKED_USER],
  ];
  pairs.sort((a, b) => b[0].trim().length - a[0].trim().length);
  for (const [real, replacement] of pairs) {
    const name = real.trim();
    if ([...name].length < 2) continue;
    const pattern = new RegExp(`(?<![\\p{L}\\p{N}_])${escapeRegExp(name)}(?![\\p{L}\\p{N}_])`, "giu");
    out = out.replace(pattern, () => replacement);
  }
  return out;
}
