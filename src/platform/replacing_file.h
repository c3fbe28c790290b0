#pragma once
// A file written beside its final name and renamed over it once all of it
// has reached the disk. A failure part-way (a full disk, a write error)
// leaves the file of that name as it was, or no file at all, and no partial
// file beside it. Failures read "<path>: <the system's reason>", naming the
// file the caller asked for; when the temporary file cannot be made they
// name the folder it goes in: "<path>: can't write beside it in <folder>:
// <reason>".

#include <optional>
#include <string>
#include <string_view>

namespace platform {

class ReplacingFile {
public:
    // Creates a temporary file of a new, unique name in the folder of
    // `path` (no existing file is touched). A path that names a symbolic
    // link writes the file it points to and keeps the link; a path that
    // names a folder, a device or another special file is refused, and so
    // is a file the user made read-only (readOnlyFileProblem), at the start
    // and again at commit.
    explicit ReplacingFile(std::string path);
    // The same with a fixed temporary name, replaced when present: for a
    // file the program keeps for itself. Through a link the temporary file
    // takes that name beside the file the link points to.
    ReplacingFile(std::string path, std::string temporaryPath);
    // A temporary file that was not renamed is removed.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    const std::string& path() const { return path_; }
    const std::string& temporaryPath() const { return temporary_; }
    // Empty while nothing failed.
    const std::string& error() const { return error_; }
    bool failed() const { return !error_.empty(); }

    // The new file takes the permissions (and, where allowed, the owner) of
    // `file`, as a copy of it should; a file replaced gives its own at once.
    // False when there is no such file or no temporary file.
    bool takePermissionsOf(const std::string& file);

    // Appends bytes to the temporary file; false after any failure.
    bool write(std::string_view bytes);

    // Flushes the bytes to the disk, then renames the temporary file over
    // the path. None on success; else the reason, the temporary file gone
    // and the file of the path as it was.
    std::optional<std::string> commit();

    // As commit, but only when no file of the name `path` exists yet (which
    // need not be the name the file was made for, in the same folder).
    enum class NewName : unsigned char { Taken, Exists, Failed };
    NewName commitAsNew(const std::string& path);

    // For tests: the rename step of commit (std::rename by default).
    using RenameFunction = int (*)(const char* from, const char* to);
    void setRenameFunction(RenameFunction rename) { rename_ = rename; }

private:
    void fail(const std::string& path, int error);
    void failCreating(int error, std::string_view fixedName);
    bool prepareTarget();
    bool refuseReadOnlyTarget();
    void openFixed();
    void openUnique();
    bool flushAndClose();
    void removeTemporary();

    std::string path_;    // as the caller named it, for messages
    std::string target_;  // the file replaced: the path, or where its link points
    std::string temporary_;
    std::string error_;
    int fd_ = -1;
    bool created_ = false;  // the temporary file is ours to remove
    RenameFunction rename_ = nullptr;
};

// The file a path names through any links: where the last link points,
// also when nothing is there; the path itself when it is no link. None for
// a chain of links too long to follow (a loop).
std::optional<std::string> fileBehindLinks(const std::string& path);

// Why an existing regular file is not replaced: the user made it read-only
// (its owner's write bit is off, whoever runs the program, root too, whose
// access() would not look at it; for a user who is not its owner also what
// access() says). "<file>: the file is read-only (its write permission is
// off); it is not replaced"; none for a writable file or no file.
std::optional<std::string> readOnlyFileProblem(const std::string& file);

// Writes `bytes` as the whole new content of the file at `path` through a
// ReplacingFile. None, or the reason ("<path>: <reason>").
std::optional<std::string> replaceFile(const std::string& path, std::string_view bytes);

}  // namespace platform
