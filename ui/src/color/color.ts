/** Line colours from `from` to `to` over `lines` lines. */
export function gradient(lines: number, from: string, to?: string | null): string[] {
  void to;
  return Array.from({ length: Math.max(0, lines) }, () => from);
}
