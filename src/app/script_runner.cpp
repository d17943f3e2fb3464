/*
 * Plays a script against the studio and stops at the first line that fails. Each line loses its
 * leading blanks, is split into a command and its arguments, and is matched against the commands
 * handled here; the rest go to the pose actions and then to the UI actions. After a line succeeds
 * the studio runs one frame, which delivers the input the line made, and only then is the edit
 * history's step closed. Answers go to the output stream, failures to the studio's log.
 */
#include "app/script_runner.h"

#include <malloc.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/script_pose_actions.h"
#include "app/script_read.h"
#include "app/script_ui_actions.h"
#include "app/studio_app.h"
#include "photo/show_cam.h"
#include "persistence/ui_save.h"
#include "platform/persistent_store.h"
#include "studio/edit_history.h"

namespace lumetta {

namespace {
// The first word, and the rest of the line after one run of spaces (the last argument keeps its spaces).
std::pair<std::string, std::string> split_command(const std::string& line) {
    // Splitting "put key  two words" gives "put" and "key  two words"; splitting the rest again
    // gives "key" and "two words". A tab does not split, and trailing spaces stay in the rest.
    const auto end = line.find(' ');
    if (end == std::string::npos) return {line, ""};
    std::size_t rest = end;
    while (rest < line.size() && line[rest] == ' ') ++rest;
    return {line.substr(0, end), line.substr(rest)};
}

// A whole number from `low` to `high`: a line asking for more is a slip that would run for hours.
bool parse_count(const std::string& text, int low, int high, int& out) {
    // The number must use up the whole text, so "12x", "12 " and an empty text all fail, as does a
    // number too large for an int. out may be changed even then: "12x" leaves 12 in it.
    auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc{} && r.ptr == text.data() + text.size() && out >= low && out <= high;
}

constexpr int max_frames = 100000;  // one line may hold a whole soak
constexpr int max_snapshot_px = 8192;
}  // namespace

script_runner::script_runner(studio_app& app, std::ostream& out, shot_fn shot)
    : m_app(app), m_out(out), m_shot(std::move(shot)) {}

int script_runner::run_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        m_app.log().error("script " + file.string() + " cannot be read");
        return 2;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return run_text(text.str());
}

// Gives 0 at the end of the text, and also when the studio asks to quit with lines still to run.
// Blank lines and # lines count towards the reported line number but run no frame.
int script_runner::run_text(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        line = line.substr(first);
        std::string error;
        if (!run_line(line, error)) {
            m_app.log().error("script line " + std::to_string(number) + ": " + error + " (" + line + ")");
            return 2;
        }
        // Tested before the frame too, because a line can run frames of its own and the quit may
        // have come in one of them.
        if (m_app.services().quit_requested()) return 0;
        m_app.frame();
        if (m_app.services().quit_requested()) return 0;  // the press this frame delivered quit
        // A line is one gesture: what it changed is one step of the edit history.
        if (edit_history* history = m_app.history()) history->close_gesture();
    }
    return 0;
}

