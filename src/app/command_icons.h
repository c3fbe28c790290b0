#pragma once
// Toolbar pictures of the plot commands, drawn here.

#include <QIcon>

#include "app/shell/command_table.h"

namespace app {

QIcon commandIcon(shell::CommandId id);

}  // namespace app
