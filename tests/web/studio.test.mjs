// The web studio in a real headless Chromium (software WebGL 2): the page served from 127.0.0.1,
// studio scripts run through the page's address, the same script lines as headless.
// Needs the built site (scripts/web build) and the desktop build's lumetta for the comparison.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, spawnSync, execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");
const site = process.env.LUMETTA_WEB_SITE || path.join(root, "build-web/site");
const desktop = process.env.LUMETTA_BINARY || path.join(root, "build/lumetta");
// A phone-shaped page at twice the density: the canvas has 2400x1080 pixels, the native size.
const viewport = { width: 1200, height: 540 };
const scale = 2;

let server, address, browser;
const figures = {};

function findChromium() {
  if (process.env.LUMETTA_CHROMIUM) return process.env.LUMETTA_CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    const r = spawnSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" });
    if (r.status === 0 && r.stdout.trim()) return r.stdout.trim();
  }
  throw new Error("no chromium on PATH (set LUMETTA_CHROMIUM)");
}

before(async () => {
  assert.ok(fs.existsSync(path.join(site, "lumetta.wasm")), `no web build in ${site}: run scripts/web build`);
  server = spawn("/usr/bin/python3", [path.join(root, "scripts/web_serve.py"), site, "0"], { stdio: ["ignore", "pipe", "inherit"] });
  address = await new Promise((resolve, reject) => {
    let text = "";
    server.stdout.on("data", (d) => {
      text += d;
      const m = /(http:\/\/127\.0\.0\.1:\d+\/)/.exec(text);
      if (m) resolve(m[1]);
    });
    server.on("exit", (code) => reject(new Error("server ended: " + code)));
  });
  browser = await chromium.launch({
    executablePath: findChromium(),
    args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--no-first-run"],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
  console.log("web figures: " + JSON.stringify(figures));
});

async function newPage(context) {
  const page = await context.newPage();
  page.on("pageerror", (e) => console.log("page error: " + e.message));
  return page;
}

function studioContext() {
  return browser.newContext({ viewport, deviceScaleFactor: scale, acceptDownloads: true });
}

// Opens the studio with a script and waits until the script has run; the page's record of it.
async function runScript(page, lines, extra = "") {
  const url = address + "?language=en&script=" + encodeURIComponent(lines.join("\n") + "\n") + extra;
  await page.goto(url);
  await page.waitForFunction(() => window.lumetta && (window.lumetta.scriptStatus !== null || window.lumetta.startError),
                             null, { timeout: 120000 });
  return page.evaluate(() => ({ status: window.lumetta.scriptStatus, output: window.lumetta.output.slice(),
                                errors: window.lumetta.errors.slice(), startError: window.lumetta.startError }));
}

function pngSize(bytes) {
  assert.equal(bytes.subarray(1, 4).toString("latin1"), "PNG");
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

// Differences of two same-sized PNGs, decoded by the browser: mean absolute difference per channel
// (0..255) and the share of pixels whose largest channel difference is above `loose`.
async function comparePngs(page, a, b, loose) {
  return page.evaluate(async ({ a, b, loose }) => {
    const decode = async (b64) => {
      const img = await createImageBitmap(await (await fetch("data:image/png;base64," + b64)).blob());
      const c = new OffscreenCanvas(img.width, img.height);
      const g = c.getContext("2d");
      g.drawImage(img, 0, 0);
      return { w: img.width, h: img.height, d: g.getImageData(0, 0, img.width, img.height).data };
    };
    const x = await decode(a), y = await decode(b);
    if (x.w !== y.w || x.h !== y.h) return { sizes: [x.w, x.h, y.w, y.h] };
    let sum = 0, over = 0;
    for (let i = 0; i < x.d.length; i += 4) {
      let most = 0;
      for (let k = 0; k < 3; k++) {
        const d = Math.abs(x.d[i + k] - y.d[i + k]);
        sum += d;
        most = Math.max(most, d);
      }
      if (most > loose) over++;
    }
    const pixels = x.w * x.h;
    return { mean: sum / (pixels * 3), over: over / pixels, width: x.w, height: x.h };
  }, { a: a.toString("base64"), b: b.toString("base64"), loose });
}

test("the page loads the studio and draws it, with the download sizes and first picture measured", async () => {
  const context = await studioContext();
  const page = await newPage(context);
  const sizes = { raw: 0, sent: 0 };
  page.on("response", async (r) => {
    const len = Number((await r.allHeaders())["content-length"] || 0);
    sizes.sent += len;
  });
  await page.goto(address + "?language=en");
  await page.waitForFunction(() => window.lumetta.firstFrameMs !== null || window.lumetta.startError, null, { timeout: 60000 });
  const state = await page.evaluate(() => ({ ...window.lumetta }));
  assert.equal(state.startError, "");
  assert.equal(state.started, true);
  // Let frames pass for a frame-time figure.
  await page.waitForTimeout(3000);
  const frames = await page.evaluate(() => window.lumetta.frameMs.slice(5));
  frames.sort((p, q) => p - q);
  figures.first_picture_ms = Math.round(state.firstFrameMs);
  figures.frame_ms_median = frames.length ? Math.round(frames[frames.length >> 1] * 10) / 10 : null;
  figures.download_bytes_sent = sizes.sent;
  for (const f of fs.readdirSync(site)) if (!f.endsWith(".gz")) sizes.raw += fs.statSync(path.join(site, f)).size;
  figures.site_bytes_uncompressed = sizes.raw;
  const canvas = await page.evaluate(() => [document.getElementById("canvas").width, document.getElementById("canvas").height]);
  assert.deepEqual(canvas, [viewport.width * scale, viewport.height * scale]);
  await page.screenshot({ path: path.join(os.tmpdir(), "lumetta-web-main.png") });
  await context.close();
});

// The pictures the desktop build writes into its photos folder for the same script.
function desktopPictures(lines) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "lumetta-web-"));
  const photos = path.join(dir, "photos");
  fs.mkdirSync(photos);  // a script's scene-shot makes no folder of its own
  fs.writeFileSync(path.join(dir, "s.txt"), lines.join("\n") + "\n");
  execFileSync(desktop, ["--headless", "--ads", "off", "--native", "2400x1080", "--language", "en", "--data",
                         path.join(dir, "data"), "--photos", photos, "--script", path.join(dir, "s.txt")],
               { stdio: ["ignore", "ignore", "pipe"] });
  const pictures = fs.readdirSync(photos).filter((f) => f.endsWith(".png")).map((f) => fs.readFileSync(path.join(photos, f)));
  fs.rmSync(dir, { recursive: true, force: true });
  return pictures;
}

