#include "app/home_folder.h"

#include <QFile>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/message_sink.h"
#include "platform/replacing_file.h"
#include "platform/user_folders.h"

// The resources are compiled into a static library: register them by name.
static void initProgramResources() {
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(page_assets);
}

namespace app {

std::optional<QByteArray> programResource(int id) {
    if (id != kMarkerResourceId) return std::nullopt;
    static const bool registered = (initProgramResources(), true);
    (void)registered;
    QFile f(QStringLiteral(":/marker.png"));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = f.readAll();
    if (bytes.isEmpty()) return std::nullopt;
    return bytes;
}

bool ResourceFileIo::existsForReading(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(path), ec) && ::access(path.c_str(), R_OK) == 0;
}

std::optional<QByteArray> ResourceFileIo::read(const std::string& path, std::size_t maxBytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(maxBytes + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) return std::nullopt;
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got > maxBytes) return std::nullopt;
    bytes.resize(got);
    return QByteArray::fromStdString(bytes);
}

ResourceFileIo::WriteResult ResourceFileIo::write(const std::string& path, const QByteArray& bytes,
                                                  std::string& reason) {
    // A read-only file is left as it is, as writing it in place would.
    if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0) {
        reason = path + ": " + std::strerror(errno);
        return WriteResult::CannotOpen;
    }
    platform::ReplacingFile file(path);
    if (file.failed()) {
        reason = file.error();
        return WriteResult::CannotOpen;
    }
    file.write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (const std::optional<std::string> failure = file.commit()) {
        reason = *failure;
        return WriteResult::Failed;
    }
    return WriteResult::Written;
}

bool writeResourceFile(int id, const std::string& name, const std::string& folder, ResourceFileIo& io,
                       std::string& reason) {
    const std::optional<QByteArray> bytes = programResource(id);
    if (!bytes) {
        reason = "resource " + std::to_string(id) + " is not in the program";
        return false;
    }
    const std::string path = folder + "/" + name;
    if (io.existsForReading(path)) {
        // A file that holds the resource already needs no write: a full disk
        // or a read-only folder does not stop the start.
        const std::optional<QByteArray> old = io.read(path, static_cast<std::size_t>(bytes->size()));
        if (old && *old == *bytes) return true;
        // A file that cannot be opened for writing (read-only) stays as it is.
        return io.write(path, *bytes, reason) != ResourceFileIo::WriteResult::Failed;
    }
    return io.write(path, *bytes, reason) == ResourceFileIo::WriteResult::Written;
}

std::optional<std::string> createHomeFolder(ResourceFileIo& io) {
    const platform::HomeFolders folders = platform::makeHomeFolders();
    if (!folders.home) {
        platform::showMessage(folders.message, "", platform::MessageIcon::Stop);
        return std::nullopt;
    }
    const std::string resources = *folders.home + "/" + std::string(platform::kResourcesFolderName);
    std::string reason;
    if (!writeResourceFile(kMarkerResourceId, std::string(platform::kMarkerFileName), resources, io, reason)) {
        platform::showMessage("FATAL ERROR: Can't restore MARKER.PNG component\n" + reason, "Info",
                              platform::MessageIcon::Stop);
        return std::nullopt;
    }
    return folders.home;
}

}  // namespace app
