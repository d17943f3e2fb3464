/*
 * Writes the GLSL text that ends the two stages of a lit shader built for one list of lights.
 * fields_of() lists the scalar expressions each light needs, and the forwarder then replaces as
 * many as fit with components of flat varyings. What is left keeps its uniform expression, so the
 * fragment text is put together the same way in both cases. The replacement has to be finished
 * before either stage's text is built, because both declare the final number of rows.
 */
#include "platform/render/lit_variant_source.h"

#include <algorithm>
#include <string_view>

namespace lumetta {

namespace {

// These numbers also go into the generated shade_light calls as literals, so the shader has to use
// the same ones.
constexpr int spot = 0, directional = 1, point = 2;
constexpr int soft = 2;

// Hands out components of flat vec4 rows while there are any: each value either arrives as a
// flat input or, once the rows run out, is read in the fragment stage from where the vertex
// stage would have read it.
class forwarder {
public:
    explicit forwarder(int rows) : m_capacity(rows * 4) {}

    // Gives back the text the fragment stage should use for the value. The sixth value taken
    // (m_used = 5) becomes v_light1.y, and the vertex stage gets the line that assigns it. Once
    // the rows are full the expression comes back unchanged, so it must be valid in both stages.
    std::string take(const std::string& expression) {
        if (m_used >= m_capacity) return expression;
        const std::string name = "v_light" + std::to_string(m_used / 4) + "." + "xyzw"[m_used % 4];
        m_copies += "    " + name + " = " + expression + ";\n";
        ++m_used;
        return name;
    }
    // Rounds up: 5 components need 2 rows, the second only partly filled.
    int rows() const { return (m_used + 3) / 4; }
    std::string declarations(std::string_view qualifier) const {
        std::string out;
        for (int r = 0; r < rows(); ++r) out += std::string(qualifier) + " vec4 v_light" + std::to_string(r) + ";\n";
        return out;
    }
    const std::string& copies() const { return m_copies; }

private:
    int m_capacity;
    int m_used = 0;
    std::string m_copies;
};

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : ", ") + p;
    return out;
}

// One light's fields as light_in wants them, each a list of scalar expressions (empty: unused).
struct light_fields {
    // One string per scalar lets a vector be split across two rows, or between a row and the
    // uniform block.
    std::vector<std::string> position, range, direction, color, cone, strength, texel, radius, matrix, rect;
    std::vector<std::string> face_projection, face_half_size, face_centres;
};

// The index is the light's place in u_lights, so the caller's list must be in the same order as
// the uploaded lights. Fields that the type or mode does not use stay empty and take no room in
// the rows. An unshadowed point light needs 7 components (position, range, colour); a soft spot
// needs 16, and then 20 more for its matrix and rectangle.
light_fields fields_of(int index, lit_light_kind k) {
    const std::string l = "u_lights[" + std::to_string(index) + "]";
    const auto of = [&](const char* member, const char* components) {
        std::vector<std::string> out;
        for (const char* c = components; *c; ++c) out.push_back(l + "." + member + "." + *c);
        return out;
    };
    light_fields f;
    if (k.type != directional) {
        f.position = of("position_range", "xyz");
        f.range = of("position_range", "w");
    }
    if (k.type != point) f.direction = of("direction_type", "xyz");
    f.color = of("color", "xyz");
    if (k.type == spot) f.cone = of("spot_shadow", "xy");
    if (k.mode == 0) return f;
    f.strength = of("spot_shadow", "z");
    f.texel = of("shadow_params", "y");
    // The disc's radius in atlas uv, the product formed once per vertex instead of per pixel.
    if (k.mode == soft)
        f.radius = {"u_atlas_texel.x * " + l + ".shadow_params.w", "u_atlas_texel.y * " + l + ".shadow_params.w"};
    // A point light picks its face per pixel, from a few numbers that the six share and each
    // face's centre.
    if (k.type == point) {
        f.face_projection = of("face_projection", "xyzw");
        f.face_half_size = of("face_half_size", "xy");
        for (int pair = 0; pair < 3; ++pair)
            for (const std::string& c : of(("face_centres[" + std::to_string(pair) + "]").c_str(), "xyzw"))
                f.face_centres.push_back(c);
    } else {
        const std::string view = "int(" + l + ".shadow_params.x)";
        // GLSL indexes a matrix by column first, and its mat4 constructor takes scalars in that
        // same order, so column has to be the outer loop.
        for (int column = 0; column < 4; ++column)
            for (const char c : std::string_view("xyzw"))
                f.matrix.push_back("u_shadow_matrices[" + view + "][" + std::to_string(column) + "]." + c);
        for (const char c : std::string_view("xyzw")) f.rect.push_back("u_shadow_rects[" + view + "]." + c);
    }
    return f;
}

