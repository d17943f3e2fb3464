#include "platform/png_writer.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace lumetta {
namespace {

using namespace std::string_literals;

// ---------------------------------------------------------------------------------------------
// A reader of our own for the chunk list, so the framing is checked by something other than the
// code that wrote it (stb_image skips what it does not know, including bad text chunks).
// ---------------------------------------------------------------------------------------------

std::uint32_t reference_crc(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

std::uint32_t get_u32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

struct chunk {
    std::string type;
    std::vector<std::uint8_t> body;
};

// Fails the test on a bad signature, a chunk running past the end, a CRC mismatch or trailing bytes.
std::vector<chunk> parse_chunks(const std::vector<std::uint8_t>& file) {
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<chunk> chunks;
    if (file.size() < 8 || std::memcmp(file.data(), signature, 8) != 0) {
        ADD_FAILURE() << "no PNG signature";
        return chunks;
    }
    std::size_t at = 8;
    while (at < file.size()) {
        if (file.size() - at < 12) {
            ADD_FAILURE() << "truncated chunk header at " << at;
            return chunks;
        }
        std::uint32_t size = get_u32(&file[at]);
        if (size > file.size() - at - 12) {
            ADD_FAILURE() << "chunk at " << at << " runs past the end";
            return chunks;
        }
        chunk c;
        c.type.assign(reinterpret_cast<const char*>(&file[at + 4]), 4);
        c.body.assign(file.begin() + at + 8, file.begin() + at + 8 + size);
        EXPECT_EQ(get_u32(&file[at + 8 + size]), reference_crc(&file[at + 4], size + 4)) << "CRC of " << c.type;
        chunks.push_back(std::move(c));
        at += 12 + size;
        if (chunks.back().type == "IEND") break;
    }
    EXPECT_EQ(at, file.size()) << "bytes after IEND";
    return chunks;
}

std::vector<std::string> chunk_types(const std::vector<chunk>& chunks) {
    std::vector<std::string> types;
    for (const auto& c : chunks) types.push_back(c.type);
    return types;
}

std::vector<std::uint8_t> inflate(const std::vector<std::uint8_t>& zlib, std::size_t expected_size) {
    std::vector<std::uint8_t> out(expected_size);
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    std::size_t actual = 0;
    libdeflate_result r = libdeflate_zlib_decompress(d, zlib.data(), zlib.size(), out.data(), out.size(), &actual);
    libdeflate_free_decompressor(d);
    EXPECT_EQ(r, LIBDEFLATE_SUCCESS);
    EXPECT_EQ(actual, expected_size);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Pixels survive the round trip
// ---------------------------------------------------------------------------------------------

struct round_trip_case {
    int width;
    int height;
    bool rgba_input;
    bool bottom_up;
    bool smooth = false;  // shaded like a photo (compressed blocks) rather than random (stored ones)
    bool from_reader = false;  // RGBA handed over a group of rows at a time, as a photo is read out
};

// Hands over rows as the renderer does: packed, the group's last row first when bottom-up.
png_rgba_rows reader_of(const std::vector<std::uint8_t>& input, int width, int height, std::size_t stride, bool bottom_up) {
    return [&input, width, height, stride, bottom_up](int first, int count, std::uint8_t* out) {
        for (int r = 0; r < count; ++r) {
            const int y = bottom_up ? height - first - count + r : first + r;  // memory order
            std::memcpy(out + static_cast<std::size_t>(r) * width * 4, &input[y * stride], static_cast<std::size_t>(width) * 4);
        }
        return true;
    };
}

std::string case_name(const testing::TestParamInfo<round_trip_case>& info) {
    const auto& c = info.param;
    return std::to_string(c.width) + "x" + std::to_string(c.height) + (c.rgba_input ? "_rgba" : "_rgb") +
           (c.bottom_up ? "_bottom_up" : "_top_down") + (c.smooth ? "_smooth" : "_random") + (c.from_reader ? "_read" : "");
}

class png_round_trip : public testing::TestWithParam<round_trip_case> {};

// Random bytes make every SUB difference wrap around at some point; the padding between rows is
// filled with a marker so that reading past a row's end shows up as a wrong pixel. Pictures of
// more than half a megabyte are compressed in groups of rows on several threads and joined: the joins
// must decode to the exact pixels too.
TEST_P(png_round_trip, every_pixel_decodes_to_its_input) {
    const auto c = GetParam();
    const std::size_t in_pixel = c.rgba_input ? 4 : 3;
    const std::size_t stride = c.width * in_pixel + 5;
    std::vector<std::uint8_t> input(stride * c.height, 0xA5);
    std::mt19937 rng(static_cast<unsigned>(c.width * 131 + c.height));
    for (int y = 0; y < c.height; ++y)
        for (std::size_t x = 0; x < c.width * in_pixel; ++x)
            input[y * stride + x] = static_cast<std::uint8_t>(
                c.smooth ? (x / in_pixel) * 255 / c.width + y / 7 + (x % in_pixel) * 40 + (rng() % 3) : rng());

    std::vector<std::uint8_t> png =
        c.from_reader ? encode_png_rgba_rows_as_rgb(c.width, c.height, c.bottom_up,
                                                    reader_of(input, c.width, c.height, stride, c.bottom_up))
        : c.rgba_input ? encode_png_rgba_as_rgb(input.data(), c.width, c.height, stride, c.bottom_up)
                       : encode_png_rgb(input.data(), c.width, c.height, stride, c.bottom_up);
    ASSERT_FALSE(png.empty());

    int w = 0, h = 0, channels = 0;
    stbi_uc* decoded = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels, 0);
    ASSERT_NE(decoded, nullptr) << stbi_failure_reason();
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(channels, 3);
    int wrong = 0;
    for (int y = 0; y < h && wrong < 5; ++y) {
        int src_y = c.bottom_up ? c.height - 1 - y : y;
        for (int x = 0; x < w && wrong < 5; ++x) {
            for (int ch = 0; ch < 3; ++ch) {
                int got = decoded[(y * w + x) * 3 + ch];
                int want = input[src_y * stride + x * in_pixel + ch];
                if (got != want) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << ch << ": " << got << " != " << want;
                    ++wrong;
                }
            }
        }
    }
    stbi_image_free(decoded);
}

std::vector<round_trip_case> round_trip_cases() {
    std::vector<round_trip_case> cases;
    for (auto [w, h] : {std::pair{1, 1}, {3, 5}, {257, 3}})
        for (bool rgba : {false, true})
            for (bool bottom_up : {false, true}) cases.push_back({w, h, rgba, bottom_up});
    // Several groups of rows, an odd size; and rows longer than a group, one row a group.
    for (bool smooth : {false, true}) {
        cases.push_back({1501, 701, true, true, smooth});
        cases.push_back({350001, 3, false, false, smooth});
    }
    cases.push_back({1501, 701, false, false, true});
    for (bool bottom_up : {false, true}) {
        cases.push_back({1, 1, true, bottom_up, false, true});
        cases.push_back({3, 5, true, bottom_up, false, true});
        cases.push_back({1501, 701, true, bottom_up, !bottom_up, true});
    }
    cases.push_back({350001, 3, true, true, false, true});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(sizes_layouts_and_row_orders, png_round_trip, testing::ValuesIn(round_trip_cases()),
                         case_name);

// ---------------------------------------------------------------------------------------------
// File structure
// ---------------------------------------------------------------------------------------------

TEST(png_writer, writes_ihdr_texts_one_idat_iend_with_sub_on_every_row) {
    const int width = 7, height = 4;
    std::vector<std::uint8_t> rgb(width * 3 * height);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 37);
    std::vector<png_text> texts = {{"Software", "Lumetta"}, {"Title", "照片"}};
    auto png = encode_png_rgb(rgb.data(), width, height, width * 3, false, texts);
    auto chunks = parse_chunks(png);
    ASSERT_EQ(chunk_types(chunks), (std::vector<std::string>{"IHDR", "tEXt", "iTXt", "IDAT", "IEND"}));

    const auto& ihdr = chunks[0].body;
    ASSERT_EQ(ihdr.size(), 13u);
    EXPECT_EQ(get_u32(&ihdr[0]), 7u);
    EXPECT_EQ(get_u32(&ihdr[4]), 4u);
    EXPECT_EQ(ihdr[8], 8) << "bit depth";
    EXPECT_EQ(ihdr[9], 2) << "colour type RGB";
    EXPECT_EQ(ihdr[12], 0) << "interlace";

    const std::size_t row = 1 + width * 3;
    auto raw = inflate(chunks[3].body, row * height);
    for (int y = 0; y < height; ++y) EXPECT_EQ(raw[y * row], 1) << "filter of row " << y;
    EXPECT_TRUE(chunks[4].body.empty());
}

struct text_case {
    const char* label;
    png_text text;
    const char* chunk_type;
    std::string body;
};

// Latin-1 text must be converted from UTF-8, not copied: a reader takes tEXt bytes as Latin-1.
TEST(png_writer, text_chunks_use_latin1_when_they_can_and_utf8_itxt_otherwise) {
    const std::vector<text_case> cases = {
        {"ascii", {"Software", "Lumetta 1.0"}, "tEXt", "Software\0Lumetta 1.0"s},
        {"latin1", {"Comment", "caf\xC3\xA9 \xC2\xBD"}, "tEXt", "Comment\0caf\xE9 \xBD"s},
        {"latin1 keyword", {"Gr\xC3\xB6\xC3\x9F" "e", "1"}, "tEXt", "Gr\xF6\xDF" "e\0" "1"s},
        // keyword, then: end of keyword, not compressed, method 0, no language, no translated keyword
        {"cjk", {"Title", "\xE7\x85\xA7\xE7\x89\x87"}, "iTXt", "Title\0\0\0\0\0\xE7\x85\xA7\xE7\x89\x87"s},
        {"invalid utf8 kept readable", {"Title", "a\xFF\xE7\x85"}, "iTXt",
         "Title\0\0\0\0\0" "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"s},
        {"nul dropped", {"Comment", "a\0b"s}, "tEXt", "Comment\0" "ab"s},
        {"empty text", {"Comment", ""}, "tEXt", "Comment\0"s},
    };
    const std::uint8_t pixel[3] = {1, 2, 3};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto chunks = parse_chunks(encode_png_rgb(pixel, 1, 1, 3, false, {c.text}));
        ASSERT_EQ(chunks.size(), 4u);
        EXPECT_EQ(chunks[1].type, c.chunk_type);
        EXPECT_EQ(std::string(chunks[1].body.begin(), chunks[1].body.end()), c.body);
    }
}

