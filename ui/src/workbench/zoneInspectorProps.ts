// What the zone panel hands each zone's inspector; apart from the panel, which mounts them.
import type { WorkingDesign } from "../design";
import type { FetchModuleInfo, StarshipModuleInfo } from "../preview/moduleInfo";
import type { WorkbenchZoneId } from "./zones";

/** What every zone inspector gets from the panel. */
export interface ZoneInspectorProps {
  zoneId: WorkbenchZoneId;
  design: WorkingDesign;
  baseline: WorkingDesign | null;
  appliedThisSession: boolean;
  terminalName: string;
  palettePresets: readonly unknown[];
  /** The prompt segment picked in the preview; null for the plain prompt zone. */
  segmentId: string | null;
  fastfetchModules: readonly FetchModuleInfo[];
  starshipModules: readonly StarshipModuleInfo[];
  disks: readonly unknown[];
  forceAdvancedOpen: boolean;
  onClose: () => void;
  refreshDraft: () => Promise<void>;
  onError: (error: unknown) => void;
  onToast: (text: string) => void;
  /** Hands the preview the picture of the background image the draft now holds (null: none). */
  showBackgroundPicture?: (dataUrl: string | null) => void;
  /** Whether the current distribution logo has a small variant; true until known. */
  distroSmallAvailable?: boolean;
  /** Hands the preview its logo picture. */
  showLogoImage?: (dataUrl: string | null) => void;
  /** Clears the page shell's error banner. */
  clearError?: () => void;
}
