#pragma once
// What the user is told about the settings file: at start, the lines it lost
// or held badly, where it is kept before the next save, and a settings
// folder that cannot be written; on a failed save, the file and the reason.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reg_store.h"

namespace shell {

// A value that was read but not taken (its field keeps what it held).
struct BadStoreValue {
    std::size_t line = 0;  // 0 when unknown
    std::string text;      // "PDB_CHECK is 2, not 0 or 1; 0 is used"
};

// The text of a start with a file that did not load whole or held bad
// values: the old warning first, then the file, its problems and bad values
// in line order, the lines left out, and where a save keeps the file. Empty
// for a file that loaded whole with good values (or is missing).
std::string storeDamageText(const platform::RegStore& store, const platform::RegStore::Load& load,
                            const std::vector<BadStoreValue>& badValues);

// The text of a store folder that a save cannot write, naming the folder and
// the variable that placed it; empty when it can.
std::string storeFolderText(const platform::RegStore& store);

// A save's message: its old text, then the file and the reason.
std::string saveFailureText(std::string_view text, std::string_view reason);

}  // namespace shell
