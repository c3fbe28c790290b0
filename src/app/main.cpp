// Skarvelin: the application, its records, the main window shown maximised,
// and the New Project dialog half a second after start.

#include <QApplication>

#include <unistd.h>

#include <optional>

#include "app/application.h"
#include "app/home_folder.h"
#include "app/qt_message_sink.h"
#include "platform/message_sink.h"
#include "platform/vector_state.h"

int main(int argc, char** argv) {
    // The HTML pages run in Qt WebEngine: contexts shared before the
    // application exists, and no Chromium sandbox for root, which it refuses.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication application(argc, argv);
    platform::clearUpperVectorState();  // see vector_state.h: Qt's start-up leaves it set
    QApplication::setApplicationName(QStringLiteral("Skarvelin"));
    app::QtMessageSink messages;
    platform::ScopedMessageSink sinkScope(messages);

    // Without its home folder the program does not start.
    app::ResourceFileIo files;
    const std::optional<std::string> home = app::createHomeFolder(files);
    if (!home) return 1;

    app::SkarvelinWindow window;
    window.setHomeFolder(*home);
    window.start();
    const int status = application.exec();
    window.close();
    return status;
}
