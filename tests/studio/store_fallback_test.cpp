// A data folder the studio can't use costs durable saves, never the start: the store is kept in
// memory and the user is told, in the current language.
#include <gtest/gtest.h>

#include <fstream>

#include "app/studio_app.h"
#include "core/sys.h"
#include "core/ui_double_select.h"
#include "persistence/ui_save.h"
#include "platform/persistent_store.h"
#include "platform/scene/node.h"
#include "platform/ui/label.h"
#include "support/studio_fixture.h"

namespace lumetta {
namespace {

TEST(store_fallback, a_data_folder_that_cannot_be_made_starts_with_the_store_in_memory_and_says_so) {
    testing::temp_folder folder;
    std::ofstream(folder.path() / "plain") << "a file where the data folder's parent should be";
    command_line cl;
    cl.headless = true;
    cl.data = folder.path() / "plain" / "data";
    cl.photos = folder.path() / "photos";
    cl.language = "zh_TW.UTF-8";
    cl.ads = false;
    studio_app app(cl);
    app.log().set_echo_to_stderr(false);
    ASSERT_TRUE(app.init({2400, 1080}));
    app.frame();
    EXPECT_EQ(app.store().kind(), persistent_store::mode::memory_only);
    sys& hub = *app.hub();
    ASSERT_TRUE(hub.m_double_select->owner().active_self());
    EXPECT_EQ(hub.m_double_select->m_text->text, hub.get_language(studio_app::text_store_in_memory));
    EXPECT_NE(hub.m_double_select->m_text->text.find("儲存"), std::string::npos) << "in the current language";
    // Saving works for the session and touches no file.
    ASSERT_TRUE(app.save_panel()->save("for now"));
    EXPECT_NE(app.store().get_string("list").find("for now|"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() / "plain"));
}

}  // namespace
}  // namespace lumetta
