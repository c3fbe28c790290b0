#include "app/desktop_opener.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "reports/kml_export.h"

namespace app {

bool DesktopFileOpener::open(std::string_view path) {
    // The URL carries the path's bytes percent-encoded, whatever their encoding.
    return QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(reports::fileUrl(path))));
}

}  // namespace app
