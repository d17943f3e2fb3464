#include "platform/png_writer.h"

#include <libdeflate.h>

#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace lumetta {

namespace {

// ---------------------------------------------------------------------------------------------
// Per-thread scratch. A photo is several megabytes; allocating and faulting in fresh buffers and
// a fresh compressor for every shot costs more than the filtering does.
// ---------------------------------------------------------------------------------------------

struct compressor_deleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

struct scratch {
    std::unique_ptr<libdeflate_compressor, compressor_deleter> compressor;
    std::unique_ptr<std::uint8_t[]> filtered;  // uninitialised on purpose: every byte is written
    std::size_t filtered_capacity = 0;
    std::vector<std::uint8_t> rgb_row;         // one row with alpha dropped

    std::uint8_t* filtered_buffer(std::size_t size) {
        if (size > filtered_capacity) {
            filtered.reset(new (std::nothrow) std::uint8_t[size]);
            filtered_capacity = filtered ? size : 0;
        }
        return filtered.get();
    }
};

// Filter buffers up to a working-size picture are kept for the next call; a larger one (an HD
// photo, 7.8 MB) is freed after its call: photos that size are rare and memory is short.
constexpr std::size_t kept_filter_bytes = (1333 * 3 + 1) * 600;

// Level 1 is what makes this fast: on a 2400x1080 test picture level 2 saved 5 % of the size for
// 60 % more time, which a user waiting for the shutter does not want.
constexpr int compression_level = 1;

scratch& thread_scratch() {
    thread_local scratch s;
    if (!s.compressor) s.compressor.reset(libdeflate_alloc_compressor(compression_level));
    return s;
}

// ---------------------------------------------------------------------------------------------
// SUB filter: each byte minus the same channel of the pixel to its left. It is the cheapest filter
// that still turns smooth shading into small numbers, and one fixed filter needs no trial per row.
// ---------------------------------------------------------------------------------------------

constexpr std::uint8_t filter_sub = 1;

// Sixteen bytes at a time through the compiler's portable vector type (SSE2 on x86, NEON on ARM);
// the plain byte loop is not vectorised at -O2 and costs more than ten times as much.
using u8x16 = std::uint8_t __attribute__((vector_size(16)));

void filter_row_rgb(const std::uint8_t* __restrict in, std::uint8_t* __restrict out, std::size_t row_bytes) {
    out[0] = filter_sub;
    ++out;
    std::size_t i = 0;
    for (; i < row_bytes && i < 3; ++i) out[i] = in[i];
    for (; i + 16 <= row_bytes; i += 16) {
        u8x16 here, left;
        std::memcpy(&here, in + i, 16);
        std::memcpy(&left, in + i - 3, 16);
        here -= left;
        std::memcpy(out + i, &here, 16);
    }
    for (; i < row_bytes; ++i) out[i] = static_cast<std::uint8_t>(in[i] - in[i - 3]);
}

// Dropping alpha into a row-sized buffer that stays in cache, then filtering that, is faster than
// filtering straight from RGBA: byte shuffles have no cheap portable form.
void drop_alpha(const std::uint8_t* __restrict rgba, std::uint8_t* __restrict rgb, std::size_t width) {
    for (std::size_t x = 0; x < width; ++x) {
        rgb[3 * x] = rgba[4 * x];
        rgb[3 * x + 1] = rgba[4 * x + 1];
        rgb[3 * x + 2] = rgba[4 * x + 2];
    }
}

// ---------------------------------------------------------------------------------------------
// Text chunks
// ---------------------------------------------------------------------------------------------

constexpr char32_t replacement_char = 0xFFFD;

// Decodes UTF-8; malformed, overlong or surrogate sequences become U+FFFD so that user text can
// never make an encode fail. `well_formed` reports whether any replacement was needed.
std::u32string decode_utf8(const std::string& s, bool& well_formed) {
    static constexpr char32_t min_for_length[] = {0, 0x80, 0x800, 0x10000};
    std::u32string out;
    out.reserve(s.size());
    well_formed = true;
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        auto b0 = static_cast<unsigned char>(s[i]);
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        }
        int extra = (b0 & 0xE0) == 0xC0 ? 1 : (b0 & 0xF0) == 0xE0 ? 2 : (b0 & 0xF8) == 0xF0 ? 3 : 0;
        bool ok = extra > 0 && i + static_cast<std::size_t>(extra) < n;
        char32_t cp = b0 & (0x3F >> extra);
        for (int k = 1; ok && k <= extra; ++k) {
            auto b = static_cast<unsigned char>(s[i + k]);
            ok = (b & 0xC0) == 0x80;
            cp = (cp << 6) | (b & 0x3F);
        }
        ok = ok && cp >= min_for_length[extra] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (!ok) {
            well_formed = false;
            out.push_back(replacement_char);
            ++i;  // resynchronise on the next byte
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

void append_utf8(std::vector<std::uint8_t>& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<std::uint8_t>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<std::uint8_t>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<std::uint8_t>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<std::uint8_t>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<std::uint8_t>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
    }
}

// The keyword as Latin-1 bytes, or false when PNG forbids it.
bool keyword_latin1(const std::string& keyword, std::vector<std::uint8_t>& out) {
    bool well_formed = false;
    std::u32string cps = decode_utf8(keyword, well_formed);
    if (!well_formed || cps.empty() || cps.size() > 79) return false;
    if (cps.front() == U' ' || cps.back() == U' ') return false;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        char32_t c = cps[i];
        bool printable = (c >= 32 && c <= 126) || (c >= 161 && c <= 255);
        if (!printable) return false;
        if (c == U' ' && i > 0 && cps[i - 1] == U' ') return false;
        out.push_back(static_cast<std::uint8_t>(c));
    }
    return true;
}

