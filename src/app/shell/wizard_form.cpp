#include "app/shell/wizard_form.h"

#include <utility>

#include "app/shell/fin_res.h"

namespace shell {

namespace {

// Keys in the order the parse tests them.
enum WizardKey : std::size_t { kType, kDirName, kLocation, kRcvUsed, kFwUsed, kPrjDesc, kGrilScript, kDrawTypes };
constexpr std::array<std::string_view, 8> kWizardKeys = {
    "TYPE=", "DIR_NAME=", "LOCATION=", "RCV_USED=", "FW_USED=", "PRJ_DESC=", "GRIL_SCRIPT=", "DRAW_TYPES=",
};

WizardText* textOf(WizardRequest& r, std::size_t key) {
    switch (key) {
        case kDirName: return &r.DIR_NAME;
        case kLocation: return &r.LOCATION;
        case kRcvUsed: return &r.RCV_USED;
        case kFwUsed: return &r.FW_USED;
        case kPrjDesc: return &r.PRJ_DESC;
        case kGrilScript: return &r.GRIL_SCRIPT;
        default: return nullptr;
    }
}

// Each comma-separated name that is a known draw type adds its entry.
void addDrawTypes(std::string_view names, std::vector<WizardDrawType>& out) {
    while (!names.empty()) {
        const std::size_t comma = names.find(',');
        const std::string_view name = names.substr(0, comma);
        names.remove_prefix(comma == std::string_view::npos ? names.size() : comma + 1);
        for (const KnownDrawType& known : kKnownDrawTypes)
            if (known.name == name) out.push_back({known.id, std::string(known.name)});
    }
}

}  // namespace

u8 wizardTypeCode(std::string_view value) {
    for (const WizardTypeEntry& e : kWizardTypes)
        if (e.value == value) return e.code;
    return WizardType::kNone;
}

void parseWizardResult(std::string_view text, WizardRequest& request) {
    request = WizardRequest{};
    for (const ResultPair& pair : parseResultPairs(text, kWizardKeys)) {
        if (pair.key == kType) {
            request.analysisType = wizardTypeCode(pair.value);
        } else if (pair.key == kDrawTypes) {
            addDrawTypes(pair.value, request.drawTypes);
        } else if (WizardText* field = textOf(request, pair.key)) {
            model::setFixedTextAtCharBoundary(*field, pair.value);
        }
    }
}

WizardForm::WizardForm(HtmlPage& page, ViewMessages& view) : HtmlDialog(page, kWizardTemplate, {}), view_(view) {
    page.bindClick("ButtonOK", [this] { accept(); });
    page.bindClick("ButtonCancel", [this] { ButtonCancel(); });
}

// The page holds no fields that the dialog exchanges.
void WizardForm::show() { page().show(); }

void WizardForm::accept() {
    page().readElementText("FIN_RES", [this](std::optional<std::string> finRes) {
        const std::optional<std::string> text = takeResultText(finRes);
        if (!text) return;
        parseWizardResult(*text, request_);
        view_.wizardResult();
    });
    // A later Apply that the page's checks refuse then finds no result.
    page().setInnerHtml("FIN_RES", "");
}

void WizardForm::ButtonCancel() { close(); }

}  // namespace shell