// Two software rasterisers (the browser's and Mesa's) round edges, shadow taps and blends a
// little differently (measured: a mean of 0.15 of 255, no pixel off by more than 24); a wrong
// shader, light, pose, backdrop or band moves far more than these bounds allow.
async function expectDesktopPicture(page, web, desk, name) {
  assert.deepEqual(pngSize(web), pngSize(desk));
  const d = await comparePngs(page, web, desk, 24);
  figures[name + "_mean_difference"] = Math.round(d.mean * 100) / 100;
  figures[name + "_pixels_over_24"] = Math.round(d.over * 10000) / 100 + "%";
  assert.ok(d.mean < 1.0, `${name}: mean difference ${d.mean} of 255`);
  assert.ok(d.over < 0.005, `${name}: ${d.over * 100}% of pixels differ by more than 24 of 255`);
}

test("the default scene's scene-shot matches the desktop build's scene-shot of the same script", async () => {
  const lines = ["frames 2", "scene-shot scene.png"];
  const context = await studioContext();
  const page = await newPage(context);
  const run = await runScript(page, lines);
  assert.equal(run.status, 0, run.errors.join("\n"));
  const web = Buffer.from(await page.evaluate(() => Array.from(FS.readFile("/photos/scene.png"))));
  const [desk] = desktopPictures(lines);
  await expectDesktopPicture(page, web, desk, "scene_shot");
  await context.close();
});

// An HD photo is drawn in bands, each resolved on its own: every band must land in its own place.
test("an HD photo arrives as a 2400x1080 PNG download, the desktop build's photo of the same script", async () => {
  const lines = ["frames 2", "press tool/photo", "press plane/hd", "press root/photo", "press plane/ok", "frames 2"];
  const context = await studioContext();
  const page = await newPage(context);
  const download = page.waitForEvent("download", { timeout: 120000 });
  const run = await runScript(page, lines);
  assert.equal(run.status, 0, run.errors.join("\n"));
  const d = await download;
  assert.match(d.suggestedFilename(), /\.png$/);
  const file = path.join(os.tmpdir(), "lumetta-web-photo.png");
  await d.saveAs(file);
  const web = fs.readFileSync(file);
  assert.deepEqual(pngSize(web), { width: 2400, height: 1080 });
  const desk = desktopPictures(lines);
  assert.equal(desk.length, 1, "the desktop build takes one photo");
  await expectDesktopPicture(page, web, desk[0], "hd_photo");
  await context.close();
});

