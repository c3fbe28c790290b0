#include "app/path_text.h"

#include <QByteArray>
#include <QFile>

namespace app {

std::string pathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString pathText(std::string_view path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

bool pathSurvivesText(std::string_view path) { return pathBytes(pathText(path)) == path; }

std::string pathFromBox(const QString& shown, const std::string& given) {
    return shown == pathText(given) ? given : pathBytes(shown);
}

}  // namespace app
