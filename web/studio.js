// The page around the studio: reads the address's options, loads the stored data from IndexedDB
// and the assets with a progress bar, starts the studio once both are there, keeps the store's
// IndexedDB copy written, and shows what goes wrong.
"use strict";

(function () {
  const params = new URLSearchParams(location.search);
  const statusText = document.getElementById("status");
  const fill = document.getElementById("fill");
  const notice = document.getElementById("notice");
  const started = performance.now();

  // What tests and the curious can read: script output, exit status, timings, downloads.
  const page = (window.lumetta = {
    output: [], errors: [], scriptStatus: null, started: false, startError: "",
    firstFrameMs: null, frameMs: [], frameCount: 0, downloads: [], flushes: 0, flushFailures: 0,
  });

  function showNotice(text) {
    notice.textContent = text;
    notice.style.display = "block";
  }

  // The browser's language as the studio names languages: "zh-TW" -> "zh_TW".
  function browserLanguage() {
    const lang = (navigator.languages && navigator.languages[0]) || navigator.language || "en";
    return lang.replace("-", "_");
  }

  // ---- the store: IndexedDB database "lumetta", object store "entries" of {key, value} ----
  const store = {
    values: null,      // every entry, read before the studio starts
    dirty: new Map(),  // written since the last successful flush: key -> value, undefined = deleted
    writing: false, again: false, failure: "",
    db: null,
    put(key, value) { this.values.set(key, value); this.dirty.set(key, value); },
    remove(key) { this.values.delete(key); this.dirty.set(key, undefined); },
    takeFailure() { const f = this.failure; this.failure = ""; return f; },
    flush() {
      if (this.writing) { this.again = true; return; }
      if (this.dirty.size === 0) return;
      const batch = new Map(this.dirty);
      this.writing = true;
      const done = (error) => {
        this.writing = false;
        if (error) {
          this.failure = String(error);
          page.flushFailures++;
          showNotice("Your last save could not be stored in this browser (" + this.failure + "). " +
                     "It is kept while this page is open and stored again with the next save.");
        } else {
          for (const [k, v] of batch) if (this.dirty.get(k) === v) this.dirty.delete(k);
          page.flushes++;
          notice.style.display = "none";
        }
        if (this.again) { this.again = false; this.flush(); }
      };
      let tx;
      try {
        tx = this.db.transaction("entries", "readwrite", { durability: "strict" });
        const entries = tx.objectStore("entries");
        for (const [k, v] of batch) {
          if (v === undefined) entries.delete(k); else entries.put({ key: k, value: v });
        }
      } catch (e) { done(e.message || e); return; }
      tx.oncomplete = () => done(null);
      tx.onabort = tx.onerror = () => done((tx.error && (tx.error.name + ": " + tx.error.message)) || "aborted");
    },
  };

  function openStore() {
    return new Promise((resolve, reject) => {
      const req = indexedDB.open("lumetta", 1);
      req.onupgradeneeded = () => req.result.createObjectStore("entries", { keyPath: "key" });
      req.onerror = () => reject(req.error);
      req.onsuccess = () => {
        const db = req.result;
        const all = db.transaction("entries", "readonly").objectStore("entries").getAll();
        all.onerror = () => reject(all.error);
        all.onsuccess = () => {
          store.db = db;
          store.values = new Map(all.result.map((e) => [e.key, e.value]));
          resolve();
        };
      };
    });
  }

  // ---- the command line from the address ----
  const args = ["--assets", "/assets", "--data", "/data", "--photos", "/photos", "--ads", "off",
                "--language", params.get("language") || browserLanguage()];
  const script = params.get("script");

  let runtimeReady, storeReady;
  const runtime = new Promise((r) => (runtimeReady = r));
  const stored = openStore().then(() => storeReady = true);

  function setProgress(fraction, text) {
    fill.style.width = Math.round(Math.max(0, Math.min(1, fraction)) * 100) + "%";
    if (text) statusText.textContent = text;
  }

  window.Module = {
    canvas: document.getElementById("canvas"),
    lumettaStore: store,
    print: (text) => { page.output.push(text); },
    printErr: (text) => { console.log(text); if (/\berror\b|ERROR/.test(text)) page.errors.push(text); },
    setStatus: (text) => {
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || "");
      if (m) setProgress(Number(m[1]) / Number(m[2]), "Loading the studio…");
    },
    preRun: [() => {
      for (const dir of ["/data", "/photos", "/out", "/in"]) FS.mkdir(dir);
      FS.chdir("/out");
      if (script !== null) {
        FS.writeFile("/in/script.txt", script);
        args.push("--script", "/in/script.txt");
      }
    }],
    onRuntimeInitialized: () => runtimeReady(),
    onScriptDone: (status) => { page.scriptStatus = status; },
    onDownload: (name, size) => { page.downloads.push({ name, size }); },
    onStudioStarted: (ok, message) => {
      page.started = ok;
      page.startError = message;
      if (!ok) showNotice(message);
    },
    onFrame: (ms) => {
      if (page.firstFrameMs === null) {
        page.firstFrameMs = performance.now() - started;
        document.getElementById("loading").style.display = "none";
      }
      page.frameCount++;
      if (page.frameMs.length < 600) page.frameMs.push(ms);
    },
  };

  setProgress(0.02, "Loading the studio…");
  Promise.all([runtime, stored]).then(() => {
    setProgress(1, "Starting…");
    Module.callMain(args);
  }, (error) => {
    // Without its stored data the studio would start over and could overwrite the saves.
    showNotice("This browser's storage cannot be read (" + error + "): the studio cannot keep your saves. " +
               "Allow site data for this page and reload.");
    statusText.textContent = "Cannot start";
  });
})();
