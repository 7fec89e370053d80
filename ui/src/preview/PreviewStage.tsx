import type { MachineValues, WorkingDesign } from "../design";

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

export interface PreviewStageProps {
  design: WorkingDesign;
  /** The distribution's logo as text, when known. */
  distroLogoText: string | null;
  starshipModules: StarshipModuleInfo[];
  fastfetchModules: FetchModuleInfo[];
  /** The chosen terminal's display name, as the catalogue gives it. */
  terminalName: string;
  activeZone: string | null;
  inspectorOpen: boolean;
  onSelectZone: (zone: string) => void;
  /** None while sample data is on or no identity is known. */
  machine: MachineValues | null;
}

export function PreviewStage(props: PreviewStageProps) {
  return <div id="terminal-canvas" data-terminal={props.terminalName} />;
}
