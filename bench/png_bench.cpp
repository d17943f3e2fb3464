// How long a full-size photo takes to encode: our SUB + libdeflate writer against stb_image_write,
// on the same picture in the same run. Prints the ratio of the fastest repetitions at the end.
#include "platform/png_writer.h"

#include <benchmark/benchmark.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int photo_width = 2400;
constexpr int photo_height = 1080;

// What a render looks like to the compressor: smooth gradients and soft lit shapes, a band of fine
// woven texture (a backdrop or fabric), and grain over everything so no region is flat.
std::vector<std::uint8_t> make_photo_rgba() {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(photo_width) * photo_height * 4);
    std::mt19937 rng(20240611);
    std::normal_distribution<float> grain(0.0f, 2.0f);
    struct disc {
        float x, y, r, red, green, blue;
    };
    const disc discs[] = {{700, 500, 300, 90, 40, 20}, {1500, 650, 220, -30, 50, 70}, {1900, 300, 400, 40, 40, -20}};
    for (int y = 0; y < photo_height; ++y) {
        for (int x = 0; x < photo_width; ++x) {
            float u = float(x) / photo_width, v = float(y) / photo_height;
            float c[3] = {40 + 150 * u, 60 + 120 * v, 120 + 60 * std::sin(6.0f * u + 3.0f * v)};
            for (const disc& d : discs) {
                float dist = std::hypot(x - d.x, y - d.y) / d.r;
                float k = std::clamp(1.0f - dist, 0.0f, 1.0f);
                k = k * k * (3 - 2 * k);
                c[0] += k * d.red;
                c[1] += k * d.green;
                c[2] += k * d.blue;
            }
            if (y > photo_height * 2 / 3) {
                float weave = 18 * std::sin(0.9f * x) * std::sin(0.7f * y + 0.3f * std::sin(0.05f * x));
                for (float& ch : c) ch += weave;
            }
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * photo_width + x) * 4];
            for (int ch = 0; ch < 3; ++ch) p[ch] = static_cast<std::uint8_t>(std::clamp(c[ch] + grain(rng), 0.0f, 255.0f));
            p[3] = 255;
        }
    }
    return rgba;
}

const std::vector<std::uint8_t>& photo_rgba() {
    static const std::vector<std::uint8_t> rgba = make_photo_rgba();
    return rgba;
}

const std::vector<std::uint8_t>& photo_rgb() {
    static const std::vector<std::uint8_t> rgb = [] {
        const auto& rgba = photo_rgba();
        std::vector<std::uint8_t> out(rgba.size() / 4 * 3);
        for (std::size_t i = 0, o = 0; i < rgba.size(); i += 4, o += 3) std::copy_n(&rgba[i], 3, &out[o]);
        return out;
    }();
    return rgb;
}

void report_size(benchmark::State& state, std::size_t bytes) {
    state.counters["png_MB"] = double(bytes) / 1e6;
    state.SetBytesProcessed(state.iterations() * std::int64_t(photo_width) * photo_height * 3);
}

// The photo path: GL read-back is RGBA, bottom row first.
void ours_rgba_bottom_up(benchmark::State& state) {
    const auto& rgba = photo_rgba();
    std::size_t size = 0;
    for (auto _ : state) {
        auto png = lumetta::encode_png_rgba_as_rgb(rgba.data(), photo_width, photo_height, photo_width * 4, true,
                                                   {{"Software", "Lumetta"}});
        size = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    report_size(state, size);
}

void ours_rgb(benchmark::State& state) {
    const auto& rgb = photo_rgb();
    std::size_t size = 0;
    for (auto _ : state) {
        auto png = lumetta::encode_png_rgb(rgb.data(), photo_width, photo_height, photo_width * 3, false);
        size = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    report_size(state, size);
}

void collect(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    auto* bytes = static_cast<std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// stb_image_write with its defaults, handed the same buffers.
void stb_rgba_bottom_up(benchmark::State& state) {
    const auto& rgba = photo_rgba();
    stbi_flip_vertically_on_write(1);
    std::size_t size = 0;
    for (auto _ : state) {
        std::vector<std::uint8_t> png;
        stbi_write_png_to_func(collect, &png, photo_width, photo_height, 4, rgba.data(), photo_width * 4);
        size = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    stbi_flip_vertically_on_write(0);
    report_size(state, size);
}

void stb_rgb(benchmark::State& state) {
    const auto& rgb = photo_rgb();
    std::size_t size = 0;
    for (auto _ : state) {
        std::vector<std::uint8_t> png;
        stbi_write_png_to_func(collect, &png, photo_width, photo_height, 3, rgb.data(), photo_width * 3);
        size = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    report_size(state, size);
}

// Keeps the fastest repetition of each benchmark so the ratio is taken like the measurement it
// is compared with (minimum of several runs in one process).
class min_time_reporter : public benchmark::ConsoleReporter {
public:
    min_time_reporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            double ms = r.GetAdjustedRealTime();  // every benchmark here reports in milliseconds
            auto [it, fresh] = best_ms.try_emplace(r.run_name.function_name, ms);
            if (!fresh) it->second = std::min(it->second, ms);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> best_ms;
};

}  // namespace

BENCHMARK(ours_rgba_bottom_up)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(2);
BENCHMARK(ours_rgb)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(2);
BENCHMARK(stb_rgba_bottom_up)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(1);
BENCHMARK(stb_rgb)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(1);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    photo_rgba();  // build the picture before timing starts
    photo_rgb();
    min_time_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto ratio = [&](const char* ours, const char* theirs) {
        auto a = reporter.best_ms.find(ours), b = reporter.best_ms.find(theirs);
        if (a == reporter.best_ms.end() || b == reporter.best_ms.end() || a->second <= 0) return;
        std::printf("%s %.1f ms vs %s %.1f ms (fastest of each): stb_image_write takes %.1fx as long\n", ours,
                    a->second, theirs, b->second, b->second / a->second);
    };
    ratio("ours_rgba_bottom_up", "stb_rgba_bottom_up");
    ratio("ours_rgb", "stb_rgb");
    return 0;
}
