// How long the glTF loader takes: on each shipped model and outfit (assets/models/*.glb), loaded
// from its file, and instantiated into a world as the studio does; and on a synthetic
// character-sized .glb of about 3 MB (a skinned grid with normals, UVs, four-joint weights, two
// morph targets and a clip). The studio loads its models at start-up, so each should stay well
// under 100 ms.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <vector>

#include <glm/glm.hpp>

#include <filesystem>
#include <string>

#include "platform/engine_log.h"
#include "platform/model/gltf_loader.h"
#include "platform/model/model_instance.h"
#include "platform/scene/world.h"

namespace {

using json = nlohmann::json;

// Gathers vertex data in one binary buffer and, beside it, the JSON that describes it; glb() joins
// the two into a glTF binary file. Add the accessors first, because glb() writes the buffer's
// length as it stands at that moment.
struct glb_writer {
    json doc;
    std::vector<std::uint8_t> bin;

    // Appends the bytes with one buffer view and one accessor over them, and returns the
    // accessor's index for the meshes, skins and samplers to refer to. `bytes` is the whole size,
    // `count` the number of elements.
    int accessor(const void* data, std::size_t bytes, std::size_t count, int component_type, const char* type) {
        // Taken before the insert. The padding below leaves the next offset a multiple of four,
        // while byteLength keeps the unpadded size: 5 bytes occupy 8, and the next view starts 8
        // further on.
        const std::size_t offset = bin.size();
        bin.insert(bin.end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + bytes);
        while (bin.size() % 4) bin.push_back(0);
        doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", bytes}});
        doc["accessors"].push_back({{"bufferView", doc["bufferViews"].size() - 1},
                                    {"componentType", component_type},
                                    {"count", count},
                                    {"type", type}});
        return static_cast<int>(doc["accessors"].size()) - 1;
    }
    // Takes tightly packed elements, so the layout of T has to agree with the component type and
    // shape named: a glm::vec3 is 12 bytes, three floats, for "VEC3".
    template <class T>
    int accessor(const std::vector<T>& v, int component_type, const char* type) {
        return accessor(v.data(), v.size() * sizeof(T), v.size(), component_type, type);
    }

    std::vector<std::uint8_t> glb() {
        doc["asset"] = {{"version", "2.0"}};
        doc["buffers"] = json::array({{{"byteLength", bin.size()}}});
        // The JSON chunk has to end on a four-byte boundary. Trailing spaces do that without
        // changing what the JSON means; `bin` was already padded by accessor().
        std::string text = doc.dump();
        while (text.size() % 4) text += ' ';
        std::vector<std::uint8_t> out;
        // Writes the low byte first whatever the machine's own byte order, as the file format
        // requires.
        auto u32 = [&out](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        out.insert(out.end(), {'g', 'l', 'T', 'F'});
        u32(2);
        // The file's total length: a 12-byte header and two chunk headers of 8 bytes make the 28,
        // then both padded chunks. Each chunk is written as its length, its type and its bytes.
        u32(static_cast<std::uint32_t>(28 + text.size() + bin.size()));
        u32(static_cast<std::uint32_t>(text.size()));
        u32(0x4E4F534A);
        out.insert(out.end(), text.begin(), text.end());
        u32(static_cast<std::uint32_t>(bin.size()));
        u32(0x004E4942);
        out.insert(out.end(), bin.begin(), bin.end());
        return out;
    }
};

// Builds a flat grid skinned to a vertical chain of bones. At 76 bytes a vertex, 30 625 vertices
// take about 2.3 MB and the 181 656 indices another 0.7 MB, which gives the size of about 3 MB.
std::vector<std::uint8_t> make_character_glb() {
    constexpr int side = 175;  // about 30 000 vertices, 60 000 triangles
    constexpr int joints = 40;
    std::vector<glm::vec3> positions, normals, blink, smile;
    std::vector<glm::vec2> uvs;
    std::vector<glm::u8vec4> joint_ids;
    std::vector<glm::vec4> weights;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float u = float(x) / (side - 1), v = float(y) / (side - 1);
            positions.emplace_back(u - 0.5f, 1.7f * v, 0.1f * u * v);
            normals.emplace_back(0.0f, 0.0f, 1.0f);
            uvs.emplace_back(u, v);
            // Splits the rows evenly among the joints: row 0 gives 0 and row 174 gives 6960 / 175
            // = 39, so the index stays below `joints`. The second influence is the next joint,
            // wrapping to 0 after the last.
            const int j = y * joints / side;
            joint_ids.emplace_back(j, (j + 1) % joints, 0, 0);
            weights.emplace_back(0.75f, 0.25f, 0.0f, 0.0f);
            // Morph targets hold offsets from the base position, not positions. This one lifts the
            // top nine rows (166 to 174); the next one shifts the columns right of the middle.
            blink.emplace_back(0.0f, y > side - 10 ? 0.01f : 0.0f, 0.0f);
            smile.emplace_back(x > side / 2 ? 0.01f : 0.0f, 0.0f, 0.0f);
        }
    std::vector<std::uint32_t> indices;
    for (int y = 0; y + 1 < side; ++y)
        for (int x = 0; x + 1 < side; ++x) {
            // The corners of one grid cell, cut along a-d: the first cell gives 0, 1, 176 and 0,
            // 176, 175. Both triangles wind counter-clockwise seen from +Z, in agreement with the
            // normals.
            const std::uint32_t a = y * side + x, b = a + 1, c = a + side, d = c + 1;
            indices.insert(indices.end(), {a, b, d, a, d, c});
        }
    std::vector<glm::mat4> binds(joints, glm::mat4(1.0f));
    std::vector<float> times;
    std::vector<glm::vec4> rotations;
    for (int k = 0; k < 60; ++k) {
        times.push_back(k / 30.0f);
        // A unit quaternion in x, y, z, w order, turning about Y by twice the angle given to sin
        // and cos.
        rotations.emplace_back(0.0f, std::sin(k * 0.05f), 0.0f, std::cos(k * 0.05f));
    }

