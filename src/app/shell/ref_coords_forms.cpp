#include "app/shell/ref_coords_forms.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "app/shell/coordinate_text.h"
#include "app/shell/file_name.h"
#include "app/shell/project_preparation.h"
#include "app/shell/store_messages.h"
#include "model/geodesy.h"
#include "model/project.h"
#include "platform/message_sink.h"
#include "plot/plot_engine.h"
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

std::string pointGoneText(std::string_view name) {
    return "The point '" + std::string(name) +
           "' is no longer in the database: another window may have deleted it.\nThe list is read again.";
}

std::string pointSelectedText(std::string_view name) { return "'" + std::string(name) + "' point has been selected."; }

std::string importRefusedText(std::string_view path, std::size_t line, std::string_view reason) {
    return "Line " + std::to_string(line) + " of '" + std::string(path) +
           "' can't be imported: " + std::string(reason) + ".\nImport is aborted";
}

std::string unlistedNameText(std::string_view storePath, const RefPointFault& point) {
    std::string text(RefText::kNameExists);
    text += "\n\nThe point '" + point.point + "' is kept in " + std::string(storePath);
    if (point.line != 0) text += " (line " + std::to_string(point.line) + ")";
    text += " but is not listed: " + point.reason + ".\nAn import of a file that holds the whole point replaces it.";
    return text;
}

std::string importTooLargeText(std::string_view path, std::uintmax_t storeBytes) {
    std::string text = "'" + std::string(path) + "' is not imported: the point database would grow to ";
    reports::appendf(text, "%.1f MB, past the %zu MB its store file may hold.\nImport is aborted",
                     static_cast<double>(storeBytes) / (1 << 20), platform::kRegStoreMaxBytes >> 20);
    return text;
}

std::string importFileTooLargeText(std::string_view path) {
    std::string text = "'" + std::string(path) + "' is not imported: the file itself is larger than ";
    reports::appendf(text, "the %zu MB the point database's store file may hold.\nImport is aborted",
                     platform::kRegStoreMaxBytes >> 20);
    return text;
}

std::string importUnreadableText(std::string_view reason) {
    std::string text(RefText::kImportUnreadable);
    if (!reason.empty()) text.append("\n").append(reason);
    return text;
}

namespace {

// At most kListedImportRows rows, then "and N more".
void appendListed(std::vector<std::string>& rows, std::size_t total) {
    if (total > kListedImportRows) rows.push_back("and " + std::to_string(total - kListedImportRows) + " more");
}

}  // namespace

std::string importLeftOutText(std::string_view path, const std::vector<RefPointsLeftOut>& leftOut) {
    std::string text = "'" + std::string(fileNameFromPath(path)) + "': " + std::to_string(leftOut.size()) +
                       (leftOut.size() == 1 ? " point is" : " points are") +
                       " left out, with a coordinate outside +-100000000 m; the other points are imported.";
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < leftOut.size() && i < kListedImportRows; ++i)
        rows.push_back("'" + leftOut[i].name + "' (line " + std::to_string(leftOut[i].line) + ")");
    appendListed(rows, leftOut.size());
    for (const std::string& row : rows) text.append("\n").append(row);
    return text;
}

std::string ImportConflictsForm::heading() const {
    return "These points of '" + std::string(fileNameFromPath(path)) +
           "' have names already in use (letter case ignored).\nReplace the points of these names, keep both "
           "(the imported point under a new name), or skip the imported ones?";
}

std::vector<std::string> ImportConflictsForm::rows() const {
    // A window lists a few dozen rows at once: a re-imported export of many
    // thousand points would hold the window while it made a row for each.
    std::vector<std::string> out;
    const std::size_t listed = std::min(conflicts.size(), kListedImportRows);
    out.reserve(listed + 1);
    for (std::size_t i = 0; i < listed; ++i) {
        const RefPointsConflict& c = conflicts[i];
        std::string row =
            "'" + c.imported + "' (line " + std::to_string(c.line) + ") meets '" + c.taken + "'" +
            (c.inFile ? " (line " + std::to_string(c.takenLine) + ") earlier in the file" : " in the database");
        if (c.joined) row += ", whose values it adds to: one point, whatever the answer";
        if (!c.unlisted.empty()) row += ", a point not listed: " + c.unlisted;
        out.push_back(std::move(row));
    }
    appendListed(out, conflicts.size());
    return out;
}

