#pragma once
// The KML export of positions: each channel's drawn epochs over the zoom
// range as a folder of path segments coloured by position type and a folder
// of points with a small description table, written into a new numbered
// KML 2.2 file of the home folder's "kml" subfolder and opened with the
// program that the desktop associates with KML files (a globe viewer).
//
// The file is UTF-8 with CR LF line ends and numbers formatted without the
// locale; names from the project are XML-escaped and the marker icon is the
// file URL of the home folder's Resources/marker.png.

#include <optional>
#include <string>
#include <string_view>

#include "model/workspace.h"
#include "platform/file_opener.h"
#include "plot/zoom_window.h"

namespace reports {

inline constexpr std::string_view kKmlCaption = "Skarvelin";
inline constexpr std::string_view kKmlCreateErrorText = "ERROR. Can't create KML file.";
inline constexpr std::string_view kKmlFolderFullText =
    "ERROR. Can't create KML file.\nProbably it makes sense to clean 'KML' directory";
// The note of a file written that nothing opened, after "KML file written:",
// the file and an empty line.
inline constexpr std::string_view kKmlNotOpenedText =
    "No program on this computer opens KML files, so it was not opened.";
inline constexpr std::string_view kKmlNoteCaption = "Info";
inline constexpr int kMaxKmlCounter = 10000;

// "plrm_%03d.kml".
std::string kmlFileName(int counter);

// An absolute path as a file URL: "file://" and the path with every byte but
// the unreserved characters and "/" percent-encoded.
std::string fileUrl(std::string_view absolutePath);

// Writes the positions of the project's channels on rows [first, end) of the
// epoch index (held to its rows) into the first free name plrm_000.kml,
// plrm_001.kml, ... in <dataFolder>/Skarvelin/kml (written beside it and
// given the name only while no file has it: an existing file is never
// replaced), then asks the opener to open it. Every failure shows its
// message: no data folder (what XDG_DATA_HOME and HOME hold), no free name up to 10000, a file that cannot be
// made or written (with the file and the system's reason; no file is left
// and nothing is opened). When no program opens the file, a note names the
// file written, which stays.
// Answers the path of the complete file, none when none was written.
std::optional<std::string> exportKml(const model::Workspace& ws, plot::ZoomWindow rows,
                                     const std::optional<std::string>& dataFolder, platform::FileOpener* opener);

}  // namespace reports
