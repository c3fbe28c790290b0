#include "app/shell/command_table.h"

#include <array>

namespace shell {

namespace {

constexpr std::array<ViewCommand, 43> kCommands = {{
    {32770, "Run New Project", "New Project", true, false},
    {32771, "Create new project", "Create new project", false, false},
    {32772, "Refresh current project", "Refresh", true, true},
    {32773, "Single plot area", "1 x Plots", true, false},
    {32774, "Dual plot area", "2 x Plots", true, false},
    {32775, "Triple plot area", "3 x Plots", true, false},
    {32776, "Quadro plot area", "4 x Plots", true, true},
    {32777, "Set 1st plot Active", "1 - Active", true, false},
    {32778, "Set 2nd plot Active", "2 - Active", true, false},
    {32783, "Set 3th plot Active", "3 - Active", true, false},
    {32784, "Set 4th plot Active", "4 - Active", true, true},
    {32785, "Reset Selection", "Reset Selection", true, false},
    {32786, "Zoom 1:1", "Returns original zoom scale", true, false},
    {32787, "Zoom IN", "Zoom IN", true, false},
    {32788, "Zoom OUT", "ZoomOUT", true, false},
    {32789, "Area Zoom", "Area Zoom", true, false},
    {32790, "Shift Zoom Left", "Shift Zoom Left", true, false},
    {32791, "Shift Zoom Right", "Shift Zoom Right", true, false},
    {32792, "Epoch Range", "Set Epoch Range", true, true},
    {32793, "Substract Mean", "Substract Mean", true, false},
    {32796, "First derivative", "1st derivative", true, false},
    {32797, "N-derivative", "N-derivative", true, false},
    {32798, "Substract First", "Substract 1st value", true, false},
    {32799, "Delta Plot", "Substract plot1 - plot2", true, false},
    {32800, "Outliers", "Reject plot outliers", true, false},
    {32833, "Smoothing", "Moving average smoothing", true, true},
    {32801, "Show\\Hide", "Show\\ data channels", true, false},
    {32802, "Positions Filter", "Positions filter", true, false},
    {32803, "Satellites Filter", "Satellites filter", true, false},
    {32804, "Measurements Filter", "Measurements filter", true, true},
    {32805, "Run KML GoogleEarth", "Google Earth", true, false},
    {32808, "Save screen as a picture", "PrintScreen", true, false},
    {32814, "View original file aroud selected epoch", "View File", true, false},
    {32815, "Measure X,Y disatnce", "Measure Tool", true, true},
    {32817, "Detailed plot statistic", "Plot Statistic", true, false},
    {32818, "Reference Coordinates tool", "Reference Coordinates", true, false},
    {32820, "Freeze out undesired epochs", "SUB-ZERO Tool", true, false},
    {32823, "General Settings", "Settings", true, false},
    {32829, "GNSS Analysis Wizard", "Wizard", true, false},
    {32830, "Data Export", "Data Export", true, false},
    {32831, "Advanced Reckonings", "Advanced Reckonings", true, false},
    {32832, "", "", true, false},
    {57664, "About", "About", false, false},
}};

}  // namespace

std::span<const ViewCommand> viewCommands() { return kCommands; }

const ViewCommand* findViewCommand(model::u32 id) {
    for (const ViewCommand& c : viewCommands())
        if (c.id == id) return &c;
    return nullptr;
}

}  // namespace shell
