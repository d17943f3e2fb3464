// The save panel driven as a user drives it: through the script's UI actions (presses, typing) on the
// whole studio built from assets/, with its store in a temporary folder.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <memory>

#include "app/script_ui_actions.h"
#include "app/studio_app.h"
#include "core/bone_angle.h"
#include "character/girl.h"
#include "core/sys.h"
#include "core/ui_double_select.h"
#include "core/ui_input.h"
#include "persistence/ui_save.h"
#include "platform/persistent_store.h"
#include "platform/scene/node.h"
#include "platform/ui/label.h"
#include "support/running_studio.h"

namespace lumetta {
namespace {

// Saves and loads scenes through presses and typed names, then compares the store's keys, the
// listed entries and the dialog texts. The key "list" holds the saved names, each followed by a
// bar, and every name is itself the key of its record. Scenes are compared as the text
// build_record() returns: a test stages a pose, keeps that text, changes the scene and expects the
// same text after loading. The name dialog is m_ui_input, while m_double_select asks before a load
// and also reports its failure; both are confirmed by "plane/ok".
struct save_panel : testing::running_studio {

    sys& hub() { return *app->hub(); }
    ui_save& panel() { return *app->save_panel(); }
    node& list_node() { return *panel().m_save_list; }
    node& confirm() { return hub().m_double_select->owner(); }
    node& name_dialog() { return hub().m_ui_input->owner(); }
    std::string name_typed() { return hub().m_ui_input->m_text->text; }
    std::string name_dialog_message() { return name_dialog().find("plane/message")->get<label>()->text; }

