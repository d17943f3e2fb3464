// How long an HD photo takes to encode: our SUB + libdeflate writer against stb_image_write and
// libpng, each at its defaults and at its fastest comparable setting (libpng: zlib level 1 and the
// SUB filter alone; stb: its lowest level), all handed 3-channel RGB rows, on two pictures:
//
//   photo      a real studio photo (bench/fixtures/studio_photo_hd.png, 2400 x 1080)
//   synthetic  gradients, soft shapes, a woven band and grain over everything
//
// Prints, per picture, the first call in the process (cold buffers), the fastest repetition of each
// encoder, the ratio to ours and the file size against libpng's default.
#include "platform/png_writer.h"

#include <benchmark/benchmark.h>
#include <png.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "platform/image_file.h"
#include "platform/mesh.h"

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
    // Four bytes a pixel, top row first: 2400 x 1080 x 4 = 10 368 000 bytes. The cast makes the
    // product a std::size_t from the start.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(photo_width) * photo_height * 4);
    // A fixed seed gives the same grain on each run with the same standard library, so file sizes
    // can be compared between runs.
    std::mt19937 rng(20240611);
    std::normal_distribution<float> grain(0.0f, 2.0f);
    // Centre and radius in pixels, then the amount added to each channel at the centre; a negative
    // amount darkens that channel.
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
                // 1 at the centre, falling to 0 at the rim and staying 0 outside. The next line
                // smooths the curve so that no edge shows: 0.5 stays 0.5, while 0.25 becomes
                // 0.0625 x 2.5, about 0.16.
                float k = std::clamp(1.0f - dist, 0.0f, 1.0f);
                k = k * k * (3 - 2 * k);
                c[0] += k * d.red;
                c[1] += k * d.green;
                c[2] += k * d.blue;
            }
            // The weave covers the rows below 720, the bottom third, and moves all three channels
            // together by at most 18 levels.
            if (y > photo_height * 2 / 3) {
                float weave = 18 * std::sin(0.9f * x) * std::sin(0.7f * y + 0.3f * std::sin(0.05f * x));
                for (float& ch : c) ch += weave;
            }
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * photo_width + x) * 4];
            // Each channel draws its own grain. The clamp has to come before the cast, since
            // converting a float outside the byte's range is undefined.
            for (int ch = 0; ch < 3; ++ch) p[ch] = static_cast<std::uint8_t>(std::clamp(c[ch] + grain(rng), 0.0f, 255.0f));
            p[3] = 255;
        }
    }
    return rgba;
}

// Made on the first call and kept until the process ends, so the returned reference stays valid
// and the slow generation runs once.
const std::vector<std::uint8_t>& photo_rgba() {
    static const std::vector<std::uint8_t> rgba = make_photo_rgba();
    return rgba;
}

const std::vector<std::uint8_t>& photo_rgb() {
    static const std::vector<std::uint8_t> rgb = [] {
        const auto& rgba = photo_rgba();
        std::vector<std::uint8_t> out(rgba.size() / 4 * 3);
        // `i` steps over four bytes and `o` over three, which drops the alpha: 10 368 000 bytes
        // become 7 776 000.
        for (std::size_t i = 0, o = 0; i < rgba.size(); i += 4, o += 3) std::copy_n(&rgba[i], 3, &out[o]);
        return out;
    }();
    return rgb;
}

// Keeps the row order and packs the rows without padding, so a row is exactly width * 3 bytes, the
// stride the encoders below are given.
std::vector<std::uint8_t> to_rgb(const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> out(rgba.size() / 4 * 3);
    for (std::size_t i = 0, o = 0; i < rgba.size(); i += 4, o += 3) std::copy_n(&rgba[i], 3, &out[o]);
    return out;
}

// The same pixels in both layouts, so that converting between them is not part of an encoder's
// time. The default size is the synthetic picture's; studio_photo() replaces it with the size of
// the decoded file.
struct picture {
    int width = photo_width, height = photo_height;
    std::vector<std::uint8_t> rgba, rgb;
};

