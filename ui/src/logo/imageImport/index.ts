// Converting a picture into character art for the logo's own art.
export { ImageToBlocksImporter, IMAGE_CHOOSER_TYPES, isImageFile, type ImageToBlocksImporterProps } from "./ImageToBlocksImporter";
export { decodeImageForBlocks, ImageDecodeError, type DecodedImage, type DecodeFailureKey } from "./decode";
export {
  blockPixelHeight,
  imageToBlocks,
  reduceLineColors,
  BLOCK_STYLES,
  DEFAULT_LINE_COLOR,
  MAX_IMAGE_BYTES,
  MAX_PICTURE_PIXELS,
  type BlockOptions,
  type BlockResult,
  type BlockStyle,
  type PixelBuffer,
} from "./blocks";
