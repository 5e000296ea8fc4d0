#pragma once
// Small files the game keeps beside its store (settings.json, window.json), read and
// written so that whatever stands at the path cannot hang or half-write them.
#include <cstddef>
#include <string>
#include <string_view>

namespace vt {

// Past this a small file is not read at all: a 600 MB settings.json cost 2.5 GB to parse.
inline constexpr size_t kMaxSmallFile = 1 << 20;

// The file's whole text, read only when it is a regular file of at most kMaxSmallFile
// bytes: opening a FIFO for reading would wait for a writer, a device may never end.
// Opened without blocking and checked on the open descriptor, so nothing can be swapped in
// between. False when there is nothing to use; every reason but a missing file gets a line
// "<who>: ...; using <fallback>".
bool ReadRegularFile(const std::string& path, std::string& text, std::string_view who, std::string_view fallback);

// Writes `text` to a fresh file beside `path` and renames it over `path`, so a kill leaves
// the old text or the new, and a FIFO or device at the path is replaced, not waited on.
// False (with a line "<who>: cannot write ...") when any step fails.
bool WriteFileReplacing(const std::string& path, std::string_view text, std::string_view who);

}  // namespace vt
