#pragma once
// The program's registry: a typed key/value store kept in one REGEDIT4 text
// file. Keys are found by path ("HKEY_CURRENT_USER\Software\..."), values by
// name, both without regard to letter case and through hash indexes, so a
// store of many thousand keys reads and writes in linear time; a value is a
// DWORD, a string, or another type kept as it stands. The file is UTF-8 and
// written with CR LF; LF or CR LF are read. A damaged file gives every line
// that parses, and is kept beside before a save replaces it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

// Letter case ignored (ASCII letters; other bytes compared as they are).
bool regNamesEqual(std::string_view a, std::string_view b);

// Hash and equality of key paths and value names with letter case ignored.
// The hashes are not noexcept: the tables then keep each entry's hash
// instead of hashing names again while they search.
struct RegNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const;
};
struct RegNameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return regNamesEqual(a, b); }
};
// The same for a value's place: its key's position in the document and its name.
struct RegSlotHash {
    using is_transparent = void;
    template <class Name>
    std::size_t operator()(const std::pair<std::size_t, Name>& slot) const {
        const std::size_t h = RegNameHash{}(slot.second);
        return h ^ (slot.first + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2));
    }
};
struct RegSlotEqual {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const std::pair<std::size_t, A>& a, const std::pair<std::size_t, B>& b) const noexcept {
        return a.first == b.first && regNamesEqual(a.second, b.second);
    }
};

// Answers of value reads; the numbers are the registry's own.
enum class RegStatus : std::uint32_t {
    Ok = 0,
    NotFound = 2,      // no such key or value
    AccessDenied = 5,  // a key that still has subkeys cannot be deleted
    InvalidData = 13,  // the value has another type
    MoreData = 234,    // the value does not fit the caller's room
};

enum class RegType : std::uint8_t { Dword, String, Other };

struct RegValue {
    std::string name;  // as written; "" is the key's default value ("@")
    RegType type = RegType::Other;
    std::uint32_t dword = 0;
    // String: the text without its escapes. Other: everything after "=" as
    // it stands, continuation lines joined by CR LF.
    std::string data;
};

// One "[...]" section with its values and comment lines in file order.
struct RegKey {
    struct Entry {
        bool comment = false;
        std::string commentText;  // the whole line, ";" included
        RegValue value;
        std::size_t line = 0;  // 1-based line of a parsed text; 0 when set later
    };
    std::string path;
    std::vector<Entry> entries;
    std::size_t line = 0;  // the section's first line in a parsed text
};

struct RegParseResult;
struct RegLenientRead;
namespace storefile {
class StoreLock;
}
struct RegTextReader;

// The lines of a REGEDIT4 text as the strict reader takes them: split at LF,
// a CR before it dropped.
std::vector<std::string_view> splitRegLines(std::string_view text);

// The image of a store file.
class RegDocument {
public:
    // Parses a REGEDIT4 text whole or not at all; a UTF-8 byte order mark is
    // skipped.
    static RegParseResult parse(std::string_view text);
    // Reads every line of a REGEDIT4 text that parses and notes the others:
    // a value is kept only when no line between its key line and it is
    // bad: a bad line takes every line after it up to the next whole key
    // line along, a key line that is bad or names a key met before its
    // whole section, and a section that holds one value name twice is left
    // out whole; lines may also end with a CR
    // alone, and a dword on a last line without its line end needs all
    // eight digits (the line may be cut).
    static RegLenientRead parseLenient(std::string_view text);
    // The REGEDIT4 text with CR LF line ends.
    std::string text() const;
    // Its length in bytes, without writing it.
    std::size_t textBytes() const;
    // The bytes the text gives one key's section: its line, its values (and
    // its comments when asked) and the empty line after it.
    static std::size_t sectionBytes(const RegKey& key, bool withComments = true);

    bool hasKey(std::string_view path) const;
    const RegValue* findValue(std::string_view path, std::string_view name) const;
    // The value's line in the parsed text; 0 when absent or set later.
    std::size_t valueLine(std::string_view path, std::string_view name) const;
    // Ok and the value; NotFound; InvalidData for a value that is not a DWORD.
    RegStatus readDword(std::string_view path, std::string_view name, std::uint32_t& out) const;
    // Ok and the text; NotFound; InvalidData for a value that is not a
    // string; MoreData for a text longer than maxBytes.
    RegStatus readString(std::string_view path, std::string_view name, std::string& out, std::size_t maxBytes) const;

