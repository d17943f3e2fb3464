#include "platform/persistent_store.h"

#include <unistd.h>

#include <limits>
#include <system_error>

#include <sqlite3.h>

#include "platform/engine_log.h"

namespace lumetta {

namespace {

// The value column has no declared type, so SQLite keeps each value's own kind (a text "12" stays
// text) and the kind can be read back with sqlite3_column_type.
constexpr const char* schema_sql =
    "CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID";

// Runs a statement that returns no rows and resets it for the next use; the error message is taken
// before the reset can replace it.
int run(sqlite3* db, sqlite3_stmt* statement, std::string* error) {
    int rc = sqlite3_step(statement);
    if (rc != SQLITE_DONE && error) *error = sqlite3_errmsg(db);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return rc;
}

void bind_text(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// What keeps the store file from being written, or empty when nothing does. SQLite in WAL mode
// writes the file, its folder (for the -wal and -shm files) and those two files when they exist;
// a read-only -shm left by an earlier read-only open makes every later save fail.
std::string why_unwritable(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return {};
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    if (::access(file.c_str(), W_OK) != 0) return file.string() + " is read-only";
    if (::access(folder.c_str(), W_OK) != 0) return "its folder " + folder.string() + " is read-only";
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::path side = file;
        side += suffix;
        if (std::filesystem::exists(side, ec) && ::access(side.c_str(), W_OK) != 0) return side.string() + " is read-only";
    }
    return {};
}

}  // namespace

bool persistent_store::create_schema() {
    char* message = nullptr;
    if (sqlite3_exec(m_db, schema_sql, nullptr, nullptr, &message) != SQLITE_OK) {
        report(std::string("cannot set up (") + schema_sql + "): " + (message ? message : ""));
        sqlite3_free(message);
        return false;
    }
    return true;
}

std::unique_ptr<persistent_store> persistent_store::open_in_memory(engine_log& log) {
    std::unique_ptr<persistent_store> store(new persistent_store(":memory:", log));
    store->m_mode = mode::memory_only;
    if (sqlite3_open_v2(":memory:", &store->m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr) != SQLITE_OK ||
        !store->create_schema() || !store->prepare_all()) {
        store->report("cannot open a store in memory");
        return nullptr;
    }
    return store;
}

bool persistent_store::copy_from_unwritable(const std::filesystem::path& file, std::string& error) {
    // immutable=1: SQLite reads the file as it stands and creates no -wal or -shm beside it.
    char* uri = sqlite3_mprintf("file:%s?immutable=1", file.c_str());
    sqlite3_stmt* attach = nullptr;
    bool ok = sqlite3_prepare_v2(m_db, "ATTACH DATABASE ?1 AS disk", -1, &attach, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_bind_text(attach, 1, uri, -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(attach) == SQLITE_DONE;
    }
    sqlite3_finalize(attach);
    sqlite3_free(uri);
    char* message = nullptr;
    if (ok) ok = sqlite3_exec(m_db, "INSERT INTO main.entries SELECT key, value FROM disk.entries", nullptr, nullptr,
                              &message) == SQLITE_OK;
    if (!ok) error = message ? message : sqlite3_errmsg(m_db);
    sqlite3_free(message);
    sqlite3_exec(m_db, "DETACH DATABASE disk", nullptr, nullptr, nullptr);
    return ok;
}

std::unique_ptr<persistent_store> persistent_store::open(const std::filesystem::path& file, engine_log& log) {
    if (const std::string why = why_unwritable(file); !why.empty()) {
        std::unique_ptr<persistent_store> store = open_in_memory(log);
        if (!store) return nullptr;
        store->m_file = file;
        store->m_mode = mode::read_only_copy;
        std::string error;
        if (!store->copy_from_unwritable(file, error))
            log.error("persistent store " + file.string() + ": cannot be read either (" + error + "); starting empty");
        log.error("persistent store " + file.string() + " cannot be written (" + why +
                  "): its values are read into memory, saves last until the studio closes, the file is left alone");
        return store;
    }
    std::error_code ec;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
        if (ec) {
            log.error("persistent store: cannot create folder " + file.parent_path().string() + ": " + ec.message());
            return nullptr;
        }
    }
    std::unique_ptr<persistent_store> store(new persistent_store(file, log));
    if (sqlite3_open_v2(file.c_str(), &store->m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        store->report("cannot open");
        return nullptr;
    }
    sqlite3_extended_result_codes(store->m_db, 1);
    // Another process (a second instance, a test) may hold the write lock for a moment.
    sqlite3_busy_timeout(store->m_db, 5000);

    // WAL with full syncs: a commit that returned is on disk, and a crash at any point leaves either
    // the previous or the new committed state.
    sqlite3_stmt* mode = nullptr;
    std::string journal;
    if (sqlite3_prepare_v2(store->m_db, "PRAGMA journal_mode=WAL", -1, &mode, nullptr) == SQLITE_OK &&
        sqlite3_step(mode) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(mode, 0);
        journal = text ? reinterpret_cast<const char*>(text) : "";
    }
    if (journal != "wal") store->report("cannot switch to WAL journal (mode \"" + journal + "\")");
    sqlite3_finalize(mode);
    if (journal != "wal") return nullptr;

    char* message = nullptr;
    for (const char* sql : {"PRAGMA synchronous=FULL", schema_sql}) {
        if (sqlite3_exec(store->m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            store->report(std::string("cannot set up (") + sql + "): " + (message ? message : ""));
            sqlite3_free(message);
            return nullptr;
        }
    }
    if (!store->prepare_all()) return nullptr;
    if (sqlite3_db_readonly(store->m_db, "main") == 1)
        log.error("persistent store " + file.string() + " is read-only: values can be read, saves will fail");
    return store;
}

bool persistent_store::prepare_all() {
    struct {
        sqlite3_stmt** statement;
        const char* sql;
    } statements[] = {
        {&m_select, "SELECT value FROM entries WHERE key = ?1"},
        {&m_upsert, "INSERT INTO entries (key, value) VALUES (?1, ?2) "
                    "ON CONFLICT (key) DO UPDATE SET value = excluded.value"},
        {&m_delete, "DELETE FROM entries WHERE key = ?1"},
        {&m_begin, "BEGIN IMMEDIATE"},
        {&m_commit, "COMMIT"},
        {&m_rollback, "ROLLBACK"},
    };
    for (const auto& s : statements) {
        if (sqlite3_prepare_v3(m_db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.statement, nullptr) != SQLITE_OK) {
            report(std::string("cannot prepare \"") + s.sql + "\"");
            return false;
        }
    }
    return true;
}

persistent_store::~persistent_store() {
    for (sqlite3_stmt* s : {m_select, m_upsert, m_delete, m_begin, m_commit, m_rollback}) sqlite3_finalize(s);
    // Closing with no transaction open leaves the file as of the last save.
    if (m_db) sqlite3_close(m_db);
}

void persistent_store::report(const std::string& what) const {
    std::string line = "persistent store " + m_file.string() + ": " + what;
    if (m_db) line += std::string(": ") + sqlite3_errmsg(m_db);
    m_log.error(line);
}

// ---- reading what SQLite holds ----

std::optional<persistent_store::stored_value> persistent_store::lookup(const std::string& key) const {
    if (auto it = m_pending.find(key); it != m_pending.end()) return it->second;

    bind_text(m_select, 1, key);
    std::optional<stored_value> found;
    int rc = sqlite3_step(m_select);
    if (rc == SQLITE_ROW) {
        switch (sqlite3_column_type(m_select, 0)) {
        case SQLITE_TEXT: {
            auto text = reinterpret_cast<const char*>(sqlite3_column_text(m_select, 0));
            found = stored_value(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(m_select, 0))));
            break;
        }
        case SQLITE_INTEGER: {
            sqlite3_int64 n = sqlite3_column_int64(m_select, 0);
            if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
                found = stored_value(static_cast<int>(n));
            else
                found = stored_value(std::monostate{});
            break;
        }
        default:
            found = stored_value(std::monostate{});
        }
    } else if (rc != SQLITE_DONE) {
        report("cannot read key \"" + key + "\"");
    }
    sqlite3_reset(m_select);
    sqlite3_clear_bindings(m_select);
    return found;
}

// ---- saving ----

bool persistent_store::save() {
    if (m_pending.empty()) return true;
    std::string error;
    if (run(m_db, m_begin, &error) != SQLITE_DONE) {
        m_log.error("persistent store " + m_file.string() + ": cannot start saving: " + error);
        return false;
    }
    for (const auto& [key, change] : m_pending) {
        sqlite3_stmt* statement = change ? m_upsert : m_delete;
        bind_text(statement, 1, key);
        if (change) {
            if (const int* n = std::get_if<int>(&*change))
                sqlite3_bind_int64(statement, 2, *n);
            else
                bind_text(statement, 2, std::get<std::string>(*change));
        }
        if (run(m_db, statement, &error) != SQLITE_DONE) {
            m_log.error("persistent store " + m_file.string() + ": cannot save key \"" + key + "\": " + error);
            run(m_db, m_rollback, nullptr);
            return false;
        }
    }
    if (run(m_db, m_commit, &error) != SQLITE_DONE) {
        m_log.error("persistent store " + m_file.string() + ": cannot commit: " + error);
        // Some failures (disk full, I/O) roll the transaction back by themselves; others leave it open.
        if (!sqlite3_get_autocommit(m_db)) run(m_db, m_rollback, nullptr);
        return false;
    }
    m_pending.clear();
    return true;
}

}  // namespace lumetta
