/*
 * Turns a JSON description into nodes and components in two passes. The first walks the document,
 * creates nodes, places models and backdrops, and creates components with their values still
 * unread, queuing each one with a pointer to its JSON. The second reads the values and resolves
 * references, which can then point at nodes described later. Errors are gathered in one list
 * shared by both passes instead of stopping at the first. A whole scene is discarded if that list
 * is not empty, while nodes built into an existing parent are kept.
 */
#include "app/scene_builder.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "app/component_registry.h"
#include "platform/engine.h"
#include "platform/engine_log.h"
#include "platform/image_file.h"
#include "platform/model/animator.h"
#include "platform/model/gltf_loader.h"
#include "platform/model/model_instance.h"
#include "platform/primitives.h"
#include "platform/scene/render_components.h"
#include "platform/scene/texture_on_demand.h"
#include "platform/scene/world.h"

namespace lumetta {

using nlohmann::json;

namespace {

// A component that exists but has not read its values yet. The description points into a parsed
// JSON document, so that document must stay alive and unmoved until configure_pending has run.
struct pending_component {
    component* c;
    std::string type;
    const json* description;
    std::string context;
};

// Holds the state of one build: the error list behind m_refs, the queue of components to
// configure, and the included documents that the queue points into. The functions below create a
// builder for a single document and drop it afterwards.
class builder {
public:
    // The registry must be filled before any node is built, because add_components rejects a kind
    // it does not know. A new group of components has to be registered here as well.
    builder(world& w, engine& e, std::string name) : m_world(w), m_engine(e), m_name(std::move(name)) {
        register_platform_components(m_registry);
        register_widget_components(m_registry);
        register_cloth_components(m_registry);
        register_core_components(m_registry);
        register_character_components(m_registry);
        register_lighting_components(m_registry);
        register_background_components(m_registry);
        register_camera_components(m_registry);
        register_ads_components(m_registry);
        register_photo_components(m_registry);
        register_persistence_components(m_registry);
        register_studio_components(m_registry);
    }

    // Builds a whole scene under a new inactive root called "studio" and hands that root back
    // still inactive. If any error was recorded, the root is destroyed and result.root stays null,
    // so callers must check ok before using it.
    scene_build_result run(const json& doc) {
        scene_build_result result;
        if (!doc.is_object()) {
            result.errors.push_back(m_name + ": the description must be a JSON object");
            return result;
        }
        node* root = m_world.create_node("studio");
        root->set_active(false);  // nothing runs until the whole scene is in place
        // The references object lives on this stack frame and m_refs points to it, so error() and
        // extend_node work only while run or run_into is executing.
        scene_refs refs(m_world, m_engine, root);
        m_refs = &refs;
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (it.key() != "nodes" && it.key() != "templates")
                refs.errors().push_back(m_name + ": unknown top-level key '" + it.key() + "'");
        // The sections are fetched by key, so their order in the text does not matter. Templates
        // are built first, and components of both sections wait in the same queue for the call to
        // configure_pending.
        if (doc.contains("templates")) build_list(doc["templates"], &m_world.template_root(), "templates");
        if (doc.contains("nodes")) build_list(doc["nodes"], root, "");
        configure_pending(refs);
        result.errors = std::move(refs.errors());
        result.ok = result.errors.empty();
        if (!result.ok) {
            m_world.destroy(root);
            return result;
        }
        result.root = root;
        return result;
    }

