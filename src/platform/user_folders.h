#pragma once
// The user's data folder and the program's home folder in it, with its
// "Resources" and "kml" subfolders (made at start-up). Paths are the file
// system's bytes as the environment gives them.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::string_view kHomeFolderName = "Skarvelin";
inline constexpr std::string_view kResourcesFolderName = "Resources";
inline constexpr std::string_view kKmlFolderName = "kml";
inline constexpr std::string_view kMarkerFileName = "marker.png";

inline constexpr std::string_view kNoDataFolderText = "FATAL ERROR. Can't find the user's data folder";
inline constexpr std::string_view kDataFolderErrorText = "FATAL ERROR. Can't create or open the user's data folder";
inline constexpr std::string_view kHomeFolderErrorText = "FATAL ERROR. Can't create or open 'Skarvelin' home directory";
inline constexpr std::string_view kSubFolderErrorText = "FATAL ERROR. Can't create or open home sub-directories";

// The user's data folder and the variable its path came from, or why there
// is none.
struct DataFolderLookup {
    std::optional<std::string> path;
    std::string variable;  // "XDG_DATA_HOME", or "HOME" for $HOME/.local/share
    std::string problem;   // without a path: what the two variables hold
};

// $XDG_DATA_HOME, or $HOME/.local/share; an empty or relative XDG_DATA_HOME
// is ignored, as the XDG base-directory rules say. None without either.
DataFolderLookup lookUpUserDataFolder();
std::optional<std::string> userDataFolder();

// kNoDataFolderText and what the variables hold, on a line of its own.
std::string noDataFolderMessage(const DataFolderLookup& lookup);

// Makes the folder and the missing folders above it; one that exists is used
// as it is. None, or the system's reason ("Not a directory" for a file in
// its place).
std::optional<std::string> makeFolder(const std::string& path);

// The data folder (made when missing), the home folder in it and its
// subfolders. The home folder's path, or the message: which folder failed,
// the variable its path came from and the reason, on a line below the
// quoted text.
struct HomeFolders {
    std::optional<std::string> home;
    std::string message;
};
HomeFolders makeHomeFolders();

}  // namespace platform
