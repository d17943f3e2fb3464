/*
 * Checks that Deflate streams compressed separately can be laid end to end and read as one, and
 * that their Adler-32 sums can be combined without reading the data again. Each piece is
 * compressed with libdeflate and, except for the last, made continuable in place before it is
 * appended; the whole is then decompressed in one call. The other tests cover input that must be
 * refused untouched and the checksum join at awkward lengths.
 */
#include "platform/deflate_join.h"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace lumetta {
namespace {

using bytes = std::vector<std::uint8_t>;

// What the compressor is handed: each kind makes it write other blocks (stored for noise, fixed
// codes for tiny inputs, dynamic codes of every shape for the rest, the longest for skewed bytes).
bytes content(const std::string& kind, std::size_t size, unsigned seed) {
    // A fixed seed makes the bytes repeatable, so a failing kind, size and level can be run again.
    std::mt19937 rng(seed);
    bytes b(size);
    std::normal_distribution<float> grain(0.0f, 2.0f);
    std::vector<double> fibonacci = {1, 1};
    while (fibonacci.size() < 24) fibonacci.push_back(fibonacci[fibonacci.size() - 1] + fibonacci[fibonacci.size() - 2]);
    // Fibonacci weights give the most lopsided Huffman tree. With 24 symbols it would go 23 levels
    // deep, so the encoder has to work against Deflate's limit of 15 bits.
    std::discrete_distribution<int> skewed(fibonacci.begin(), fibonacci.end());
    for (std::size_t i = 0; i < size; ++i) {
        if (kind == "noise") b[i] = static_cast<std::uint8_t>(rng());
        else if (kind == "zeros") b[i] = 0;
        else if (kind == "skewed") b[i] = static_cast<std::uint8_t>(skewed(rng));  // codes up to 15 bits long
        else if (kind == "words") b[i] = static_cast<std::uint8_t>("the studio light falls on her "[(i * 7 + rng() % 3) % 30]);
        else b[i] = static_cast<std::uint8_t>(std::lround(grain(rng)) + static_cast<long>(i % 1200) / 9);  // grainy shading
    }
    return b;
}

bytes compress(libdeflate_compressor* c, const bytes& in) {
    bytes out(libdeflate_deflate_compress_bound(c, in.size()) + deflate_continuation_bytes);
    // libdeflate returns 0 when the output does not fit, which leaves an empty vector for the
    // caller to catch.
    const std::size_t size = libdeflate_deflate_compress(c, in.data(), in.size(), out.data(), out.size());
    out.resize(size);
    return out;
}

TEST(deflate_join, streams_compressed_apart_decode_as_one_after_their_joins) {
    const std::vector<std::string> kinds = {"noise", "zeros", "words", "shading", "skewed"};
    // The empty piece matters too, as it still has a stream of its own. 70000 exceeds the 65535
    // bytes a stored block can hold, so noise of that size needs several blocks.
    const std::vector<std::size_t> sizes = {0, 1, 2, 3, 5, 17, 100, 1000, 4099, 70000};
    // Indexed by the number of bytes a stream grew, of which only 4 and 5 are valid.
    bool grew_by[6] = {};
    for (int level : {0, 1, 2, 6}) {
        libdeflate_compressor* c = libdeflate_alloc_compressor(level);
        ASSERT_NE(c, nullptr);
        for (const std::string& kind : kinds) {
            SCOPED_TRACE(kind + " at level " + std::to_string(level));
            bytes joined, expected;
            for (std::size_t i = 0; i < sizes.size(); ++i) {
                const bytes piece = content(kind, sizes[i], static_cast<unsigned>(i + 10 * level));
                bytes stream = compress(c, piece);
                ASSERT_FALSE(stream.empty());
                const std::size_t plain = stream.size();
                // The last piece keeps its final-block flag, as the joined stream needs exactly
                // one end.
                if (i + 1 < sizes.size()) {
                    // The call writes past the end of the stream, so the room must exist first;
                    // the vector is cut to the returned size afterwards.
                    stream.resize(plain + deflate_continuation_bytes);
                    const std::size_t size = deflate_make_continuable(stream.data(), plain);
                    // An empty stored block is a 3-bit header, padding to a whole byte and 4
                    // length bytes. If the stream leaves 3 or more bits free in its last byte the
                    // header fits there and it grows by 4; with 2 or fewer it takes another byte,
                    // so 5.
                    ASSERT_TRUE(size == plain + 4 || size == plain + 5) << "piece " << i << ": " << size;
                    grew_by[size - plain] = true;
                    stream.resize(size);
                }
                joined.insert(joined.end(), stream.begin(), stream.end());
                expected.insert(expected.end(), piece.begin(), piece.end());
            }
            libdeflate_decompressor* d = libdeflate_alloc_decompressor();
            bytes out(expected.size());
            std::size_t in_used = 0, out_size = 0;
            EXPECT_EQ(libdeflate_deflate_decompress_ex(d, joined.data(), joined.size(), out.data(), out.size(), &in_used,
                                                       &out_size),
                      LIBDEFLATE_SUCCESS);
            libdeflate_free_decompressor(d);
            // A decoder stops at the first final block and may still report success, so a piece
            // whose flag was not cleared shows up here as unread input.
            EXPECT_EQ(in_used, joined.size()) << "the last piece ends the joined stream";
            EXPECT_EQ(out_size, expected.size());
            EXPECT_TRUE(out == expected);
        }
        libdeflate_free_compressor(c);
    }
    // Guards the test itself: if the contents ever stopped producing both endings, one path would
    // go untested without notice.
    EXPECT_TRUE(grew_by[4] && grew_by[5]) << "streams ending with room for the empty block's header and without";
}

TEST(deflate_join, refuses_what_is_not_exactly_one_stream_and_leaves_it_as_it_was) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(2);
    const bytes good = compress(c, content("shading", 5000, 1));
    libdeflate_free_compressor(c);
    struct bad_case {
        const char* label;
        bytes stream;
    };
    // In the hand-made streams the lowest bit marks the final block and the next two give its
    // type: 0x07 is a final block of type 3. In the last one the length is 2, whose complement
    // would be 0xFFFD and not 0.
    std::vector<bad_case> cases = {
        {"empty", {}},
        {"cut short", bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
        {"a byte after its end", good},
        {"reserved block type", {0x07, 0x00}},
        {"stored length and its complement disagree", {0x01, 0x02, 0x00, 0x00, 0x00, 'a', 'b'}},
    };
    // Turns the complete stream into the case named for a byte after its end.
    cases[2].stream.push_back(0);
    for (auto& bc : cases) {
        SCOPED_TRACE(bc.label);
        bytes stream = bc.stream;
        // The spare room is filled with a visible pattern, so a write there is caught as well as a
        // change to the stream.
        stream.resize(stream.size() + deflate_continuation_bytes, 0xEE);
        const bytes before = stream;
        EXPECT_EQ(deflate_make_continuable(stream.data(), bc.stream.size()), 0u);
        EXPECT_EQ(stream, before);
    }
}

TEST(deflate_join, adler32_of_pieces_joins_to_the_whole) {
    const bytes all = content("noise", 200000, 7);
    const std::uint32_t whole = libdeflate_adler32(1, all.data(), all.size());
    // Adler-32 works modulo 65521, so the splits sit at that length and at twice it plus one. The
    // first and last split leave one side empty, where the sum is just its start value of 1.
    for (std::size_t split : {std::size_t{0}, std::size_t{1}, std::size_t{65521}, std::size_t{131043}, all.size()}) {
        SCOPED_TRACE(split);
        const std::uint32_t a = libdeflate_adler32(1, all.data(), split);
        const std::uint32_t b = libdeflate_adler32(1, all.data() + split, all.size() - split);
        // Only the second length is needed: each byte of the second piece adds the first piece's
        // low sum once more to the high sum. Both sums start at 1, so the join must also take one
        // start value back out.
        EXPECT_EQ(adler32_join(a, b, all.size() - split), whole);
    }
}

}  // namespace
}  // namespace lumetta
