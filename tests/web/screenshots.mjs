// The README's pictures of the web studio, taken in headless Chromium: the main view, a panel, a
// photo and the name dialog with a Chinese name typed (one with an input method's composition open). Run after scripts/web build: node tests/web/screenshots.mjs [OUTPUT_FOLDER] (docs/web).
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const site = process.env.LUMETTA_WEB_SITE || path.join(root, "build-web/site");
const out = path.resolve(process.argv[2] || path.join(root, "docs/web"));
fs.mkdirSync(out, { recursive: true });

const server = spawn("/usr/bin/python3", [path.join(root, "scripts/web_serve.py"), site, "0"], { stdio: ["ignore", "pipe", "inherit"] });
const address = await new Promise((resolve) => {
  let text = "";
  server.stdout.on("data", (d) => {
    text += d;
    const m = /(http:\/\/127\.0\.0\.1:\d+\/)/.exec(text);
    if (m) resolve(m[1]);
  });
});
const exe = process.env.LUMETTA_CHROMIUM || spawnSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).stdout.trim();
const browser = await chromium.launch({ executablePath: exe, args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader"] });
try {
  const shoot = async (name, lines, language = "en", act = null) => {
    const context = await browser.newContext({ viewport: { width: 1200, height: 540 }, deviceScaleFactor: 1, acceptDownloads: true });
    const page = await context.newPage();
    const download = lines.some((l) => l.startsWith("press plane/")) ? page.waitForEvent("download") : null;
    await page.goto(address + "?language=" + language + "&script=" + encodeURIComponent(lines.join("\n") + "\n"));
    await page.waitForFunction(() => window.lumetta.firstFrameMs !== null && window.lumetta.scriptStatus !== null, null, { timeout: 120000 });
    if (act) await act(page, context);
    await page.waitForTimeout(1500);
    await page.screenshot({ path: path.join(out, name + ".png") });
    if (download) await (await download).saveAs(path.join(out, "photo.png"));
    await context.close();
  };
  await shoot("main_view", ["frames 2"]);
  await shoot("lights_panel_zh_CN", ["frames 2", "press tool/light"], "zh_CN");
  await shoot("photo_panel", ["frames 2", "press tool/photo", "press plane/low", "press root/photo", "press plane/ok", "frames 2"]);
  // A click on the name field, then what an input method commits (and, given, a composition left open).
  const typeName = (text, composing) => async (page, context) => {
    const at = await page.evaluate(() => Module.lumettaHooks.centre("plane/entry"));
    await page.mouse.click(at[0], at[1]);
    await page.waitForFunction(() => document.activeElement === document.getElementById("text-field"));
    await page.keyboard.insertText(text);
    if (composing) {
      const ime = await context.newCDPSession(page);
      await ime.send("Input.imeSetComposition", { text: composing, selectionStart: composing.length, selectionEnd: composing.length });
    }
  };
  const nameDialog = ["frames 2", "press tool/save", "press Content/List/save"];
  await shoot("name_dialog_zh_CN", nameDialog, "zh_CN", typeName("我的场景", "yi hao"));
  await shoot("name_dialog_zh_TW", nameDialog, "zh_TW", typeName("我的場景 一號"));
} finally {
  await browser.close();
  server.kill();
}
