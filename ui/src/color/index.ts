// Colour rules of the page: contrast checks and repair, tones, complements and gradients.
export { gradient } from "./color";
