#pragma once
// Records of the application shell shared by its controllers and the Qt
// widgets that show them.

#include "model/gnss_ids.h"

namespace shell {

using model::i32;
using model::u32;
using model::u8;

// A toolbar or menu command's state.
struct CommandUpdate {
    bool enabled = false;
    bool checked = false;
};

}  // namespace shell
