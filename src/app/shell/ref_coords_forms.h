#pragma once
// The Reference Coordinates tool without its widgets: where the position
// plots take each channel's reference from (its mean over the zoom range, or
// one typed Earth-centred point), the database of named reference points
// behind "Points", and the new-point dialog behind "Add New". The view owns
// the first dialog for the program's life, the first owns the second and the
// second the third, so all their fields persist between openings. All three
// are modal; their windows run through RefDialogsUi.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/file_choice.h"
#include "app/shell/ref_points.h"
#include "app/shell/ref_points_import.h"
#include "platform/reg_store.h"

namespace plot {
struct PlotEngine;
}

namespace shell {

class RefPointsForm;
class AddNewRefPointForm;
struct ImportConflictsForm;

// The modal windows of the tool and its file dialogs.
class RefDialogsUi : public FileChooser {
public:
    // True when the dialog ends with OK.
    virtual bool runRefPoints(RefPointsForm& dialog) = 0;
    virtual bool runAddNewRefPoint(AddNewRefPointForm& dialog) = 0;
    // The user's choice for the points of an import whose names are taken;
    // none when the import is cancelled.
    virtual std::optional<RefPointsConflictChoice> runImportConflicts(const ImportConflictsForm& dialog) = 0;
    // Runs `work` and returns when it has ended; a window runs it off its
    // own thread and keeps drawing meanwhile.
    virtual void runWork(const std::function<void()>& work) { work(); }
};

// Texts of the tool's messages.
namespace RefText {
inline constexpr std::string_view kSpecifyName = "Please, specify NAME value";
inline constexpr std::string_view kNameTooLong = "Max NAME lenght is limited by 32 chars";
inline constexpr std::string_view kSpecifyX = "Please, specify X value";
inline constexpr std::string_view kSpecifyY = "Please, specify Y value";
inline constexpr std::string_view kSpecifyZ = "Please, specify Z value";
inline constexpr std::string_view kCommentTooLong = "Max COMMENT lenght is limited by 64 chars";
inline constexpr std::string_view kNameExists =
    "Point with such name already exists in the database.\nAdding is aborted";
inline constexpr std::string_view kSaveError = "Error occured while saving Point";
inline constexpr std::string_view kAdded = "New POINT has been sucsesfully added";
inline constexpr std::string_view kOnlyOneRecord = "Please, specify only one record";
inline constexpr std::string_view kNotImplemented = "Not implemented yet";
inline constexpr std::string_view kNoSelection = "ERROR: No selection in the list";
inline constexpr std::string_view kDeleteQuestion = "Are you sure to delete this record?";
inline constexpr std::string_view kOpenKeyError = "ERROR while opening RegKey";
inline constexpr std::string_view kDeleteKeyError = "ERROR while deleting RegKey";
inline constexpr std::string_view kSpecifyPoint = "Please, specify the REF point.";
inline constexpr std::string_view kOnlyOnePoint = "Please, specify only one point";
inline constexpr std::string_view kNoFileImport = "No FILE selected";
inline constexpr std::string_view kImportUnreadable = "FATAL ERROR: Can't run REGEDIT tool";
inline constexpr std::string_view kNoFileExport = "No File selected";
inline constexpr std::string_view kExportError = "ERROR: Cant open file for points data base";
}  // namespace RefText
// Delete of a point that is no longer stored, named as its row showed it.
std::string pointGoneText(std::string_view name);
// "'%s' point has been selected." with the point's name.
std::string pointSelectedText(std::string_view name);
// An import refused at a line of the file, and why.
std::string importRefusedText(std::string_view path, std::size_t line, std::string_view reason);
// Add New of a name that a point the list does not show holds: the old
// text, then that point, where it is kept, why it is not listed and how to
// replace it.
std::string unlistedNameText(std::string_view storePath, const RefPointFault& point);
// An import refused because the store would outgrow its reader.
std::string importTooLargeText(std::string_view path, std::uintmax_t storeBytes);
// An import refused because the file alone is larger than the store may be.
std::string importFileTooLargeText(std::string_view path);
// An import file that could not be read: the old text, then the file and
// the system's reason.
std::string importUnreadableText(std::string_view reason);
// The points an import left out (each named, with its line) while it took
// the others in; the first kListedImportRows of them, then "and N more".
std::string importLeftOutText(std::string_view path, const std::vector<RefPointsLeftOut>& leftOut);
// Rows a message or the conflict dialog lists before "and N more".
inline constexpr std::size_t kListedImportRows = 50;
// A coordinate field ("X", "Y", "Z") whose text is not a number of metres
// within +-1e8 m, with that text; empty for a number or an empty field.
std::string coordinateRefusedText(std::string_view field, std::string_view text);

// The file dialogs of "Import" and "Export".
inline constexpr FileDialogRequest kImportFileDialog{" Select DataBase file...", "*.reg", "*.reg",
                                                     FileDialogRequest::Mode::Open};
inline constexpr FileDialogRequest kExportFileDialog{" Save as...", "*.reg", "RefPointsDataBase.reg",
                                                     FileDialogRequest::Mode::Save};

// AddNewRefPointForm: the edits of one new point, kept between openings.
class AddNewRefPointForm {
public:
    std::string name;
    std::string x;
    std::string y;
    std::string z;
    std::string comment;

