// The output bar in the real window: the name preview, the save-to list and
// the settings that outlive the app.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { By, Key, type WebDriver } from "selenium-webdriver";
import { afterAll, afterEach, expect, it } from "vitest";
import { startApp, type Session } from "./harness";

const dataHomes: string[] = [];
let session: Session | undefined;

afterEach(async () => {
  await session?.close();
  session = undefined;
});
afterAll(() => dataHomes.forEach((dir) => rmSync(dir, { recursive: true, force: true })));

function freshDataHome(): string {
  const dir = mkdtempSync(join(tmpdir(), "output-bar-"));
  dataHomes.push(dir);
  return dir;
}

async function restart(dataHome: string): Promise<WebDriver> {
  await session?.close();
  session = await startApp(undefined, { XDG_DATA_HOME: dataHome });
  return session.driver;
}

// The whole text: the bar cuts the preview with an ellipsis when it is long.
const preview = (driver: WebDriver) =>
  driver.executeScript<string>('return document.querySelector(".outputbar > .preview").textContent');
const patternField = (driver: WebDriver) => driver.findElement(By.id("name-pattern"));
const stored = (driver: WebDriver, name: string) =>
  driver.executeScript<unknown>(`return JSON.parse(localStorage.getItem("quellotone.${name}"))`);

async function typePattern(driver: WebDriver, text: string) {
  const field = await patternField(driver);
  await field.sendKeys(Key.chord(Key.CONTROL, "a"), Key.BACK_SPACE);
  if (text) await field.sendKeys(text);
}

async function chooseTool(driver: WebDriver, label: string) {
  await driver.findElement(By.xpath(`//nav//button[normalize-space(.)='${label}']`)).click();
}

async function chooseSaveTo(driver: WebDriver, label: string) {
  await driver.findElement(By.xpath(`//select[@id='save-to']//option[normalize-space(.)='${label}']`)).click();
}

/** The save-to list as shown: every option's text and the chosen one. */
const saveToList = (driver: WebDriver) =>
  driver.executeScript<{ options: string[]; chosen: string; title: string }>(`
    const select = document.getElementById("save-to");
    return { options: [...select.options].map((o) => (o.parentElement.tagName === "OPTGROUP" ? "Folders/" : "") + o.text),
             chosen: select.selectedOptions[0].text, title: select.title };`);

function today(): string {
  const now = new Date();
  const two = (n: number) => String(n).padStart(2, "0");
  return `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}`;
}

it("previews the output name as the pattern and the tool change", async () => {
  const driver = await restart(freshDataHome());
  expect(await patternField(driver).getAttribute("placeholder")).toBe("{name}-{tool}");
  expect(await preview(driver)).toBe("recording-clean.wav");

  await typePattern(driver, "");
  expect(await preview(driver)).toBe("recording-clean.wav");
  await typePattern(driver, "{name} {date}");
  expect(await preview(driver)).toBe(`recording ${today()}.wav`);

  await chooseTool(driver, "Convert");
  await typePattern(driver, "{tool}.{name}");
  expect(await preview(driver)).toBe("recording.mp3");
  await chooseTool(driver, "Split");
  await typePattern(driver, "{name}");
  expect(await preview(driver)).toBe("recording-1.wav");

  // A token replaces the selected text and leaves the caret after itself.
  await chooseTool(driver, "Enhance");
  await typePattern(driver, "{name}-x");
  await driver.findElement(By.css('button[aria-label="Name tokens"]')).click();
  await driver.executeScript('document.getElementById("name-pattern").setSelectionRange(0, 6)');
  await driver.findElement(By.xpath("//button[contains(@class,'token') and .='Tool']")).click();
  const caret = () =>
    driver.executeScript<string>(`
      const field = document.getElementById("name-pattern");
      return [field.value, field.selectionStart, field.selectionEnd, document.activeElement === field].join(" ");`);
  await driver.wait(async () => (await caret()) === "{tool}-x 6 6 true", 2_000).catch(() => {});
  expect(await caret()).toBe("{tool}-x 6 6 true");
  expect(await preview(driver)).toBe("enhanced-x.wav");
  expect(await driver.findElements(By.css('[role="dialog"][aria-label="File name"]'))).toHaveLength(1);
  expect(await stored(driver, "namePattern")).toBe("{tool}-x");
});

it("keeps the save-to choice, the recent folders and the pattern across a restart", async () => {
  const dataHome = freshDataHome();
  let driver = await restart(dataHome);
  await driver.executeScript(`
    localStorage.setItem("quellotone.saveTo", JSON.stringify({ kind: "folder", path: "/srv/audio/Out" }));
    localStorage.setItem("quellotone.recentDirs", JSON.stringify(["/home/me/One", "/home/me/Two"]));
    localStorage.setItem("quellotone.namePattern", JSON.stringify("{name}_{n}"));`);

  driver = await restart(dataHome);
  expect(await saveToList(driver)).toEqual({
    options: ["Next to Original Files", "Folders/Out", "Folders/One", "Folders/Two", "Choose Destination…"],
    chosen: "Out",
    title: "/srv/audio/Out",
  });
  expect(await patternField(driver).getAttribute("value")).toBe("{name}_{n}");
  expect(await preview(driver)).toBe("recording_1.wav");
  const reveal = await driver.findElement(By.css('button[aria-label="Show in Finder"]'));
  expect(await reveal.isEnabled()).toBe(true);

  await chooseSaveTo(driver, "Two");
  expect(await stored(driver, "saveTo")).toEqual({ kind: "folder", path: "/home/me/Two" });
  expect(await stored(driver, "recentDirs")).toEqual(["/home/me/One", "/home/me/Two"]);

  await chooseSaveTo(driver, "Next to Original Files");
  expect(await stored(driver, "saveTo")).toEqual({ kind: "source" });
  expect((await saveToList(driver)).title).toBe("Each result goes in the same folder as its original");
  expect(await reveal.isEnabled()).toBe(false);
  await typePattern(driver, "{name} take");

  driver = await restart(dataHome);
  expect(await saveToList(driver)).toEqual({
    options: ["Next to Original Files", "Folders/One", "Folders/Two", "Choose Destination…"],
    chosen: "Next to Original Files",
    title: "Each result goes in the same folder as its original",
  });
  expect(await patternField(driver).getAttribute("value")).toBe("{name} take");
  expect(await preview(driver)).toBe("recording take.wav");
});
