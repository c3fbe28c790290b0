// Skarvelin: the application, its records, the main window shown maximised,
// and the New Project dialog half a second after start.

#include <QApplication>

#include "app/application.h"
#include "app/home_folder.h"
#include "app/qt_message_sink.h"
#include "platform/message_sink.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Skarvelin"));
    app::QtMessageSink messages;
    platform::ScopedMessageSink sinkScope(messages);

    // Without its home folder the program does not start.
    app::ResourceFileIo files;
    if (!app::createHomeFolder(files)) return 1;

    app::SkarvelinWindow window;
    window.start();
    const int status = application.exec();
    window.close();
    return status;
}
