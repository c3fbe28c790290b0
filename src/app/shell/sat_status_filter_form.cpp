/*
 * Connects the two buttons of a hidden HTML page to the view: OK reads the result element and, if
 * a result is taken, reports changed settings and hides the page, while Cancel only hides it.
 */
#include "app/shell/sat_status_filter_form.h"

#include <optional>
#include <string>

#include "app/shell/fin_res.h"

namespace shell {

SatStatusFilterForm::SatStatusFilterForm(HtmlPage& page, ViewMessages& view) : page_(page), view_(view) {
    page_.setTitle(kFilterSatTitle);
    page_.load(kFilterSatPageResource);
    page_.bindClick("ButtonOK", [this] { accept(); });
    page_.bindClick("ButtonCancel", [this] { reject(); });
}

void SatStatusFilterForm::accept() {
    page_.readElementText("FIN_RES", [this](std::optional<std::string> text) {
        // The page's values reach no record: the result is only taken.
        if (!takeResultText(text)) return;
        view_.settingsChanged();
        page_.hide();
    });
    // Emptied whether or not a result was taken, so none stays behind for a later OK.
    page_.setInnerHtml("FIN_RES", "");
}

void SatStatusFilterForm::reject() { page_.hide(); }

}  // namespace shell
