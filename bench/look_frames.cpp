// Reference frames for changes that must not change the look, and the difference between two sets.
//
//   look_frames write DIR            the benchmark scene with no effect, each effect alone, all
//                                    five, a strong wide bloom (bloom_strong, where a change to
//                                    the bloom passes shows) and a wide-open lens (depth_strong,
//                                    where the depth of field's disc shows), after a fixed run of
//                                    idle frames, as DIR/<case>.png; and the studio's shipped
//                                    scene (its paper wall under two soft shadows) after a run of
//                                    breathing frames (studio_breathing) and with the figure
//                                    dragged across a centimetre a frame (studio_dragged), where
//                                    the shadow maps drawn frames before show
//   look_frames compare OLD NEW OUT  for every PNG in OLD that NEW has too: the largest and mean
//                                    channel difference and the share of pixels off by more than
//                                    2/255, and OUT/<case>.png, the difference scaled x8 (black:
//                                    the same)
//
// Any other PNG pair (e.g. the studio's scene-shot) can be put in the folders and compared too.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench_scene.h"
#include "bench_studio.h"
#include "platform/files.h"
#include "platform/png_writer.h"

namespace lumetta::bench {
namespace {

const std::vector<std::pair<std::string, unsigned>> cases = {
    {"no_effect", 0}, {"color", fx_color}, {"bloom", fx_bloom}, {"depth", fx_depth},
    {"white", fx_white}, {"vignette", fx_vignette}, {"all_effects", fx_all}, {"bloom_strong", fx_strong_bloom},
    {"depth_strong", fx_strong_depth},
};

// The group of the studio's figures: what holds its skinned parts, under the set's top node.
node* studio_figure(world& w) {
    skinned_mesh* part = w.root().get_in_children<skinned_mesh>();
    node* n = part ? &part->owner() : nullptr;
    while (n && n->parent() && n->parent()->parent() && n->parent()->parent() != &w.root()) n = n->parent();
    return n;
}

int write_studio_frames(const std::filesystem::path& dir) {
    for (const bool drag : {false, true}) {
        const std::string name = drag ? "studio_dragged" : "studio_breathing";
        bench_studio s;
        if (!s.start(true)) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), s.error().c_str());
            return 1;
        }
        node* figure = drag ? studio_figure(s.app().scene()) : nullptr;
        if (drag && !figure) {
            std::fprintf(stderr, "%s: the studio has no figure\n", name.c_str());
            return 1;
        }
        for (int i = 0; i < 40; ++i) {
            if (figure) figure->set_local_position(figure->local_position() + glm::vec3(0.01f, 0.0f, 0.0f));
            s.frame(true);
        }
        std::string error;
        if (!s.view().scene_renderer().capture_png(dir / (name + ".png"), error)) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
            return 1;
        }
        std::printf("%s\n", (dir / (name + ".png")).c_str());
    }
    return 0;
}

int write_frames(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    for (const auto& [name, effects] : cases) {
        bench_scene s;
        if (!s.build(effects)) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), s.error.c_str());
            return 1;
        }
        // A fixed run of the idle pose, so both builds stop on the same breath.
        for (int i = 0; i < 12; ++i) s.frame(1.0f / 30.0f);
        std::string error;
        if (!s.gpu->capture_png(dir / (name + ".png"), error)) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
            return 1;
        }
        std::printf("%s\n", (dir / (name + ".png")).c_str());
    }
    return write_studio_frames(dir);
}

int compare_frames(const std::filesystem::path& old_dir, const std::filesystem::path& new_dir,
                   const std::filesystem::path& out_dir) {
    std::filesystem::create_directories(out_dir);
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(old_dir))
        if (e.path().extension() == ".png" && std::filesystem::exists(new_dir / e.path().filename())) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::printf("%-24s %8s %10s %12s\n", "frame", "max/255", "mean/255", "off>2/255");
    for (const auto& f : files) {
        std::string error;
        auto a = load_image_file(f, error);
        auto b = load_image_file(new_dir / f.filename(), error);
        if (!a || !b || a->width != b->width || a->height != b->height) {
            std::printf("%-24s sizes differ or unreadable %s\n", f.filename().c_str(), error.c_str());
            continue;
        }
        std::vector<std::uint8_t> diff(static_cast<std::size_t>(a->width) * a->height * 3);
        int max_d = 0;
        double sum = 0;
        std::size_t off = 0;
        for (std::size_t p = 0; p < static_cast<std::size_t>(a->width) * a->height; ++p) {
            int pixel_max = 0;
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(int(a->rgba[p * 4 + c]) - int(b->rgba[p * 4 + c]));
                pixel_max = std::max(pixel_max, d);
                sum += d;
                diff[p * 3 + c] = static_cast<std::uint8_t>(std::min(255, d * 8));
            }
            max_d = std::max(max_d, pixel_max);
            if (pixel_max > 2) ++off;
        }
        const double pixels = static_cast<double>(a->width) * a->height;
        std::printf("%-24s %8d %10.3f %11.3f%%\n", f.filename().c_str(), max_d, sum / (pixels * 3), 100.0 * off / pixels);
        const auto png = encode_png_rgb(diff.data(), a->width, a->height, static_cast<std::size_t>(a->width) * 3, false);
        if (!write_file_atomically(out_dir / f.filename(), png, error)) std::fprintf(stderr, "%s\n", error.c_str());
    }
    return 0;
}

}  // namespace
}  // namespace lumetta::bench

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && argc == 3) return lumetta::bench::write_frames(argv[2]);
    if (mode == "compare" && argc == 5) return lumetta::bench::compare_frames(argv[2], argv[3], argv[4]);
    std::fprintf(stderr, "usage: look_frames write DIR | look_frames compare OLD NEW OUT\n");
    return 2;
}
