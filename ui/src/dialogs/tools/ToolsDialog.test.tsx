import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LanguageProvider, type Language } from "../../i18n";
import { FakeTransport, failWithKind, failWithText } from "../../test/fakeTransport";
import { ToolsDialog, type ToolsDialogProps } from "./ToolsDialog";

type Item = Record<string, unknown>;
const item = (id: string, patch: Item = {}): Item => ({
  id,
  name: id[0].toUpperCase() + id.slice(1),
  category: "tool",
  description: `${id} description`,
  installed: false,
  version: null,
  package_name: id,
  installable_1click: true,
  fallback_guidance: null,
  fallback_command: null,
  ...patch,
});
const SUMMARY = { id: "apt", name: "APT (Debian)", available: true, installed_by_mrv: [{ name: "eza" }] };

let fake: FakeTransport;
const calls = (name: string) => fake.sent.filter((s) => s.cmd === name).map((s) => s.args);
const settle = () => act(() => new Promise<void>((r) => setTimeout(r, 0)));

async function mount(catalogue: Item[], language: Language = "de") {
  fake.answer("get_software_catalog_cmd", catalogue);
  const spies = { onClose: vi.fn(), onError: vi.fn(), onToast: vi.fn(), onCatalogueChanged: vi.fn() };
  const props: ToolsDialogProps = { open: true, ...spies };
  render(
    <LanguageProvider initialLanguage={language}>
      <ToolsDialog {...props} />
    </LanguageProvider>,
  );
  await settle();
  return spies;
}

const card = (id: string) => screen.getByTestId(`tool-${id}`);
const inCard = (id: string) => within(card(id));
const tabNames = () => screen.getAllByRole("tab").map((tab) => tab.textContent);
const click = async (element: HTMLElement) => {
  fireEvent.click(element);
  await settle();
};

beforeEach(() => {
  fake = new FakeTransport().answer("get_package_manager_summary", SUMMARY).install();
});

afterEach(() => {
  cleanup();
  fake.uninstall();
});

describe("catalogue", () => {
  it("loads both lists in parallel and names the package manager, else by its id", async () => {
    await mount([item("kitty")]);
    expect(fake.names()).toEqual(["get_software_catalog_cmd", "get_package_manager_summary"]);
    expect(screen.getByTestId("tools-package-manager").textContent).toBe("Paketmanager: APT (Debian)");
    cleanup();
    fake.answer("get_package_manager_summary", { id: "dnf", name: "" });
    await mount([item("kitty")], "en");
    expect(screen.getByTestId("tools-package-manager").textContent).toBe("Package manager: dnf");
  });

  it("shows the catalogue without a summary, and a failed catalogue goes to the error handling", async () => {
    fake.fail("get_package_manager_summary", failWithText("no manager"));
    const first = await mount([item("kitty")]);
    expect(first.onError).not.toHaveBeenCalled();
    expect(screen.queryByTestId("tools-package-manager")).toBeNull();
    expect(card("kitty")).toBeTruthy();
    cleanup();
    fake.fail("get_software_catalog_cmd", failWithText("catalogue broken"));
    const spies = { onClose: vi.fn(), onError: vi.fn(), onToast: vi.fn(), onCatalogueChanged: vi.fn() };
    render(<ToolsDialog open {...spies} />);
    await settle();
    expect(spies.onError).toHaveBeenCalledTimes(1);
    expect(screen.getByText("Keine Einträge geladen.")).toBeTruthy();
  });

  it("puts the category tabs in order of first appearance and filters by label", async () => {
    await mount([
      item("zsh", { category: "shell" }),
      item("kitty", { category: "terminal" }),
      item("nerd", { category: "font" }),
      item("eza", { category: "tool" }),
      item("odd", { category: "something_new" }),
      item("plain", { category: null }),
      item("starship", { category: "prompt_and_info" }),
      item("foot", { category: "terminal" }),
      item("combo", { category: "tool_and_font" }),
    ]);
    expect(screen.getByRole("tablist", { name: "Tool-Kategorien" })).toBeTruthy();
    expect(tabNames()).toEqual(["Alle", "Shells", "Terminals", "Tools & Schriften", "Sonstiges", "Prompt & Info"]);
    const shown = () => screen.getAllByRole("listitem").map((li) => li.dataset.testid);
    expect(shown()).toHaveLength(9);
    await click(screen.getByRole("tab", { name: "Tools & Schriften" }));
    expect(shown()).toEqual(["tool-nerd", "tool-eza", "tool-combo"]);
    await click(screen.getByRole("tab", { name: "Sonstiges" }));
    expect(shown()).toEqual(["tool-odd", "tool-plain"]);
    await click(screen.getByRole("tab", { name: "Terminals" }));
    expect(shown()).toEqual(["tool-kitty", "tool-foot"]);
  });

  it("labels the English tabs", async () => {
    await mount([item("nerd", { category: "font" }), item("odd", { category: "x" })], "en");
    expect(tabNames()).toEqual(["All", "Tools & Fonts", "Other"]);
  });

  it("shows the empty text for an empty list", async () => {
    await mount([]);
    expect(screen.getByText("Keine Einträge geladen.")).toBeTruthy();
    expect(tabNames()).toEqual(["Alle"]);
  });
});

