// How failures and short confirmations reach the user.
export { errorText } from "./errorText";
export { ErrorToast, ERROR_TOAST_MS, type ErrorToastProps } from "./ErrorToast";
export { Toast, TOAST_MS, type ToastMessage, type ToastProps } from "./Toast";
