#include "app/shell/fin_res.h"

#include <cstdint>
#include <limits>
#include <utility>

namespace shell {

i32 lenientInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Accumulated as a negative number, which reaches the 32-bit minimum.
    constexpr std::int64_t kMin = std::numeric_limits<i32>::min();
    constexpr std::int64_t kMax = std::numeric_limits<i32>::max();
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 - (text[i] - '0');
        if (value < kMin) value = kMin - 1;  // saturated; stays below the range
    }
    if (negative) return static_cast<i32>(value < kMin ? kMin : value);
    return static_cast<i32>(-value > kMax ? kMax : -value);
}

std::vector<ResultPair> parseResultPairs(std::string_view text, std::span<const std::string_view> keys) {
    std::vector<ResultPair> pairs;
    while (!text.empty()) {
        const std::size_t end = text.find(';');
        const std::string_view piece = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (piece.empty()) continue;
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (piece.starts_with(keys[k])) {
                pairs.push_back({k, piece.substr(keys[k].size())});
                break;
            }
        }
    }
    return pairs;
}

std::optional<std::string> takeResultText(std::optional<std::string>& finRes) {
    if (!finRes || finRes->empty()) return std::nullopt;
    std::optional<std::string> text = std::move(finRes);
    finRes = std::string();
    return text;
}

}  // namespace shell
