// Dressing the characters: NewBehaviourScript's attach order and unset entries, add_cloth_collide's
// collection (hidden nodes, nodes listed twice), and the shipped outfit on the shipped models: the
// skirt moves with the walk and stays out of the legs.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/scene_builder.h"
#include "character/NewBehaviourScript.h"
#include "core/bone_angle.h"
#include "character/add_cloth_collide.h"
#include "character/girl.h"
#include "platform/cloth/cloth_avatar.h"
#include "platform/cloth/cloth_collider.h"
#include "platform/cloth/mesh_cloth.h"
#include "platform/engine.h"
#include "platform/engine_log.h"
#include "platform/scene/render_components.h"
#include "platform/scene/world.h"

namespace lumetta {
namespace {

// The shipped models with their outfits, colliders and dressing components, built from the shipped
// scene description (only the models and the outfit templates, so nothing else needs to start).
struct dressed_models {
    // The order of these members matters: services and the world are both built on the log, and
    // the world is given a pointer to services. Members are destroyed in reverse, so the world
    // goes first and the log last.
    engine_log log;
    engine services{log};
    std::unique_ptr<world> w;
    node* root = nullptr;

    dressed_models() {
        log.set_echo_to_stderr(false);
        services.folders.assets = std::filesystem::path(LUMETTA_SOURCE_DIR) / "assets";
        services.resources = resources(services.folders.assets);
        w = std::make_unique<world>(log);
        w->set_services(&services);
        std::ifstream in(services.folders.assets / "scene/studio.json");
        std::stringstream text;
        text << in.rdbuf();
        const nlohmann::json shipped = nlohmann::json::parse(text.str());
        // A cut-down scene is assembled from the shipped one: templates whose names start with
        // "outfit_" and the "girls" node. The rest, such as the interface, is left out.
        nlohmann::json doc = {{"templates", nlohmann::json::array()}, {"nodes", nlohmann::json::array()}};
        for (const auto& t : shipped["templates"])
            if (t["name"].get<std::string>().rfind("outfit_", 0) == 0) doc["templates"].push_back(t);
        for (const auto& n : shipped["nodes"])
            if (n["name"] == "girls") doc["nodes"].push_back(n);
        // Build errors are recorded as test failures without stopping. If no root comes back,
        // model() and show_only() return null, and the tests stop at their own ASSERT_TRUE(m).
        scene_build_result built = build_scene_from_text(*w, services, doc.dump(), "outfit scene");
        for (const auto& e : built.errors) ADD_FAILURE() << e;
        root = built.root;
        if (root) root->set_active(true);
    }
    node* model(const char* name) const { return root ? root->find(std::string("girls/") + name) : nullptr; }
    // Shows that model alone, as the studio shows one at a time.
    node* show_only(const char* name) {
        // An unknown name gives null here, which matches no child, so the loop hides all the
        // models and the caller receives null.
        node* shown = model(name);
        if (node* girls = root ? root->find("girls") : nullptr)
            for (const auto& m : girls->children()) m->set_active(m.get() == shown);
        return shown;
    }
    // The step is a fixed 1/60 s and does not follow the clock: 150 frames are 2.5 s of simulated
    // time on any machine.
    void frames(int n) {
        for (int i = 0; i < n; ++i) w->step(1.0f / 60.0f);
    }
};

mesh_cloth* skirt_of(node* model) { return model ? model->get_in_children<mesh_cloth>() : nullptr; }

// ---- dressing and collecting, in a small world ----

struct small_world {
    engine_log log;
    world w{log};
    node* character = nullptr;
    cloth_avatar* avatar = nullptr;

