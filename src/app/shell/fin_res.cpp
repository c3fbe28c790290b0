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

std::optional<std::string> takeResultText(std::optional<std::string>& finRes) {
    if (!finRes || finRes->empty()) return std::nullopt;
    std::optional<std::string> text = std::move(finRes);
    finRes = std::string();
    return text;
}

}  // namespace shell
