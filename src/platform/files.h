// The file writes the studio needs beyond the assets it reads: whole files that readers see either
// old or new, never half written (photos, snapshots, exported pictures).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetta {

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and renames it over `path`,
// so readers see either the old file or the whole new one. On failure (disk full, missing or
// unwritable folder, `path` is a folder) the temporary file is removed, `path` is untouched, and
// `error` says what failed and why.
// Only regular files are written: a device, FIFO or socket at `path` is refused and left alone. A
// symbolic link is followed when it ends at a regular file, which is then replaced (the link stays a
// link); a link that ends nowhere, or at anything else, is refused. No folder is ever created.
bool write_file_atomically(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                           std::string& error);

}  // namespace lumetta