    small_world() {
        log.set_echo_to_stderr(false);
        character = w.create_node("girl");
        avatar = &character->add_component<cloth_avatar>();
    }
    // Parts live below the template root, apart from the character, so a child found on her later
    // was put there by dressing.
    node* part(const char* name) { return w.create_node(name, &w.template_root()); }
    std::vector<std::string> dressed() const {
        std::vector<std::string> names;
        for (int h : avatar->parts()) names.push_back(avatar->part(h)->name());
        return names;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) w.step(1.0f / 60.0f);
    }
};

TEST(NewBehaviourScript, attaches_its_parts_once_in_list_order_skipping_unset_entries) {
    struct tcase {
        const char* what;
        std::vector<const char*> parts;  // null: unset
        std::vector<std::string> dressed;
    };
    const std::vector<tcase> cases = {
        {"an empty list attaches nothing", {}, {}},
        {"an unset entry is skipped, those after it still attached", {"top", nullptr, "skirt"}, {"top", "skirt"}},
        {"only unset entries", {nullptr, nullptr}, {}},
        {"a part listed twice is dressed twice", {"skirt", "top", "skirt"}, {"skirt", "top", "skirt"}},
    };
    for (const tcase& t : cases) {
        small_world s;
        node* top = s.part("top");
        node* skirt = s.part("skirt");
        auto& script = s.character->add_component<NewBehaviourScript>();
        script.m_avatar = s.avatar;
        // A null entry stays unset, "top" picks the top, and any other name falls through to the
        // skirt.
        for (const char* p : t.parts) script.m_parts.push_back(!p ? nullptr : std::string(p) == "top" ? top : skirt);
        // Three frames are run although one start is enough: dressing again on each frame would
        // leave three times the parts, which the two counts below would show.
        s.frames(3);
        EXPECT_EQ(s.dressed(), t.dressed) << t.what;
        EXPECT_EQ(s.character->child_count(), t.dressed.size()) << t.what << ": dressed once, at start";
    }
}

TEST(NewBehaviourScript, without_an_avatar_it_reports_and_dresses_nothing) {
    small_world s;
    auto& script = s.character->add_component<NewBehaviourScript>();
    script.m_parts = {s.part("top")};
    s.frames(2);
    EXPECT_TRUE(s.dressed().empty());
    EXPECT_TRUE(s.log.contains("no avatar"));
}

TEST(NewBehaviourScript, a_scene_description_lists_part_templates_and_may_leave_entries_unset) {
    struct tcase {
        const char* parts;
        bool ok;
        std::size_t entries;
    };
    // The one accepted list has unset entries on both sides of the template, so the checks below
    // can test position 0 and position 1 without looking at which case is running.
    const std::vector<tcase> cases = {
        {R"([null, "@templates/top", null])", true, 3},
        {R"(["@girl"])", false, 0},  // a live node is no outfit part
        {R"(["@templates/nothing"])", false, 0},
        {R"([3])", false, 0},
        {R"("@templates/top")", false, 0},
    };
    for (const tcase& t : cases) {
        engine_log log;
        log.set_echo_to_stderr(false);
        engine services{log};
        world w(log);
        const std::string doc = std::string(R"({"templates": [{"name": "top"}], "nodes": [{"name": "girl", "components": [
            {"type": "cloth_avatar"}, {"type": "NewBehaviourScript", "m_avatar": "@girl", "m_parts": )") +
                                t.parts + "}]}]}";
        const scene_build_result r = build_scene_from_text(w, services, doc, "outfit description");
        EXPECT_EQ(r.ok, t.ok) << t.parts;
        if (!r.ok || !r.root) continue;
        auto* script = r.root->find("girl")->get<NewBehaviourScript>();
        ASSERT_TRUE(script);
        ASSERT_EQ(script->m_parts.size(), t.entries);
        EXPECT_EQ(script->m_parts[0], nullptr);
        EXPECT_EQ(script->m_parts[1], w.template_root().find("top"));
        EXPECT_EQ(script->m_avatar, r.root->find("girl")->get<cloth_avatar>());
    }
}

TEST(add_cloth_collide, hands_the_cloth_the_shown_colliders_below_each_listed_node_in_order) {
    small_world s;
    auto& cloth = s.w.create_node("skirt", s.character)->add_component<mesh_cloth>();
    node* legs = s.w.create_node("legs", s.character);
    auto collider_on = [&](const char* name, node* parent) {
        node* n = s.w.create_node(name, parent);
        n->add_component<capsule_cloth_collider>();
        return n;
    };
    collider_on("thigh_L", legs);
    node* thigh_r = collider_on("thigh_R", legs);
    collider_on("shin_R", thigh_r);
    collider_on("ghost", legs)->set_active(false);  // hidden at start: not collected
    node* arm = s.w.create_node("arm", s.character);
    node* hidden = collider_on("hidden", s.character);
    // Hidden before the first frame runs, so the collecting component, which is added later, does
    // not see it as shown when it starts.
    hidden->set_active(false);

    struct tcase {
        const char* what;
        std::vector<node*> objects;
        std::vector<std::string> added;
    };
    const std::vector<tcase> cases = {
        {"an empty list adds nothing", {}, {}},
        {"a node without colliders adds nothing", {arm}, {}},
        {"a hidden node adds nothing", {hidden}, {}},
        {"depth first below the node, hidden ones left out", {legs}, {"thigh_L", "thigh_R", "shin_R"}},
        {"a node listed twice hands its colliders over twice", {thigh_r, legs, thigh_r},
         {"thigh_R", "shin_R", "thigh_L", "thigh_R", "shin_R", "thigh_R", "shin_R"}},
        {"an unset entry is skipped", {nullptr, thigh_r}, {"thigh_R", "shin_R"}},
    };
    // The cases share one cloth and one set of nodes. Colliders and log lines are cleared for each
    // case, and a new collecting component is made each time because it collects when it starts.
    for (const tcase& t : cases) {
        cloth.clear_colliders();
        s.log.clear_recent();
        auto& collide = s.w.create_node("collide", s.character)->add_component<add_cloth_collide>();
        collide.m_cloth = &cloth;
        collide.m_objects = t.objects;
        s.frames(2);
        std::vector<std::string> added, logged;
        for (cloth_collider* c : cloth.colliders()) added.push_back(c->owner().name());
        // The last word of a log line is taken as the node name, so a line ending in " thigh_L"
        // yields "thigh_L". Lines containing "cloth on" are other messages of the cloth code and
        // are left out; a new message ending in some word would break this comparison.
        for (const std::string& line : s.log.recent())
            if (const auto space = line.rfind(' '); space != std::string::npos && line.find("cloth on") == std::string::npos)
                logged.push_back(line.substr(space + 1));
        EXPECT_EQ(added, t.added) << t.what;
        EXPECT_EQ(logged, t.added) << t.what << ": each collider's node name is logged as it is added";
        // The component's node is removed, and one frame run, so that it takes no part in the next
        // case.
        s.w.destroy(&collide.owner());
        s.frames(1);
    }
}

// ---- the shipped outfit on the shipped models ----

class shipped_outfit : public ::testing::TestWithParam<const char*> {};

// Returns at most one collider per joint, in the order left thigh, right thigh, left shin, right
// shin. A joint that is missing or has no collider is left out without a word, which is why
// callers check for a size of 4.
std::vector<capsule_cloth_collider*> leg_colliders(node* model) {
    std::vector<capsule_cloth_collider*> out;
    for (const char* joint : {"thigh_L", "thigh_R", "shin_L", "shin_R"}) {
        std::vector<capsule_cloth_collider*> found;
        node* n = model;
        std::vector<node*> stack{model};
        while (!stack.empty() && found.empty()) {
            n = stack.back();
            stack.pop_back();
            // The whole subtree is searched, so a thigh also yields the colliders of the shin
            // below it. Taking the front entry afterwards keeps the first one found.
            if (n->name() == joint) n->get_all_in_children(found);
            for (const auto& c : n->children()) stack.push_back(c.get());
        }
        if (!found.empty()) out.push_back(found.front());
    }
    return out;
}

TEST_P(shipped_outfit, the_model_wears_the_top_and_the_skirt_on_its_own_skeleton) {
    dressed_models s;
    node* m = s.show_only(GetParam());
    ASSERT_TRUE(m);
    s.frames(3);
    auto* avatar = m->get<cloth_avatar>();
    ASSERT_TRUE(avatar);
    std::vector<std::string> names;
    for (int h : avatar->parts()) names.push_back(avatar->part(h)->name());
    const std::string model = GetParam();
    // The skirt's name ends in what follows the model's first underscore: "mannequin_wood" wears
    // "outfit_skirt_wood".
    EXPECT_EQ(names, (std::vector<std::string>{"outfit_top", "outfit_skirt_" + model.substr(model.find('_') + 1)}));
    for (int h : avatar->parts()) {
        node* part = avatar->part(h);
        std::vector<skinned_mesh*> meshes;
        part->get_all_in_children(meshes, true);
        ASSERT_EQ(meshes.size(), 1u);
        ASSERT_EQ(meshes[0]->joints.size(), 44u);
        for (node* j : meshes[0]->joints) {
            // The part hangs below the model, so being under the model is not enough: a joint of
            // the part's own skeleton would pass that test too. Walking up through the parents
            // must meet the model and must not meet the part.
            bool on_model = false, on_part = false;
            for (node* at = j; at; at = at->parent()) {
                on_model = on_model || at == m;
                on_part = on_part || at == part;
            }
            EXPECT_TRUE(on_model && !on_part) << j->name();
        }
    }
    mesh_cloth* cloth = skirt_of(m);
    ASSERT_TRUE(cloth && cloth->simulating());
    EXPECT_EQ(cloth->colliders().size(), 5u);  // hips, both thighs, both shins
    EXPECT_EQ(leg_colliders(m).size(), 4u);
    EXPECT_FALSE(s.log.contains("lacks"));
}

TEST_P(shipped_outfit, the_skirt_swings_with_the_walk_and_never_enters_the_legs) {
    dressed_models s;
    node* m = s.show_only(GetParam());
    ASSERT_TRUE(m);
    s.frames(3);
    mesh_cloth* cloth = skirt_of(m);
    ASSERT_TRUE(cloth);
    const std::vector<capsule_cloth_collider*> legs = leg_colliders(m);
    ASSERT_EQ(legs.size(), 4u);
    node* hips = m->find(std::string(GetParam()) + "/armature/hips");
    ASSERT_TRUE(hips);
    m->get<girl>()->poser("walk");
    s.frames(20);  // into the walk

    const cloth_solver& solver = cloth->solver();
    std::vector<std::size_t> hem, waist;
    // The hem is found from the rest shape: particles within a millimetre of the lowest height.
    // The waist is the set of pinned particles. Both must come to 40, or the checks below would
    // measure other points.
    float lowest = 1e9f;
    for (std::size_t i = 0; i < solver.particle_count(); ++i) lowest = std::min(lowest, solver.topology().rest[i].y);
    for (std::size_t i = 0; i < solver.particle_count(); ++i) {
        if (solver.pinned(i)) waist.push_back(i);
        if (solver.topology().rest[i].y < lowest + 1e-3f) hem.push_back(i);
    }
    ASSERT_EQ(hem.size(), 40u);
    ASSERT_EQ(waist.size(), 40u);
    // in_hips holds this matrix by reference, and it is computed again after each frame below.
    // With a stale matrix, the hips' own movement would be counted as movement of the waist and
    // hem.
    glm::mat4 from_world = glm::inverse(hips->world_matrix());
    auto in_hips = [&](const glm::vec3& p) { return glm::vec3(from_world * glm::vec4(p, 1.0f)); };
    std::vector<glm::vec3> waist_at_start;
    for (std::size_t i : waist) waist_at_start.push_back(in_hips(cloth->particles()[i]));
    // The bounds start inside out, low at 1e9 and high at -1e9, so the first frame's position
    // replaces both.
    std::vector<glm::vec3> hem_low(hem.size(), glm::vec3(1e9f)), hem_high(hem.size(), glm::vec3(-1e9f));

    for (int f = 0; f < 80; ++f) {  // a whole stride
        s.frames(1);
        from_world = glm::inverse(hips->world_matrix());
        // The legs move each frame, so their shapes are taken after the step, once for all
        // particles.
        std::vector<cloth_shape> shapes;
        for (const capsule_cloth_collider* leg : legs) shapes.push_back(leg->world_shape());
        const auto& x = cloth->particles();
        for (std::size_t i = 0; i < x.size(); ++i) {
            // Pinned particles follow the hips whatever the legs do, so the rule about staying
            // outside is checked on the free ones.
            if (solver.pinned(i)) continue;
            for (std::size_t l = 0; l < shapes.size(); ++l)
                ASSERT_GE(cloth_shape_distance(shapes[l], x[i]), -1e-3f)
                    << "frame " << f << ": particle " << i << " inside " << legs[l]->owner().name();
        }
        for (std::size_t k = 0; k < waist.size(); ++k)
            ASSERT_NEAR(glm::length(in_hips(x[waist[k]]) - waist_at_start[k]), 0.0f, 1e-3f) << "the waist keeps to the hips";
        for (std::size_t k = 0; k < hem.size(); ++k) {
            // Low and high are kept separately for x, y and z, so each hem particle gets a box
            // around its path. The swing measured below is the longest diagonal of these boxes,
            // not a distance between two actual positions.
            hem_low[k] = glm::min(hem_low[k], in_hips(x[hem[k]]));
            hem_high[k] = glm::max(hem_high[k], in_hips(x[hem[k]]));
        }
    }
    // Seen from the hips, the hem swings back and forth with the legs.
    float swing = 0.0f;
    for (std::size_t k = 0; k < hem.size(); ++k) swing = std::max(swing, glm::length(hem_high[k] - hem_low[k]));
    // A skirt that hung rigid from the hips would stay under 4 cm, and one flung loose would pass
    // 40 cm.
    EXPECT_GT(swing, 0.04f);
    EXPECT_LT(swing, 0.4f);
}

TEST_P(shipped_outfit, the_skirt_settles_and_sleeps_in_a_held_pose_until_the_body_turns) {
    dressed_models s;
    node* m = s.show_only(GetParam());
    ASSERT_TRUE(m);
    m->get<girl>()->poser("contrapposto");
    s.frames(150);  // the change of pose, then about a second to settle
    mesh_cloth* cloth = skirt_of(m);
    ASSERT_TRUE(cloth && cloth->output());
    EXPECT_TRUE(cloth->sleeping()) << "a held pose lets the skirt come to rest without trembling";
    // The revision stands for the work done: if it stays equal over ten frames, the sleeping cloth
    // did not rewrite its mesh.
    const std::uint64_t revision = cloth->output()->mesh->revision;
    s.frames(10);
    EXPECT_EQ(cloth->output()->mesh->revision, revision) << "asleep, the mesh is neither rewritten nor uploaded";

    m->get<bone_angle>()->m_angle.y = 30.0f;  // the body slider turns her
    // A single frame has to be enough to wake the cloth, so the skirt does not lag behind the
    // body.
    s.frames(1);
    EXPECT_FALSE(cloth->sleeping());
    EXPECT_NE(cloth->output()->mesh->revision, revision);
}

// Whether the segment from a to b passes through the triangle (p, q, r).
bool crosses(const glm::vec3& a, const glm::vec3& b, const glm::vec3& p, const glm::vec3& q, const glm::vec3& r) {
    // This solves a + t*d = p + u*e1 + v*e2 for t, u and v. Take the segment from (0.25, 0.25, 1)
    // to (0.25, 0.25, -1) and the triangle (0, 0, 0), (1, 0, 0), (0, 1, 0): det is 2, u and v are
    // both 0.25 and t is 0.5, so they cross halfway along.
    const glm::vec3 d = b - a, e1 = q - p, e2 = r - p;
    const glm::vec3 h = glm::cross(d, e2);
    const float det = glm::dot(e1, h);
    // A determinant near zero means the segment runs parallel to the triangle or the triangle has
    // no area. That counts as no crossing and avoids a division by zero.
    if (std::abs(det) < 1e-12f) return false;
    const glm::vec3 s = a - p;
    const float u = glm::dot(s, h) / det;
    if (u < 0.0f || u > 1.0f) return false;
    const glm::vec3 k = glm::cross(s, e1);
    const float v = glm::dot(d, k) / det;
    if (v < 0.0f || u + v > 1.0f) return false;
    const float t = glm::dot(e2, k) / det;
    return t >= 0.0f && t <= 1.0f;
}

// In every shipped pose, once the skirt has settled, no leg passes through the cloth: each thigh and
// shin leaves the skirt through its hem, so the bone along a leg crosses none of its triangles (a
// thigh raised through the front of the skirt crosses it once).
TEST_P(shipped_outfit, in_every_pose_no_leg_passes_through_the_settled_skirt) {
    dressed_models s;
    node* m = s.show_only(GetParam());
    ASSERT_TRUE(m);
    s.frames(3);
    mesh_cloth* cloth = skirt_of(m);
    ASSERT_TRUE(cloth);
    const std::vector<capsule_cloth_collider*> legs = leg_colliders(m);
    ASSERT_EQ(legs.size(), 4u);
    girl& g = *m->get<girl>();
    // With an empty list the loop below would check nothing and the test would pass, so the list
    // must have entries.
    ASSERT_FALSE(g.m_posers.empty());
    const auto& triangles = cloth->solver().topology().triangles;
    for (const std::string& pose : g.m_posers) {
        SCOPED_TRACE(pose);
        // The poses run one after another in the same world, so each starts from the cloth as the
        // last one left it. Their order in the list can therefore affect a result.
        g.poser(pose);
        s.frames(150);  // the change of pose, then the cloth settles
        const std::vector<glm::vec3>& x = cloth->particles();
        for (const capsule_cloth_collider* leg : legs) {
            const cloth_shape c = leg->world_shape();
            int crossed = 0;
            // Triangle corners are indices into the current particle positions, so the fixed
            // topology is tested against the settled shape. A bone through an edge shared by two
            // triangles may count twice, which does not matter when the expected count is 0.
            for (const glm::uvec3& tri : triangles) crossed += crosses(c.start, c.end, x[tri.x], x[tri.y], x[tri.z]) ? 1 : 0;
            EXPECT_EQ(crossed, 0) << leg->owner().name() << " goes through the skirt";
        }
    }
}

// Each TEST_P above runs once per name. A name must match a child of "girls" in the scene, and the
// part after its underscore must match a skirt template.
INSTANTIATE_TEST_SUITE_P(models, shipped_outfit, ::testing::Values("mannequin_wood", "mannequin_porcelain"));

}  // namespace
}  // namespace lumetta
