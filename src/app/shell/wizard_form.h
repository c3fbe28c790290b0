#pragma once
// The GNSS Analysis Wizard: an HTML form describing an
// analysis project, read through the result protocol into the request that
// the dialog keeps; the view is told after every parse and does nothing with
// it. Modeless: made hidden with the view, shown by the (always disabled)
// Wizard command.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/html_forms.h"
#include "app/shell/html_page.h"
#include "app/shell/view_messages.h"
#include "model/fixed_text.h"

namespace shell {

// Page 351 on template 343, whose caption it keeps.
inline constexpr HtmlDialogTemplate kWizardTemplate{343,   "General Settings", 545, 321, false,
                                                    false, "pages/wizard.html"};

// Analysis types by the value of the page's WIZARD_TYPE radio.
namespace WizardType {
inline constexpr u8 kNone = 0;
inline constexpr u8 kMeasSet = 1;
inline constexpr u8 kMeasDual = 2;
inline constexpr u8 kPvtStandAlone = 3;
inline constexpr u8 kPvtPppLband = 4;
inline constexpr u8 kEphAlm = 5;
inline constexpr u8 kMsgTpsGnss = 6;
inline constexpr u8 kPvtRtk = 7;
inline constexpr u8 kUhfRadio = 8;
inline constexpr u8 kRtkHeading = 9;
}  // namespace WizardType

struct WizardTypeEntry {
    u8 code;
    std::string_view value;
};
inline constexpr std::array<WizardTypeEntry, 9> kWizardTypes = {{
    {WizardType::kMeasSet, "DIV_MEAS_SET"},
    {WizardType::kMeasDual, "DIV_MEAS_DUAL"},
    {WizardType::kPvtStandAlone, "DIV_PVT_SA"},
    {WizardType::kPvtPppLband, "DIV_PVT_PPP_LBAND"},
    {WizardType::kEphAlm, "DIV_EPH_ALM"},
    {WizardType::kMsgTpsGnss, "DIV_MSG_TPS_GNSS"},
    {WizardType::kPvtRtk, "DIV_PVT_RTK"},
    {WizardType::kUhfRadio, "DIV_UHF_RADIO"},
    {WizardType::kRtkHeading, "DIV_RTK_HEADING"},
}};

// The type code of a radio value (exact comparison); 0 for anything else.
u8 wizardTypeCode(std::string_view value);

struct WizardDrawType {
    i32 id = 0;
    std::string name;
    bool operator==(const WizardDrawType&) const = default;
};

struct KnownDrawType {
    i32 id;
    std::string_view name;
};
// The draw types a request may name.
inline constexpr std::array<KnownDrawType, 1> kKnownDrawTypes = {{{855, "Dummy"}}};

// Room of each text of the request, its terminating zero included.
inline constexpr std::size_t kWizardTextRoom = 128;
using WizardText = model::FixedText<kWizardTextRoom>;

struct WizardRequest {
    u8 analysisType = WizardType::kNone;
    std::vector<WizardDrawType> drawTypes;
    WizardText DIR_NAME{};     // project folder name
    WizardText RCV_USED{};     // receivers used
    WizardText LOCATION{};     // test site
    WizardText GRIL_SCRIPT{};  // receiver script path
    WizardText FW_USED{};      // firmware used
    WizardText PRJ_DESC{};     // project description
};

// The request rebuilt from a FIN_RES text: reset, then the pairs in text
// order. A text of 128 or more bytes is cut to 127 at a character boundary;
// DRAW_TYPES names, split at commas, add the known draw types they name.
void parseWizardResult(std::string_view text, WizardRequest& request);

class WizardForm : public HtmlDialog {
public:
    // The page loaded and its buttons bound. Page and view must outlive the dialog.
    WizardForm(HtmlPage& page, ViewMessages& view);

    // The Wizard command: the page shown as it was left.
    void show();
    // After the page's script: takes FIN_RES and empties it; with a result
    // the request is rebuilt and WM_WIZARD_RESULT goes to the view, the page
    // staying open; without one nothing happens.
    void accept();
    // Hides the page; request and form stay.
    void ButtonCancel();

    const WizardRequest& request() const { return request_; }

private:
    ViewMessages& view_;
    WizardRequest request_;
};

}  // namespace shell