    // Creates the key (and nothing above it) when it is absent.
    void createKey(std::string_view path);
    // Creates the key and every missing key above it below the root
    // ("HKEY_CURRENT_USER\Software", ...). False when the path cannot stand
    // in the file.
    bool createKeyWithParents(std::string_view path);
    // A key exists when it has a section or a key below it has one.
    bool keyExists(std::string_view path) const;
    // The names of the key's direct subkeys in the registry's order: sorted
    // by their upper-case forms, so letter case is ignored.
    std::vector<std::string> subkeyNames(std::string_view path) const;
    // Deletes a key without subkeys: NotFound when it does not exist,
    // AccessDenied while it has subkeys.
    RegStatus deleteKey(std::string_view path);
    // Every key and value of `other` enters this document (keys with their
    // parents), values replacing their namesakes; comments stay behind.
    // A document moved in gives its values up instead of copying them.
    void merge(RegDocument other);
    // Sets a value, creating key and value as needed; a value of the same
    // name keeps its place. False, with nothing changed, when the path, name
    // or text cannot stand in the file (a line break, a zero byte, bytes
    // that are not UTF-8, or "]" in a path).
    bool setDword(std::string_view path, std::string_view name, std::uint32_t value);
    bool setString(std::string_view path, std::string_view name, std::string_view text);

    // True when both are copies of one document that neither changed since.
    bool sameCopy(const RegDocument& other) const { return data_ == other.data_; }

    const std::vector<std::string>& headerComments() const { return data().headerComments; }
    const std::vector<RegKey>& keys() const { return data().keys; }

private:
    friend struct RegTextReader;
    friend class RegStore;

    // Every key and value takes the line the text gives it, as a parse of
    // that text would.
    void numberAsWritten();

    // The key's position in keys_; none when absent.
    std::optional<std::size_t> keyAt(std::string_view path) const;
    // Appends a key known to be absent; its position.
    std::size_t addKey(std::string_view path, std::size_t line);
    // The key's position, appended when absent.
    std::size_t keyPosition(std::string_view path, std::size_t line);
    // The value's position in the entries of the key at `key`; none when absent.
    std::optional<std::size_t> valueAt(std::size_t key, std::string_view name) const;
    // Appends a value or comment, indexing the key's values once it holds many.
    void appendEntry(std::size_t key, RegKey::Entry entry);
    void indexValue(std::size_t key, std::size_t entry);
    // A key without entries takes the merged values of its namesake.
    void takeEntries(std::size_t key, std::vector<RegKey::Entry> entries);
    // Replaces the value of the same name in place or appends it.
    void putValue(std::size_t key, RegValue value, std::size_t line);
    bool setValue(std::string_view path, RegValue value);
    // After keys were removed: every position anew.
    void rebuildIndexes();
    // Removes the last key, which no key below it needs.
    void dropLastKey();

    // Path -> position in keys; (key position, value name) -> position in
    // its entries, for keys of more than kScannedEntries entries (a few
    // entries are scanned faster than hashed).
    static constexpr std::size_t kScannedEntries = 8;
    struct Data {
        std::vector<std::string> headerComments;  // comment lines before the first key
        std::vector<RegKey> keys;
        std::unordered_map<std::string, std::size_t, RegNameHash, RegNameEqual> keyIndex;
        std::unordered_map<std::pair<std::size_t, std::string>, std::size_t, RegSlotHash, RegSlotEqual> valueIndex;
    };
    // Copies share the data until one of them changes (a store of many
    // thousand keys is read far more often than changed); none: empty.
    std::shared_ptr<Data> data_;
    const Data& data() const;
    // The data to change, this copy's own.
    Data& own();
};

struct RegParseResult {
    std::optional<RegDocument> document;  // empty when the text does not parse
    std::size_t errorLine = 0;            // 1-based
    std::string error;
};

// A line of a store text that was left out, or read with a remark.
struct RegLineProblem {
    std::size_t line = 0;  // 1-based
    std::string reason;
};

