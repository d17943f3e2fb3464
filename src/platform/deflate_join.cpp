#include "platform/deflate_join.h"

#include <array>
#include <bit>
#include <cstring>
#include <memory>

namespace lumetta {

namespace {

// ---------------------------------------------------------------------------------------------
// Finding where the final block starts and where the stream ends, to the bit. Blocks carry no
// length, so every block's codes are read through (nothing is written out: no window, no copies).
// ---------------------------------------------------------------------------------------------

static_assert(std::endian::native == std::endian::little, "the bit reader loads bytes in stream order");

class bit_reader {
public:
    bit_reader(const std::uint8_t* data, std::size_t size) : m_start(data), m_p(data), m_end(data + size) {}

    // At least 56 bits in the buffer afterwards; past the end it reads zeros and counts them.
    void refill() {
        if (m_end - m_p >= 8) {
            std::uint64_t v;
            std::memcpy(&v, m_p, 8);
            m_buf |= v << m_count;
            m_p += (63 - m_count) >> 3;
            m_count |= 56;
            return;
        }
        while (m_count <= 56) {
            if (m_p < m_end) m_buf |= static_cast<std::uint64_t>(*m_p++) << m_count;
            else ++m_overrun;
            m_count += 8;
        }
    }
    unsigned peek(unsigned bits) const { return static_cast<unsigned>(m_buf & ((std::uint64_t{1} << bits) - 1)); }
    void drop(unsigned bits) {
        m_buf >>= bits;
        m_count -= bits;
    }
    unsigned take(unsigned bits) {
        const unsigned v = peek(bits);
        drop(bits);
        return v;
    }
    // Bits consumed so far.
    std::size_t position() const { return (static_cast<std::size_t>(m_p - m_start) + m_overrun) * 8 - m_count; }
    bool past_end() const { return position() > static_cast<std::size_t>(m_end - m_start) * 8; }
    void align_to_byte() { drop(m_count & 7); }
    // Continues at a byte of the stream (a stored block's end); false past the end.
    bool seek_byte(std::size_t byte) {
        if (byte > static_cast<std::size_t>(m_end - m_start)) return false;
        m_p = m_start + byte;
        m_buf = 0;
        m_count = 0;
        m_overrun = 0;
        return true;
    }

private:
    const std::uint8_t* m_start;
    const std::uint8_t* m_p;
    const std::uint8_t* m_end;
    std::uint64_t m_buf = 0;
    unsigned m_count = 0;
    std::size_t m_overrun = 0;
};

// A canonical Huffman code as one flat table indexed by the next max_bits bits of the stream:
// symbol << 4 | code length, 0 where no code starts.
struct huffman_table {
    std::array<std::uint32_t, 1u << 15> entries{};
    unsigned max_bits = 0;

