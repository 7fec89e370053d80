/** A built-in preset as the design catalogue lists it. */
export interface CataloguePreset {
  id: string;
  name: string;
  terminal: string;
  bg: string;
  fg: string;
  accent: string;
  /** A CSS font list. */
  font: string;
  font_size: number;
  cursor_style: string;
  segments: string[];
  seg_colors: Record<string, string>;
  logo_color: string;
  sysinfo_color: string;
  show_logo: boolean;
  show_sysinfo: boolean;
  sysinfo_style: string;
  demo_cmd: string;
}
