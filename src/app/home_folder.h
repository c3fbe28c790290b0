#pragma once
// The program's home folder under the user's data folder, with the
// "Resources" and "kml" subfolders, and the working files written into it
// from the program's resources at every start.

#include <QByteArray>
#include <QString>

#include <optional>

namespace app {

inline constexpr int kMarkerResourceId = 20000;
inline constexpr int kGuardedResourceId = 20001;

// $XDG_DATA_HOME, or $HOME/.local/share; an empty or relative XDG_DATA_HOME
// is ignored, as the XDG base-directory rules say. None without either.
std::optional<QString> userDataFolder();

// The bytes of a resource of the program, none for an unknown id.
std::optional<QByteArray> programResource(int id);

// File access of the resource writer; tests put a failing one in its place.
class ResourceFileIo {
public:
    virtual ~ResourceFileIo() = default;
    virtual bool existsForReading(const QString& path);
    virtual std::optional<QByteArray> read(const QString& path);
    enum class WriteResult { Written, CannotOpen, Failed };
    // Creates or overwrites the file; Failed when it opened but the write or
    // the close did not complete.
    virtual WriteResult write(const QString& path, const QByteArray& bytes);
};

// Writes a resource into folder/name. An existing file that cannot be opened
// for writing stays as it is (true); a write that fails once the file is
// open is a failure. Resource 20001 leaves a file with its own MD5 digest
// untouched.
bool writeResourceFile(int id, const QString& name, const QString& folder, ResourceFileIo& io);

// Makes the home folder and its subfolders and writes "marker.png"; shows
// the failure's message and answers none on failure.
std::optional<QString> createHomeFolder(ResourceFileIo& io);

}  // namespace app