    // Nodes (a list, or one node) built under `parent`, references resolved from `refs_root`.
    scene_build_result run_into(const json& doc, node* parent, node* refs_root) {
        // Unlike run, this makes no root of its own and destroys nothing on failure: nodes built
        // before or after an error stay under the parent.
        scene_build_result result;
        scene_refs refs(m_world, m_engine, refs_root);
        m_refs = &refs;
        // Each new top node stays hidden until everything is configured, then takes its own flag.
        m_hold_parent = parent;
        // The parent's name starts the path used in messages, so a child "list" under "panel" is
        // reported as "panel/list".
        if (doc.is_array()) build_list(doc, parent, parent->name());
        else build_node(doc, parent, parent->name());
        m_hold_parent = nullptr;
        configure_pending(refs);
        result.errors = std::move(refs.errors());
        result.ok = result.errors.empty();
        // With several top nodes, root is just the first one created. It is null when none was
        // created, for example for an empty list or a lone extend entry.
        result.root = m_held.empty() ? nullptr : m_held.front().first;
        // Flags are applied after configuration, so no new top node becomes active with unread
        // values or unresolved references. This happens even when errors were recorded.
        for (auto& [n, active] : m_held) n->set_active(active);
        m_held.clear();
        return result;
    }

private:
    // Second pass: reads the queued components in the order they were created. It must run after
    // the node building, since the readers resolve references to other nodes and components, and
    // while the JSON documents are still alive.
    void configure_pending(scene_refs& refs) {
        for (auto& p : m_pending) {
            fields f(*p.description, refs, p.context);
            // The enabled key is common to all kinds, so it is handled here and the registered
            // functions need not read it. It is applied before the component reads its own values.
            if (const auto it = p.description->find("enabled"); it != p.description->end()) {
                if (it->is_boolean()) p.c->set_enabled(it->get<bool>());
                else f.error("enabled must be true or false");
            }
            // The kinds check what they read; a type error one of them missed is still a fault of
            // the description, reported at its place instead of ending the program.
            try {
                m_registry.configure(p.type, *p.c, f);
            } catch (const json::exception& e) {
                f.error(e.what());
            }
            f.finish();
        }
        m_pending.clear();
    }

    // Adds to the list in m_refs, so m_refs must be set first. It returns void, which lets callers
    // write "return error(...)" to report and leave in one statement.
    void error(std::string text) { m_refs->errors().push_back(std::move(text)); }

    // Returns false on a bad element, possibly after writing the ones before it, so callers use
    // out only on true.
    static bool read_vec3(const json& v, glm::vec3& out) {
        if (!v.is_array() || v.size() != 3) return false;
        for (int i = 0; i < 3; ++i) {
            if (!v[i].is_number()) return false;
            out[i] = v[i].get<float>();
        }
        return true;
    }
    // An absent key quietly gives the fallback. A value of the wrong type gives it too, but also
    // records an error, so the build still fails.
    float number_or(const json& j, const char* key, float fallback, const std::string& where) {
        const auto it = j.find(key);
        if (it == j.end()) return fallback;
        if (it->is_number()) return it->get<float>();
        error(where + ": " + key + " must be a number");
        return fallback;
    }

    void build_list(const json& list, node* parent, const std::string& path) {
        // The path is empty for the top-level list, which is why the message falls back to the key
        // "nodes".
        if (!list.is_array()) return error(m_name + ": '" + (path.empty() ? "nodes" : path) + "' must be a list of nodes");
        for (const auto& n : list) build_node(n, parent, path);
    }

