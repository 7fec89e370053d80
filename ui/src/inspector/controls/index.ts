// The shared controls every zone inspector is built from.
export { Button, type ButtonProps, type ButtonVariant } from "./Button";
export { ColorField, type ColorFieldProps } from "./ColorField";
export { RangeField, type RangeFieldProps } from "./RangeField";
export { ToggleSwitch, type ToggleSwitchProps } from "./ToggleSwitch";
export {
  ChipGroup,
  SegmentedControl,
  type ChipGroupProps,
  type ChipOption,
  type SegmentedControlProps,
  type SegmentOption,
} from "./OptionGroup";
export { SortableList, type SortableItem, type SortableListProps } from "./SortableList";
export { CommitInput, type CommitInputProps } from "./CommitInput";
export { DropZone, type DropZoneProps } from "./DropZone";
export { ZoneFileImport, type ZoneFileImportProps } from "./ZoneFileImport";
export {
  ZONE_IMPORT_MAX_BYTES,
  readZoneImportResult,
  normalizeColorText,
  type ImportZone,
  type ZoneImportResult,
} from "./rules";