TEST(png_writer, refuses_unusable_arguments) {
    std::vector<std::uint8_t> px(4 * 4 * 4, 0);
    struct bad_case {
        const char* label;
        const std::uint8_t* pixels;
        int width, height;
        std::size_t stride;
        std::vector<png_text> texts;
    };
    const std::vector<bad_case> cases = {
        {"null pixels", nullptr, 2, 2, 6, {}},
        {"zero width", px.data(), 0, 2, 6, {}},
        {"negative height", px.data(), 2, -1, 6, {}},
        {"short stride", px.data(), 2, 2, 5, {}},
        {"empty keyword", px.data(), 2, 2, 6, {{"", "x"}}},
        {"keyword too long", px.data(), 2, 2, 6, {{std::string(80, 'k'), "x"}}},
        {"leading space", px.data(), 2, 2, 6, {{" Title", "x"}}},
        {"trailing space", px.data(), 2, 2, 6, {{"Title ", "x"}}},
        {"double space", px.data(), 2, 2, 6, {{"Creation  Time", "x"}}},
        {"control character", px.data(), 2, 2, 6, {{"Ti\ntle", "x"}}},
        {"outside latin1", px.data(), 2, 2, 6, {{"\xE7\x85\xA7", "x"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_TRUE(encode_png_rgb(c.pixels, c.width, c.height, c.stride, false, c.texts).empty());
    }
    EXPECT_TRUE(encode_png_rgba_as_rgb(px.data(), 2, 2, 7, false).empty()) << "RGBA stride below width * 4";
    EXPECT_TRUE(encode_png_rgba_rows_as_rgb(2, 2, false, {}).empty()) << "no row reader";
    // A reader that fails part of the way (a read-back that went wrong) fails the whole picture.
    int calls = 0;
    const png_rgba_rows failing = [&calls](int, int count, std::uint8_t* out) {
        std::memset(out, 7, static_cast<std::size_t>(count) * 1200 * 4);
        return ++calls < 2;
    };
    EXPECT_TRUE(encode_png_rgba_rows_as_rgb(1200, 700, true, failing).empty());
    EXPECT_EQ(calls, 2) << "no rows are asked for after a failure";
    EXPECT_FALSE(encode_png_rgb(px.data(), 2, 2, 6, false, {{std::string(79, 'k'), "x"}}).empty())
        << "79 characters is the longest keyword allowed";
}

}  // namespace
}  // namespace lumetta
