export { PreviewStage, type PreviewStageProps, type StarshipModuleInfo, type FetchModuleInfo } from "./PreviewStage";
