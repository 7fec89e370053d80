export { PreviewStage, type PreviewStageProps } from "./PreviewStage";
export type { FetchModuleInfo, StarshipModuleInfo } from "./moduleInfo";
export {
  animationPlayback,
  createAnimationPlayback,
  useAnimationFrame,
  type AnimationPlayback,
  type AnimationPreview,
  type AnimationLines,
  type AnimationRun,
} from "./animation";
