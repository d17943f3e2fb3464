#include "platform/png_writer.h"

#include <libdeflate.h>
#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/deflate_join.h"

namespace lumetta {

namespace {

// ---------------------------------------------------------------------------------------------
// The picture is cut into groups of rows, each filtered and compressed on its own, on as many
// threads as the machine lets us have (a phone has few cores, and nothing else runs while a photo
// is written), then joined into the one zlib stream PNG wants. A group starts with an empty
// dictionary: at half a megabyte of rows that costs about 0.1 % of the file. No buffer the size of
// the whole picture is ever made besides the file.
// ---------------------------------------------------------------------------------------------

// Level 2 on SUB-filtered rows: on the studio's HD photo it writes a file a little smaller than
// libpng's default (zlib level 6, adaptive filters) in a third of libdeflate level 6's time;
// level 1 is 8 % larger, level 3 6 % smaller for 12 % more time.
constexpr int compression_level = 2;
constexpr std::size_t group_bytes = std::size_t{1} << 19;  // filtered bytes per group, about
// Each thread holds a group's rows and a compressor (about 1 MB at half-megabyte groups). While a
// photo is encoded the rasteriser's threads sleep: eight encoders took an HD photo's encoding
// from about 22 to 12 ms on 15 cores for 1-2 MB more peak than four with groups twice the size;
// twelve on 24 smaller groups (two full rounds) take it from about 6.3 to 5.6 ms on 12 cores for
// about 1 MB more.
constexpr unsigned max_threads = 12;

struct compressor_deleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
using compressor_ptr = std::unique_ptr<libdeflate_compressor, compressor_deleter>;

unsigned usable_cores() {
#if defined(__EMSCRIPTEN__)
    return 1;
#else
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
#endif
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

struct picture {
    const std::uint8_t* pixels;  // null when the rows come from `rows`
    std::size_t width, height, stride;
    bool bottom_up;
    pixel_layout layout;
    const png_rgba_rows* rows = nullptr;
};

// Where a group's rows are: row r of the group at base + r * stride, or counted from the end.
struct group_rows_at {
    const std::uint8_t* base;
    std::size_t stride;
    bool bottom_up;
    std::size_t count;
    const std::uint8_t* row(std::size_t r) const { return base + (bottom_up ? count - 1 - r : r) * stride; }
};

// One group of rows, filtered and compressed: a raw deflate stream that the next group's continues
// (unless it is the last), with the Adler-32 of its filtered bytes.
struct compressed_group {
    std::unique_ptr<std::uint8_t[]> bytes;  // uninitialised on purpose: only what is written is touched
    std::size_t size = 0;
    std::size_t filtered_size = 0;
    std::uint32_t adler = 1;
    bool ok = false;
};

// Filters the group's rows into `filtered` (which may be the rows' own RGBA buffer: a filtered row
// is shorter than a pixel row and each row is copied out before its place is written) and
// compresses them.
void compress_group(const picture& pic, const group_rows_at& in_rows, bool last, libdeflate_compressor* c,
                    std::uint8_t* filtered, std::vector<std::uint8_t>& rgb_row, compressed_group& out) {
    const std::size_t row_bytes = pic.width * 3;
    out.filtered_size = (row_bytes + 1) * in_rows.count;
    for (std::size_t r = 0; r < in_rows.count; ++r) {
        const std::uint8_t* in = in_rows.row(r);
        if (pic.layout == pixel_layout::rgba) {
            drop_alpha(in, rgb_row.data(), pic.width);
            in = rgb_row.data();
        }
        filter_row_rgb(in, filtered + r * (row_bytes + 1), row_bytes);
    }
    out.adler = libdeflate_adler32(1, filtered, out.filtered_size);
    // A photo's rows compress to a fifth or less: half their size is tried first, and only a
    // group that does not fit pays for the full bound (about the raw size again).
    const std::size_t full_bound = libdeflate_deflate_compress_bound(c, out.filtered_size) + deflate_continuation_bytes;
    std::size_t bound = std::min(full_bound, out.filtered_size / 2 + 1024);
    for (;;) {
        out.bytes.reset(new (std::nothrow) std::uint8_t[bound]);
        if (!out.bytes) return;
        out.size = libdeflate_deflate_compress(c, filtered, out.filtered_size, out.bytes.get(),
                                               bound - deflate_continuation_bytes);
        if (out.size || bound == full_bound) break;
        bound = full_bound;
    }
    if (out.size && !last) out.size = deflate_make_continuable(out.bytes.get(), out.size);
    out.ok = out.size != 0;
}

// One thread's part: its compressor (a few hundred kilobytes, made per encode: kept between photos
// it would only add to the studio's memory) and row buffers.
struct group_worker {
    const picture& pic;
    compressor_ptr compressor{libdeflate_alloc_compressor(compression_level)};
    std::vector<std::uint8_t> filtered, rgb_row, swap_row;

    explicit group_worker(const picture& p) : pic(p), rgb_row(p.layout == pixel_layout::rgba ? p.width * 3 : 0) {}
    // `buffer`: the group's own RGBA rows, filtered where they are.
    void run(group_rows_at rows, std::uint8_t* buffer, bool last, compressed_group& out) {
        if (!compressor) return;
        std::uint8_t* into = buffer;
        if (!into) {
            filtered.resize((pic.width * 3 + 1) * rows.count);
            into = filtered.data();
        } else if (rows.bottom_up) {
            // Filtered in place from the top row down, so the top row must come first.
            const std::size_t row_bytes = pic.width * 4;
            swap_row.resize(row_bytes);
            for (std::size_t r = 0; r < rows.count / 2; ++r) {
                std::uint8_t* a = buffer + r * rows.stride;
                std::uint8_t* b = buffer + (rows.count - 1 - r) * rows.stride;
                std::memcpy(swap_row.data(), a, row_bytes);
                std::memcpy(a, b, row_bytes);
                std::memcpy(b, swap_row.data(), row_bytes);
            }
            rows.bottom_up = false;
        }
        compress_group(pic, rows, last, compressor.get(), into, rgb_row, out);
    }
};

// Starts `threads - 1` helpers running `work` (fewer when no more threads are to be had) and
// returns them; the calling thread is the last worker.
template <class Work> std::vector<std::thread> start_helpers(unsigned threads, Work& work) {
    std::vector<std::thread> helpers;
    try {
        for (unsigned i = 1; i < threads; ++i) helpers.emplace_back([&work] {
            try {
                work();
            } catch (const std::bad_alloc&) {
                // the groups this thread had stay not ok: the encode fails
            }
        });
    } catch (const std::system_error&) {
        // No more threads: the ones there are (this one at least) do every group.
    }
    return helpers;
}

// Filters and compresses every group of a picture in memory, on up to `threads` threads.
std::vector<compressed_group> compress_groups(const picture& pic, std::size_t group_rows, unsigned threads) {
    const std::size_t groups = (pic.height + group_rows - 1) / group_rows;
    std::vector<compressed_group> out(groups);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        group_worker w(pic);
        for (std::size_t g; (g = next.fetch_add(1)) < groups;) {
            const std::size_t first = g * group_rows, count = std::min(group_rows, pic.height - first);
            // Group rows counted from the picture's top; bottom-up memory holds them from its end.
            const std::size_t first_in_memory = pic.bottom_up ? pic.height - first - count : first;
            w.run({pic.pixels + first_in_memory * pic.stride, pic.stride, pic.bottom_up, count}, nullptr,
                  g + 1 == groups, out[g]);
        }
    };
    std::vector<std::thread> helpers = start_helpers(threads, work);
    try {
        work();
    } catch (const std::bad_alloc&) {
    }
    for (std::thread& t : helpers) t.join();
    return out;
}

// The same for a picture read a group at a time: this thread fetches each group into a buffer of
// its own while the others compress, with no more groups fetched and not yet done than there are
// threads, so the whole picture is never in memory at once.
std::vector<compressed_group> compress_groups_as_read(const picture& pic, std::size_t group_rows, unsigned threads) {
    const std::size_t groups = (pic.height + group_rows - 1) / group_rows;
    const std::size_t row_stride = pic.width * 4;
    std::vector<compressed_group> out(groups);
    struct fetched {
        std::size_t group;
        std::size_t count;
        std::unique_ptr<std::uint8_t[]> rows;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<fetched> ready;
    std::size_t in_flight = 0;
    bool all_fetched = false;
    // Runs one ready group with the lock released; false when there was none.
    auto run_one = [&](group_worker& w, std::unique_lock<std::mutex>& lock) {
        if (ready.empty()) return false;
        fetched f = std::move(ready.front());
        ready.pop_front();
        lock.unlock();
        w.run({f.rows.get(), row_stride, pic.bottom_up, f.count}, f.rows.get(), f.group + 1 == groups, out[f.group]);
        f.rows.reset();
        lock.lock();
        --in_flight;
        changed.notify_all();
        return true;
    };
    auto work = [&] {
        group_worker w(pic);
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (run_one(w, lock)) continue;
            if (all_fetched) return;
            changed.wait(lock);
        }
    };
    std::vector<std::thread> helpers = start_helpers(threads, work);
    {
        group_worker w(pic);
        const std::size_t limit = std::max<std::size_t>(1, helpers.size() + 1);
        std::unique_lock<std::mutex> lock(mutex);
        for (std::size_t g = 0; g < groups; ++g) {
            // With enough groups on their way, help with them rather than fetch more.
            while (in_flight >= limit)
                if (!run_one(w, lock)) changed.wait(lock);
            lock.unlock();
            const std::size_t first = g * group_rows, count = std::min(group_rows, pic.height - first);
            fetched f{g, count, std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[count * row_stride])};
            const bool got = f.rows && (*pic.rows)(static_cast<int>(first), static_cast<int>(count), f.rows.get());
            lock.lock();
            if (!got) break;  // this group and those after it stay not ok
            ready.push_back(std::move(f));
            ++in_flight;
            changed.notify_all();
        }
        all_fetched = true;
        changed.notify_all();
        while (run_one(w, lock)) {
        }
    }
    for (std::thread& t : helpers) t.join();
    return out;
}

std::vector<std::uint8_t> encode(const picture& pic, const std::vector<png_text>& texts) {
    const std::size_t in_pixel = pic.layout == pixel_layout::rgba ? 4 : 3;
    if ((!pic.pixels && !(pic.rows && *pic.rows)) || pic.width == 0 || pic.height == 0 || pic.width > 0x7FFFFFFF || pic.height > 0x7FFFFFFF)
        return {};
    if (pic.width > std::numeric_limits<std::size_t>::max() / in_pixel || pic.stride < pic.width * in_pixel) return {};
    const std::size_t row_bytes = pic.width * 3;
    if (row_bytes + 1 > std::numeric_limits<std::size_t>::max() / pic.height) return {};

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

    // Groups of at most group_bytes, as many as fill every thread's last round too: the encode
    // takes as long as its slowest thread, and 15 groups on 8 threads are two rounds as 16 are.
    const std::size_t most_rows = std::max<std::size_t>(1, group_bytes / (row_bytes + 1));
    const std::size_t full_groups = (pic.height + most_rows - 1) / most_rows;
    const unsigned threads = static_cast<unsigned>(std::min<std::size_t>({full_groups, usable_cores(), max_threads}));
    const std::size_t rounds = (full_groups + threads - 1) / threads;
    const std::size_t group_rows = (pic.height + threads * rounds - 1) / (threads * rounds);
    const std::vector<compressed_group> parts =
        pic.pixels ? compress_groups(pic, group_rows, threads) : compress_groups_as_read(pic, group_rows, threads);

    std::size_t stream_bytes = 2 + 4;  // zlib header and Adler-32
    std::uint32_t adler = 1;
    for (const compressed_group& g : parts) {
        if (!g.ok) return {};
        stream_bytes += g.size;
        adler = adler32_join(adler, g.adler, g.filtered_size);
    }
    if (stream_bytes > max_chunk_size) return {};

    std::vector<std::uint8_t> file(sizeof png_signature + (chunk_overhead + 13) + text_bytes + chunk_overhead +
                                   stream_bytes + chunk_overhead);
    std::uint8_t* p = file.data();
    std::memcpy(p, png_signature, sizeof png_signature);
    p += sizeof png_signature;

    std::uint8_t ihdr[13];
    put_u32(ihdr, static_cast<std::uint32_t>(pic.width));
    put_u32(ihdr + 4, static_cast<std::uint32_t>(pic.height));
    ihdr[8] = 8;   // bits per channel
    ihdr[9] = 2;   // truecolour
    ihdr[10] = 0;  // deflate
    ihdr[11] = 0;  // adaptive filtering (we always pick SUB)
    ihdr[12] = 0;  // not interlaced
    p = put_chunk(p, "IHDR", ihdr, sizeof ihdr);
    for (std::size_t i = 0; i < bodies.size(); ++i)
        p = put_chunk(p, international[i] ? "iTXt" : "tEXt", bodies[i].data(), bodies[i].size());

    std::uint8_t* stream = p + 8;
    stream[0] = 0x78;  // deflate, 32 KB window
    stream[1] = 0x5E;  // a fast level; the header's check bits make it divisible by 31
    std::uint8_t* at = stream + 2;
    for (const compressed_group& g : parts) {
        std::memcpy(at, g.bytes.get(), g.size);
        at += g.size;
    }
    put_u32(at, adler);
    p = put_chunk(p, "IDAT", nullptr, stream_bytes);
    put_chunk(p, "IEND", nullptr, 0);
    return file;
}

// Every entry point: an empty picture gives no file, and an allocation failure on a huge picture
// is a failed encode, not an exception in the frame loop.
std::vector<std::uint8_t> encode_checked(const picture& pic, int width, int height, const std::vector<png_text>& texts) {
    if (width <= 0 || height <= 0) return {};
    try {
        return encode(pic, texts);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace

std::vector<std::uint8_t> encode_png_rgb(const std::uint8_t* rgb, int width, int height, std::size_t stride_bytes,
                                         bool rows_bottom_up, const std::vector<png_text>& texts) {
    return encode_checked({rgb, static_cast<std::size_t>(width), static_cast<std::size_t>(height), stride_bytes,
                           rows_bottom_up, pixel_layout::rgb},
                          width, height, texts);
}

std::vector<std::uint8_t> encode_png_rgba_as_rgb(const std::uint8_t* rgba, int width, int height,
                                                 std::size_t stride_bytes, bool rows_bottom_up,
                                                 const std::vector<png_text>& texts) {
    return encode_checked({rgba, static_cast<std::size_t>(width), static_cast<std::size_t>(height), stride_bytes,
                           rows_bottom_up, pixel_layout::rgba},
                          width, height, texts);
}

std::vector<std::uint8_t> encode_png_rgba_rows_as_rgb(int width, int height, bool rows_bottom_up,
                                                      const png_rgba_rows& rows, const std::vector<png_text>& texts) {
    picture pic{nullptr, static_cast<std::size_t>(width), static_cast<std::size_t>(height),
                static_cast<std::size_t>(width) * 4, rows_bottom_up, pixel_layout::rgba};
    pic.rows = &rows;
    return encode_checked(pic, width, height, texts);
}

}  // namespace lumetta