std::string coordinateRefusedText(std::string_view field, std::string_view text) {
    const std::string quoted = std::string(field) + " value \"" + std::string(trimmed(text)) + "\"";
    switch (readCoordinate(text).status) {
        case CoordinateRead::Status::Ok:
        case CoordinateRead::Status::Empty: return {};
        case CoordinateRead::Status::NotANumber:
            return quoted +
                   " is not a number.\nType metres with a decimal point, without blanks or thousands separators.";
        case CoordinateRead::Status::OutOfRange:
            return quoted + " is out of range.\nAn Earth-centred coordinate lies within +-100000000 m.";
    }
    return {};
}

namespace {

constexpr std::array<std::string_view, 3> kAxisNames = {"X", "Y", "Z"};
constexpr std::array<std::string_view, 3> kSpecifyAxis = {RefText::kSpecifyX, RefText::kSpecifyY, RefText::kSpecifyZ};

// The first of the three texts that is empty (when an empty one is refused),
// then the first that is not a coordinate: its index and message.
std::optional<std::pair<int, std::string>> coordinateRefusal(const std::array<const std::string*, 3>& texts,
                                                             bool emptyRefused) {
    for (std::size_t k = 0; k < texts.size() && emptyRefused; ++k)
        if (texts[k]->empty()) return std::pair<int, std::string>(static_cast<int>(k), kSpecifyAxis[k]);
    for (std::size_t k = 0; k < texts.size(); ++k) {
        std::string refusal = coordinateRefusedText(kAxisNames[k], *texts[k]);
        if (!refusal.empty()) return std::pair<int, std::string>(static_cast<int>(k), std::move(refusal));
    }
    return std::nullopt;
}

}  // namespace

// ---- New point ---------------------------------------------------------------------

bool AddNewRefPointForm::accept() {
    for (std::string* text : {&name, &x, &y, &z, &comment}) trim(*text);
    std::optional<std::pair<int, std::string>> refusal;
    if (name.empty()) {
        refusal.emplace(0, RefText::kSpecifyName);
    } else if (name.size() > kRefPointNameMax) {
        refusal.emplace(0, RefText::kNameTooLong);
    } else if (auto coordinate = coordinateRefusal({&x, &y, &z}, true)) {
        refusal.emplace(coordinate->first + 1, std::move(coordinate->second));
    } else if (comment.size() > kRefPointCommentMax) {
        refusal.emplace(4, RefText::kCommentTooLong);
    }
    refusedField = refusal ? refusal->first : -1;
    if (!refusal) return true;
    warn(refusal->second);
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
    deleteRow(selected, [](const std::function<void()>& work) { work(); });
}

void RefPointsForm::onDelete(std::span<const i32> selected, RefDialogsUi& ui) {
    deleteRow(selected, [&ui](const std::function<void()>& work) { ui.runWork(work); });
}

