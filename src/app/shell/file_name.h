#pragma once
// Names taken from paths and texts cut to fit fixed fields.

#include <cstddef>
#include <string>
#include <string_view>

namespace shell {

// The last non-empty component of a path split at every "/" (a backslash is
// an ordinary file-name character); empty when the path has none.
constexpr std::string_view fileNameFromPath(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The same into `name`, which keeps its text when the path has no component
// (empty, or separators only). Always true.
inline bool fileNameFromPath(std::string_view path, std::string& name) {
    const std::string_view last = fileNameFromPath(path);
    if (!last.empty()) name.assign(last);
    return true;
}

// The longest prefix of at most `maxBytes` bytes that does not split a UTF-8
// character.
constexpr std::string_view cutAtCharBoundary(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace shell