const picture& studio_photo() {
    static const picture p = [] {
        picture out;
        std::string error;
        auto img = lumetta::load_image_file(std::filesystem::path(LUMETTA_SOURCE_DIR) / "bench" / "fixtures" /
                                                "studio_photo_hd.png",
                                            error);
        // Without the fixture the photo cases have nothing to encode, so the process ends here
        // with the loader's message.
        if (!img) {
            std::fprintf(stderr, "png_bench: %s\n", error.c_str());
            std::exit(1);
        }
        out.width = img->width;
        out.height = img->height;
        out.rgba = img->rgba;
        out.rgb = to_rgb(out.rgba);
        return out;
    }();
    return p;
}

const picture& synthetic() {
    static const picture p = [] {
        picture out;
        out.rgba = photo_rgba();
        out.rgb = photo_rgb();
        return out;
    }();
    return p;
}

// Receives the output of stb_image_write; `context` is the vector passed to
// stbi_write_png_to_func. It appends, so output arriving in several pieces is kept whole.
void collect(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    auto* bytes = static_cast<std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

enum class encoder { ours, ours_rgba_bottom_up, stb_default, stb_fastest, libpng_default, libpng_fastest };

// The libpng counterpart of collect(). It is called repeatedly during one encode, and the io
// pointer is the vector given to png_set_write_fn.
void libpng_write(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// Encodes the RGB rows into memory; an empty result means that libpng reported an error.
std::vector<std::uint8_t> libpng_encode(const picture& p, bool fastest) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, where setjmp then returns non-zero. Both structs
    // are freed on this path as well as on the normal one.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, libpng_write, nullptr);
    if (fastest) {
        // The level and filter are chosen before the first row is written, because they govern how
        // the rows are filtered and compressed.
        png_set_compression_level(png, 1);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int y = 0; y < p.height; ++y)
        png_write_row(png, const_cast<png_bytep>(p.rgb.data() + static_cast<std::size_t>(y) * p.width * 3));
    // Flushes what the compressor still holds and writes the closing chunk; until then `out` is
    // not a complete PNG.
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Runs one encoder on one picture and returns the whole file. The allocation of the output is part
// of what run() times.
std::vector<std::uint8_t> encode_with(encoder e, const picture& p) {
    switch (e) {
    case encoder::ours:
        return lumetta::encode_png_rgb(p.rgb.data(), p.width, p.height, static_cast<std::size_t>(p.width) * 3, false);
    case encoder::ours_rgba_bottom_up:  // the photo path: GL read-back is RGBA, bottom row first
        return lumetta::encode_png_rgba_as_rgb(p.rgba.data(), p.width, p.height, static_cast<std::size_t>(p.width) * 4,
                                               true);
    case encoder::stb_default:
    case encoder::stb_fastest: {
        // The level is a global of stb_image_write, so it is set for each call and put back to 8,
        // the library's default, afterwards. The order of the cases then doesn't matter.
        stbi_write_png_compression_level = e == encoder::stb_fastest ? 1 : 8;
        std::vector<std::uint8_t> png;
        stbi_write_png_to_func(collect, &png, p.width, p.height, 3, p.rgb.data(), p.width * 3);
        stbi_write_png_compression_level = 8;
        return png;
    }
    case encoder::libpng_default: return libpng_encode(p, false);
    case encoder::libpng_fastest: return libpng_encode(p, true);
    }
    return {};
}

// The body shared by the cases. `size` keeps the length of the last file; the throughput counts
// the raw RGB bytes going in, not the PNG bytes coming out, so encoders compare fairly whatever
// they compress to.
void run(benchmark::State& state, encoder e, const picture& p) {
    std::size_t size = 0;
    for (auto _ : state) {
        auto png = encode_with(e, p);
        size = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["png_MB"] = double(size) / 1e6;
    state.SetBytesProcessed(state.iterations() * std::int64_t(p.width) * p.height * 3);
}

// Keeps the fastest repetition of each benchmark so the ratio is taken like the measurement it
// is compared with (minimum of several runs in one process).
class min_time_reporter : public benchmark::ConsoleReporter {
public:
    // Coloured output on a terminal, plain columns when the output goes to a file or a pipe.
    min_time_reporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // Skips the mean, median and deviation rows that the library adds for repeated runs,
            // as well as failed runs, so the minimum comes from real measurements.
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            double ms = r.GetAdjustedRealTime();  // every benchmark here reports in milliseconds
            // Keyed by the bare function name, without the iteration and repetition suffixes, so
            // main can look up "photo_ours". An existing entry is left alone and `fresh` is false;
            // repetitions of 12, 10 and 11 ms end at 10.
            auto [it, fresh] = best_ms.try_emplace(r.run_name.function_name, ms);
            if (!fresh) it->second = std::min(it->second, ms);
        }
        // The base class still prints the usual table.
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> best_ms;
};

}  // namespace

// Defines a benchmark function and registers it with five repetitions. The name has to be the
// picture, an underscore and the encoder, because main puts its lookup keys together that way.
#define PNG_CASE(name, enc, pic, iters)                                               \
    void name(benchmark::State& state) { run(state, encoder::enc, pic()); }          \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(iters);
PNG_CASE(photo_ours, ours, studio_photo, 2)
PNG_CASE(photo_ours_rgba_bottom_up, ours_rgba_bottom_up, studio_photo, 2)
PNG_CASE(photo_stb_default, stb_default, studio_photo, 1)
PNG_CASE(photo_stb_fastest, stb_fastest, studio_photo, 1)
PNG_CASE(photo_libpng_default, libpng_default, studio_photo, 1)
PNG_CASE(photo_libpng_fastest, libpng_fastest, studio_photo, 1)
PNG_CASE(synthetic_ours, ours, synthetic, 2)
PNG_CASE(synthetic_stb_default, stb_default, synthetic, 1)
PNG_CASE(synthetic_stb_fastest, stb_fastest, synthetic, 1)
PNG_CASE(synthetic_libpng_default, libpng_default, synthetic, 1)
PNG_CASE(synthetic_libpng_fastest, libpng_fastest, synthetic, 1)

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv; anything left over is reported and ends the
    // run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The first call in a process: buffers and the compressor are new, their pages not yet faulted in.
    {
        studio_photo();  // decoded before the clock starts
        const auto t0 = std::chrono::steady_clock::now();
        // Has to stay ahead of RunSpecifiedBenchmarks, or this would no longer be the first encode
        // in the process.
        const auto png = encode_with(encoder::ours_rgba_bottom_up, studio_photo());
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        std::printf("first call in the process (photo, RGBA bottom-up): %.1f ms, %zu bytes\n", ms, png.size());
    }
    // Generates the picture now, so that the work doesn't fall between two benchmark cases.
    synthetic();
    min_time_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::map<std::string, double> size_mb;
    for (const char* pic : {"photo", "synthetic"}) {
        const picture& p = std::string(pic) == "photo" ? studio_photo() : synthetic();
        // Encodes once more, outside any timing, just to learn the file sizes.
        const double libpng_size = static_cast<double>(encode_with(encoder::libpng_default, p).size());
        const double ours_size = static_cast<double>(encode_with(encoder::ours, p).size());
        const auto ours = reporter.best_ms.find(std::string(pic) + "_ours");
        // A benchmark filter can leave this case out; with no time of ours there is nothing to
        // divide by, so the picture is skipped.
        if (ours == reporter.best_ms.end()) continue;
        std::printf("\n%s: ours %.1f ms, file %.3fx libpng default's\n", pic, ours->second, ours_size / libpng_size);
        for (const char* other : {"stb_default", "stb_fastest", "libpng_default", "libpng_fastest"}) {
            const auto o = reporter.best_ms.find(std::string(pic) + "_" + other);
            // Encoders that were filtered out are left off the list. The ratio is their time over
            // ours: 30 ms against 10 ms prints 3.0x.
            if (o != reporter.best_ms.end())
                std::printf("  %-15s %7.1f ms  %5.1fx as long as ours\n", other, o->second, o->second / ours->second);
        }
    }
    return 0;
}
