#include "app/shell/fin_res.h"

#include <utility>

namespace shell {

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

std::string typedResultValue(std::string_view typed) {
    std::string value;
    value.reserve(typed.size());
    for (const char c : typed) {
        if (c == '%') {
            value += "%25";
        } else if (c == ';') {
            value += "%3B";
        } else {
            value += c;
        }
    }
    return value;
}

std::string typedTextOfValue(std::string_view value) {
    std::string text;
    text.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::string_view code = value.substr(i, 3);
        if (code == "%25") {
            text += '%';
        } else if (code == "%3B" || code == "%3b") {
            text += ';';
        } else {
            text += value[i];
            continue;
        }
        i += 2;
    }
    return text;
}

std::optional<std::string> takeResultText(std::optional<std::string>& finRes) {
    if (!finRes || finRes->empty()) return std::nullopt;
    std::optional<std::string> text = std::move(finRes);
    finRes = std::string();
    return text;
}

}  // namespace shell