    // Blanks around the five texts removed, then the refusals in order (an
    // empty or too long name, an empty X, Y or Z, an X, Y or Z that is not a
    // number within +-1e8 m, a too long comment), each a message keeping the
    // dialog open with its texts. True when it closes with OK.
    bool accept();
    // The text refused last (0 name, 1 to 3 X to Z, 4 comment); -1 for none.
    int refusedField = -1;
};

// ImportConflictsForm: the points of an import whose names are taken, as
// the choice dialog lists them: one row each for the first
// kListedImportRows, then "and N more".
struct ImportConflictsForm {
    std::string path;  // the file
    std::vector<RefPointsConflict> conflicts;

    std::string heading() const;
    std::vector<std::string> rows() const;
};

// RefPointsForm: the database's list, the point array read with it and
// the selected point.
class RefPointsForm {
public:
    explicit RefPointsForm(platform::RegStore store) : store_(std::move(store)) {}

    // Opening: the list reloaded.
    void onInit() { reload(); }
    // The rows and points from the store, the selected point none.
    void reload();

    // The list's selected rows are given by their item data (point indexes).
    // Right click or the menu key: true when the menu ("Edit", "Delete")
    // shows, which takes exactly one selected row.
    bool contextMenu(std::span<const i32> selected) const;
    void onEdit() const;
    void onDelete(std::span<const i32> selected);
    // The same with the store's work (the delete and the reload) run through ui.runWork.
    void onDelete(std::span<const i32> selected, RefDialogsUi& ui);
    // True when the dialog closes with OK, the row's point selected.
    bool accept(std::span<const i32> selected);
    void onAddNew(RefDialogsUi& ui);
    // The file is read and checked, points whose names are taken are put to
    // the user, then it is applied and the list reloaded; the reading and
    // applying run through ui.runWork.
    void onImport(RefDialogsUi& ui);
    void onExport(FileChooser& files) const;

    const std::vector<RefPointRow>& rows() const { return list_.rows; }
    const std::vector<RefPointRecord>& points() const { return list_.points; }
    i32 selectedPoint() const { return selected_; }
    // The selected point's record; null when none.
    const RefPointRecord* selectedRecord() const;
    AddNewRefPointForm& newPointDialog() { return newPoint_; }
    void setStore(platform::RegStore store) { store_ = std::move(store); }
    const platform::RegStore& store() const { return store_; }

private:
    using WorkRunner = std::function<void(const std::function<void()>&)>;
    void deleteRow(std::span<const i32> selected, const WorkRunner& runWork);
    void showImportError(const RefPointsImportError& error, const std::string& path) const;

    platform::RegStore store_;
    RefPointList list_;
    i32 selected_ = kNoRefPoint;
    AddNewRefPointForm newPoint_;
};

// ReferenceCoordsForm: the reference source and the typed X/Y/Z.
class ReferenceCoordsForm {
public:
    explicit ReferenceCoordsForm(platform::RegStore store) : points_(std::move(store)) {}

    u8 source = 1;  // a model::ReferenceSource code: 1 mean position, 3 typed point
    std::string x;  // metres, the edits 1103, 1104, 1105
    std::string y;
    std::string z;

    // The edits and "Points" are enabled exactly for a typed point.
    bool pointEditsEnabled() const;
    void onAverage();    // "Average, recomputed each Zoom"
    void onSpecified();  // "Specified (XYZ, [m]):"
    // "Points" (the fields hold the edits' texts): the database dialog runs;
    // after OK the texts become the selected point's coordinates ("%.6f").
    // True when they changed.
    bool onPoints(RefDialogsUi& ui);
    // Apply (the fields hold the edits' texts): blanks around a typed
    // point's texts removed; each must be empty (0, the origin) or a number
    // within +-1e8 m, else a message names the field and the dialog stays
    // open. True when it closes with OK.
    bool onApply();
    // The edit refused last (0 to 2 for X to Z); -1 for none.
    int refusedField = -1;

    RefPointsForm& pointsDialog() { return points_; }

private:
    RefPointsForm points_;
};

// What the view does after the dialog (any result but Cancel): a typed
// point's texts read as numbers and turned into the project's reference
// latitude, longitude and height (0, 0, 0 when that fails), the source
// into the project and every channel of it, then the references and east,
// north and up offsets recomputed over the zoom range and every plot area
// redrawn.
void applyReferenceCoordsResult(plot::PlotEngine& engine, const ReferenceCoordsForm& dialog);

}  // namespace shell
