#include "platform/user_folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace platform {

namespace {

// What a variable holds that makes it unusable: unset or not absolute.
std::string unusable(const char* name, const char* value) {
    if (value == nullptr || value[0] == '\0') return std::string(name) + " is not set";
    return std::string(name) + " is not an absolute path (" + value + ")";
}

// "<quoted text>\n<folder> (from <variable>): <reason>".
std::string folderMessage(std::string_view text, const std::string& folder, const std::string& variable,
                          const std::string& reason) {
    return std::string(text) + "\n" + folder + " (from " + variable + "): " + reason;
}

}  // namespace

DataFolderLookup lookUpUserDataFolder() {
    DataFolderLookup lookup;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        lookup.path = std::string(xdg);
        lookup.variable = "XDG_DATA_HOME";
        return lookup;
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        lookup.path = std::string(home) + "/.local/share";
        lookup.variable = "HOME";
        return lookup;
    }
    lookup.problem = unusable("XDG_DATA_HOME", xdg) + " and " + unusable("HOME", home);
    return lookup;
}

std::optional<std::string> userDataFolder() { return lookUpUserDataFolder().path; }

std::string noDataFolderMessage(const DataFolderLookup& lookup) {
    return std::string(kNoDataFolderText) + "\n" + lookup.problem;
}

std::optional<std::string> makeFolder(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::status(fs::path(path), ec);
    if (fs::exists(st)) {
        if (fs::is_directory(st)) return std::nullopt;
        return std::string(std::strerror(ENOTDIR));
    }
    fs::create_directories(fs::path(path), ec);
    if (ec) return ec.message();
    return std::nullopt;
}

HomeFolders makeHomeFolders() {
    HomeFolders result;
    const DataFolderLookup data = lookUpUserDataFolder();
    if (!data.path) {
        result.message = noDataFolderMessage(data);
        return result;
    }
    if (const std::optional<std::string> reason = makeFolder(*data.path)) {
        result.message = folderMessage(kDataFolderErrorText, *data.path, data.variable, *reason);
        return result;
    }
    const std::string home = *data.path + "/" + std::string(kHomeFolderName);
    if (const std::optional<std::string> reason = makeFolder(home)) {
        result.message = folderMessage(kHomeFolderErrorText, home, data.variable, *reason);
        return result;
    }
    for (const std::string_view sub : {kResourcesFolderName, kKmlFolderName}) {
        const std::string folder = home + "/" + std::string(sub);
        if (const std::optional<std::string> reason = makeFolder(folder)) {
            result.message = folderMessage(kSubFolderErrorText, folder, data.variable, *reason);
            return result;
        }
    }
    result.home = home;
    return result;
}

}  // namespace platform