test("a saved scene is stored in the browser and loads back exactly after a reload", async () => {
  const context = await studioContext();
  const page = await newPage(context);
  const first = await runScript(page, ["frames 2", "press tool/light", "press light_list/close",
                                       "record-save web check", "dump web check"]);
  assert.equal(first.status, 0, first.errors.join("\n"));
  const saved = first.output.join("\n");
  assert.ok(saved.length > 50, "the record is written: " + saved);
  // The write to IndexedDB follows the save at once; it is done when nothing is left to write.
  await page.waitForFunction(() => window.lumetta.flushes > 0 && Module.lumettaStore.dirty.size === 0 && !Module.lumettaStore.writing);
  // An absent key dumps as an empty line: it separates the two records.
  const second = await runScript(page, ["frames 2", "dump web check", "dump lumetta/absent", "record-load web check",
                                        "record-save web again", "dump web again"]);
  assert.equal(second.status, 0, second.errors.join("\n"));
  const text = second.output.join("\n");
  const cut = text.indexOf("\n\n");
  assert.ok(cut > 0, text);
  assert.equal(text.slice(0, cut), saved, "the record stored before the reload");
  assert.equal(text.slice(cut + 2), saved, "the record of the scene loaded back");
  await context.close();
});

test("a press on each tool button opens its panel", async () => {
  const tools = { cam: "cam_panel", girl: "girl_panel", pose: "posing_panel", light: "light_list", back: "back_panel",
                  save: "save_panel", debug: "debug", photo: "hd_select" };
  const lines = ["frames 2"];
  // Pressing the panel's own close button is possible only while the panel is shown.
  for (const [tool, panel] of Object.entries(tools))
    lines.push("press tool/" + tool, "press " + panel + (panel === "hd_select" ? "/plane/close" : "/close"), "frames 1");
  const context = await studioContext();
  const page = await newPage(context);
  const run = await runScript(page, lines);
  assert.equal(run.status, 0, run.errors.join("\n"));
  await context.close();
});

test("a mouse click and a finger's tap on tool buttons open their panels", async () => {
  const context = await browser.newContext({ viewport, deviceScaleFactor: scale, hasTouch: true });
  const page = await newPage(context);
  await page.goto(address + "?language=en");
  await page.waitForFunction(() => window.lumetta.firstFrameMs !== null, null, { timeout: 60000 });
  const framesLater = async (n) => {
    const now = await page.evaluate(() => window.lumetta.frameCount);
    await page.waitForFunction((until) => window.lumetta.frameCount >= until, now + n);
  };
  const opened = async (tool, panel, press) => {
    const at = await page.evaluate((p) => Module.lumettaHooks.centre(p), "tool/" + tool);
    assert.ok(at, "tool/" + tool + " is shown");
    await press(at[0], at[1]);
    await framesLater(3);
    // Its close button can be pressed only while the panel is shown.
    assert.equal(await page.evaluate((l) => Module.lumettaHooks.run(l), "press " + panel + "/close\n"), 0, tool);
  };
  await opened("light", "light_list", (x, y) => page.mouse.click(x, y));
  await opened("cam", "cam_panel", (x, y) => page.touchscreen.tap(x, y));
  await context.close();
});

