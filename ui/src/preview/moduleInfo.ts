// The catalogue's prompt segments and fastfetch modules as the preview draws them: shared by the
// stage and the zones and line builders it draws with.

/** A prompt segment as the catalogue lists it. */
export interface StarshipModuleInfo {
  id: string;
  icon: string;
  text: string;
}

/** A fastfetch module as the catalogue lists it. */
export interface FetchModuleInfo {
  id: string;
  label: string;
  ff_key: string;
  icon: string;
  has_key: boolean;
  val: string;
  pct?: number | null;
}
