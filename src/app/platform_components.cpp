// Scene-description kinds of the engine layer.
#include "app/component_registry.h"
#include "core/post_effect_table.h"
#include "platform/engine.h"
#include "platform/engine_log.h"
#include "platform/image_file.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/primitives.h"
#include "platform/scene/render_components.h"

namespace lumetta {

using nlohmann::json;

namespace {

// A JSON list of exactly n numbers.
bool read_numbers(const json& j, std::size_t n, float* out) {
    // The length must match exactly: with n = 3, a list of 2 or 4 numbers is refused before
    // anything is written.
    if (!j.is_array() || j.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        // A bad element stops the copy midway, so out may already hold the elements before it: [1,
        // "x", 3] writes 1 and then fails. A false result therefore does not mean that out is
        // unchanged.
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
    }
    return true;
}

// Picks the shape by the one key of the object. Every path returns a mesh, a 1 by 1 quad where the
// shape cannot be told, so the caller can go on reading and collect further errors; the recorded
// error is what makes the build fail.
std::shared_ptr<mesh_data> mesh_from(const json& j, fields& f) {
    // Reads the numbers under key, taking a bare number as a list of one, which is how {"sphere":
    // 0.5} works. Entries that are not numbers are dropped before counting. A short list is
    // reported and padded with 1, so callers may index the first n elements without a check; extra
    // numbers stay in the list.
    auto nums = [&](const char* key, std::size_t n) -> std::vector<float> {
        const json& v = j.at(key);
        std::vector<float> out;
        if (v.is_number()) out.push_back(v.get<float>());
        else if (v.is_array())
            for (const auto& e : v)
                if (e.is_number()) out.push_back(e.get<float>());
        if (out.size() < n) {
            f.error(std::string("mesh ") + key + " needs " + std::to_string(n) + " numbers");
            out.resize(n, 1.0f);
        }
        return out;
    };
    // Exactly one key is required, so a description that names both a quad and a box is refused
    // instead of being settled by the order of the tests below.
    if (!j.is_object() || j.size() != 1) {
        f.error("mesh must be one of {\"quad\": [w, h]}, {\"floor\": [w, d, cells]}, {\"box\": [x, y, z]}, {\"sphere\": r}");
        return make_quad(1, 1);
    }
    if (j.contains("quad")) {
        auto v = nums("quad", 2);
        return make_quad(v[0], v[1]);
    }
    if (j.contains("floor")) {
        // Two numbers are required and the third, the cell count, is optional: [4, 6] gives one
        // cell.
        auto v = nums("floor", 2);
        int cells = 1;
        if (v.size() > 2) {
            // The range is tested before the cast, since casting a float too large for int is
            // undefined. The last test rejects fractions: 8.0 casts to 8 and matches, while 2.5
            // casts to 2, differs, and leaves cells at 1 with an error.
            if (v[2] >= 1.0f && v[2] <= 1024.0f && v[2] == static_cast<float>(static_cast<int>(v[2])))
                cells = static_cast<int>(v[2]);
            else f.error("mesh floor cells must be a whole number from 1 to 1024");
        }
        return make_floor(v[0], v[1], cells);
    }
    if (j.contains("box")) {
        auto v = nums("box", 3);
        return make_box({v[0], v[1], v[2]});
    }
    if (j.contains("sphere")) {
        auto v = nums("sphere", 1);
        return make_sphere(v[0]);
    }
    f.error("unknown mesh kind '" + j.begin().key() + "'");
    return make_quad(1, 1);
}

// Starts from a default material and overlays the keys that are present. A bad value is reported
// through the parent's reader and the loop goes on, so one pass can report several faults in the
// same material.
material material_from(const json& j, fields& parent) {
    material m;
    if (!j.is_object()) {
        parent.error("material must be an object");
        return m;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const json& v = it.value();
        // Writes through a pointer to the first component and relies on the others following it in
        // memory. The count passed in must fit the member: 4 for base_color, 3 for emissive.
        auto vec = [&](int n, float* out) {
            if (!read_numbers(v, static_cast<std::size_t>(n), out))
                parent.error("material " + key + " needs " + std::to_string(n) + " numbers");
        };
        auto number = [&](float& out) {
            if (v.is_number()) out = v.get<float>();
            else parent.error("material " + key + " must be a number");
        };
        auto flag = [&](bool& out) {
            if (v.is_boolean()) out = v.get<bool>();
            else parent.error("material " + key + " must be true or false");
        };
        // Checking the string type once, ahead of the chain, lets the kind, name and texture
        // branches call get<std::string>() without the json library throwing.
        if ((key == "kind" || key == "name" || key == "texture") && !v.is_string()) {
            parent.error("material " + key + " must be a string");
        } else if (key == "kind") {
            const std::string k = v.get<std::string>();
            if (k == "standard") m.kind = material_kind::standard;
            else if (k == "backdrop") m.kind = material_kind::backdrop;
            else if (k == "unlit") m.kind = material_kind::unlit;
            else parent.error("material kind '" + k + "' is not standard, backdrop or unlit");
        } else if (key == "name") m.name = v.get<std::string>();
        else if (key == "base_color") vec(4, &m.base_color.x);
        else if (key == "emissive") vec(3, &m.emissive.x);
        else if (key == "metallic") number(m.metallic);
        else if (key == "roughness") number(m.roughness);
        else if (key == "double_sided") flag(m.double_sided);
        else if (key == "blend") flag(m.blend);
        else if (key == "texture") {
            // A picture that is missing or damaged leaves the surface plain (a wall of the set
            // without its paper), logged; the studio still starts.
            const std::string name = v.get<std::string>();
            auto file = parent.services().resources.resolve(name);
            std::string error;
            if (!file) parent.services().log().error("material texture '" + name + "' not found; drawn without it");
            else if (auto img = load_image_file(*file, error)) m.base_color_texture = img;
            else parent.services().log().error("material texture '" + name + "': " + error + "; drawn without it");
        } else if (key == "floats") {
            // The loop stops at the first value that is not a number. Floats set before it stay in
            // the material, and the error is recorded once for the whole map. An empty object is
            // accepted and sets nothing.
            bool ok = v.is_object();
            for (auto f = v.begin(); ok && f != v.end(); ++f)
                if ((ok = f.value().is_number())) m.set_float(f.key(), f.value().get<float>());
            if (!ok) parent.error("material floats must map names to numbers");
        } else {
            parent.error("unknown material field '" + key + "'");
        }
    }
    return m;
}

}  // namespace

// Ties each kind name to the function that copies described values into a component of that type.
// Component and field names here are the vocabulary of the scene JSON, so renaming one breaks the
// descriptions that use it.
void register_platform_components(component_registry& r) {
    r.add<camera>("camera", [](camera& c, fields& f) {
        f.value("fov_deg", c.fov_deg);
        f.value("near_m", c.near_m);
        f.value("far_m", c.far_m);
        f.value("culling_mask", c.culling_mask);
        // A layers list is turned into a bit mask and replaces whatever culling_mask held: [0, 5]
        // gives 1 + 32 = 33, and an empty list gives 0. After the first bad entry ok stays false,
        // which also keeps get from being called on later entries, and culling_mask is left as it
        // was.
        if (const json* layers = f.raw("layers")) {
            std::uint32_t mask = 0;
            bool ok = layers->is_array();
            for (const auto& l : ok ? *layers : json::array()) {
                ok = ok && l.is_number_integer() && l.get<std::int64_t>() >= 0 && l.get<std::int64_t>() < 32;
                if (ok) mask |= 1u << l.get<int>();
            }
            if (ok) c.culling_mask = mask;
            else f.error("layers must be a list of layer numbers 0 to 31");
        }
        f.value("viewport", c.viewport);
        f.value("clear_color", c.clear_color);
        f.value("depth", c.depth);
        f.value("post_processing", c.post_processing);
        f.component_ref("post_volume", c.post_volume, false);
    });
    r.add<light>("light", [](light& l, fields& f) {
        // The enums are read as text first. A string left empty selects the default, point for the
        // type and none for the shadows; a name that is not in the list is an error and leaves the
        // light's setting alone.
        std::string type, shadows;
        f.value("light_type", type);
        if (type == "spot") l.type = light_type::spot;
        else if (type == "directional") l.type = light_type::directional;
        else if (type == "point" || type.empty()) l.type = light_type::point;
        else f.error("light_type '" + type + "' is not spot, directional or point");
        f.value("shadows", shadows);
        if (shadows == "hard") l.shadows = shadow_mode::hard;
        else if (shadows == "soft") l.shadows = shadow_mode::soft;
        else if (shadows == "none" || shadows.empty()) l.shadows = shadow_mode::none;
        else f.error("shadows '" + shadows + "' is not none, hard or soft");
        f.value("intensity", l.intensity);
        f.value("color", l.color);
        f.value("shadow_strength", l.shadow_strength);
        f.value("range_m", l.range_m);
        f.value("spot_angle_deg", l.spot_angle_deg);
        f.value("inner_spot_angle_deg", l.inner_spot_angle_deg);
    });
    r.add<mesh_renderer>("mesh_renderer", [](mesh_renderer& m, fields& f) {
        if (const json* mesh = f.raw("mesh")) m.mesh = mesh_from(*mesh, f);
        else f.error("mesh is required");
        if (const json* mat = f.raw("material")) m.materials = {material_from(*mat, f)};
        // Without a described material the list gets one default entry, so after this step the
        // renderer has at least one material.
        if (m.materials.empty()) m.materials.emplace_back();
        f.value("cast_shadows", m.cast_shadows);
        f.value("receive_shadows", m.receive_shadows);
    });
    r.add<line_renderer>("line_renderer", [](line_renderer& l, fields& f) {
        if (const json* pts = f.raw("points")) {
            // Points are gathered in a local list and moved over only when every entry is a valid
            // triple, so a bad entry cannot leave the line with half of its points.
            std::vector<glm::vec3> points;
            float p[3];
            bool ok = pts->is_array();
            for (const auto& e : ok ? *pts : json::array())
                if ((ok = ok && read_numbers(e, 3, p))) points.push_back({p[0], p[1], p[2]});
            if (ok) l.points = std::move(points);
            else f.error("points must be a list of 3-number points");
        }
        f.value("loop", l.loop);
        f.value("world_space", l.world_space);
        f.value("width_px", l.width_px);
        f.value("color", l.color);
    });
    r.add<volume>("volume", [](volume& v, fields& f) {
        // Effects are looked up by name in the post_effects() table, whose entries know how to add
        // themselves to the profile and how to set their parameters. A new effect or parameter in
        // that table becomes readable here without a change to this function.
        const json* effects = f.raw("effects");
        if (!effects) return;
        if (!effects->is_object()) return f.error("effects must be an object of effects by name");
        for (auto it = effects->begin(); it != effects->end(); ++it) {
            const std::string& name = it.key();
            if (!it->is_object()) {
                f.error("effects." + name + " must be an object");
                continue;
            }
            // Each effect gets its own reader over its nested object, with the effect's name in
            // the context, so a fault in one of its values is reported at that place.
            fields e = f.within(*it, "effects." + name);
            const post_effect* effect = nullptr;
            for (const post_effect& candidate : post_effects())
                if (candidate.key == name) effect = &candidate;
            if (!effect) {
                f.error("effects: unknown effect '" + name + "'");
                continue;
            }
            // The effect must be in the profile before the next line dereferences its active flag
            // and before the parameters below are written.
            effect->add(v.profile);
            e.value("active", *effect->active(v.profile));
            for (const effect_param& param : effect->params) {
                const char* key = param.key.data();
                if (param.is_color()) {
                    // A colour that is not described is skipped, so its setter is never called. A
                    // described one starts from the profile's current colour, is overwritten by
                    // the reader, and is then stored back.
                    if (!e.has(key)) continue;
                    glm::vec4 c = param.get_color(v.profile);
                    e.value(key, c);
                    param.set_color(v.profile, c);
                } else {
                    e.number(key, [&](float x) { param.set(v.profile, x); });
                }
            }
            // The nested reader needs its own finish; the one in the scene builder is called on
            // the outer reader.
            e.finish();
        }
    });

    // ---- physics ----
    // ---- physics ----
    r.add<sphere_collider>("sphere_collider", [](sphere_collider& c, fields& f) {
        f.value("center", c.center);
        f.value("radius_m", c.radius_m);
    });
    r.add<box_collider>("box_collider", [](box_collider& c, fields& f) {
        f.value("center", c.center);
        f.value("size_m", c.size_m);
    });
    r.add<character_controller>("character_controller", [](character_controller& c, fields& f) {
        f.value("radius_m", c.radius_m);
        f.value("height_m", c.height_m);
        f.value("step_offset_m", c.step_offset_m);
        f.value("gravity_m_s2", c.gravity_m_s2);
        f.value("floor_plane", c.floor_plane);
        f.value("floor_y_m", c.floor_y_m);
    });
}

}  // namespace lumetta
