export { errorText } from "./errorText";
export { ErrorToast, type ErrorToastProps } from "./ErrorToast";
export { Toast, type ToastMessage, type ToastProps } from "./Toast";