    glb_writer w;
    json attributes = {{"POSITION", w.accessor(positions, 5126, "VEC3")}, {"NORMAL", w.accessor(normals, 5126, "VEC3")},
                       {"TEXCOORD_0", w.accessor(uvs, 5126, "VEC2")},     {"JOINTS_0", w.accessor(joint_ids, 5121, "VEC4")},
                       {"WEIGHTS_0", w.accessor(weights, 5126, "VEC4")}};
    // The order here has to match targetNames below, which names the targets by position.
    json targets = {{{"POSITION", w.accessor(blink, 5126, "VEC3")}}, {{"POSITION", w.accessor(smile, 5126, "VEC3")}}};
    const int index_accessor = w.accessor(indices, 5125, "SCALAR");
    w.doc["meshes"] = {{{"name", "body"},
                        {"primitives", {{{"attributes", attributes}, {"indices", index_accessor}, {"targets", targets}}}},
                        {"extras", {{"targetNames", {"blink", "smile"}}}}}};
    json joint_list = json::array();
    w.doc["nodes"] = json::array();
    // Each bone is the child of the one before, 1.7 / 40 = 0.0425 above it, so the chain reaches
    // the grid's full height. Pushing the bones first makes joint j also node j, which the joint
    // list and the animation channels rely on.
    for (int j = 0; j < joints; ++j) {
        json n = {{"name", "bone" + std::to_string(j)}, {"translation", {0.0, 1.7 / joints, 0.0}}};
        if (j + 1 < joints) n["children"] = {j + 1};
        w.doc["nodes"].push_back(n);
        joint_list.push_back(j);
    }
    // Comes right after the bones, so its node index equals `joints`; the scene lists it by that
    // number beside the root bone.
    w.doc["nodes"].push_back({{"name", "body"}, {"mesh", 0}, {"skin", 0}});
    w.doc["scenes"] = {{{"nodes", {0, joints}}}};
    w.doc["skins"] = {{{"joints", joint_list}, {"inverseBindMatrices", w.accessor(binds, 5126, "MAT4")}}};
    const int t = w.accessor(times, 5126, "SCALAR"), r = w.accessor(rotations, 5126, "VEC4");
    json channels = json::array();
    // All the channels share sampler 0, so one track of 60 keys turns each bone.
    for (int j = 0; j < joints; ++j) channels.push_back({{"sampler", 0}, {"target", {{"node", j}, {"path", "rotation"}}}});
    w.doc["animations"] = {{{"name", "sway"}, {"samplers", {{{"input", t}, {"output", r}}}}, {"channels", channels}}};
    return w.glb();
}

// The file is built once, outside the timed loop, so the time covers parsing from memory and
// freeing the result, with no disk reads.
void load_character_glb(benchmark::State& state) {
    const std::vector<std::uint8_t> file = make_character_glb();
    for (auto _ : state) {
        lumetta::load_result r = lumetta::load_gltf_memory(file.data(), file.size(), "character.glb");
        if (!r.asset) {
            state.SkipWithError(r.error.c_str());
            break;
        }
        benchmark::DoNotOptimize(r.asset);
    }
    state.counters["file_MB"] = static_cast<double>(file.size()) / (1 << 20);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(load_character_glb)->Unit(benchmark::kMillisecond);

// Times loading from disk and, with `instantiate`, building the model in a world as well. A failed
// load marks the case as an error and leaves the loop.
void load_shipped(benchmark::State& state, const std::filesystem::path& file, bool instantiate) {
    lumetta::engine_log log;
    log.set_echo_to_stderr(false);
    for (auto _ : state) {
        lumetta::load_result r = lumetta::load_gltf_file(file);
        if (!r.asset) {
            state.SkipWithError(r.error.c_str());
            break;
        }
        if (instantiate) {
            // A new world for each pass keeps instances from piling up; making and destroying it
            // is part of the time. It is declared after `r`, so it is destroyed while the asset
            // still exists.
            lumetta::world w(log);
            benchmark::DoNotOptimize(lumetta::instantiate_model(w, *r.asset, nullptr, log));
        }
        benchmark::DoNotOptimize(r.asset);
    }
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(file)) / (1 << 20);
}

// One case per shipped file, found at start so a new model is measured without an edit here.
const bool shipped_registered = [] {
    const std::filesystem::path models = std::filesystem::path(LUMETTA_SOURCE_DIR) / "assets" / "models";
    // With the error code, a folder that can't be opened yields an empty range, and no cases are
    // registered, instead of an exception before main.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(models, ec)) {
        if (e.path().extension() != ".glb") continue;
        const std::string stem = e.path().stem().string();
        // The lambdas below keep their own copy of the path, because they run from main, long
        // after this directory entry is gone.
        const std::filesystem::path file = e.path();
        benchmark::RegisterBenchmark(("load/" + stem).c_str(), [file](benchmark::State& s) { load_shipped(s, file, false); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("load_and_instantiate/" + stem).c_str(),
                                     [file](benchmark::State& s) { load_shipped(s, file, true); })
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
