// The logo zone's inspector and its start animation control.
export { LogoZone, type LogoZoneProps } from "./LogoZone";
export { AnimationControl, ANIMATION_KINDS, type AnimationControlProps } from "./AnimationControl";
