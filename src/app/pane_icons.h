#pragma once
// Pictures of the two panes, drawn here: the three Data Tree images (group,
// open group, data type; 16 x 15) and the SAT Tree toolbar's command icons.

#include <QIcon>
#include <QPixmap>

#include "model/gnss_ids.h"

namespace shell {
enum class SatTreeCommand : model::u32;
}

namespace app {

// Tree image 0-2 (shell::DataTreeImage); an empty picture for another index.
QPixmap dataTreeImage(int index);

// The SAT Tree toolbar picture of a command; an empty icon for another id.
QIcon satTreeCommandIcon(shell::SatTreeCommand id);

}  // namespace app