void RefPointsForm::deleteRow(std::span<const i32> selected, const WorkRunner& runWork) {
    const i32 point = selected.empty() ? kNoRefPoint : selected.front();
    if (point < 0 || static_cast<std::size_t>(point) >= list_.keyNames.size()) {
        fail(RefText::kNoSelection);
        return;
    }
    if (platform::askOkCancel(RefText::kDeleteQuestion, "Info", MessageIcon::Question,
                              platform::DefaultButton::Cancel) != platform::MessageAnswer::Ok)
        return;
    // The subkey the row was read from: an imported point's key may differ
    // from its name. Written and read back off the window's thread.
    RefPointDeleteResult result;
    RefPointList list;
    runWork([&] {
        result = deleteRefPoint(store_, list_.keyNames[static_cast<std::size_t>(point)]);
        if (result.outcome == RefPointDelete::Deleted || result.outcome == RefPointDelete::Gone)
            list = readRefPoints(store_);
    });
    switch (result.outcome) {
        case RefPointDelete::Gone: {
            const auto row = std::find_if(list_.rows.begin(), list_.rows.end(),
                                          [point](const RefPointRow& r) { return r.point == point; });
            const std::string name =
                row != list_.rows.end() ? row->columns[0] : list_.keyNames[static_cast<std::size_t>(point)];
            list_ = std::move(list);
            selected_ = kNoRefPoint;
            warn(pointGoneText(name));
            return;
        }
        case RefPointDelete::KeyMissing: fail(withReason(RefText::kOpenKeyError, result.failure)); return;
        case RefPointDelete::DeleteFailed: fail(withReason(RefText::kDeleteKeyError, result.failure)); return;
        case RefPointDelete::Deleted:
            list_ = std::move(list);
            selected_ = kNoRefPoint;
            return;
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
    // A store of many thousand points takes a while to write and read back:
    // off the window's thread.
    RefPointAddResult result;
    RefPointList list;
    ui.runWork([&] {
        result = addRefPoint(store_, point);
        if (result.outcome != RefPointAdd::NameExists) list = readRefPoints(store_);
    });
    switch (result.outcome) {
        case RefPointAdd::NameExists:
            warn(result.unlisted ? unlistedNameText(store_.path(), *result.unlisted)
                                 : std::string(RefText::kNameExists));
            return;
        case RefPointAdd::SaveFailed: fail(withReason(RefText::kSaveError, result.failure)); break;
        case RefPointAdd::Added: platform::showMessage(RefText::kAdded, "", MessageIcon::Information); break;
    }
    list_ = std::move(list);
    selected_ = kNoRefPoint;
}

void RefPointsForm::showImportError(const RefPointsImportError& error, const std::string& path) const {
    switch (error.kind) {
        case RefPointsImportError::Kind::FileUnreadable: fail(importUnreadableText(error.reason)); return;
        case RefPointsImportError::Kind::FileTooLarge: fail(importFileTooLargeText(path)); return;
        case RefPointsImportError::Kind::LineRefused: fail(importRefusedText(path, error.line, error.reason)); return;
        case RefPointsImportError::Kind::StoreFailed: fail(withReason(RefText::kSaveError, error.reason)); return;
        case RefPointsImportError::Kind::StoreTooLarge: fail(importTooLargeText(path, error.storeBytes)); return;
        case RefPointsImportError::Kind::ConflictsChanged: return;  // asked again, never shown
    }
}

void RefPointsForm::onImport(RefDialogsUi& ui) {
    const std::optional<std::string> path = ui.chooseFile(kImportFileDialog);
    if (!path) return;
    if (path->empty()) {
        platform::showMessage(RefText::kNoFileImport, "");
        return;
    }
    RefPointsImportPlan plan;
    ui.runWork([&] { plan = planRefPointsImport(store_, *path); });
    if (plan.error) {
        showImportError(*plan.error, *path);
        return;
    }
    std::optional<RefPointsImportError> error;
    RefPointList list;
    const std::vector<RefPointsLeftOut> leftOut = plan.leftOut;
    // A point that another window brings or changes meanwhile is asked about
    // too: the apply then hands the conflicts back as they stand.
    const auto askedAgain = [&] { return error && error->kind == RefPointsImportError::Kind::ConflictsChanged; };
    do {
        RefPointsConflictChoice choice = RefPointsConflictChoice::Replace;
        if (!plan.conflicts.empty()) {
            const std::optional<RefPointsConflictChoice> chosen =
                ui.runImportConflicts(ImportConflictsForm{*path, plan.conflicts});
            if (!chosen) return;  // nothing changes without the user's yes
            choice = *chosen;
        }
        ui.runWork([&] {
            error = applyRefPointsImport(store_, plan, choice);
            if (!askedAgain()) list = readRefPoints(store_);
        });
    } while (askedAgain());
    if (error) {
        showImportError(*error, *path);
    } else if (!leftOut.empty()) {
        warn(importLeftOutText(*path, leftOut));
    }
    list_ = std::move(list);
    selected_ = kNoRefPoint;
}

void RefPointsForm::onExport(FileChooser& files) const {
    const std::optional<std::string> path = files.chooseFile(kExportFileDialog);
    if (!path) return;
    if (path->empty()) {
        platform::showMessage(RefText::kNoFileExport, "");
        return;
    }
    if (const std::optional<std::string> failure = writeRefPointsFile(*path, refPointsFileText(list_)))
        fail(std::string(RefText::kExportError) + "\n" + *failure);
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

bool ReferenceCoordsForm::onApply() {
    refusedField = -1;
    if (source != model::ReferenceSource::kUserPoint) return true;
    trim(x);
    trim(y);
    trim(z);
    // An empty text stands for 0: the origin.
    const std::optional<std::pair<int, std::string>> refusal = coordinateRefusal({&x, &y, &z}, false);
    if (!refusal) return true;
    refusedField = refusal->first;
    warn(refusal->second);
    return false;
}

void applyReferenceCoordsResult(plot::PlotEngine& engine, const ReferenceCoordsForm& dialog) {
    if (engine.workspace == nullptr) return;
    model::Workspace& ws = *engine.workspace;
    if (dialog.source == model::ReferenceSource::kUserPoint) {
        // Apply refused what is not a coordinate; an empty text is the origin.
        const auto metres = [](const std::string& text) {
            const CoordinateRead read = readCoordinate(text);
            return read.status == CoordinateRead::Status::Ok ? read.metres : 0.0;
        };
        const model::GeoVector ecef(metres(dialog.x), metres(dialog.y), metres(dialog.z));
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
