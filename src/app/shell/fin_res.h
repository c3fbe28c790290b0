#pragma once
// The result protocol of the HTML dialog pages: on confirm a page's script
// writes KEY=value pairs, each ended by ";", into its hidden FIN_RES element;
// the dialog reads them back into its record. Texts are UTF-8 throughout. A
// typed text goes whole into its value with its "%" and ";" written "%25"
// and "%3B", so that a ";" typed neither cuts the text nor starts a pair.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/shell_records.h"

namespace shell {

// One piece of a result that matched a key: the key's index and the rest of
// the piece.
struct ResultPair {
    std::size_t key = 0;
    std::string_view value;
};

// Splits a result text at every ";" (empty pieces skipped, the last pair may
// lack its ";") and matches each piece from its start against the keys (each
// written with its "="), in their order; the first key that matches takes the
// rest of the piece. Pieces that match no key are left out.
std::vector<ResultPair> parseResultPairs(std::string_view text, std::span<const std::string_view> keys);

// A typed text as a pair's value: "%" as "%25", ";" as "%3B".
std::string typedResultValue(std::string_view typed);

// The typed text of a pair's value: "%3B" and "%25" (either case) back to
// ";" and "%"; any other "%" stays as it is.
std::string typedTextOfValue(std::string_view value);

// The confirm handler's read of FIN_RES: takes the text and leaves the element
// empty, so that a later confirm refused by the page's checks finds no result.
// A missing element and an empty text both give none.
std::optional<std::string> takeResultText(std::optional<std::string>& finRes);

}  // namespace shell