// A section left out whole, its values with it: its key line could not be
// read, it names a key of a section met before (in any letter case), it
// holds one value name twice (two sections run together), or it is what
// follows a damaged line up to the next whole key line, so that none of its
// values can join another key.
struct RegLeftOutSection {
    std::size_t firstLine = 0;  // 1-based: the key line, or the damaged line
    std::size_t lastLine = 0;   // its last line that is not blank
    // The key path as far as it can be read: bytes that are not UTF-8 and
    // control bytes shown as "?", the brackets dropped. After a damaged
    // line: the path of a key line joined to its end, else empty.
    std::string path;
    bool afterDamage = false;  // the lines after a damaged line, of no known key
    std::string reason;
    std::size_t repeatsLine = 0;     // a key met before: that section's line
    bool otherCase = false;          // ... written there in another letter case
    bool bothLeftOut = false;        // ... whose section holds other values and is left out too
    std::size_t writtenAgainOn = 0;  // the first section of a key written again there with other values
    // Its value lines that can be read (name, and the text of a string).
    std::vector<RegValue> values;
    // The text of the value of that name, when one was read as a string.
    const std::string* text(std::string_view name) const;
};

struct RegLenientRead {
    // The problems listed, in line order; the count goes on past them.
    static constexpr std::size_t kListedProblems = 8;

    RegDocument document;  // every line that parses
    std::vector<RegLineProblem> problems;
    std::size_t problemCount = 0;
    std::size_t linesLeftOut = 0;
    std::vector<RegLeftOutSection> sectionsLeftOut;  // in line order; their lines count in linesLeftOut
    bool whole() const { return problemCount == 0; }
};

// The value reads and writes of the settings, by key path.
inline RegStatus readRegDword(const RegDocument& document, std::string_view keyPath, std::string_view name,
                              std::uint32_t& out) {
    return document.readDword(keyPath, name, out);
}
// Ok, or InvalidData when the name cannot stand in the file.
inline RegStatus writeRegDword(RegDocument& document, std::string_view keyPath, std::string_view name,
                               std::uint32_t value) {
    return document.setDword(keyPath, name, value) ? RegStatus::Ok : RegStatus::InvalidData;
}

// The largest store text, as a save writes it (CR LF line ends): no longer
// one is written unless it is shorter than the text the file holds, so that
// deleting brings a store back. A file read in whose text would be longer
// (LF line ends, or written by hand) still shows what it holds.
inline constexpr std::size_t kRegStoreMaxBytes = std::size_t{64} << 20;

// The store file: $XDG_CONFIG_HOME/Skarvelin/registry.reg, with $HOME/.config
// when XDG_CONFIG_HOME is unset or not absolute; none without a usable HOME.
std::optional<std::string> defaultRegStorePath();

// What a change made under the store's lock asks of it.
enum class RegChange : std::uint8_t {
    Save,       // the document is written
    Unchanged,  // nothing was changed; nothing is written
    Abandoned,  // the document may have been changed but is not written
};

// Several windows (processes) may share the file, as they share a registry:
// every change takes an exclusive lock (flock on "<file>.lock" beside the
// real file, whatever link or folder link names it),
// reads the file as it stands, makes its change and replaces the file
// through a temporary file of a unique name, so no change is lost and no
// reader sees a part of a file. A lock held longer than the lock wait (a
// stopped window) ends the change unwritten. The temporary files of killed
// saves are removed by the next change, or by a load when no change runs.
// A whole file read is kept parsed while the file stays the same (device,
// inode, size and modification time).
class RegStore {
public:
    enum class State : std::uint8_t {
        Missing,
        Loaded,
        Damaged,     // read in part: the document holds every line that parsed
        Unreadable,  // the file exists but cannot be read; a save refuses to replace it
    };
    struct Load {
        State state = State::Missing;
        RegDocument document;  // empty when Missing or Unreadable
        std::string error;     // the file and why it could not be read whole (its first problem)
        // Damaged: the lines left out or read with a remark.
        std::vector<RegLineProblem> problems;
        std::size_t problemCount = 0;
        std::size_t linesLeftOut = 0;
        // Damaged: the sections left out whole; the file kept beside before
        // a save holds them (a save never writes their values under another key).
        std::vector<RegLeftOutSection> sectionsLeftOut;
        // A save first keeps the file as it stands at keepPath (set for a
        // damaged file; a caller may ask it of another). Empty keepPath
        // while asked: no free name beside the file, and the save refuses.
        bool keepBeforeSave = false;
        std::string keepPath;
    };