describe("items", () => {
  it.each([
    ["installed with a version", { installed: true, version: "0.26.5" }, "0.26.5", "none"],
    ["installed without a version", { installed: true }, "installiert", "none"],
    ["installed and recorded", { id: "eza", installed: true, package_name: "eza" }, "installiert", "Entfernen"],
    ["installed, recorded by its id", { id: "eza", installed: true, package_name: null }, "installiert", "Entfernen"],
    ["installed, its package not recorded", { id: "eza", installed: true, package_name: "eza-bin" }, "installiert", "none"],
    ["missing and installable", {}, "fehlt", "Installieren"],
    ["missing, not installable with one click", { installable_1click: false }, "fehlt", "fallback"],
    ["missing, without a package name", { package_name: null }, "fehlt", "fallback"],
  ])("%s", async (_label, patch, badge, action) => {
    const id = String((patch as Item).id ?? "tool");
    await mount([item(id, patch as Item)]);
    const c = inCard(id);
    expect(card(id).querySelector(".zw-badge")!.textContent).toBe(badge);
    expect(c.getByText(`${id} description`)).toBeTruthy();
    const buttons = c.queryAllByRole("button").map((b) => b.textContent);
    const fallback = c.queryByTestId("tool-fallback");
    if (action === "none") expect([buttons, fallback]).toEqual([[], null]);
    else if (action === "fallback") expect([buttons, fallback !== null]).toEqual([[], true]);
    else expect([buttons, fallback]).toEqual([[action], null]);
  });

  it.each([
    ["guidance and command", { fallback_guidance: "Aus dem Quellcode bauen", fallback_command: "cargo install eza" }, ["Aus dem Quellcode bauen", "cargo install eza"]],
    ["only a command", { fallback_command: "curl -sS https://starship.rs/install.sh | sh" }, ["curl -sS https://starship.rs/install.sh | sh"]],
    ["neither", {}, ["Nicht automatisch installierbar."]],
  ])("the fallback with %s", async (_label, patch, texts) => {
    await mount([item("starship", { package_name: null, ...patch })]);
    const fallback = screen.getByTestId("tool-fallback");
    expect(Array.from(fallback.children).map((e) => e.textContent)).toEqual(texts);
    expect(fallback.querySelector("code")?.textContent ?? null).toBe((patch as Item).fallback_command ?? null);
  });
});

