#pragma once
// The program's home folder under the user's data folder, with the
// "Resources" and "kml" subfolders, and the working files written into it
// from the program's resources at a start where they are missing or differ. Paths are the file system's
// bytes.

#include <QByteArray>

#include <cstddef>
#include <optional>
#include <string>

namespace app {

inline constexpr int kMarkerResourceId = 20000;
inline constexpr int kGuardedResourceId = 20001;

// The bytes of a resource of the program, none for an unknown id.
std::optional<QByteArray> programResource(int id);

// File access of the resource writer; tests put a failing one in its place.
class ResourceFileIo {
public:
    virtual ~ResourceFileIo() = default;
    virtual bool existsForReading(const std::string& path);
    // The file's bytes; none when it cannot be read or holds more than
    // maxBytes.
    virtual std::optional<QByteArray> read(const std::string& path, std::size_t maxBytes);
    enum class WriteResult { Written, CannotOpen, Failed };
    // Writes the file beside its name and renames it over (an old file
    // stays whole on failure). CannotOpen for an existing file that may not
    // be written (read-only) or a file that cannot be made; Failed when the
    // write itself did not complete. `reason` names the file and the
    // system's reason of a failure.
    virtual WriteResult write(const std::string& path, const QByteArray& bytes, std::string& reason);
};

// Writes a resource into folder/name. An existing file that already holds
// the resource's bytes is left as it is, unwritten (a start on a full disk or
// in a read-only folder needs no write); one that cannot be opened for
// writing stays as it is (true); a write that fails once the file is open is
// a failure. `reason` says why a failure failed.
bool writeResourceFile(int id, const std::string& name, const std::string& folder, ResourceFileIo& io,
                       std::string& reason);

// Makes the home folder and its subfolders and writes "marker.png"; shows
// the failure's message (naming the folder or file, the variable its path
// came from and the reason) and answers none on failure.
std::optional<std::string> createHomeFolder(ResourceFileIo& io);

}  // namespace app
