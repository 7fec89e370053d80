import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { EntryDropProvider } from "../../dialogs/entryDrop";
import { LanguageProvider } from "../../i18n";
import { WorkbenchController } from "../../shell/controller";
import { settle } from "../../test/dom";
import { FakeTransport, failWithText } from "../../test/fakeTransport";
import { KITTY_CAPS, fullView, record } from "../../test/records";
import { ZonePanelSlot } from "../../workbench/slots";

let fake: FakeTransport;
beforeEach(() => {
  fake = new FakeTransport().install();
});
afterEach(() => {
  cleanup();
  fake.uninstall();
});

const CAPS = { ...KITTY_CAPS, fastfetch_support: { status: "supported" }, logo_image: { status: "supported" } };
const PICTURE_A = { draft_logo_style: "image", draft_logo_image_path: "/logos/a.png" };

function mountShell() {
  const controller = new WorkbenchController(null);
  const design = { ...record(PICTURE_A, CAPS), logoImageDataUrl: "data:a" };
  controller.store.set({ design, baseline: design, terminalId: "kitty", activeZone: "logo", distroSmallAvailable: false });
  const view = () => (
    <LanguageProvider initialLanguage="de">
      <EntryDropProvider guard={controller.entryDrop}>
        <ZonePanelSlot state={controller.state} controller={controller} actions={controller.actions} />
      </EntryDropProvider>
    </LanguageProvider>
  );
  const r = render(view());
  controller.store.subscribe(() => r.rerender(view()));
  return controller;
}

describe("logo zone in the shell", () => {
  it("a failed save leaves the preview on the draft's picture; a saved one shows the new picture", async () => {
    fake
      .answer("v2_pick_logo_image_file", { path: "/logos/b.png", data_url: "data:b" })
      .answer("v2_get_terminal_capabilities", CAPS)
      .fail("v2_save_draft_fastfetch", failWithText("voll"));
    const controller = mountShell();
    controller.store.set({ error: null });
    fireEvent.click(screen.getByRole("button", { name: "Bild wählen …" }));
    await settle();
    expect(controller.state.design?.logoImageDataUrl).toBe("data:a");
    expect(controller.state.error).not.toBeNull();

    fake.answer("v2_save_draft_fastfetch", null).answer("v2_read_terminal_colors", { ...fullView(), ...PICTURE_A, draft_logo_image_path: "/logos/b.png" });
    fireEvent.click(screen.getByRole("button", { name: "Bild wählen …" }));
    await settle();
    await settle();
    expect(controller.state.error).toBeNull();
    expect(controller.state.design?.logoImagePath).toBe("/logos/b.png");
    expect(controller.state.design?.logoImageDataUrl).toBe("data:b");
  });

  it("the shell tells the zone that the distribution logo has no small variant", async () => {
    fake.answer("v2_get_terminal_capabilities", CAPS).answer("v2_read_terminal_colors", fullView());
    const controller = mountShell();
    await settle();
    fireEvent.click([...screen.getByRole("group", { name: "Art" }).querySelectorAll("button")].find((b) => b.textContent === "Distro")!);
    await settle();
    expect(controller.state.design?.logoStyle).toBe("minimal");
    expect(screen.getByRole("button", { name: "Klein" }).hasAttribute("disabled")).toBe(true);
  });
});
