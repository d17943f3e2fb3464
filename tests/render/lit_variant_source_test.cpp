// The lit shader's light-set source: which values arrive as flat inputs, within the rows given.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "platform/render/lit_variant_source.h"

namespace lumetta::testing {
namespace {

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(lit_variant_source, forwards_no_more_rows_than_given_and_reads_the_rest_from_the_block) {
    const lit_light_kind soft_spot{0, 2}, plain_directional{1, 0}, soft_point{2, 2}, hard_directional{1, 1};
    struct row {
        std::vector<lit_light_kind> lights;
        int free_rows;
        int rows;             // flat rows used
        bool block_in_lights;  // shade_lights still reads scene_block
    };
    // Values: soft spot 16 + matrix 20, plain directional 6, soft point 11 + faces 18, hard directional 8 + 20.
    for (const row& r : {row{{}, 20, 0, false}, row{{soft_spot, plain_directional, soft_point}, 0, 0, true},
                         row{{soft_spot, plain_directional, soft_point}, 3, 3, true},
                         row{{soft_spot, plain_directional, soft_point}, 40, 18, false},
                         row{{hard_directional}, 7, 7, false}, row{{hard_directional}, 6, 6, true}}) {
        SCOPED_TRACE(::testing::Message() << r.lights.size() << " lights, " << r.free_rows << " rows");
        const lit_variant_source s = make_lit_variant_source(r.lights, r.free_rows);
        EXPECT_EQ(s.forwarded_rows, r.rows);
        EXPECT_EQ(count_of(s.vertex, "flat out vec4 v_light"), r.rows);
        EXPECT_EQ(count_of(s.fragment, "flat in vec4 v_light"), r.rows);
        const std::string lights_body = s.fragment.substr(s.fragment.find("shade_lights"));
        EXPECT_EQ(lights_body.find("u_") != std::string::npos, r.block_in_lights) << lights_body;
        // Every component written is one the fragment stage reads, and none twice.
        const std::regex written("(v_light[0-9]+\\.[xyzw]) = ");
        for (auto it = std::sregex_iterator(s.vertex.begin(), s.vertex.end(), written); it != std::sregex_iterator(); ++it) {
            EXPECT_EQ(count_of(s.vertex, (*it)[1].str() + " ="), 1) << (*it)[1];
            EXPECT_NE(lights_body.find((*it)[1].str()), std::string::npos) << (*it)[1];
        }
        // One call per light, in order, with its type and mode as literals.
        std::size_t at = 0;
        for (const lit_light_kind& k : r.lights) {
            at = lights_body.find("shade_light(light_in(", at);
            ASSERT_NE(at, std::string::npos);
            const std::size_t end = lights_body.find(";\n", at);
            EXPECT_NE(lights_body.substr(at, end - at).find(", " + std::to_string(k.type) + ", " + std::to_string(k.mode) + ", s)"),
                      std::string::npos);
            at = end;
        }
        EXPECT_EQ(count_of(lights_body, "shade_light("), static_cast<int>(r.lights.size()));
        EXPECT_EQ(s.any_soft, r.lights.size() == 3);
    }
}

}  // namespace
}  // namespace lumetta::testing
