#pragma once
// The plot commands of the main toolbar and menu: ids, status-bar prompts,
// tool tips and the separators of the toolbar.

#include <span>
#include <string_view>

#include "model/gnss_ids.h"

namespace shell {

struct ViewCommand {
    model::u32 id = 0;
    std::string_view prompt;   // status-bar text
    std::string_view toolTip;
    bool onToolbar = true;     // the two menu commands stand on no toolbar
    bool separatorAfter = false;
};

namespace CommandId {
inline constexpr model::u32 kNewProjectButton = 32770;
inline constexpr model::u32 kNewProject = 32771;
inline constexpr model::u32 kRefresh = 32772;
inline constexpr model::u32 kSettings = 32823;
inline constexpr model::u32 kAbout = 57664;
inline constexpr model::u32 kShowDataTree = 133;
inline constexpr model::u32 kShowSatTree = 134;
inline constexpr model::u32 kCustomize = 126;
}  // namespace CommandId

// Every command in table order.
std::span<const ViewCommand> viewCommands();
// The command of an id, or null.
const ViewCommand* findViewCommand(model::u32 id);

}  // namespace shell
