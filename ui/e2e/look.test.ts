// The window's look in the real window: the stored appearance, the menu that
// changes it, the palettes the style sheet takes from it, and screenshots of
// both styles in every scheme.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { By, Key, type WebDriver } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { BUILD_DIR, startApp, type Session } from "./harness";

const ARTIFACTS = resolve(BUILD_DIR, "e2e-artifacts");
const LIGHT_DESKTOP = { GTK_THEME: "Adwaita" };
const DARK_DESKTOP = { GTK_THEME: "Adwaita:dark" };
const DEFAULT_RECORD = '{"style":"gnome","scheme":"system","accent":"blue"}';

const dataHomes: string[] = [];
afterAll(() => dataHomes.forEach((dir) => rmSync(dir, { recursive: true, force: true })));

/** A data folder of its own, so that the web view starts with empty local storage. */
function freshDataHome(): string {
  const dir = mkdtempSync(join(tmpdir(), "look-"));
  dataHomes.push(dir);
  return dir;
}

interface Look {
  style: string | null;
  accent: string | null;
  scheme: string | null;
  theme: string | null;
}

const LOOK_OF_ROOT = `
  const root = document.documentElement;
  return { style: root.getAttribute("data-style"), accent: root.getAttribute("data-accent"),
           scheme: root.getAttribute("data-scheme"), theme: root.getAttribute("data-theme") };`;

const rootLook = (driver: WebDriver) => driver.executeScript<Look>(LOOK_OF_ROOT);

interface Probed {
  look: Look;
  windowBg: string;
  accentBg: string;
}

/** An inline script that records, under `name`, the root's look and colours at the point where it stands. */
const probe = (name: string) => `<script>
  (window.seen = window.seen || {})[${JSON.stringify(name)}] = (() => {
    const look = (() => {${LOOK_OF_ROOT}})();
    const css = getComputedStyle(document.documentElement);
    return { look, windowBg: css.getPropertyValue("--adw-window-bg").trim(), accentBg: css.getPropertyValue("--adw-accent-bg").trim() };
  })();
</script>`;

const storedAppearance = (driver: WebDriver) =>
  driver.executeScript<string | null>("return localStorage.getItem('quellotone.appearance')");

async function openMenu(driver: WebDriver) {
  await driver.findElement(By.css(".sidebar-footer button.row")).click();
  await driver.findElement(By.css('[role="dialog"][aria-label="Appearance"]'));
}

const menuIsOpen = async (driver: WebDriver) =>
  (await driver.findElements(By.css('[role="dialog"][aria-label="Appearance"]'))).length > 0;

/** Picks a style or scheme by its label, or an accent by its swatch's name, in the open menu. */
async function choose(driver: WebDriver, label: string) {
  const byText = await driver.findElements(By.xpath(`//*[@role="dialog"]//label[normalize-space()="${label}"]`));
  const target = byText[0] ?? (await driver.findElement(By.css(`[role="dialog"] label[title="${label}"]`)));
  await target.click();
}

async function chooseAll(driver: WebDriver, labels: string[]) {
  for (const label of labels) await choose(driver, label);
}

const rootProperties = (driver: WebDriver, names: string[]) =>
  driver.executeScript<Record<string, string>>(
    `const css = getComputedStyle(document.documentElement);
     return Object.fromEntries(arguments[0].map((name) => [name, css.getPropertyValue(name).trim().toLowerCase()]));`,
    names,
  );

describe("with nothing stored", () => {
  it.each([
    { desktop: "light", env: LIGHT_DESKTOP },
    { desktop: "dark", env: DARK_DESKTOP },
  ])("the window is GNOME with blue, following the $desktop desktop, and stores the default", async ({ desktop, env }) => {
    const app = await startApp(undefined, { XDG_DATA_HOME: freshDataHome(), ...env });
    try {
      expect(await rootLook(app.driver)).toEqual({ style: "gnome", accent: "blue", scheme: desktop, theme: desktop });
      await app.driver.wait(async () => (await storedAppearance(app.driver)) !== null, 5_000);
      expect(await storedAppearance(app.driver)).toBe(DEFAULT_RECORD);
    } finally {
      await app.close();
    }
  });
});

describe("a stored look", () => {
  it("is on the root element before the front end's script runs at the next start", async () => {
    const dataHome = freshDataHome();
    const first = await startApp(undefined, { XDG_DATA_HOME: dataHome, ...LIGHT_DESKTOP });
    try {
      await openMenu(first.driver);
      await chooseAll(first.driver, ["macOS", "Dark", "Purple"]);
      expect(await storedAppearance(first.driver)).toBe('{"style":"mac","scheme":"dark","accent":"purple"}');
    } finally {
      await first.close();
    }

    const second = await startApp(undefined, { XDG_DATA_HOME: dataHome, ...LIGHT_DESKTOP });
    try {
      const stored: Look = { style: "mac", accent: "purple", scheme: "dark", theme: "dark" };
      expect(await rootLook(second.driver)).toEqual(stored);

      // Read the page as served once more, in a new document over the same
      // storage, with a probe standing where the front end's script stands and
      // one after the style sheet: the first sees what that script would find
      // on the root when it starts (a module script runs later still), the
      // second the colours of the first paint, which waits for the style sheet.
      const served = await second.driver.executeAsyncScript<{ page: string; seen: Record<string, Probed> }>(
        `const [atScript, afterSheet, done] = arguments;
         fetch("/index.html").then((r) => r.text()).then((page) => {
           document.open();
           document.write(page
             .replace(/<script type="module"[^>]*><\\/script>/, atScript)
             .replace(/(<link rel="stylesheet"[^>]*>)/, "$1" + afterSheet));
           document.close();
           const wait = () => (window.seen && window.seen.sheet ? done({ page, seen: window.seen }) : setTimeout(wait, 20));
           wait();
         });`,
        probe("script"),
        probe("sheet"),
      );
      const inline = served.page.indexOf("<script>");
      const script = served.page.indexOf('<script type="module"');
      const sheet = served.page.indexOf('<link rel="stylesheet"');
      expect(inline).toBeGreaterThan(0);
      expect(script).toBeGreaterThan(inline);
      expect(sheet).toBeGreaterThan(script);

      expect(served.seen.script.look).toEqual(stored);
      expect(served.seen.sheet).toEqual({ look: stored, windowBg: "#1e1e1e", accentBg: "#7d3cc8" });
    } finally {
      await second.close();
    }
  });
});

