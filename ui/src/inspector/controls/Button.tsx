import "./controls.css";
import type { ButtonHTMLAttributes } from "react";

export type ButtonVariant = "primary" | "secondary" | "quiet";

const VARIANT_CLASS: Record<ButtonVariant, string> = {
  primary: "zw-btn primary",
  secondary: "zw-btn",
  quiet: "zw-btn quiet",
};

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
}

/** The page's plain button; the variants differ only in their style classes. */
export function Button({ variant = "secondary", className, type = "button", ...rest }: ButtonProps) {
  const classes = className ? `${VARIANT_CLASS[variant]} ${className}` : VARIANT_CLASS[variant];
  return <button type={type} className={classes} {...rest} />;
}