    // `folderOrigin` says how the folder was found ("$XDG_CONFIG_HOME/Skarvelin"),
    // for messages; empty for a folder given as it is.
    explicit RegStore(std::string path, std::string folderOrigin = {})
        : path_(std::move(path)), folderOrigin_(std::move(folderOrigin)) {}

    const std::string& path() const { return path_; }
    const std::string& folderOrigin() const { return folderOrigin_; }
    // The store's real file: the links of the file and of its folders
    // resolved, so that every name of one store gives the same file.
    std::string realPath() const;
    // The file every change locks, beside the real file: one store has one
    // lock whatever name reaches it.
    std::string lockPath() const { return realPath() + ".lock"; }
    // Where a save would keep the file as it stands: registry.reg.bak, else
    // registry.reg.2.bak, .3.bak ..., the first name that is free or that
    // already holds the same bytes; empty when none is, or without a file.
    std::string keepPath() const;

    // Reads the file and every line of it that parses; a missing file is an
    // empty store.
    Load load() const;

    // The change of one action: under the lock, `change` is given the file
    // as it stands and says whether to write it. A file that could not be
    // read is not replaced, nor one whose write permission is off, nor one
    // with a new text over kRegStoreMaxBytes that is not shorter than the
    // text it holds; a lock not had within the lock wait writes nothing; a damaged
    // file (or one the change asks to keep) is first kept beside. None when
    // it was written or not asked to be; else the reason, naming the file,
    // and the file as it was.
    std::optional<std::string> update(const std::function<RegChange(Load&)>& change) const;

    // Writes `load.document` whole over the file, as update does (the old
    // file kept first when `load` asks).
    std::optional<std::string> save(const Load& load) const;
    // The same for a document made without a load: the file is read first
    // to learn whether it must be kept.
    std::optional<std::string> save(const RegDocument& document) const;

    // Why a save could not write into the store's folder now (the folder,
    // or the first one above it that exists, and the reason); none when it can.
    std::optional<std::string> folderProblem() const;

    // For tests: the rename step (std::rename by default).
    using RenameFunction = int (*)(const char* from, const char* to);
    void setRenameFunction(RenameFunction rename) { rename_ = rename; }

    // How long a change waits for the lock another window (process) holds:
    // a stopped or hung one makes the change end with a message naming the
    // store, nothing written.
    static constexpr std::chrono::milliseconds kLockWait{5000};
    void setLockWait(std::chrono::milliseconds limit) { lockWait_ = limit; }
    std::chrono::milliseconds lockWait() const { return lockWait_; }
    // Where a change waits when the lock is not free at once: a window's
    // program runs `wait` off its window thread and keeps answering until
    // it returns. None: waited where the change is made.
    using LockWaitRunner = std::function<void(const std::function<void()>& wait)>;
    void setLockWaitRunner(LockWaitRunner run) { lockWaitRunner_ = std::move(run); }

private:
    // Reads the file; a whole one from the kept parse when unchanged (moved
    // out of it when `take`).
    Load read(bool take) const;
    // Removes the temporary files killed saves left; without the lock held,
    // only when it is free at once.
    void removeLeftTemporaries(bool lockHeld) const;
    // Waits for the lock (through the runner) up to the limit; the reason
    // when it is not held.
    std::optional<std::string> takeLock(storefile::StoreLock& lock) const;
    // The text's bytes as they stand where the limit may matter; else 0.
    std::size_t bytesNow(const Load& current) const;
    // `bytesBefore`: a text over the limit is written only when it is no longer.
    std::optional<std::string> saveDocument(const RegDocument& document, const Load& base,
                                            std::size_t bytesBefore) const;
    // The first free name beside the file, or one holding `bytes`.
    std::string keepPathFor(std::string_view bytes) const;
    std::optional<std::string> keepOldFile(std::string keepAt) const;
    // Writes the bytes beside `target` through a unique temporary name and
    // renames them over it; a new file takes the permissions of `copyOf`
    // unless it is empty.
    std::optional<std::string> writeReplacing(const std::string& target, std::string_view bytes,
                                              const std::string& copyOf) const;

    std::string path_;
    std::string folderOrigin_;
    RenameFunction rename_ = nullptr;
    std::chrono::milliseconds lockWait_ = kLockWait;
    LockWaitRunner lockWaitRunner_;
};

// The store at its default place, with the variable that placed it; a store
// with no path when neither XDG_CONFIG_HOME nor HOME is usable.
RegStore defaultRegStore();

}  // namespace platform
