import { act, fireEvent } from "@testing-library/react";

/** Lets the fake transport's replies and the effects they start run to their end. */
export const settle = () => act(() => new Promise<void>((r) => setTimeout(r, 0)));

export async function clickAndSettle(element: HTMLElement): Promise<void> {
  fireEvent.click(element);
  await settle();
}