    // An entry takes one of three forms: an include, replaced by the nodes of another description;
    // an extend, which adds components to an existing node; or a named node, created here together
    // with its children. The first two return early, so the key loop sees named nodes only.
    void build_node(const json& j, node* parent, const std::string& parent_path) {
        if (j.is_object() && j.contains("include")) {
            if (j.size() != 1) return error(m_name + ": an include stands alone, at " + parent_path);
            if (!j["include"].is_string()) return error(m_name + ": include must be a resource name, at " + parent_path);
            include(j["include"].get<std::string>(), parent, parent_path);
            return;
        }
        if (j.is_object() && j.contains("extend")) return extend_node(j, parent, parent_path);
        if (!j.is_object() || !j.contains("name") || !j["name"].is_string())
            return error(m_name + ": a node below '" + parent_path + "' has no name");
        const std::string name = j["name"].get<std::string>();
        const std::string path = parent_path.empty() ? name : parent_path + "/" + name;
        node* n = parent->create_child(name);
        // True only for nodes placed directly under the parent given to run_into, including those
        // that arrive through an include. Children are not held, because an inactive ancestor
        // already keeps them from running. In run, m_hold_parent is null and no node is held.
        const bool held = parent == m_hold_parent;
        if (held) n->set_active(false);
        const std::string where = m_name + ": node '" + path + "'";
        std::string rest_pose;
        const json* catalog = nullptr;
        // A held node's described flag is remembered here instead of being applied, and run_into
        // sets it at the end. Without an active key the node is switched on.
        bool held_active = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            const json& v = it.value();
            // These keys are handled outside the loop: components and children must wait until the
            // node's own keys, the model among them, have been applied.
            if (key == "name" || key == "components" || key == "children") continue;
            auto wrong = [&](const char* what) { error(where + ": " + key + " must be " + what); };
            glm::vec3 xyz;
            if (key == "active") {
                if (!v.is_boolean()) wrong("true or false");
                else if (held) held_active = v.get<bool>();
                else n->set_active(v.get<bool>());
            } else if (key == "position" || key == "euler") {
                if (!read_vec3(v, xyz)) wrong("a list of 3 numbers");
                else if (key == "position") n->set_local_position(xyz);
                else n->set_local_euler_deg(xyz);
            } else if (key == "scale") {
                if (v.is_number()) n->set_local_scale(glm::vec3(v.get<float>()));
                else if (read_vec3(v, xyz)) n->set_local_scale(xyz);
                else wrong("a number or a list of 3 numbers");
            } else if (key == "layer") {
                if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > 31) wrong("a layer number 0 to 31");
                else n->set_layer(v.get<int>());
            } else if (key == "tag" || key == "model" || key == "rest_pose") {
                if (!v.is_string()) wrong("a string");
                else if (key == "tag") n->set_tag(v.get<std::string>());
                else if (key == "model") add_model(*n, v.get<std::string>(), where);
                else rest_pose = v.get<std::string>();
            } else if (key == "backdrop_catalog") {
                if (!v.is_object() || !v.contains("catalog") || !v["catalog"].is_string())
                    wrong("an object with a catalog resource name");
                else catalog = &v;
            } else {
                error(where + ": unknown key '" + key + "'");
            }
        }
        if (!rest_pose.empty()) {
            // The clip a model holds until a pose is chosen (a file lists its clips in any order).
            animator* a = n->get<animator>();
            // The value -1 covers both a node without an animator and a clip name the animator
            // does not know. The else branch is therefore reached only with a valid animator
            // pointer.
            const int state = a ? a->state_index(rest_pose) : -1;
            if (state < 0) error(where + ": rest_pose '" + rest_pose + "' is not a clip of the model");
            else a->default_state = state;
        }
        // Comes after the key loop, so a model on this node is already in place. It also precedes
        // the children, so this node's components are configured before those of its children.
        add_components(j, *n, where);
        if (j.contains("children")) build_list(j["children"], n, path);
        // After the node's own children: the set's own backdrops (the studio wall) come first.
        if (catalog) add_backdrops(*n, *catalog, where);
        if (held) m_held.emplace_back(n, held_active);
    }