bool script_runner::run_line(const std::string& line, std::string& error) {
    const auto [command, rest] = split_command(line);
    if (command == "frames") {
        int n = 0;
        if (!parse_count(rest, 0, max_frames, n)) {
            error = "frames wants a count from 0 to " + std::to_string(max_frames);
            return false;
        }
        // These frames come on top of the one run_text adds after the line, so "frames 10"
        // advances the studio by 11 and "frames 0" by one. A quit ends the loop early and the line
        // still succeeds.
        for (int i = 0; i < n && !m_app.services().quit_requested(); ++i) m_app.frame();
        return true;
    }
    if (command == "memory") {
        // What a soak watches: the resident size as the system counts it, and the heap in use,
        // which is not blurred by pages the allocator keeps.
        if (!rest.empty()) {
            error = "memory takes nothing after it";
            return false;
        }
        // Stays -1 when the status has no VmRSS line or cannot be opened.
        long resident_kb = -1;
        std::ifstream status("/proc/self/status");
        for (std::string l; std::getline(status, l);)
            if (l.rfind("VmRSS:", 0) == 0) resident_kb = std::atol(l.c_str() + 6);
        long long heap_kb = -1;  // -1: this C library does not say (the browser's)
#ifdef __GLIBC__
        const struct mallinfo2 heap = mallinfo2();
        // Blocks the allocator maps directly are counted in hblkhd and not in uordblks, so both
        // are needed. The division drops the remainder: 2047 bytes print as 1.
        heap_kb = static_cast<long long>((heap.uordblks + heap.hblkhd) / 1024);
#endif
        m_out << "resident_kb " << resident_kb << " heap_kb " << heap_kb << "\n";
        m_out.flush();
        return true;
    }
    if (command == "dump") {
        if (rest.empty()) {
            error = "dump wants a key";
            return false;
        }
        persistent_store& store = m_app.store();
        if (!store.has_key(rest)) {
            m_out << "\n";
        } else {
            // A fallback that ordinary text will not equal. Getting it back from get_string is
            // taken to mean the key holds no text, and the value is then read as an integer.
            static const std::string not_text = "\x01not text\x01";
            const std::string s = store.get_string(rest, not_text);
            if (s == not_text) m_out << store.get_int(rest) << "\n";
            else m_out << s << "\n";
        }
        m_out.flush();
        return true;
    }
    if (command == "read") {
        if (rest.empty()) {
            error = "read wants a control path";
            return false;
        }
        std::string shown;
        if (!read_control(m_app, rest, shown, error)) return false;
        m_out << shown << "\n";
        m_out.flush();
        return true;
    }
    if (command == "put") {
        // The key is empty only when nothing follows the command; "put key" alone stores an empty
        // text.
        const auto [key, value] = split_command(rest);
        if (key.empty()) {
            error = "put wants a key and a text";
            return false;
        }
        m_app.store().set_string(key, value);
        // A failed save is only logged, so the script goes on.
        if (!m_app.store().save()) m_app.log().error("put " + key + ": the store could not save");
        return true;
    }
    if (command == "record-save" || command == "record-load") {
        ui_save* panel = m_app.save_panel();
        if (!panel) {
            error = "the scene has no save panel";
            return false;
        }
        if (rest.empty()) {
            error = command + " wants a name";
            return false;
        }
        // Neither outcome is looked at: the line succeeds once the panel has been asked.
        if (command == "record-save") panel->save(rest);
        else panel->load(rest);
        return true;
    }
    if (command == "undo" || command == "redo") {
        if (!rest.empty()) {
            error = command + " takes nothing after it";
            return false;
        }
        edit_history* history = m_app.history();
        if (!history) {
            error = "the scene has no edit history";
            return false;
        }
        // Nothing to go to is no failure of the line, as a press of a dimmed button is none.
        const bool moved = command == "undo" ? history->undo() : history->redo();
        if (!moved) m_app.log().info(command + ": nothing to " + command);
        return true;
    }
    if (command == "shot" || command == "scene-shot") {
        if (rest.empty()) {
            error = command + " wants a file name";
            return false;
        }
        // Without a shot function, which is the constructor's default, both shot commands fail
        // here.
        if (!m_shot) {
            error = "this build cannot render";
            return false;
        }
        std::filesystem::path file = rest;
        // A bare "a.png" goes to the photos folder, while "out/a.png" and "./a.png" have a parent
        // path and stay relative to the working directory.
        if (file.is_relative() && !file.has_parent_path()) file = m_app.services().folders.photos / file;
        return m_shot(file, command == "scene-shot", error);
    }
    if (command == "snapshot" || command == "camera-snapshot") {
        show_cam* snapshot = m_app.scene().root().get_in_children<show_cam>(true);
        if (!snapshot) {
            error = "the scene has no snapshot component";
            return false;
        }
        if (command == "snapshot") {
            if (!rest.empty()) {
                error = "snapshot takes nothing after it";
                return false;
            }
            snapshot->m_photo = true;  // the screenshot comes with the next frame
            return true;
        }
        const auto [w, h] = split_command(rest);
        int width = 0, height = 0;
        // h is everything after the width, so "800 600 1" fails on "600 1" and a lone "800" fails
        // on an empty height.
        if (!parse_count(w, 1, max_snapshot_px, width) || !parse_count(h, 1, max_snapshot_px, height)) {
            error = "camera-snapshot wants a width and a height in pixels, each from 1 to " +
                    std::to_string(max_snapshot_px);
            return false;
        }
        if (snapshot->m_cams.empty() || !snapshot->m_cams.front()) {
            error = "the snapshot component has no camera";
            return false;
        }
        snapshot->MakeCameraImg(snapshot->m_cams.front(), width, height);  // a failure is logged; the run goes on
        return true;
    }
    bool handled = false;
    // The test is on handled, not on ok: a pose line that failed must return with its own error
    // instead of being passed on and reported as unknown.
    if (const bool ok = run_pose_action(m_app, command, rest, m_out, error, handled); handled) return ok;
    const bool ok = run_ui_action(m_app, command, rest, error, handled);
    if (handled) return ok;
    error = "unknown action '" + command + "'";
    return false;
}

}  // namespace lumetta