// The chunk body of one text entry: tEXt when every character fits Latin-1, else iTXt.
bool text_chunk_body(const png_text& t, std::vector<std::uint8_t>& body, bool& international) {
    body.clear();
    if (!keyword_latin1(t.keyword, body)) return false;
    body.push_back(0);
    bool well_formed = false;
    std::u32string cps = decode_utf8(t.text, well_formed);
    international = false;
    for (char32_t c : cps) international = international || c > 0xFF;
    if (international) {
        body.push_back(0);  // not compressed
        body.push_back(0);  // compression method (unused)
        body.push_back(0);  // no language tag
        body.push_back(0);  // no translated keyword
        for (char32_t c : cps)
            if (c != 0) append_utf8(body, c);
    } else {
        for (char32_t c : cps)
            if (c != 0) body.push_back(static_cast<std::uint8_t>(c));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Chunk framing
// ---------------------------------------------------------------------------------------------

void put_u32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// Writes length, type, body (already at p + 8 when `body` is null) and CRC; returns the end.
std::uint8_t* put_chunk(std::uint8_t* p, const char type[4], const std::uint8_t* body, std::size_t size) {
    put_u32(p, static_cast<std::uint32_t>(size));
    std::memcpy(p + 4, type, 4);
    if (body && size) std::memcpy(p + 8, body, size);
    std::uint32_t crc = libdeflate_crc32(0, p + 4, size + 4);
    put_u32(p + 8 + size, crc);
    return p + 12 + size;
}

constexpr std::uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t chunk_overhead = 12;
constexpr std::size_t max_chunk_size = 0x7FFFFFFF;

enum class pixel_layout { rgb, rgba };

std::vector<std::uint8_t> encode(const std::uint8_t* pixels, int width, int height, std::size_t stride_bytes,
                                 bool rows_bottom_up, const std::vector<png_text>& texts, pixel_layout layout) {
    const std::size_t in_pixel = layout == pixel_layout::rgba ? 4 : 3;
    if (!pixels || width <= 0 || height <= 0) return {};
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    if (w > std::numeric_limits<std::size_t>::max() / in_pixel || stride_bytes < w * in_pixel) return {};
    const std::size_t row_bytes = w * 3;
    if (row_bytes + 1 > std::numeric_limits<std::size_t>::max() / h) return {};
    const std::size_t filtered_size = (row_bytes + 1) * h;

    // Text chunks first: a bad keyword should fail before the expensive part.
    std::vector<std::vector<std::uint8_t>> bodies(texts.size());
    std::vector<bool> international(texts.size());
    std::size_t text_bytes = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        bool intl = false;
        if (!text_chunk_body(texts[i], bodies[i], intl) || bodies[i].size() > max_chunk_size) return {};
        international[i] = intl;
        text_bytes += chunk_overhead + bodies[i].size();
    }

    scratch& s = thread_scratch();
    std::uint8_t* filtered = s.filtered_buffer(filtered_size);
    if (!s.compressor || !filtered) return {};
    if (layout == pixel_layout::rgba) s.rgb_row.resize(row_bytes);

    for (std::size_t y = 0; y < h; ++y) {
        std::size_t src_row = rows_bottom_up ? h - 1 - y : y;
        const std::uint8_t* in = pixels + src_row * stride_bytes;
        std::uint8_t* out = filtered + y * (row_bytes + 1);
        if (layout == pixel_layout::rgba) {
            drop_alpha(in, s.rgb_row.data(), w);
            in = s.rgb_row.data();
        }
        filter_row_rgb(in, out, row_bytes);
    }

    // Compress straight into the file image so the compressed stream is never copied. A photo
    // compresses to a fifth of its rows or less: a file of half their size is tried first, and
    // only a picture that does not fit pays for the full bound (about the raw size again).
    const std::size_t full_bound = libdeflate_zlib_compress_bound(s.compressor.get(), filtered_size);
    std::size_t bound = std::min(full_bound, filtered_size / 2 + 1024);
    const std::size_t idat_offset = sizeof png_signature + (chunk_overhead + 13) + text_bytes;
    std::vector<std::uint8_t> file(idat_offset + chunk_overhead + bound + chunk_overhead);
    std::uint8_t* p = file.data();
    std::memcpy(p, png_signature, sizeof png_signature);
    p += sizeof png_signature;

    std::uint8_t ihdr[13];
    put_u32(ihdr, static_cast<std::uint32_t>(width));
    put_u32(ihdr + 4, static_cast<std::uint32_t>(height));
    ihdr[8] = 8;   // bits per channel
    ihdr[9] = 2;   // truecolour
    ihdr[10] = 0;  // deflate
    ihdr[11] = 0;  // adaptive filtering (we always pick SUB)
    ihdr[12] = 0;  // not interlaced
    p = put_chunk(p, "IHDR", ihdr, sizeof ihdr);
    for (std::size_t i = 0; i < bodies.size(); ++i)
        p = put_chunk(p, international[i] ? "iTXt" : "tEXt", bodies[i].data(), bodies[i].size());

    std::size_t compressed = libdeflate_zlib_compress(s.compressor.get(), filtered, filtered_size, p + 8, bound);
    if (compressed == 0 && bound < full_bound) {
        const std::size_t offset = static_cast<std::size_t>(p - file.data());
        bound = full_bound;
        file.resize(idat_offset + chunk_overhead + bound + chunk_overhead);
        p = file.data() + offset;
        compressed = libdeflate_zlib_compress(s.compressor.get(), filtered, filtered_size, p + 8, bound);
    }
    if (compressed == 0 || compressed > max_chunk_size) return {};
    p = put_chunk(p, "IDAT", nullptr, compressed);
    p = put_chunk(p, "IEND", nullptr, 0);
    file.resize(static_cast<std::size_t>(p - file.data()));
    if (s.filtered_capacity > kept_filter_bytes) {
        s.filtered.reset();
        s.filtered_capacity = 0;
    }
    // The bound is about the raw size; a photo compresses to a fraction of it.
    file.shrink_to_fit();
    return file;
}

}  // namespace

// An allocation failure on a huge picture is a failed encode, not an exception in the frame loop.
std::vector<std::uint8_t> encode_png_rgb(const std::uint8_t* rgb, int width, int height, std::size_t stride_bytes,
                                         bool rows_bottom_up, const std::vector<png_text>& texts) {
    try {
        return encode(rgb, width, height, stride_bytes, rows_bottom_up, texts, pixel_layout::rgb);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

std::vector<std::uint8_t> encode_png_rgba_as_rgb(const std::uint8_t* rgba, int width, int height,
                                                 std::size_t stride_bytes, bool rows_bottom_up,
                                                 const std::vector<png_text>& texts) {
    try {
        return encode(rgba, width, height, stride_bytes, rows_bottom_up, texts, pixel_layout::rgba);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace lumetta
