#pragma once
// The satellite-status filter page: an HTML dialog made
// hidden with the view and never shown by the program. Its "Apply Changes"
// writes twelve two-digit hexadecimal fields into FIN_RES (elevation switch,
// minimum, maximum, zero-elevation choice, then the eight bytes of the set of
// excluded navigation-status codes); the dialog takes and discards them,
// tells the view settingsChanged and hides. No record receives the values.

#include <string_view>

#include "app/shell/html_page.h"
#include "app/shell/view_messages.h"

namespace shell {

inline constexpr std::string_view kFilterSatPageResource = "pages/filter_sat.html";
inline constexpr std::string_view kFilterSatTitle = "Satellite Status Filter";

class SatStatusFilterForm {
public:
    // The page loaded, ButtonOK and ButtonCancel bound. Page and view must
    // outlive the dialog.
    SatStatusFilterForm(HtmlPage& page, ViewMessages& view);
    SatStatusFilterForm(const SatStatusFilterForm&) = delete;
    SatStatusFilterForm& operator=(const SatStatusFilterForm&) = delete;

    // After the page's script: takes FIN_RES and empties it; with a result,
    // settingsChanged goes to the view and the page hides; without one
    // nothing happens.
    void accept();
    void reject();

private:
    HtmlPage& page_;
    ViewMessages& view_;
};

}  // namespace shell
