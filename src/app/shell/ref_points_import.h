#pragma once
// Import of a REGEDIT4 point file into the reference-point database, in two
// steps so that nothing changes before the user's yes: the file is read and
// checked and the points whose names are already taken are listed (as Add
// New takes them, RefPointNames: a point of the database; or an earlier
// section of the same file whose key is spelt otherwise); then it is applied
// with the user's choice for them. Both steps may run off the window thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/ref_points.h"
#include "platform/reg_store.h"

namespace shell {

// An import that was not applied.
struct RefPointsImportError {
    enum class Kind : u8 {
        FileUnreadable,  // reason: the file and the system's reason
        FileTooLarge,    // the file alone is larger than the store may be
        LineRefused,     // the first line that cannot be applied, and why
        StoreFailed,     // the store could not be read or written
        StoreTooLarge,   // the store would outgrow what its reader takes
        // Since the plan another window brought a point that a point of the
        // file meets, or changed one met: nothing was applied, and the plan
        // lists every conflict as the store stands, to be asked again.
        ConflictsChanged,
    };
    Kind kind = Kind::FileUnreadable;
    std::size_t line = 0;  // 1-based, for LineRefused
    std::string reason;
    std::uintmax_t storeBytes = 0;  // StoreTooLarge: the size the store would reach
};

// A point of the file whose name is taken: one for each stored point it
// meets (by its key, and by its name), or one for an earlier section (its
// key again, in any letter case, or its point's key spelt otherwise).
struct RefPointsConflict {
    std::string imported;       // its name (key) as the file spells it
    std::size_t line = 0;       // 1-based line of its first section
    std::string taken;          // the name it meets, as spelt there
    bool inFile = false;        // an earlier section of the file; else the database
    std::string storedKey;      // the database: the key of the point met
    std::string unlisted;       // the database: why the point met is not listed; empty when it is
    std::size_t takenLine = 0;  // the file: 1-based line of the earlier section
    bool joined = false;        // the file: more values of that point (no name in both), joined to it
};

// A point of the file that the import leaves out while it takes the others
// in: a coordinate outside +-1e8 m, as an export of a point stored by an
// earlier version may hold. Its name (else its key) and the line.
struct RefPointsLeftOut {
    std::string name;
    std::size_t line = 0;  // 1-based, of the first such coordinate
};

enum class RefPointsConflictChoice : u8 {
    Replace,   // the file's values replace the point's; a key of the file met again replaces the earlier whole
    KeepBoth,  // the file's point comes in under a free name: "Roof (2)"
    Skip,      // the file's point stays out; the other points come in
};

// A file read and checked against the store, not yet applied.
struct RefPointsImportPlan {
    struct Section {
        std::size_t begin = 0, end = 0;  // 0-based lines, end exclusive
        std::string point;               // the point's key name as spelt; empty for the database key
        std::string below;               // the rest of the path below the point ("\\sub"), if any
        bool conflict = false;
        bool leftOut = false;
        // A later section of the file has this one's key (in any letter
        // case): Replace takes that one whole instead.
        bool replacedByTwin = false;
        // An earlier section has this one's key (in any letter case) and none
        // of its value names: the point as spelt there, which this one joins.
        std::string joins;
    };

    std::optional<RefPointsImportError> error;
    std::string path;
    std::vector<RefPointsConflict> conflicts;
    std::vector<RefPointsLeftOut> leftOut;

    std::string text;
    std::vector<std::string> withoutComment;  // the keys of the file's points without a comment
    std::vector<Section> sections;
    std::optional<platform::RegDocument> file;
    platform::RegDocument store;
    std::uintmax_t storeBytes = 0;  // the store file as it is
};

// Reads the file whole, refuses it at its first line that cannot be applied
// (see importRefPointsFile's rules), loads the store and lists the conflicts.
RefPointsImportPlan planRefPointsImport(const platform::RegStore& store, const std::string& path);

// Merges the planned file into the store in one save, each conflict as
// chosen: Replace gives the file's values to a point of the same key and
// removes the listed points of other keys that the file's point meets. A
// point without a comment comes in with an empty one. The points left out
// stay out. Refused, with the store unchanged, when the store's text would
// grow past kRegStoreMaxBytes. The conflicts are found again under the
// store's lock: a stored point met that the plan did not list, or whose
// values changed since, is not met unasked: ConflictsChanged, the store
// unchanged, and the plan holds the store and conflicts as they stand (ask
// about them and apply it again). Otherwise the plan is used up.
std::optional<RefPointsImportError> applyRefPointsImport(const platform::RegStore& store, RefPointsImportPlan& plan,
                                                         RefPointsConflictChoice choice);

// Both steps, conflicts resolved by `choice`. Applied only when every line
// parses, every section lies at the database key, at a point or one level
// below a point, every point's key can be read back, it holds a name and
// three coordinates as strings, its name and comment fit a record and its
// coordinates are numbers, so that the list shows each point it brings;
// otherwise the store is unchanged. A point with a coordinate outside +-1e8 m is left out.
// The choice is given for every conflict, so one that comes between the
// steps is met as chosen too.
std::optional<RefPointsImportError> importRefPointsFile(const platform::RegStore& store, const std::string& path,
                                                        RefPointsConflictChoice choice);

}  // namespace shell
