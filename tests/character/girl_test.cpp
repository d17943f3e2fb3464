/*
 * Checks three habits of a girl in a small studio built anew for each case: reading pose names
 * from XML once her model is chosen, spreading blend weights over all her meshes, and keeping the
 * name of a requested pose. The tests set her public fields directly and then run frames or call
 * her methods.
 */
#include <gtest/gtest.h>

#include "support/studio_fixture.h"

namespace lumetta {
namespace {

using testing::studio_fixture;

TEST(girl_pose_data, reads_poser_and_face_entries_in_document_order) {
    struct tcase {
        std::string xml;
        std::vector<std::string> posers;
        bool logs_error;
    };
    // The type must match in case, while the element's name does not matter. An entry lacking type
    // or value stops the reading with an error but keeps what came before: in the third case A
    // stays and C is not read.
    const std::vector<tcase> cases = {
        {R"(<girl><a type="poser" value="A"/><b type="face" value="B"/><a type="poser" value="C"/></girl>)", {"A", "B", "C"}, false},
        {R"(<girl><a type="Poser" value="X"/><a type="other" value="Y"/><zz type="poser" value="Z"/></girl>)", {"Z"}, false},
        {R"(<girl><a type="poser" value="A"/><a value="B"/><a type="poser" value="C"/></girl>)", {"A"}, true},
        {R"(<girl><a type="poser" value="A"/><a type="face"/></girl>)", {"A"}, true},
        {R"(<poses><a type="poser" value="A"/></poses>)", {}, true},
        {R"(<girl><a type="poser" value="A")", {}, true},
    };
    for (const auto& t : cases) {
        studio_fixture s;
        girl& g = s.model(1);  // hidden, not yet started
        g.m_xml_data = t.xml;
        // Clearing the log here keeps errors from the fixture's own setup out of the check below.
        s.log.clear_recent();
        s.hub->set_model("porcelain");
        s.frames(1);
        EXPECT_EQ(g.m_posers, t.posers) << t.xml;
        EXPECT_EQ(s.log.contains("error"), t.logs_error) << t.xml;
    }
}

TEST(girl_blend_shapes, set_get_and_restart_act_on_every_mesh_and_ignore_bad_indices) {
    studio_fixture s(8);
    girl& g = s.model(0);
    node* extra = s.w->create_node("lashes", &g.owner());
    auto& second = extra->add_component<skinned_mesh>();
    second.set_blend_shapes(g.m_meshs[0]->blend_shape_names, {});
    g.m_meshs.push_back(&second);

    g.set_blend(5, 40.0f);
    EXPECT_EQ(g.get_blend(5), 40.0f);
    EXPECT_EQ(second.weight(5), 40.0f);
    g.set_blend(3, 250.0f);  // never clamped
    EXPECT_EQ(g.get_blend(3), 250.0f);
    g.set_blend(8, 10.0f);   // outside: ignored
    g.set_blend(-1, 10.0f);
    EXPECT_EQ(g.get_blend(8), 0.0f);
    g.restart_blend();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(g.get_blend(i), 0.0f);
        EXPECT_EQ(second.weight(i), 0.0f);
    }
}

TEST(girl_pose, poser_remembers_the_name_even_without_a_trigger) {
    studio_fixture s;
    s.model(0).poser("no_such_pose");
    EXPECT_EQ(s.model(0).m_poser, "no_such_pose");
}

}  // namespace
}  // namespace lumetta