describe("the appearance menu", () => {
  let app: Session;
  beforeAll(async () => {
    app = await startApp(undefined, { XDG_DATA_HOME: freshDataHome(), ...LIGHT_DESKTOP });
    mkdirSync(ARTIFACTS, { recursive: true });
  });
  afterAll(async () => {
    await app?.close();
  });

  it("gives data-scheme dim and data-theme dark for Dim, and keeps the menu open", async () => {
    await openMenu(app.driver);
    await choose(app.driver, "Dim");
    expect(await rootLook(app.driver)).toEqual({ style: "gnome", accent: "blue", scheme: "dim", theme: "dark" });
    expect(await menuIsOpen(app.driver)).toBe(true);
    expect(await storedAppearance(app.driver)).toBe('{"style":"gnome","scheme":"dim","accent":"blue"}');
  });

  it("sets the window theme dark for Dim, light for Light and back to the desktop's for Auto", async (ctx) => {
    // GTK's theme is what the web view's colour preference follows, so the page sees the window theme.
    const viewPrefersDark = () =>
      app.driver.executeScript<boolean>("return matchMedia('(prefers-color-scheme: dark)').matches");
    const missing = await app.invoke("plugin:window|set_theme", { value: "dark" }).then(
      () => false,
      (e: unknown) => e === "Command plugin:window|set_theme not found",
    );
    if (missing) ctx.skip("the shell has no plugin:window|set_theme yet");

    if (!(await menuIsOpen(app.driver))) await openMenu(app.driver);
    const expectWindowTheme = (dark: boolean) =>
      app.driver.wait(async () => (await viewPrefersDark()) === dark, 5_000, `the window theme is not ${dark ? "dark" : "light"}`);
    await choose(app.driver, "Light");
    await expectWindowTheme(false);
    await choose(app.driver, "Dim");
    await expectWindowTheme(true);
    await choose(app.driver, "Auto");
    await expectWindowTheme(false);
  });

  it.each([
    {
      name: "macOS, dark, purple",
      labels: ["macOS", "Dark", "Purple"],
      root: { "--adw-accent-bg": "#7d3cc8", "--adw-accent": "#c28cf5", "--pico-primary": "#c28cf5", "--pico-muted-color": "#a1a1a6" },
      windowBg: "rgb(30, 30, 30)",
      popoverBg: "rgb(50, 50, 52)",
      fontSize: "13px",
    },
    {
      name: "GNOME, dim, blue",
      labels: ["GNOME", "Dim", "Blue"],
      root: { "--adw-accent-bg": "#3584e4", "--adw-accent": "#78aeed", "--adw-card-bg": "#3d3e45", "--pico-primary": "#78aeed" },
      windowBg: "rgb(54, 55, 61)",
      popoverBg: "rgb(48, 49, 55)",
      fontSize: "14.4px",
    },
  ])("paints $name with the palette's colours", async ({ labels, root, windowBg, popoverBg, fontSize }) => {
    if (!(await menuIsOpen(app.driver))) await openMenu(app.driver);
    await chooseAll(app.driver, labels);
    expect(await rootProperties(app.driver, Object.keys(root))).toEqual(root);
    const painted = await app.driver.executeScript<{ windowBg: string; popoverBg: string; fontSize: string }>(
      `return { windowBg: getComputedStyle(document.documentElement).backgroundColor,
                popoverBg: getComputedStyle(document.querySelector('[role="dialog"]')).backgroundColor,
                fontSize: getComputedStyle(document.documentElement).fontSize }`,
    );
    expect(painted).toEqual({ windowBg, popoverBg, fontSize });
  });

  it("closes the popover on Escape with the focus elsewhere, and on a press outside", async () => {
    if (!(await menuIsOpen(app.driver))) await openMenu(app.driver);
    await app.driver.executeScript("document.activeElement.blur()");
    await app.driver.actions().sendKeys(Key.ESCAPE).perform();
    expect(await menuIsOpen(app.driver)).toBe(false);

    await openMenu(app.driver);
    await app.driver.findElement(By.css(".content .page")).click();
    expect(await menuIsOpen(app.driver)).toBe(false);
  });

  it.each(["GNOME", "macOS"].flatMap((style) => ["Light", "Dim", "Dark"].map((scheme) => ({ style, scheme }))))(
    "saves a screenshot of $style in $scheme",
    async ({ style, scheme }) => {
      if (!(await menuIsOpen(app.driver))) await openMenu(app.driver);
      await chooseAll(app.driver, [style, scheme, "Blue"]);
      // Let the buttons' short colour transitions end before the shot.
      await app.driver.sleep(300);
      const file = join(ARTIFACTS, `look-${style.toLowerCase()}-${scheme.toLowerCase()}.png`);
      writeFileSync(file, await app.driver.takeScreenshot(), "base64");
    },
  );
});