    // Adds components to a node that a model created: {"extend": "//head", "components": [...]},
    // the path taken below the enclosing node ("//name" searches all descendants).
    void extend_node(const json& j, node* parent, const std::string& parent_path) {
        if (!j["extend"].is_string()) return error(m_name + ": extend must be a path string, below '" + parent_path + "'");
        const std::string where = m_name + ": extend '" + j["extend"].get<std::string>() + "' below '" + parent_path + "'";
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "extend" && it.key() != "components") error(where + ": unknown key '" + it.key() + "'");
        std::string why;
        // The "@" is put in front to form a reference, which is looked up starting from the
        // enclosing node. Unlike component references this happens at once, so the target must
        // already exist, as the nodes of a model on the enclosing node do.
        node* n = m_refs->resolve("@" + j["extend"].get<std::string>(), why, parent);
        if (!n) return error(where + ": " + why);
        add_components(j, *n, where);
    }

    void add_components(const json& j, node& n, const std::string& where) {
        if (j.contains("components")) {
            const json& comps = j["components"];
            if (!comps.is_array()) error(where + ": components must be a list");
            else
                for (const auto& c : comps) {
                    if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                        error(where + ": a component has no type");
                        continue;
                    }
                    const std::string type = c["type"].get<std::string>();
                    // An unknown kind is reported and skipped, so the remaining components of the
                    // node are still created and checked.
                    if (!m_registry.knows(type)) {
                        error(where + ": unknown component kind '" + type + "'");
                        continue;
                    }
                    // Creates the component now so that others can refer to it, and leaves its
                    // values for configure_pending. The address of c is stored, which is valid
                    // because c is a reference into the parsed document and not a copy.
                    component& made = m_registry.create(type, n);
                    m_pending.push_back({&made, type, &c, where + " component " + type});
                }
        }
    }

    // Builds the nodes of another description as if they stood in place of the include entry,
    // under the same parent and path. The parsed document is kept in m_included, since the queued
    // components point into it long after this call returns.
    void include(const std::string& resource, node* parent, const std::string& parent_path) {
        auto text = m_engine.resources.read_text(resource);
        if (!text) return error(m_name + ": included description '" + resource + "' not found");
        try {
            m_included.push_back(std::make_unique<json>(json::parse(*text)));
        } catch (const json::exception& e) {
            return error(resource + ": " + e.what());
        }
        // A nested include may grow m_included while this reference is in use. It stays valid
        // because the vector holds pointers, and the documents themselves do not move.
        const json& doc = *m_included.back();
        if (doc.is_array()) build_list(doc, parent, parent_path);
        else build_node(doc, parent, parent_path);
    }

    void add_model(node& n, const std::string& file, const std::string& where) {
        auto path = m_engine.resources.resolve(file);
        if (!path) return error(where + ": model '" + file + "' not found");
        load_result loaded = load_gltf_file(*path);
        if (!loaded.asset) return error(where + ": " + loaded.error);
        if (!instantiate_model(m_world, *loaded.asset, &n, m_engine.log()))
            error(where + ": model '" + file + "' could not be placed in the scene");
    }

    // One child per catalogue entry, each holding a textured backdrop plane as its first child.
    void add_backdrops(node& n, const json& options, const std::string& where) {
        const std::string catalog = options["catalog"].get<std::string>();
        const float height = number_or(options, "height_m", 3.0f, where);
        // Sunk a little into the floor, so the floor meets the picture without a visible seam.
        const float sink = number_or(options, "sink_m", 0.3f, where);
        const float yaw_deg = number_or(options, "yaw_deg", 0.0f, where);
        auto text = m_engine.resources.read_text(catalog);
        if (!text) return error(where + ": backdrop catalogue '" + catalog + "' not found");
        json entries;
        try {
            entries = json::parse(*text);
        } catch (const json::exception& e) {
            return error(catalog + ": " + e.what());
        }
        if (!entries.is_array()) return error(catalog + ": the catalogue must be a list of backdrops");
        // Picture files are named relative to the catalogue: "sets/walls" gives the folder
        // "sets/". For a name without a slash, npos + 1 wraps to 0 and the folder is empty.
        const std::string folder = catalog.substr(0, catalog.find_last_of('/') + 1);
        for (const auto& e : entries) {
            if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || !e.contains("file") ||
                !e["file"].is_string()) {
                error(catalog + ": a backdrop needs a name and a file, both strings: " + e.dump());
                continue;
            }
            const std::string name = e["name"].get<std::string>();
            auto file = m_engine.resources.resolve(folder + e["file"].get<std::string>());
            if (!file) {
                // One lost picture must not keep the studio from starting: the catalogue goes without it.
                m_engine.log().error(where + ": backdrop '" + name + "': picture '" + e["file"].get<std::string>() +
                                     "' not found; the catalogue leaves it out");
                continue;
            }
            const float w = number_or(e, "width", 16.0f, catalog), h = number_or(e, "height", 9.0f, catalog);
            node* back = n.create_child(name);
            // Each backdrop starts hidden; showing one is left to whoever switches the node on.
            back->set_active(false);
            node* plane = back->create_child("plane");
            // With the default values the centre sits at 3 * 0.5 - 0.3 = 1.2, so a quad centred on
            // its node reaches from -0.3 up to 2.7.
            plane->set_local_position({0.0f, height * 0.5f - sink, 0.0f});
            // The quad faces -z; the set may look at it from the other side.
            plane->set_local_euler_deg({0.0f, yaw_deg, 0.0f});
            auto& r = plane->add_component<mesh_renderer>();
            // The height is fixed and the width follows the picture's proportions: 16 by 9 at
            // height 3 gives 3 * 16 / 9, about 5.33. The lower limit of 1 on h prevents a division
            // by zero.
            r.mesh = make_quad(height * w / std::max(1.0f, h), height);
            material m;
            m.name = name;
            m.kind = material_kind::backdrop;
            m.set_float("_BlurSize", 0.0f);
            r.materials = {m};
            // Decoded when this backdrop shows, dropped when it hides: a dozen photographs would
            // otherwise hold most of the studio's memory.
            plane->add_component<texture_on_demand>().file = *file;
            r.cast_shadows = false;
        }
    }

    world& m_world;
    engine& m_engine;
    std::string m_name;
    component_registry m_registry;
    // Set at the start of run or run_into and pointing at a local object there, so it must not be
    // used outside those calls.
    scene_refs* m_refs = nullptr;
    std::vector<pending_component> m_pending;
    // Keeps each included document at a fixed address until the builder is gone, because m_pending
    // points into them.
    std::vector<std::unique_ptr<json>> m_included;
    node* m_hold_parent = nullptr;
    // The held top nodes in creation order, each with the active flag it receives once
    // configuration is done.
    std::vector<std::pair<node*, bool>> m_held;
};

}  // namespace