    std::vector<std::string> entries() {
        std::vector<std::string> names;
        for (const auto& c : list_node().children())
            if (!c->destroy_pending()) names.push_back(c->name());
        return names;
    }
    // Nothing is checked on the way to the label, so the name must already be listed.
    std::string entry_label(const std::string& name) { return list_node().find(name)->child(0)->get<label>()->text; }
    std::string record_now() {
        std::string error;
        const std::string r = panel().build_record(error);
        // A function that returns a value cannot use a fatal assertion; on failure the test goes
        // on with an empty record.
        EXPECT_FALSE(r.empty()) << error;
        return r;
    }
    // Writes straight into the store, past the panel and its rules for names, which lets a test
    // plant lists and records the panel would refuse. Entries are built when the panel is shown,
    // so call it before opening the panel.
    void put(const std::string& key, const std::string& value) {
        app->store().set_string(key, value);
        ASSERT_TRUE(app->store().save());
    }
    // Needs the name dialog open and leaves it open; the caller then confirms or closes it.
    void type_name(const std::string& text) {
        hub().m_ui_input->m_text->text.clear();  // the dialog keeps what was typed last
        press("plane/entry");
        act("type", text);
    }
    void open_panel() { press("tool/save"); }
};

TEST_F(save_panel, saving_under_a_typed_name_lists_it_at_once_and_loading_it_restores_the_scene) {
    open_panel();  // autosaves first: temp_101 is listed
    EXPECT_EQ(entries(), std::vector<std::string>({"temp_101"}));

    hub().m_girl->m_head->m_angle = {5, 25, 0};
    hub().m_girl->set_blend(2, 40);
    // Taken from the live scene just before the save, this is both the text expected in the store
    // and the one a load must reproduce.
    const std::string staged = record_now();

    press("Content/List/save");
    ASSERT_TRUE(name_dialog().active_self());
    type_name("my pose");
    press("plane/ok");
    EXPECT_FALSE(name_dialog().active_self());
    EXPECT_EQ(app->store().get_string("list"), "temp_101|my pose|");
    EXPECT_EQ(app->store().get_string("my pose"), staged);
    EXPECT_EQ(entries(), std::vector<std::string>({"temp_101", "my pose"}));
    EXPECT_EQ(entry_label("my pose"), "my pose");

    // Pose, blend and light count all move away from the staged scene, so the load has to bring
    // back each of them.
    hub().m_girl->m_head->m_angle = {0, -40, 0};
    hub().m_girl->restart_blend();
    hub().add_light(1);
    app->frame();
    // Without this check the last comparison could pass even if loading did nothing.
    ASSERT_NE(record_now(), staged);

    press("Content/Saves/List/my pose");
    ASSERT_TRUE(confirm().active_self());
    EXPECT_EQ(hub().m_double_select->m_text->text, hub().get_language(ui_save::text_load_question));
    press("plane/ok");
    EXPECT_FALSE(confirm().active_self());
    EXPECT_TRUE(panel().owner().active_self());  // the panel stays open
    EXPECT_EQ(record_now(), staged);
}

TEST_F(save_panel, entries_follow_the_save_list_order_skip_empty_pieces_and_are_built_once_per_showing) {
    // Splits into b, an empty piece, a and scene10. The order is not alphabetical, so sorted
    // entries would show, and the autosave on opening adds temp_101 at the end.
    put("list", "b||a|scene10|");
    open_panel();
    EXPECT_EQ(entries(), std::vector<std::string>({"b", "a", "scene10", "temp_101"}));
    press("close");
    EXPECT_FALSE(panel().owner().active_self());
    open_panel();
    open_panel();  // shown again while shown: still one set
    // Hidden and shown within one frame, the panel rebuilds its entries with no step in between,
    // and still only one live set may remain.
    panel().owner().set_active(false);
    panel().owner().set_active(true);
    app->frame();
    EXPECT_EQ(entries(), std::vector<std::string>({"b", "a", "scene10", "temp_101"}));
}

TEST_F(save_panel, an_absent_save_list_shows_no_entries) {
    // Straight to the panel, without the tool button's autosave.
    panel().owner().set_active(true);
    app->frame();
    // A missing list must not turn into one entry with an empty name.
    EXPECT_TRUE(entries().empty());
}

TEST_F(save_panel, names_that_cannot_be_listed_or_are_empty_are_not_saved_and_the_dialog_stays_open) {
    open_panel();
    const std::string list_before = app->store().get_string("list");
    press("Content/List/save");

    // The bar separates names in the list, so this one would be read back as two entries, "left"
    // and "right".
    type_name("left|right");
    press("plane/ok");
    EXPECT_TRUE(name_dialog().active_self());
    EXPECT_EQ(name_dialog_message(), hub().get_language(ui_save::text_bar_in_name));
    EXPECT_NE(name_dialog_message(), "null");
    EXPECT_FALSE(app->store().has_key("left|right"));
    EXPECT_EQ(app->store().get_string("list"), list_before);

    // An empty name would add an empty piece to the list, which is skipped when entries are built,
    // so such a save could never be picked.
    type_name("");
    press("plane/ok");
    EXPECT_TRUE(name_dialog().active_self());
    EXPECT_EQ(app->store().get_string("list"), list_before);

    // The next showing of the dialog starts without the old message; the typed text stays.
    press("plane/close");
    EXPECT_FALSE(name_dialog().active_self());
    press("Content/List/save");
    EXPECT_EQ(name_dialog_message(), "");
    // Typed but never confirmed, so "kept" can only come back from the dialog itself and not from
    // a save.
    type_name("kept");
    press("plane/close");
    press("Content/List/save");
    EXPECT_EQ(name_typed(), "kept");
}

TEST_F(save_panel, the_studios_own_store_keys_are_refused_as_names_and_old_saves_under_them_still_load) {
    // A known value makes an overwrite of this key visible at the end of the loop.
    put("policy", "1");
    open_panel();
    const std::string list_before = app->store().get_string("list");
    const std::string autosave_before = app->store().get_string("temp_101");
    press("Content/List/save");
    // The refused names are whole keys as well as names that begin with "lumetta/", down to the
    // bare prefix. A refusal leaves the dialog open, so the loop can type the next name at once.
    for (const char* name : {"list", "policy", "temp_101", "lumetta/recovery", "lumetta/pose/arms up", "lumetta/"}) {
        type_name(name);
        press("plane/ok");
        EXPECT_TRUE(name_dialog().active_self()) << name;
        EXPECT_EQ(name_dialog_message(), hub().get_language(ui_save::text_reserved_name)) << name;
        EXPECT_NE(name_dialog_message(), "null");
    }
    EXPECT_EQ(app->store().get_string("list"), list_before);
    EXPECT_EQ(app->store().get_string("policy"), "1");
    EXPECT_EQ(app->store().get_string("temp_101"), autosave_before);
    EXPECT_FALSE(app->store().has_key("lumetta/recovery"));
    EXPECT_FALSE(panel().save("list"));  // the writer itself, as a script's record-save reaches it

    // Names that only look like the studio's own are the user's.
    for (const char* name : {"List", "lumetta", "my list", "policy "}) {
        // The match is exact: "List" differs in case, "policy " keeps its trailing space and
        // "lumetta" lacks the slash.
        type_name(name);
        press("plane/ok");
        EXPECT_FALSE(name_dialog().active_self()) << name;
        EXPECT_TRUE(app->store().has_key(name)) << name;
        // An accepted name closes the dialog, so it is reopened for the next round. After the last
        // round it is still open, which is why it is closed further down before the panel.
        press("Content/List/save");
    }

    // A store written before the rule may list a save under such a name: it still loads.
    hub().m_girl->m_head->m_angle = {0, 21, 0};
    const std::string staged = record_now();
    // The panel would refuse to write this name, so the record is planted in the store directly.
    put("lumetta/old", staged);
    put("list", "lumetta/old|");
    hub().m_girl->m_head->m_angle = {0, -21, 0};
    press("plane/close");
    press("close");
    open_panel();
    // The planted list replaced the names saved above, so only the old save and the new autosave
    // are left.
    EXPECT_EQ(entries(), std::vector<std::string>({"lumetta/old", "temp_101"}));
    ASSERT_TRUE(panel().load("lumetta/old"));
    EXPECT_EQ(record_now(), staged);
}

TEST_F(save_panel, a_save_the_disk_refuses_leaves_no_trace_but_its_message) {
    open_panel();
    const std::string list_before = app->store().get_string("list");
    // In a child, whose files may not grow: the store's writes fail as on a full disk.
    const pid_t pid = ::fork();
    // Assertions made in the child would not reach the parent's test result, so each check becomes
    // an exit code. Leaving through _exit runs no destructors or exit handlers, so the fixture is
    // torn down by the parent alone.
    if (pid == 0) {
        // By default this signal kills a process that writes past the limit; ignored, it lets the
        // write fail with an error the store can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        rlimit none = limit;
        // Only the soft limit drops to zero. The hard limit stays, so the child may raise the soft
        // one again later without special rights.
        none.rlim_cur = 0;
        if (::setrlimit(RLIMIT_FSIZE, &none) != 0) ::_exit(77);
        press("Content/List/save");
        type_name("lost");
        press("plane/ok");
        if (!name_dialog().active_self()) ::_exit(2);
        if (name_dialog_message() != hub().get_language(ui_save::text_save_failed)) ::_exit(3);
        // The failed name must be gone from the store's values in memory too, both as a key and in
        // the list.
        if (app->store().has_key("lost") || app->store().get_string("list") != list_before) ::_exit(4);
        press("plane/close");
        press("close");
        // Showing the panel again rebuilds its entries, so a leftover name would now turn up among
        // them.
        open_panel();
        for (const auto& e : entries())
            if (e == "lost") ::_exit(5);
        // Room again: the next save stores its own name and nothing of the failed one.
        ::setrlimit(RLIMIT_FSIZE, &limit);
        press("Content/List/save");
        type_name("kept");
        press("plane/ok");
        // This save writes the store again, so anything left of "lost" would reach the disk with
        // it. The list may only grow from "temp_101|" to "temp_101|kept|".
        if (app->store().get_string("list") != list_before + "kept|" || app->store().has_key("lost")) ::_exit(6);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The exit code means something only after a normal exit, so a child ended by a signal is
    // reported first.
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot limit the file size here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2 dialog closed, 3 no message, 4 stored, 5 listed, 6 trace at the next save";
}

TEST_F(save_panel, saving_again_under_a_listed_name_replaces_the_record_and_keeps_one_entry) {
    open_panel();
    press("Content/List/save");
    type_name("a");
    press("plane/ok");
    const std::string first = app->store().get_string("a");
    // A new pose makes the second record differ from the first, so a replaced value can be told
    // from one left alone.
    hub().m_girl->m_head->m_angle = {0, 33, 0};
    press("Content/List/save");
    type_name("a");
    press("plane/ok");
    // Adding the name a second time would give "temp_101|a|a|" and two entries.
    EXPECT_EQ(app->store().get_string("list"), "temp_101|a|");
    EXPECT_NE(app->store().get_string("a"), first);
    EXPECT_EQ(entries(), std::vector<std::string>({"temp_101", "a"}));
}

TEST_F(save_panel, a_record_that_fails_to_load_is_reported_and_leaves_the_scene_as_it_was) {
    put("list", "broken|");
    // A light of a type that does not exist, after the model and before the rest.
    put("broken", "ver|102|model|mannequin_porcelain|light|7|1|1,1,1,1|0|1|8|30|20|(0.00, 0.00, 0.00)|(0.00, 0.00, 0.00)|");
    open_panel();
    const std::string before = record_now();
    // Equal record text could not reveal a model that was removed and rebuilt the same way, so the
    // pointer is compared as well. The model comes before the faulty light in the record, so a
    // load applied piece by piece would already have replaced it.
    const girl* model_before = hub().m_girl;

    press("Content/Saves/List/broken");
    press("plane/ok");
    EXPECT_EQ(record_now(), before);
    EXPECT_EQ(hub().m_girl, model_before);
    // The confirmation dialog comes back as the notice; its ok only closes it.
    ASSERT_TRUE(confirm().active_self());
    EXPECT_EQ(hub().m_double_select->m_text->text, hub().get_language(ui_save::text_load_failed));
    EXPECT_NE(hub().m_double_select->m_text->text, "null");
    press("plane/ok");
    EXPECT_FALSE(confirm().active_self());
    EXPECT_EQ(record_now(), before);
    EXPECT_TRUE(panel().owner().active_self());
}

TEST_F(save_panel, closing_the_question_loads_nothing) {
    put("list", "other|");
    // The record is saved with the head at 12 and the scene then moves to -12, so an unwanted load
    // would change the record text.
    hub().m_girl->m_head->m_angle = {0, 12, 0};
    ASSERT_TRUE(panel().save("other"));
    hub().m_girl->m_head->m_angle = {0, -12, 0};
    open_panel();
    const std::string before = record_now();
    // The panel is opened only once, so the first dismissal must leave it usable for the second
    // round.
    for (const char* dismiss : {"plane/close", "close"}) {
        press("Content/Saves/List/other");
        ASSERT_TRUE(confirm().active_self());
        press(dismiss);
        EXPECT_FALSE(confirm().active_self()) << dismiss;
        EXPECT_EQ(record_now(), before) << dismiss;
    }
}

}  // namespace
}  // namespace lumetta
