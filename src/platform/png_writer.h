// PNG encoding for photos and snapshots. Photos are opaque, so everything is written as 8-bit RGB:
// SUB-filtered rows, one fast deflate pass, on several threads. platform/files.h stores the result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumetta {

// A text chunk. Both strings are UTF-8. The keyword must be 1-79 printable Latin-1 characters with
// no leading, trailing or doubled spaces (the PNG rule). Text that fits Latin-1 is stored as tEXt,
// anything else as iTXt; invalid UTF-8 in the text becomes U+FFFD and NULs are dropped.
struct png_text {
    std::string keyword;
    std::string text;
};

// Encodes `height` rows of `width` RGB8 pixels, `stride_bytes` apart (at least width * 3).
// `rows_bottom_up` says the first row in memory is the bottom of the picture (GL read-back order);
// the file is always written top-down. Returns the whole file, or an empty vector when the
// arguments are unusable (null pixels, a non-positive size, a short stride, a bad keyword) or
// memory runs out. A large picture is filtered and compressed in groups of rows on several threads;
// no copy of the whole picture is made. Safe to call from several threads at once.
std::vector<std::uint8_t> encode_png_rgb(const std::uint8_t* rgb, int width, int height,
                                         std::size_t stride_bytes, bool rows_bottom_up,
                                         const std::vector<png_text>& texts = {});

// The same for RGBA8 input, as the front end's captures return it (render_services in
// platform/engine.h; stride at least width * 4); alpha is dropped while the rows are filtered, so
// no RGB copy of the picture is made.
std::vector<std::uint8_t> encode_png_rgba_as_rgb(const std::uint8_t* rgba, int width, int height,
                                                 std::size_t stride_bytes, bool rows_bottom_up,
                                                 const std::vector<png_text>& texts = {});

// Rows of a picture that is never in memory as a whole (a photo read out of the renderer a group of
// rows at a time): fills `count` rows from row `first` (counted from the top) into `out`, RGBA8,
// width * 4 bytes a row, the last of them first when the picture's rows are bottom-up. Called on
// the encoding thread only, from the top of the picture down; false stops the encoding.
using png_rgba_rows = std::function<bool(int first, int count, std::uint8_t* out)>;

// The same for a picture handed over by `rows`, a group of rows at a time while earlier groups are
// compressed; only a few groups are in memory at once.
std::vector<std::uint8_t> encode_png_rgba_rows_as_rgb(int width, int height, bool rows_bottom_up,
                                                      const png_rgba_rows& rows,
                                                      const std::vector<png_text>& texts = {});

}  // namespace lumetta
