export { Menu, type MenuEntry, type MenuProps } from "./Menu";
export { LanguageToggle } from "./LanguageToggle";
export { WindowControls } from "./WindowControls";
export { CanvasHeader, chosenTerminal, terminalButtonName } from "./CanvasHeader";
