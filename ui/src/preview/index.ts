export { PreviewStage, type PreviewStageProps, type StarshipModuleInfo, type FetchModuleInfo } from "./PreviewStage";
export {
  animationPlayback,
  createAnimationPlayback,
  useAnimationFrame,
  type AnimationPlayback,
  type AnimationPreview,
  type AnimationLines,
  type AnimationRun,
} from "./animation";