    bool build(const std::uint8_t* lengths, unsigned count) {
        unsigned per_length[16] = {};
        max_bits = 0;
        for (unsigned s = 0; s < count; ++s) {
            ++per_length[lengths[s]];
            if (lengths[s] > max_bits) max_bits = lengths[s];
        }
        if (max_bits == 0) return true;  // no code at all: any use of it fails
        per_length[0] = 0;
        unsigned next[16] = {};
        unsigned code = 0;
        for (unsigned len = 1; len <= 15; ++len) {
            code = (code + per_length[len - 1]) << 1;
            next[len] = code;
            if (next[len] + per_length[len] > (1u << len)) return false;  // oversubscribed
        }
        const unsigned size = 1u << max_bits;
        std::memset(entries.data(), 0, size * sizeof entries[0]);
        for (unsigned s = 0; s < count; ++s) {
            const unsigned len = lengths[s];
            if (!len) continue;
            unsigned c = next[len]++, reversed = 0;
            for (unsigned i = 0; i < len; ++i) reversed |= ((c >> i) & 1u) << (len - 1 - i);
            for (unsigned i = reversed; i < size; i += 1u << len) entries[i] = s << 4 | len;
        }
        return true;
    }
    // The next symbol, or -1 where the bits start no code.
    int decode(bit_reader& in) const {
        if (max_bits == 0) return -1;
        const std::uint32_t e = entries[in.peek(max_bits)];
        if (!(e & 15)) return -1;
        in.drop(e & 15);
        return static_cast<int>(e >> 4);
    }
};

constexpr std::uint8_t length_extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint8_t distance_extra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

struct tables {
    huffman_table literals, distances, lengths;
};

bool read_dynamic_header(bit_reader& in, tables& t) {
    static constexpr std::uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    in.refill();
    const unsigned literal_count = in.take(5) + 257, distance_count = in.take(5) + 1, length_codes = in.take(4) + 4;
    std::uint8_t code_lengths[19] = {};
    for (unsigned i = 0; i < length_codes; ++i) {
        in.refill();
        code_lengths[order[i]] = static_cast<std::uint8_t>(in.take(3));
    }
    if (!t.lengths.build(code_lengths, 19)) return false;
    std::uint8_t lengths[286 + 30] = {};
    const unsigned total = literal_count + distance_count;
    for (unsigned i = 0; i < total;) {
        in.refill();
        const int s = t.lengths.decode(in);
        if (s < 0) return false;
        if (s < 16) {
            lengths[i++] = static_cast<std::uint8_t>(s);
            continue;
        }
        unsigned repeat = 0;
        std::uint8_t value = 0;
        if (s == 16) {
            if (i == 0) return false;
            value = lengths[i - 1];
            repeat = 3 + in.take(2);
        } else {
            repeat = s == 17 ? 3 + in.take(3) : 11 + in.take(7);
        }
        if (i + repeat > total) return false;
        while (repeat--) lengths[i++] = value;
    }
    return literal_count <= 286 && t.literals.build(lengths, literal_count) &&
           t.distances.build(lengths + literal_count, distance_count);
}

void fixed_tables(tables& t) {
    std::uint8_t lengths[288 + 30];
    for (unsigned s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    for (unsigned s = 0; s < 30; ++s) lengths[288 + s] = 5;
    t.literals.build(lengths, 288);
    t.distances.build(lengths + 288, 30);
}

// Reads one compressed block's codes up to its end-of-block code.
bool skip_codes(bit_reader& in, const tables& t) {
    for (;;) {
        in.refill();  // 56 bits: a length code with its extra bits (20) and a distance with its own (28)
        const int s = t.literals.decode(in);
        if (s < 0 || s > 285) return false;
        if (s < 256) continue;
        if (s == 256) return !in.past_end();
        in.drop(length_extra[s - 257]);
        const int d = t.distances.decode(in);
        if (d < 0 || d > 29) return false;
        in.drop(distance_extra[d]);
        if (in.past_end()) return false;
    }
}

struct stream_end {
    std::size_t final_header_bit = 0;
    std::size_t end_bit = 0;
};

bool find_stream_end(const std::uint8_t* data, std::size_t size, stream_end& out) {
    bit_reader in(data, size);
    const auto t = std::make_unique<tables>();  // 400 KB: not on the stack
    for (;;) {
        const std::size_t header = in.position();
        in.refill();
        const bool final_block = in.take(1) != 0;
        const unsigned type = in.take(2);
        if (type == 0) {
            in.align_to_byte();
            in.refill();
            const unsigned length = in.take(16), check = in.take(16);
            if ((length ^ 0xFFFFu) != check) return false;
            if (in.past_end() || !in.seek_byte(in.position() / 8 + length)) return false;
        } else if (type == 1 || type == 2) {
            if (type == 1) fixed_tables(*t);
            else if (!read_dynamic_header(in, *t)) return false;
            if (!skip_codes(in, *t)) return false;
        } else {
            return false;
        }
        if (in.past_end()) return false;
        if (final_block) {
            out.final_header_bit = header;
            out.end_bit = in.position();
            return true;
        }
    }
}

}  // namespace

std::size_t deflate_make_continuable(std::uint8_t* stream, std::size_t size) {
    stream_end end;
    // The stream must end in its last byte: bytes after it would sit inside the joined stream.
    if (!stream || size == 0 || !find_stream_end(stream, size, end) || (end.end_bit + 7) / 8 != size) return 0;
    stream[end.final_header_bit / 8] &= static_cast<std::uint8_t>(~(1u << (end.final_header_bit % 8)));
    const unsigned padding = static_cast<unsigned>(size * 8 - end.end_bit);
    if (padding) stream[size - 1] &= static_cast<std::uint8_t>((1u << (8 - padding)) - 1);
    // An empty stored block: its three header bits (not final, stored) are zeros, in the padding
    // when it has room for them, else in one more byte; then the byte boundary, length 0 and its
    // complement.
    if (padding < 3) stream[size++] = 0;
    const std::uint8_t empty_stored[4] = {0x00, 0x00, 0xFF, 0xFF};
    std::memcpy(stream + size, empty_stored, 4);
    return size + 4;
}

std::uint32_t adler32_join(std::uint32_t first, std::uint32_t second, std::size_t second_bytes) {
    constexpr std::uint32_t base = 65521;
    const std::uint32_t rem = static_cast<std::uint32_t>(second_bytes % base);
    std::uint32_t sum1 = first & 0xFFFF;
    std::uint32_t sum2 = static_cast<std::uint32_t>((static_cast<std::uint64_t>(rem) * sum1) % base);
    sum1 += (second & 0xFFFF) + base - 1;
    sum2 += ((first >> 16) & 0xFFFF) + ((second >> 16) & 0xFFFF) + base - rem;
    if (sum1 >= base) sum1 -= base;
    if (sum1 >= base) sum1 -= base;
    if (sum2 >= 2 * base) sum2 -= 2 * base;
    if (sum2 >= base) sum2 -= base;
    return sum1 | (sum2 << 16);
}

}  // namespace lumetta
