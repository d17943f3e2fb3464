/*
 * Builds a whole studio scene on a temporary folder and a real store, and tears it down again. The
 * constructor fills in the engine services first, then grows the node tree below an inactive
 * studio node, then hands the hub pointers to what it built. Only after that is the studio
 * activated and one frame stepped. The raw pointers kept in the fixture lead into the world, so
 * they are valid only while it lives.
 */
#include "support/studio_fixture.h"

#include <random>

#include "platform/primitives.h"

namespace lumetta::testing {

temp_folder::temp_folder() {
    // Two random numbers go into the name so that test processes running side by side do not share
    // a folder.
    std::random_device rd;
    m_path = std::filesystem::temp_directory_path() / ("lumetta-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(m_path);
}

temp_folder::~temp_folder() {
    // With an error code, a failed removal is not thrown out of the destructor; the folder is
    // merely left behind.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

namespace {
node* make_light_template(world& w, const std::string& name, light_type type) {
    // Templates hang below the world's template root and not below the light root, so
    // light_count() does not include them.
    node* t = w.create_node(name, &w.template_root());
    auto& l = t->add_component<light>();
    l.type = type;
    l.range_m = 8.0f;
    t->add_component<bone_angle>();
    return t;
}

girl* make_model(world& w, node* parent, const std::string& name, int blend_shapes) {
    node* root = w.create_node(name, parent);
    auto& g = root->add_component<girl>();
    root->add_component<bone_angle>();
    node* head = w.create_node("head", root);
    g.m_head = &head->add_component<bone_angle>();
    // The order sets the indices: eye_R is m_eyes[0] and eye_L is m_eyes[1].
    g.m_eyes.push_back(&w.create_node("eye_R", head)->add_component<bone_angle>());
    g.m_eyes.push_back(&w.create_node("eye_L", head)->add_component<bone_angle>());
    node* body = w.create_node("body", root);
    auto& mesh = body->add_component<skinned_mesh>();
    std::vector<std::string> names;
    // Numbering starts at 0, so the default of 6 gives shape0 to shape5, and 0 gives a mesh with
    // an empty name list.
    for (int i = 0; i < blend_shapes; ++i) names.push_back("lumetta_mannequin_faces_shape" + std::to_string(i));
    mesh.set_blend_shapes(names, {});
    g.m_meshs.push_back(&mesh);
    g.m_xml_data = "<girl><p type=\"poser\" value=\"stand\"/><p type=\"poser\" value=\"sit\"/></girl>";
    return &g;
}
}  // namespace

studio_fixture::studio_fixture(int blend_shapes) {
    log.set_echo_to_stderr(false);
    services.folders.data = folder.path();
    services.folders.assets = folder.path() / "assets";
    services.resources = resources(services.folders.assets);
    services.screen.set_native_size({2400, 1080});
    store = persistent_store::open(folder.path() / "store.sqlite", log);
    services.store = store.get();
    w = std::make_unique<world>(log);
    w->set_services(&services);

    studio = w->create_node("studio");
    // Keeps the tree inactive until the hub's pointers are set; activated earlier, components
    // could run with null references.
    studio->set_active(false);
    rig = w->create_node("rig", studio);
    rig->set_local_position({0, 0, -3});
    node* cam_node = w->create_node("player_cam", rig);
    cam_node->set_local_position({0, 1.4f, 0});
    cam = &cam_node->add_component<camera>();
    cam_node->add_component<bone_angle>();

    light_root = w->create_node("lights", studio);
    back_root = w->create_node("background", studio);
    back_root->add_component<bone_angle>();
    for (const char* name : {"studio_grey", "garden"}) {
        node* b = w->create_node(name, back_root);
        b->set_active(false);
        node* plane = w->create_node("plane", b);
        auto& r = plane->add_component<mesh_renderer>();
        r.mesh = make_quad(4, 3);
        r.materials.emplace_back();
        r.materials[0].kind = material_kind::backdrop;
        r.materials[0].set_float("_BlurSize", 0.0f);
    }

    node* vol_node = w->create_node("volume", studio);
    vol = &vol_node->add_component<volume>();
    // Each emplace puts a default-constructed effect into the profile, so all five are present
    // from the first frame.
    vol->profile.color.emplace();
    vol->profile.bloom.emplace();
    vol->profile.depth.emplace();
    vol->profile.white.emplace();
    vol->profile.vignette.emplace();

    node* models = w->create_node("girls", studio);
    girls.push_back(make_model(*w, models, "wood", blend_shapes));
    girls.push_back(make_model(*w, models, "porcelain", blend_shapes));
    // Leaves only the first model active, in line with hub->m_girl below.
    girls[1]->owner().set_active(false);

    ui_root = w->create_node("ui", studio);
    ui_root->set_active(false);
    node* view = w->create_node("look", ui_root);
    cam_rot = &view->add_component<ui_cam_rot>();
    cam_rot->m_player_cam = cam;
    node* back_ui = w->create_node("fixture_back_panel", ui_root);  // shipped layouts bring their own
    back_ui->set_active(false);
    back_panel = &back_ui->add_component<ui_back>();
    back_panel->m_back = back_root;
    node* save_node = w->create_node("save_panel", studio);  // records work with the panel hidden
    save = &save_node->add_component<ui_save>();
    save->m_lights = light_root;
    save->m_back = back_root;
    save->m_ui_cam_rot = cam_rot;
    // The model field names "wood", the node name of girls[0], so the record text agrees with the
    // active model.
    save->m_temp = "ver|102|model|wood|";

    node* hub_node = w->create_node("hub", studio);
    hub = &hub_node->add_component<sys>();
    hub->m_player_cam = cam;
    hub->m_t_lights = {make_light_template(*w, "point", light_type::point),
                       make_light_template(*w, "spot", light_type::spot),
                       make_light_template(*w, "directional", light_type::directional)};
    hub->m_light_root = light_root;
    hub->m_back_root = back_root;
    hub->m_volume = vol;
    hub->m_ui_back = back_panel;
    hub->m_ui_save = save;
    hub->m_ui_root = ui_root;
    hub->m_girl = girls[0];
    hub->m_girls = girls;
    hub->m_auto_language = false;
    studio->set_active(true);
    frames(1);  // the hub starts
}

studio_fixture::~studio_fixture() {
    // The world goes before the store because its services hold a plain pointer to that store.
    w.reset();
    store.reset();
}

void studio_fixture::frames(int n) {
    // The step is fixed and independent of the clock: frames(30) advances the world by half a
    // second however long it takes.
    for (int i = 0; i < n; ++i) w->step(1.0f / 60.0f);
}

// A destroyed light can remain a child for a while, so those pending are left out: three children
// with one pending count as 2.
std::size_t studio_fixture::light_count() const {
    std::size_t n = 0;
    for (const auto& c : light_root->children())
        if (!c->destroy_pending()) ++n;
    return n;
}

}  // namespace lumetta::testing