test("a save the browser's storage refuses is shown on the page and stored by the next save", async () => {
  const context = await studioContext();
  const page = await newPage(context);
  await page.goto(address + "?language=en");
  await page.waitForFunction(() => window.lumetta.firstFrameMs !== null, null, { timeout: 60000 });
  const settled = () => page.waitForFunction(() => !Module.lumettaStore.writing);
  // The storage refuses every write (as a full disk or a revoked permission would).
  await page.evaluate(() => {
    const store = Module.lumettaStore;
    store.realDb = store.db;
    store.db = { transaction: () => { throw new DOMException("the disk is full", "QuotaExceededError"); } };
  });
  assert.equal(await page.evaluate(() => Module.lumettaHooks.run("record-save refused\n")), 0);
  await settled();
  const notice = page.locator("#notice");
  assert.ok(await notice.isVisible(), "the failure is on screen");
  assert.match(await notice.textContent(), /could not be stored.*disk is full/);
  // The studio still has the save; once the storage works, the next save writes both.
  await page.evaluate(() => { Module.lumettaStore.db = Module.lumettaStore.realDb; });
  assert.equal(await page.evaluate(() => Module.lumettaHooks.run("record-save accepted\n")), 0);
  await settled();
  await page.waitForFunction(() => Module.lumettaStore.dirty.size === 0);
  assert.equal(await notice.isVisible(), false);
  const run = await runScript(page, ["frames 1", "dump refused", "dump lumetta/absent", "dump accepted"]);
  const [refused, accepted] = run.output.join("\n").split("\n\n");
  assert.ok(refused.length > 50, "the refused save reached the storage with the next one");
  assert.equal(refused, accepted);
  await context.close();
});

