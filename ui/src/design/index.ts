export * from "./record";
export * from "./machine";
export * from "./masking";
export * from "./samples";
export * from "./fastfetchArgs";
export * from "./compare";
export * from "./displayNames";
