// The persistent store in the browser: the same interface as the desktop's SQLite store, kept in
// the page's IndexedDB database "lumetta". The page reads every entry into memory before the studio
// starts (so reads never wait), save() commits to that in-memory copy at once and then asks the page
// to write the changed entries to IndexedDB in one transaction. A failed write is shown on the page
// and reported by the next save().
#include "platform/persistent_store.h"

#include <cstdlib>

#include <emscripten.h>

#include "platform/engine_log.h"

namespace lumetta {

namespace {

// ---- the page's side (web/studio_store.js keeps Module.lumettaStore) ----

// 0: absent, 1: a string, 2: an integer, 3: something else.
EM_JS(int, web_store_kind, (const char* key), {
    const v = Module.lumettaStore.values.get(UTF8ToString(key));
    if (v === undefined) return 0;
    if (typeof v === "string") return 1;
    if (typeof v === "number" && Number.isInteger(v)) return 2;
    return 3;
});

EM_JS(int, web_store_int, (const char* key), { return Module.lumettaStore.values.get(UTF8ToString(key)) | 0; });

// A malloc'ed UTF-8 copy of the string value, the caller frees it.
EM_JS(char*, web_store_string, (const char* key), {
    const v = Module.lumettaStore.values.get(UTF8ToString(key));
    const n = lengthBytesUTF8(v) + 1;
    const p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
});

EM_JS(void, web_store_put_string, (const char* key, const char* value, int length), {
    Module.lumettaStore.put(UTF8ToString(key), UTF8ToString(value, length));
});

EM_JS(void, web_store_put_int, (const char* key, int value), { Module.lumettaStore.put(UTF8ToString(key), value); });

EM_JS(void, web_store_delete, (const char* key), { Module.lumettaStore.remove(UTF8ToString(key)); });

EM_JS(void, web_store_flush, (), { Module.lumettaStore.flush(); });

EM_JS(int, web_store_ready, (), { return (Module.lumettaStore && Module.lumettaStore.values) ? 1 : 0; });

// The reason the last write to IndexedDB failed, once (malloc'ed, empty when none).
EM_JS(char*, web_store_take_failure, (), {
    const s = Module.lumettaStore.takeFailure();
    const n = lengthBytesUTF8(s) + 1;
    const p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});

std::string take_string(char* p) {
    std::string s = p ? p : "";
    std::free(p);
    return s;
}

}  // namespace

std::unique_ptr<persistent_store> persistent_store::open(const std::filesystem::path& file, engine_log& log) {
    if (!web_store_ready()) {
        log.error("persistent store: the page did not read the browser's stored data (IndexedDB) before starting");
        return nullptr;
    }
    return std::unique_ptr<persistent_store>(new persistent_store(file, log));
}

std::unique_ptr<persistent_store> persistent_store::open_in_memory(engine_log& log) {
    // Kept only in this page's memory: reads and saves never reach the browser's storage.
    std::unique_ptr<persistent_store> store(new persistent_store(":memory:", log));
    store->m_mode = mode::memory_only;
    return store;
}

persistent_store::~persistent_store() = default;

void persistent_store::report(const std::string& what) const { m_log.error("persistent store (IndexedDB): " + what); }

bool persistent_store::prepare_all() { return true; }

std::optional<persistent_store::stored_value> persistent_store::lookup(const std::string& key) const {
    if (auto it = m_pending.find(key); it != m_pending.end()) return it->second;
    if (m_mode == mode::memory_only) return std::nullopt;
    switch (web_store_kind(key.c_str())) {
        case 0: return std::nullopt;
        case 1: return stored_value(take_string(web_store_string(key.c_str())));
        case 2: return stored_value(web_store_int(key.c_str()));
        default: return stored_value(std::monostate{});
    }
}

bool persistent_store::save() {
    // In memory only, the writes stay where reads find them: there is nowhere else to keep them.
    if (m_mode == mode::memory_only) return true;
    // A write that failed since the last save was shown on the page; the log gets it with context.
    if (const std::string failure = take_string(web_store_take_failure()); !failure.empty())
        report("the last save did not reach the browser's storage: " + failure + " (written again now)");
    for (const auto& [key, change] : m_pending) {
        if (!change) web_store_delete(key.c_str());
        else if (const int* n = std::get_if<int>(&*change)) web_store_put_int(key.c_str(), *n);
        else {
            const std::string& text = std::get<std::string>(*change);
            web_store_put_string(key.c_str(), text.c_str(), static_cast<int>(text.size()));
        }
    }
    m_pending.clear();
    // The page writes every entry changed since its last successful write, so a failed write is
    // retried by this one.
    web_store_flush();
    return true;
}

}  // namespace lumetta
