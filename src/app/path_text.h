#pragma once
// File names between the file system and the widgets: the system's bytes
// travel unchanged, Qt's text shows them (QFile::encodeName and decodeName).
// Names that are not UTF-8 text (a Latin-1 "café", the bytes FF FE) do not
// come back from Qt's text unchanged: a box that was given such a path keeps
// its bytes while it still shows it. Qt's file dialogs do not list such
// names at all: the dialogs say which ones they leave out.

#include <QString>

#include <string>
#include <string_view>
#include <vector>

class QFileDialog;

namespace app {

std::string pathBytes(const QString& path);
QString pathText(std::string_view path);

// True when Qt's text of the path gives its bytes back unchanged.
bool pathSurvivesText(std::string_view path);

// The path of a box that shows `shown` and was last given `given`: the
// given bytes while the box still shows them, else the bytes of its text.
std::string pathFromBox(const QString& shown, const std::string& given);

// The names in the folder that Qt's text cannot carry, sorted; none when
// the folder cannot be read.
std::vector<std::string> unusableNames(const std::string& folder);

// The note under a file dialog about the names of its folder that it cannot
// list; empty when there are none.
QString unusableNamesNote(const std::vector<std::string>& names);

// Puts the note under the dialog and keeps it up to date as the user moves
// from folder to folder.
void noteUnusableNames(QFileDialog& dialog);

}  // namespace app
