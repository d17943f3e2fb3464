// Joining raw deflate streams that were compressed apart (on several threads) into one stream, as
// a PNG's single zlib stream needs: a compressor that knows nothing of the others ends every stream
// with a final block, so that block is turned into an ordinary one and the stream is brought to a
// byte boundary with an empty stored block (what a zlib sync flush writes).
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumetta {

// Bytes deflate_make_continuable() may add.
constexpr std::size_t deflate_continuation_bytes = 5;

// Makes the complete raw deflate stream of `size` bytes at `stream` continuable: another stream may
// be appended to it and a decoder reads on into it. `stream` must have room for
// deflate_continuation_bytes more. Returns the new size, or 0 when the bytes are not exactly one
// well-formed deflate stream (nothing is then changed).
std::size_t deflate_make_continuable(std::uint8_t* stream, std::size_t size);

// The Adler-32 of two pieces of data one after the other, from each piece's own Adler-32 and the
// second piece's length.
std::uint32_t adler32_join(std::uint32_t first, std::uint32_t second, std::size_t second_bytes);

}  // namespace lumetta
