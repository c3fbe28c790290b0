#include "app/path_text.h"

#include <QByteArray>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace app {

std::string pathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString pathText(std::string_view path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

bool pathSurvivesText(std::string_view path) { return pathBytes(pathText(path)) == path; }

std::string pathFromBox(const QString& shown, const std::string& given) {
    return shown == pathText(given) ? given : pathBytes(shown);
}

std::vector<std::string> unusableNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(std::filesystem::path(folder), ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!pathSurvivesText(name)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

QString unusableNamesNote(const std::vector<std::string>& names) {
    if (names.empty()) return {};
    // Shown as Latin-1, the likeliest older encoding; the note says so.
    QStringList shown;
    for (const std::string& name : names)
        shown << QLatin1Char('"') + QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())) +
                     QLatin1Char('"');
    return QStringLiteral(
               "Not listed: %1 name%2 of this folder %3 not UTF-8 text and can't be used here "
               "(read as Latin-1: %4). Rename %5 to open %5.")
        .arg(names.size())
        .arg(names.size() == 1 ? QString() : QStringLiteral("s"))
        .arg(names.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"))
        .arg(shown.join(QStringLiteral(", ")))
        .arg(names.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"));
}

void noteUnusableNames(QFileDialog& dialog) {
    auto* note = new QLabel(&dialog);
    note->setObjectName(QStringLiteral("unusableNamesNote"));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #a00000;"));
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(note, grid->rowCount(), 0, 1, grid->columnCount());
    const auto update = [note](const QString& folder) {
        const QString text = unusableNamesNote(unusableNames(pathBytes(folder)));
        note->setText(text);
        note->setVisible(!text.isEmpty());
    };
    QObject::connect(&dialog, &QFileDialog::directoryEntered, note, update);
    update(dialog.directory().absolutePath());
}

}  // namespace app
