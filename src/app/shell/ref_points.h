#pragma once
// The reference-point database: named Earth-centred points kept in the
// registry store, one subkey per point under the database key, with the
// string values "name", "x", "y", "z" ("%.6f", metres) and "txt". Read
// whole into rows and records, added to and deleted from with the store's
// save, written to a REGEDIT4 file and merged back from one.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/shell/shell_records.h"
#include "model/fixed_text.h"
#include "platform/reg_store.h"

namespace shell {

inline constexpr std::string_view kRefPointsKeyPath = "HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPointsDB2";

// One reference point in memory.
struct RefPointRecord {
    model::FixedText<32> name{};  // at most 31 bytes
    model::f64 x = 0;             // Earth-centred WGS-84 metres of the antenna's L1 phase centre
    model::f64 y = 0;
    model::f64 z = 0;
    model::FixedText<64> comment{};  // at most 63 bytes
};

// Index into the point array; none selected.
inline constexpr i32 kNoRefPoint = -1;

// Longest name and comment (bytes of UTF-8) a point may have, and the
// longest subkey name and value text a reload reads.
inline constexpr std::size_t kRefPointNameMax = 31;
inline constexpr std::size_t kRefPointCommentMax = 63;
inline constexpr std::size_t kRefPointTextReadMax = 254;

// One row of the list: "Name", "X", "Y", "Z", "Comment" as stored, and the
// index of its point.
struct RefPointRow {
    std::array<std::string, 5> columns;
    i32 point = kNoRefPoint;
};

// The database as a reload reads it: the points in the registry's order,
// each with its row and the subkey it was read from.
struct RefPointList {
    std::vector<RefPointRow> rows;
    std::vector<RefPointRecord> points;
    std::vector<std::string> keyNames;
};

// Every subkey of the database key whose name is at most 254 bytes and whose
// "name", "x", "y" and "z" are string values of at most 254 bytes; the
// others are not listed.
// The comment is what "txt" holds (cut at a character boundary to 254
// bytes), empty when it is lost or not a string. Longer names and comments
// are cut at a character boundary in the record. A damaged store gives the
// points of the lines that could be read; an unreadable store or a missing
// key gives an empty list.
RefPointList readRefPoints(const platform::RegStore& store);

// Why the stored point under `keyName` is not listed ("it has no \"z\"
// value"); none when a reload lists it or there is no such key.
std::optional<std::string> refPointUnlistedReason(const platform::RegDocument& store, std::string_view keyName);

// A stored point that a reload does not list, or lists without its comment.
struct RefPointFault {
    std::string point;     // its name when it can be read, else its key name
    std::size_t line = 0;  // its key's first line in the text read; 0 when unknown
    std::string reason;    // why it is not listed; empty for a lost comment
};
struct RefPointFaults {
    static constexpr std::size_t kListed = 8;
    // In line order, the first kListed of each; the counts go on past them.
    std::vector<RefPointFault> unlisted, commentLost;
    std::size_t unlistedCount = 0, commentLostCount = 0;
};
// The points of the store that are not listed, and when asked the points
// listed without their comment (a "txt" that is missing or not a string).
RefPointFaults findRefPointFaults(const platform::RegDocument& store, bool withLostComments);
// The fault of the point under that key, its line found; none when it is listed.
std::optional<RefPointFault> refPointFault(const platform::RegDocument& store, std::string_view keyName);

// The record of stored texts: a coordinate read whole, else as far as it is
// a number (no number reads 0).
RefPointRecord refPointFromTexts(std::string_view name, std::string_view x, std::string_view y, std::string_view z,
                                 std::string_view comment);

// A point's name is any text a record holds, typed or imported. Its key is
// the name, with the characters a key name cannot hold ('\\', '[', ']') as '_'.
std::string refPointKeyName(std::string_view name);

// The names the database's points take: each point's key and its stored
// "name", letter case ignored. Add New and the import ask it the same
// question: does a point of this name, under this key, meet one of them?
class RefPointNames {
public:
    explicit RefPointNames(const platform::RegDocument& store);

    struct Meeting {
        std::string taken;    // the key or name met, as spelt there
        bool ofName = false;  // the point's name met it; else its key
        std::string key;      // the stored point's key name
    };
    // Every stored point met, each once: the one whose key is the key, then
    // those whose key is the name, then those whose name is the name (an
    // empty name is no name), each group in the order of their keys. Empty
    // when the name is free.
    std::vector<Meeting> meetings(std::string_view name, std::string_view keyName) const;
    // The first of them; none when the name is free.
    std::optional<Meeting> meets(std::string_view name, std::string_view keyName) const;

private:
    using NameSet = std::unordered_set<std::string, platform::RegNameHash, platform::RegNameEqual>;
    NameSet keys_;
    // A stored name and the key it is stored under; a name may be given twice.
    std::unordered_multimap<std::string, std::string, platform::RegNameHash, platform::RegNameEqual> names_;
};

// A change of the database saves the whole store; a damaged one is first
// kept beside (the store's save). `failure` names the file and the reason.
enum class RefPointAdd : u8 { Added, NameExists, SaveFailed };
struct RefPointAddResult {
    RefPointAdd outcome = RefPointAdd::SaveFailed;
    std::string failure;
    // NameExists: the point holding the name when the list does not show it.
    std::optional<RefPointFault> unlisted;
};
// Adds the point as a new subkey named by its key name, unless its name is
// taken (RefPointNames). The coordinates are stored with "%.6f".
RefPointAddResult addRefPoint(const platform::RegStore& store, const RefPointRecord& point);

// Gone: the store holds no point under that key now (another window
// deleted it); nothing is written.
enum class RefPointDelete : u8 { Deleted, Gone, KeyMissing, DeleteFailed };
struct RefPointDeleteResult {
    RefPointDelete outcome = RefPointDelete::DeleteFailed;
    std::string failure;
};
// Deletes the database's subkey of that name (the one a row was read from).
RefPointDeleteResult deleteRefPoint(const platform::RegStore& store, std::string_view keyName);

// The REGEDIT4 text of the list's points (CR LF lines): the header and an
// empty line, then per point the line of the key it was read from, the five
// values and two empty lines. Backslashes and double quotes in names and
// comments are escaped. The key, not the name, places a point, so an import
// gives back every point in its order whatever its name (blanks, brackets,
// letter case, names given twice); for a point added here the key is its name.
std::string refPointsFileText(const RefPointList& list);

// Writes the text beside the file and renames it over (an old export stays
// whole when that fails). None, or the reason with the path.
std::optional<std::string> writeRefPointsFile(const std::string& path, std::string_view text);

}  // namespace shell