test("a Chinese name from an input method and a paste is saved and listed exactly; a cancelled composition types nothing", async () => {
  const context = await browser.newContext({ viewport, deviceScaleFactor: scale, hasTouch: true });
  const page = await newPage(context);
  await page.goto(address + "?language=zh_CN");
  await page.waitForFunction(() => window.lumetta.firstFrameMs !== null, null, { timeout: 60000 });
  // Script lines run at once, each with a frame of the studio (no picture drawn): cheaper than
  // waiting for the page's drawn frames.
  const run = async (...lines) => {
    const from = await page.evaluate(() => window.lumetta.output.length);
    assert.equal(await page.evaluate((t) => Module.lumettaHooks.run(t), lines.join("\n") + "\n"), 0, lines.join("; "));
    return page.evaluate((n) => window.lumetta.output.slice(n), from);
  };
  const typed = async () => (await run("frames 1", "read plane/entry/text"))[0].replace(/^label /, "");
  const focused = "document.activeElement === document.getElementById('text-field')";
  // An edit for the keyboard's undo once no field has the focus; then the name dialog.
  const [height] = await run("read height/value", "slide height/value 1.9", "press tool/save", "press Content/List/save");
  assert.equal(await page.evaluate(focused), false);

  // A finger's tap on the field focuses the page's text field over it (what opens a phone's keyboard).
  const at = await page.evaluate(() => Module.lumettaHooks.centre("plane/entry"));
  await page.touchscreen.tap(at[0], at[1]);
  await page.waitForFunction(focused, null, { polling: 50 });
  const box = await page.locator("#text-field").boundingBox();
  assert.ok(box.x < at[0] && at[0] < box.x + box.width && box.y < at[1] && at[1] < box.y + box.height,
            `the text field ${JSON.stringify(box)} lies over the entry's centre ${at}`);

  // Composing types nothing until the input method commits; a cancelled composition, nothing at
  // all. Then text inserted whole, as a paste or a phone keyboard's word.
  const ime = await context.newCDPSession(page);
  await ime.send("Input.imeSetComposition", { text: "wo de", selectionStart: 5, selectionEnd: 5 });
  await ime.send("Input.imeSetComposition", { text: "", selectionStart: 0, selectionEnd: 0 });
  await ime.send("Input.imeSetComposition", { text: "wode", selectionStart: 4, selectionEnd: 4 });
  await ime.send("Input.insertText", { text: "我的" });  // the input method's commit
  await page.keyboard.insertText("場景 №1|");
  // The dialog refuses the save list's separator as on the desktop and keeps the name; the press
  // took the focus, so a second tap gives it back, and Backspace takes the "|" away.
  const [message] = await run("press plane/ok", "read plane/message");
  assert.notEqual(message.replace(/^label /, ""), "", "the dialog says why it did not save");
  await page.touchscreen.tap(at[0], at[1]);
  await page.waitForFunction(focused, null, { polling: 50 });
  await page.keyboard.press("Backspace");
  assert.equal(await typed(), "我的場景 №1");
  // The caret keys reach the entry: insert in the middle, delete at the start, nothing after the end.
  for (let i = 0; i < 3; ++i) await page.keyboard.press("ArrowLeft");
  await page.keyboard.insertText("新");
  await page.keyboard.press("Home");
  await page.keyboard.press("Delete");
  await page.keyboard.insertText("我");
  await page.keyboard.press("End");
  await page.keyboard.press("Delete");
  const name = "我的場景新 №1";
  assert.equal(await typed(), name);
  // The entry keeps the selection (the page's field only ever holds a composition): Shift+arrows
  // and Ctrl+A select in whole characters, and what comes next replaces the selection.
  await page.keyboard.press("Shift+ArrowLeft");
  await page.keyboard.press("Shift+ArrowLeft");
  await page.keyboard.insertText("2");
  assert.equal(await typed(), "我的場景新 2");
  await page.keyboard.press("Control+ArrowLeft");
  await page.keyboard.press("Control+Shift+ArrowLeft");
  await page.keyboard.press("Delete");
  assert.equal(await typed(), "2");
  await page.keyboard.press("Control+a");
  await page.keyboard.insertText(name);
  assert.equal(await typed(), name);
  // While the field has the focus, Ctrl+Z and Ctrl+Shift+Z are the field's: the scene behind the
  // dialog keeps its edit.
  const [slid] = await run("read height/value");
  assert.notEqual(slid, height);
  await page.keyboard.press("Control+z");
  assert.equal(await typed(), "2");
  await page.keyboard.press("Control+Shift+z");
  assert.equal(await typed(), name);
  assert.deepEqual(await run("read height/value"), [slid]);
  // A double click selects the word under it: past the text's end, the last one ("№1").
  await page.mouse.dblclick(at[0], at[1]);
  await page.keyboard.insertText("3");
  assert.equal(await typed(), "我的場景新 3");
  await page.keyboard.press("Control+z");
  assert.equal(await typed(), name);
  // Ctrl+C and Ctrl+X put the entry's selection on the clipboard (the page's field itself holds
  // nothing); a cut takes it out of the name as one undo step; with nothing selected the clipboard
  // keeps what it had.
  await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: address });
  const clipboard = () => page.evaluate(() => navigator.clipboard.readText());
  await page.evaluate(() => {
    window.clipped = [];
    for (const type of ["copy", "cut"])
      window.addEventListener(type, (e) => window.clipped.push(type + " " + e.clipboardData.getData("text/plain")));
  });
  await page.keyboard.press("Control+a");
  await page.keyboard.press("Control+c");
  assert.equal(await clipboard(), name);
  assert.equal(await typed(), name);
  await page.keyboard.press("Home");
  await page.keyboard.press("Shift+ArrowRight");
  await page.keyboard.press("Shift+ArrowRight");
  await page.keyboard.press("Control+x");
  assert.equal(await clipboard(), "我的");
  assert.equal(await typed(), "場景新 №1");
  await page.keyboard.press("End");
  await page.keyboard.press("Control+x");
  await page.keyboard.press("Control+c");
  assert.equal(await clipboard(), "我的");
  assert.equal(await typed(), "場景新 №1");
  assert.deepEqual(await page.evaluate(() => window.clipped), ["copy " + name, "cut 我的", "cut ", "copy "]);
  await page.keyboard.press("Control+z");
  assert.equal(await typed(), name);

  // OK saves; the dialog closes and the text field lets go of the focus (a phone's keyboard closes).
  const [list, record] = await run("press plane/ok", "dump list", "dump " + name);
  assert.ok(list.split("|").includes(name), list);
  assert.ok(record.length > 50, "the save is stored under the name: " + record);
  await page.waitForFunction(`!(${focused})`, null, { polling: 50 });
  await page.waitForFunction(() => Module.lumettaStore.dirty.size === 0 && !Module.lumettaStore.writing, null, { polling: 50 });
  const stored = await page.evaluate((key) => new Promise((resolve, reject) => {
    const get = Module.lumettaStore.db.transaction("entries").objectStore("entries").get(key);
    get.onsuccess = () => resolve(get.result && get.result.value);
    get.onerror = () => reject(get.error);
  }), name);
  assert.equal(stored, record, "IndexedDB holds the save under exactly the typed name");

  // With no field focused the page's keys reach the studio: Ctrl+Z undoes the slide.
  await page.keyboard.press("Control+z");
  assert.deepEqual(await run("read height/value"), [height]);
  await context.close();
});
