// The persistent key-value store: string and integer values by key in one SQLite file. Writes are
// visible to reads at once and become durable together, atomically, only when save() commits them;
// a process that dies before save() leaves the values of the last save.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace lumetta {

class engine_log;

class persistent_store {
public:
    // durable: saves go to the file. read_only_copy: the file can't be written (its folder, it or
    // its -wal/-shm files are read-only), so its values were copied into memory and the file is
    // never touched again; saves last until the program ends. memory_only: no file at all.
    enum class mode { durable, read_only_copy, memory_only };

    // Opens or creates the store file, creating its folder; null with a logged error when it can't.
    // A file that exists but can't be written opens as a read_only_copy, with a logged error.
    static std::unique_ptr<persistent_store> open(const std::filesystem::path& file, engine_log& log);
    // An empty store in memory, for when no file can be opened at all.
    static std::unique_ptr<persistent_store> open_in_memory(engine_log& log);
    mode kind() const { return m_mode; }
    // Unsaved writes are discarded, as if the process had ended.
    ~persistent_store();
    persistent_store(const persistent_store&) = delete;
    persistent_store& operator=(const persistent_store&) = delete;

    // A key that is absent or holds the other kind of value reads as the fallback.
    std::string get_string(const std::string& key, const std::string& fallback = "") const;
    int get_int(const std::string& key, int fallback = 0) const;
    bool has_key(const std::string& key) const;

    void set_string(const std::string& key, const std::string& value);
    void set_int(const std::string& key, int value);
    void delete_key(const std::string& key);

    // Commits every write since the last successful save in one transaction. On failure (disk full,
    // read-only file) logs the error, returns false and keeps the writes, so a later save retries them.
    bool save();

    const std::filesystem::path& file() const { return m_file; }

private:
    // monostate: a value of neither kind (not written by this class); it exists but reads as fallback.
    using stored_value = std::variant<std::monostate, std::string, int>;

    persistent_store(std::filesystem::path file, engine_log& log) : m_file(std::move(file)), m_log(log) {}
    bool prepare_all();
    bool create_schema();
    // Copies every entry of the unwritable file into this (memory) store without touching the file.
    bool copy_from_unwritable(const std::filesystem::path& file, std::string& error);
    std::optional<stored_value> lookup(const std::string& key) const;
    void report(const std::string& what) const;

    std::filesystem::path m_file;
    engine_log& m_log;
    mode m_mode = mode::durable;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_select = nullptr;
    sqlite3_stmt* m_upsert = nullptr;
    sqlite3_stmt* m_delete = nullptr;
    sqlite3_stmt* m_begin = nullptr;
    sqlite3_stmt* m_commit = nullptr;
    sqlite3_stmt* m_rollback = nullptr;
    // Writes since the last successful save, newest per key; nullopt marks a deletion. Reads look here
    // first. Keeping them outside SQLite until save() means a failed commit, which SQLite may roll
    // back by itself, loses nothing.
    std::map<std::string, std::optional<stored_value>, std::less<>> m_pending;
};

}  // namespace lumetta
