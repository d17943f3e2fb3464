/*
 * Writes a loaded model out as indented text, and backs the command that loads a file and prints
 * that text. One string stream collects the sections in a fixed order, from nodes to clips. The
 * node section walks down from the roots with a shared record of visited nodes, which afterwards
 * also gives the number the walk never reached. Node, mesh and skin indices are range-checked on
 * the way, while every primitive must come with its geometry set.
 */
#include "platform/model/model_description.h"

#include <charconv>
#include <sstream>

#include "platform/model/gltf_loader.h"

namespace lumetta {

namespace {

// Locale-independent: the studio may run under a locale whose decimal separator is a comma.
std::string number(float v, int decimals = -1) {
    char buf[64];
    // Negative decimals gives the shortest text that reads back as the same float, so 0.5 stays
    // 0.5; with decimals 2 it becomes 0.50.
    auto r = decimals < 0 ? std::to_chars(buf, buf + sizeof buf, v)
                          : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    // to_chars writes no terminating zero, so the end pointer sets the length.
    return std::string(buf, r.ptr);
}

std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string join(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += (s.empty() ? "" : ", ") + n;
    return s;
}

// Prints a node before its children, in stored order. `seen` needs one entry per node and is
// shared by the walks from all roots, so a node reached twice prints once and a cycle ends.
void print_node(std::ostream& out, const model_asset& a, int index, int depth, std::vector<bool>& seen) {
    if (index < 0 || static_cast<std::size_t>(index) >= a.nodes.size() || seen[static_cast<std::size_t>(index)]) return;
    seen[static_cast<std::size_t>(index)] = true;
    const model_node& n = a.nodes[static_cast<std::size_t>(index)];
    // Depth 0 is indented by two spaces, depth 2 by six.
    out << std::string(static_cast<std::size_t>(2 + 2 * depth), ' ') << n.name;
    std::vector<std::string> notes;
    // A negative index means no mesh; one past the end just leaves the note out.
    if (n.mesh >= 0 && static_cast<std::size_t>(n.mesh) < a.meshes.size())
        notes.push_back("mesh '" + a.meshes[static_cast<std::size_t>(n.mesh)].name + "'");
    if (n.skin >= 0 && static_cast<std::size_t>(n.skin) < a.skins.size())
        notes.push_back("skin '" + a.skins[static_cast<std::size_t>(n.skin)].name + "'");
    if (!notes.empty()) out << "  [" << join(notes) << "]";
    out << '\n';
    for (int c : n.children) print_node(out, a, c, depth + 1, seen);
}

}  // namespace

std::string describe_model(const model_asset& a) {
    std::ostringstream out;
    out << a.file << '\n';

    out << "nodes: " << a.nodes.size() << '\n';
    std::vector<bool> seen(a.nodes.size(), false);
    for (int r : a.roots) print_node(out, a, r, 0, seen);
    std::size_t outside = 0;
    for (bool s : seen) outside += s ? 0 : 1;
    if (outside > 0) out << "  (" << plural(outside, "node", "nodes") << " outside the scene)\n";

    out << "skins: " << a.skins.size() << '\n';
    for (const model_skin& s : a.skins) out << "  " << s.name << ": " << plural(s.joints.size(), "joint", "joints") << '\n';

    out << "meshes: " << a.meshes.size() << '\n';
    for (const model_mesh& m : a.meshes) {
        std::size_t vertices = 0, triangles = 0;
        for (const model_primitive& p : m.primitives) {
            vertices += p.geometry->positions.size();
            // Three indices make a triangle, so 36 indices count as 12.
            triangles += p.geometry->indices.size() / 3;
        }
        out << "  " << m.name << ": " << plural(m.primitives.size(), "primitive", "primitives") << ", "
            << plural(vertices, "vertex", "vertices") << ", " << plural(triangles, "triangle", "triangles") << ", "
            << plural(m.target_names.size(), "blend shape", "blend shapes");
        if (!m.target_names.empty()) out << ": " << join(m.target_names);
        out << '\n';
    }

    out << "materials: " << a.materials.size() << '\n';
    for (const material& m : a.materials) {
        // Any kind other than unlit and backdrop prints as standard.
        const char* kind = m.kind == material_kind::unlit ? "unlit" : m.kind == material_kind::backdrop ? "backdrop" : "standard";
        out << "  " << m.name << ": " << kind << ", base colour " << number(m.base_color.r) << ' ' << number(m.base_color.g)
            << ' ' << number(m.base_color.b) << ' ' << number(m.base_color.a);
        if (m.base_color_texture)
            out << ", texture '" << m.base_color_texture->name << "' " << m.base_color_texture->width << 'x'
                << m.base_color_texture->height;
        if (m.blend) out << ", blended";
        if (m.double_sided) out << ", double-sided";
        out << '\n';
    }

    out << "clips: " << a.clips.size() << '\n';
    for (const anim_clip& c : a.clips)
        out << "  " << c.name << ": " << number(c.duration_s, 2) << " s, " << plural(c.channels.size(), "channel", "channels")
            << '\n';
    return out.str();
}

int check_model_command(const std::filesystem::path& file, std::ostream& out, std::ostream& err) {
    const load_result r = load_gltf_file(file);
    // Nothing has gone to `out` yet, so a failed load leaves it untouched.
    if (!r.asset) {
        err << r.error << '\n';
        return 1;
    }
    out << describe_model(*r.asset);
    return 0;
}

}  // namespace lumetta