describe("installation and removal", () => {
  it("plans, confirms, reloads both lists and tells the shell", async () => {
    fake.answer("plan_package_installation", { packages: ["kitty"], program: "pkexec", args: ["apt-get"], command: "apt-get install -y kitty" });
    fake.answer("install_package_confirmed", null);
    const spies = await mount([item("kitty", { category: "terminal" })]);
    await click(inCard("kitty").getByRole("button", { name: "Installieren" }));
    expect(calls("plan_package_installation")).toEqual([{ packages: ["kitty"] }]);
    const panel = within(screen.getByTestId("tools-confirm-panel"));
    expect(panel.getByRole("heading").textContent).toBe("Kitty installieren?");
    expect(screen.getByTestId("tools-confirm-command").textContent).toBe("Befehl: apt-get install -y kitty");
    expect(screen.queryByTestId("tools-confirm-dependents")).toBeNull();

    fake.sent.length = 0;
    fake.answer("get_software_catalog_cmd", [item("kitty", { category: "terminal", installed: true, version: "0.26.5" })]);
    await click(panel.getByRole("button", { name: "Jetzt installieren" }));
    expect(fake.names()).toEqual(["install_package_confirmed", "get_software_catalog_cmd", "get_package_manager_summary"]);
    expect(calls("install_package_confirmed")).toEqual([{ name: "kitty" }]);
    expect(spies.onToast).toHaveBeenCalledWith("Kitty installiert.");
    expect(spies.onCatalogueChanged).toHaveBeenCalledTimes(1);
    expect(screen.queryByTestId("tools-confirm-panel")).toBeNull();
    expect(card("kitty").querySelector(".zw-badge")!.textContent).toBe("0.26.5");
  });

  it("falls back to all items when the reloaded catalogue lacks the chosen category", async () => {
    fake.answer("plan_package_removal", { command: "apt-get remove eza", dependents: [] });
    await mount([item("eza", { installed: true }), item("zsh", { category: "shell" })]);
    await click(screen.getByRole("tab", { name: "Tools & Schriften" }));
    await click(screen.getByRole("button", { name: "Entfernen" }));
    fake.answer("get_software_catalog_cmd", [item("zsh", { category: "shell" })]);
    await click(screen.getByRole("button", { name: "Jetzt entfernen" }));
    expect(tabNames()).toEqual(["Alle", "Shells"]);
    expect(screen.getByRole("tab", { name: "Alle" }).getAttribute("aria-selected")).toBe("true");
    expect(card("zsh")).toBeTruthy();
  });

  it("removes a recorded package by its name", async () => {
    fake.answer("plan_package_removal", { program: "apt-get", args: ["remove", "-y", "eza"], dependents: [] });
    const spies = await mount([item("eza", { installed: true })], "en");
    await click(inCard("eza").getByRole("button", { name: "Remove" }));
    expect(calls("plan_package_removal")).toEqual([{ name: "eza" }]);
    expect(screen.getByRole("heading", { name: "Remove Eza?" })).toBeTruthy();
    expect(screen.getByTestId("tools-confirm-command").textContent).toBe("Command: apt-get remove -y eza");
    await click(screen.getByRole("button", { name: "Remove now" }));
    expect(calls("remove_package_confirmed")).toEqual([{ name: "eza" }]);
    expect(spies.onToast).toHaveBeenCalledWith("Eza removed.");
  });

  it("keeps \"Jetzt entfernen\" disabled while other packages need it", async () => {
    fake.answer("plan_package_removal", { command: "apt-get remove eza", dependents: ["fancy-ls", "lsd-wrap"] });
    await mount([item("eza", { installed: true })]);
    await click(inCard("eza").getByRole("button", { name: "Entfernen" }));
    expect(screen.getByTestId("tools-confirm-dependents").textContent).toBe(
      "Wird von diesen Paketen gebraucht: fancy-ls, lsd-wrap. Zarnwick entfernt es deshalb nicht.",
    );
    const remove = screen.getByRole("button", { name: "Jetzt entfernen" }) as HTMLButtonElement;
    expect(remove.disabled).toBe(true);
    fireEvent.click(remove);
    await settle();
    expect(calls("remove_package_confirmed")).toEqual([]);
    await click(screen.getByRole("button", { name: "Abbrechen" }));
    expect(screen.queryByTestId("tools-confirm-panel")).toBeNull();
  });

  it.each([
    ["the plan's command", { command: "apt-get install -y kitty", display_summary: "apt: kitty" }, "Befehl: apt-get install -y kitty"],
    ["its summary without a command", { command: "", display_summary: "apt: kitty" }, "Befehl: apt: kitty"],
    ["program and arguments", { program: "pkexec", args: ["apt-get", "install", "-y", "kitty"] }, "Befehl: pkexec apt-get install -y kitty"],
    ["a program without arguments", { program: "pacman" }, "Befehl: pacman"],
    ["nothing", { program: "", args: [] }, null],
  ])("the command text from %s", async (_label, plan, text) => {
    fake.answer("plan_package_installation", plan);
    await mount([item("kitty")]);
    await click(screen.getByRole("button", { name: "Installieren" }));
    expect(screen.getByTestId("tools-confirm-panel")).toBeTruthy();
    expect(screen.queryByTestId("tools-confirm-command")?.textContent ?? null).toBe(text);
  });

  it("keeps the panel when confirming fails and clears the working flag", async () => {
    fake.answer("plan_package_installation", { command: "apt-get install -y kitty" });
    let release: (v: unknown) => void = () => {};
    fake.answer("install_package_confirmed", () => new Promise((r) => (release = r)));
    const spies = await mount([item("kitty")]);
    await click(screen.getByRole("button", { name: "Installieren" }));
    const install = () => screen.getByRole("button", { name: "Jetzt installieren" }) as HTMLButtonElement;
    await click(install());
    expect(install().disabled).toBe(true);
    release(Promise.reject({ kind: "privilege_denied", message: "pkexec not found" }));
    await settle();
    expect(spies.onError).toHaveBeenCalledTimes(1);
    expect(spies.onToast).not.toHaveBeenCalled();
    expect(spies.onCatalogueChanged).not.toHaveBeenCalled();
    expect(screen.getByTestId("tools-confirm-panel")).toBeTruthy();
    expect(install().disabled).toBe(false);
  });

  it("shows a failed plan to the error handling and no panel", async () => {
    fake.fail("plan_package_removal", failWithKind("invalid_input", "unknown package"));
    const spies = await mount([item("eza", { installed: true })]);
    await click(screen.getByRole("button", { name: "Entfernen" }));
    expect(spies.onError).toHaveBeenCalledTimes(1);
    expect(screen.queryByTestId("tools-confirm-panel")).toBeNull();
  });
});
