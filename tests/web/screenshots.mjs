// The README's pictures of the web studio, taken in headless Chromium: the main view, a panel and
// a photo. Run after scripts/web build: node tests/web/screenshots.mjs [OUTPUT_FOLDER] (docs/web).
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
  const shoot = async (name, lines, language = "en") => {
    const context = await browser.newContext({ viewport: { width: 1200, height: 540 }, deviceScaleFactor: 1, acceptDownloads: true });
    const page = await context.newPage();
    const download = lines.some((l) => l.startsWith("press plane/")) ? page.waitForEvent("download") : null;
    await page.goto(address + "?language=" + language + "&script=" + encodeURIComponent(lines.join("\n") + "\n"));
    await page.waitForFunction(() => window.lumetta.firstFrameMs !== null && window.lumetta.scriptStatus !== null, null, { timeout: 120000 });
    await page.waitForTimeout(1500);
    await page.screenshot({ path: path.join(out, name + ".png") });
    if (download) await (await download).saveAs(path.join(out, "photo.png"));
    await context.close();
  };
  await shoot("main_view", ["frames 2"]);
  await shoot("lights_panel_zh_CN", ["frames 2", "press tool/light"], "zh_CN");
  await shoot("photo_panel", ["frames 2", "press tool/photo", "press plane/low", "press root/photo", "press plane/ok", "frames 2"]);
} finally {
  await browser.close();
  server.kill();
}