void take_all(forwarder& rows, std::vector<std::string>& values) {
    // Overwrites each expression with its varying name, which is what the fragment text picks up
    // later.
    for (std::string& v : values) v = rows.take(v);
}

// An empty field still yields a value, since light_in takes all its arguments by position. A
// single scalar is passed without a constructor around it.
std::string constructed(const char* type, const std::vector<std::string>& values, const char* unused) {
    if (values.empty()) return unused;
    if (values.size() == 1) return values[0];
    return std::string(type) + "(" + joined(values) + ")";
}

// Expects no values or exactly twelve, which it groups by fours into three vec4.
std::string centres(const std::vector<std::string>& values) {
    if (values.empty()) return "vec4[3](vec4(0.0), vec4(0.0), vec4(0.0))";
    std::vector<std::string> pairs;
    for (std::size_t p = 0; p < 3; ++p)
        pairs.push_back(constructed("vec4", std::vector<std::string>(values.begin() + 4 * p, values.begin() + 4 * p + 4), ""));
    return "vec4[3](" + joined(pairs) + ")";
}

}  // namespace

lit_variant_source make_lit_variant_source(const std::vector<lit_light_kind>& lights, int free_rows) {
    lit_variant_source out;
    std::vector<light_fields> fields;
    for (std::size_t i = 0; i < lights.size(); ++i) {
        fields.push_back(fields_of(static_cast<int>(i), lights[i]));
        out.any_soft = out.any_soft || lights[i].mode == soft;
    }
    // Every light's own values before any shadow matrix: a matrix is sixteen components for one
    // light, where the same rows carry the shading values of several.
    forwarder rows(std::max(free_rows, 0));
    // With 4 free rows and one soft spot, this pass uses all 16 components and the matrix is read
    // from the block. With 5 rows, the matrix's first column is forwarded too.
    for (light_fields& f : fields)
        for (auto* v : {&f.position, &f.range, &f.direction, &f.color, &f.cone, &f.strength, &f.texel, &f.radius})
            take_all(rows, *v);
    for (light_fields& f : fields)
        for (auto* v : {&f.matrix, &f.rect, &f.face_projection, &f.face_half_size, &f.face_centres}) take_all(rows, *v);
    out.forwarded_rows = rows.rows();

    // The copied values come from uniforms and are equal at every vertex, so flat inputs lose
    // nothing. With no rows, forward_lights() is still defined, with an empty body.
    out.vertex = rows.declarations("flat out") + "void forward_lights() {\n" + rows.copies() + "}\n";
    std::string calls;
    for (std::size_t i = 0; i < lights.size(); ++i) {
        const light_fields& f = fields[i];
        // The order of the arguments has to match the order of light_in's members in the shader.
        const std::string value = "light_in(" + constructed("vec3", f.position, "vec3(0.0)") + ", " +
                                  constructed("float", f.range, "0.0") + ", " +
                                  constructed("vec3", f.direction, "vec3(0.0)") + ", " +
                                  constructed("vec3", f.color, "vec3(0.0)") + ", " +
                                  constructed("vec2", f.cone, "vec2(0.0)") + ", " +
                                  constructed("float", f.strength, "0.0") + ", " +
                                  constructed("float", f.texel, "0.0") + ", " +
                                  constructed("vec2", f.radius, "vec2(0.0)") + ", " +
                                  constructed("mat4", f.matrix, "mat4(0.0)") + ", " +
                                  constructed("vec4", f.rect, "vec4(0.0)") + ", " +
                                  constructed("vec4", f.face_projection, "vec4(0.0)") + ", " +
                                  constructed("vec2", f.face_half_size, "vec2(0.0)") + ", " + centres(f.face_centres) + ")";
        calls += "    color += shade_light(" + value + ", " + std::to_string(lights[i].type) + ", " +
                 std::to_string(lights[i].mode) + ", s);\n";
    }
    // An empty light list still gives a valid shade_lights(), which returns black.
    out.fragment = rows.declarations("flat in") + "vec3 shade_lights(surface s) {\n    vec3 color = vec3(0.0);\n" + calls +
                   "    return color;\n}\n";
    return out;
}

}  // namespace lumetta
