#include "app/shell/ref_coords_forms.h"

#include <algorithm>
#include <utility>

#include "app/shell/project_preparation.h"
#include "app/shell/store_messages.h"
#include "model/geodesy.h"
#include "model/project.h"
#include "platform/message_sink.h"
#include "plot/plot_engine.h"
#include "reports/number_text.h"
#include "reports/page_text.h"

namespace shell {

namespace {

using platform::MessageIcon;

std::string_view trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

void trim(std::string& s) { s = std::string(trimmed(s)); }

void warn(std::string_view text) { platform::showMessage(text, "", MessageIcon::Exclamation); }
void fail(std::string_view text) { platform::showMessage(text, "", MessageIcon::Stop); }

// A store failure: the old text, then the file and the reason when known.
std::string withReason(std::string_view text, std::string_view reason) {
    return reason.empty() ? std::string(text) : saveFailureText(text, reason);
}

}  // namespace

std::string pointSelectedText(std::string_view name) { return "'" + std::string(name) + "' point has been selected."; }

std::string importRefusedText(std::size_t line, std::string_view reason) {
    return "Line " + std::to_string(line) + " of the file can't be imported: " + std::string(reason) +
           ".\nImport is aborted";
}

// ---- New point ---------------------------------------------------------------------

bool AddNewRefPointForm::accept() {
    for (std::string* text : {&name, &x, &y, &z, &comment}) trim(*text);
    std::string_view refusal;
    if (name.empty()) {
        refusal = RefText::kSpecifyName;
    } else if (name.size() > kRefPointNameMax) {
        refusal = RefText::kNameTooLong;
    } else if (name.find('\\') != std::string::npos) {
        refusal = RefText::kNameBackslash;  // a key name cannot hold one
    } else if (x.empty()) {
        refusal = RefText::kSpecifyX;
    } else if (y.empty()) {
        refusal = RefText::kSpecifyY;
    } else if (z.empty()) {
        refusal = RefText::kSpecifyZ;
    } else if (comment.size() > kRefPointCommentMax) {
        refusal = RefText::kCommentTooLong;
    }
    if (refusal.empty()) return true;
    warn(refusal);
    return false;
}

// ---- Database ----------------------------------------------------------------------

void RefPointsForm::reload() {
    list_ = readRefPoints(store_);
    selected_ = kNoRefPoint;
}

const RefPointRecord* RefPointsForm::selectedRecord() const {
    if (selected_ < 0 || static_cast<std::size_t>(selected_) >= list_.points.size()) return nullptr;
    return &list_.points[static_cast<std::size_t>(selected_)];
}

bool RefPointsForm::contextMenu(std::span<const i32> selected) const {
    if (selected.empty()) return false;
    if (selected.size() > 1) {
        warn(RefText::kOnlyOneRecord);
        return false;
    }
    return true;
}

void RefPointsForm::onEdit() const { platform::showMessage(RefText::kNotImplemented, ""); }

void RefPointsForm::onDelete(std::span<const i32> selected) {
    const i32 point = selected.empty() ? kNoRefPoint : selected.front();
    if (point < 0 || static_cast<std::size_t>(point) >= list_.keyNames.size()) {
        fail(RefText::kNoSelection);
        return;
    }
    if (platform::askOkCancel(RefText::kDeleteQuestion, "Info", MessageIcon::Question,
                              platform::DefaultButton::Cancel) != platform::MessageAnswer::Ok)
        return;
    // The subkey the row was read from: an imported point's key may differ from its name.
    const RefPointDeleteResult result = deleteRefPoint(store_, list_.keyNames[static_cast<std::size_t>(point)]);
    switch (result.outcome) {
        case RefPointDelete::KeyMissing: fail(withReason(RefText::kOpenKeyError, result.failure)); return;
        case RefPointDelete::DeleteFailed: fail(withReason(RefText::kDeleteKeyError, result.failure)); return;
        case RefPointDelete::Deleted: reload(); return;
    }
}

bool RefPointsForm::accept(std::span<const i32> selected) {
    if (selected.empty()) {
        warn(RefText::kSpecifyPoint);
        return false;
    }
    if (selected.size() > 1) {
        warn(RefText::kOnlyOnePoint);
        return false;
    }
    if (selected.front() < 0 || static_cast<std::size_t>(selected.front()) >= list_.points.size()) return false;
    selected_ = selected.front();
    platform::showMessage(pointSelectedText(model::fixedText(selectedRecord()->name)), "Info");
    return true;
}

void RefPointsForm::onAddNew(RefDialogsUi& ui) {
    if (!ui.runAddNewRefPoint(newPoint_)) return;
    const RefPointRecord point =
        refPointFromTexts(newPoint_.name, newPoint_.x, newPoint_.y, newPoint_.z, newPoint_.comment);
    const RefPointAddResult result = addRefPoint(store_, point);
    switch (result.outcome) {
        case RefPointAdd::NameExists: warn(RefText::kNameExists); return;
        case RefPointAdd::SaveFailed: fail(withReason(RefText::kSaveError, result.failure)); break;
        case RefPointAdd::Added: platform::showMessage(RefText::kAdded, "", MessageIcon::Information); break;
    }
    reload();
}

void RefPointsForm::onImport(FileChooser& files) {
    const std::optional<std::string> path = files.chooseFile(kImportFileDialog);
    if (!path) return;
    if (path->empty()) {
        platform::showMessage(RefText::kNoFileImport, "");
        return;
    }
    if (const std::optional<RefPointsImportError> error = importRefPointsFile(store_, *path)) {
        switch (error->kind) {
            case RefPointsImportError::Kind::FileUnreadable: fail(RefText::kImportUnreadable); break;
            case RefPointsImportError::Kind::LineRefused: fail(importRefusedText(error->line, error->reason)); break;
            case RefPointsImportError::Kind::StoreFailed: fail(withReason(RefText::kSaveError, error->reason)); break;
        }
    }
    reload();
}

void RefPointsForm::onExport(FileChooser& files) const {
    const std::optional<std::string> path = files.chooseFile(kExportFileDialog);
    if (!path) return;
    if (path->empty()) {
        platform::showMessage(RefText::kNoFileExport, "");
        return;
    }
    if (!writeRefPointsFile(*path, refPointsFileText(list_))) fail(RefText::kExportError);
}

// ---- Reference Coordinates ---------------------------------------------------------

bool ReferenceCoordsForm::pointEditsEnabled() const { return source == model::ReferenceSource::kUserPoint; }

void ReferenceCoordsForm::onAverage() { source = model::ReferenceSource::kMeanPosition; }

void ReferenceCoordsForm::onSpecified() { source = model::ReferenceSource::kUserPoint; }

bool ReferenceCoordsForm::onPoints(RefDialogsUi& ui) {
    if (!ui.runRefPoints(points_)) return false;
    const RefPointRecord* point = points_.selectedRecord();
    if (point == nullptr) return false;
    x.clear();
    y.clear();
    z.clear();
    reports::appendf(x, "%.6f", point->x);
    reports::appendf(y, "%.6f", point->y);
    reports::appendf(z, "%.6f", point->z);
    return true;
}

void ReferenceCoordsForm::onApply() {
    if (source != model::ReferenceSource::kUserPoint) return;
    trim(x);
    trim(y);
    trim(z);
}

void applyReferenceCoordsResult(plot::PlotEngine& engine, const ReferenceCoordsForm& dialog) {
    if (engine.workspace == nullptr) return;
    model::Workspace& ws = *engine.workspace;
    if (dialog.source == model::ReferenceSource::kUserPoint) {
        const model::GeoVector ecef(reports::lenientDecimal(dialog.x), reports::lenientDecimal(dialog.y),
                                    reports::lenientDecimal(dialog.z));
        model::GeoVector geodetic;
        if (!model::ecefToGeodetic(ecef, geodetic)) geodetic = {};
        ws.job.referencePosition = {geodetic.x, geodetic.y, geodetic.z};
    }
    ws.job.referenceSource = dialog.source;
    const std::size_t channels = std::min<std::size_t>(ws.job.inputCount, ws.channels.size());
    for (std::size_t c = 0; c < channels; ++c) ws.channels[c].referenceSource = dialog.source;
    refreshReferencePositions(engine);
    plot::redrawAllPanels(engine);
}

}  // namespace shell