// Parses the text and hands the document to `build`; a text that does not parse is the one error.
template <class Build>
scene_build_result parse_then(const std::string& json_text, const std::string& name_for_errors, Build build) {
    // The document lives in this frame and outlasts the build call, so a builder may keep pointers
    // into it while it works.
    json doc;
    try {
        doc = json::parse(json_text);
    } catch (const json::exception& ex) {
        scene_build_result r;
        r.errors.push_back(name_for_errors + ": " + ex.what());
        return r;
    }
    return build(doc);
}

scene_build_result build_scene_from_text(world& w, engine& e, const std::string& json_text,
                                         const std::string& name_for_errors) {
    return parse_then(json_text, name_for_errors, [&](const json& doc) {
        // One builder per document keeps queued components and held nodes from leaking into
        // another build. The same name that labels parse errors is put in front of the messages
        // from the builder.
        builder b(w, e, name_for_errors);
        return b.run(doc);
    });
}

scene_build_result build_nodes_into(world& w, engine& e, const std::string& json_text, node* parent, node* refs_root,
                                     const std::string& name_for_errors) {
    return parse_then(json_text, name_for_errors, [&](const json& doc) {
        builder b(w, e, name_for_errors);
        return b.run_into(doc, parent, refs_root);
    });
}

scene_build_result build_scene(world& w, engine& e, const std::string& description) {
    // A description that cannot be read gives a result with ok still false and a null root, the
    // same form as a failed build, so callers need one check for both.
    auto text = e.resources.read_text(description);
    if (!text) {
        scene_build_result r;
        r.errors.push_back("scene description '" + description + "' not found under " + e.resources.root().string());
        return r;
    }
    return build_scene_from_text(w, e, *text, description);
}

}  // namespace lumetta
