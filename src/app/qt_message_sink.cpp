#include "app/qt_message_sink.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

#include "app/dialog_parts.h"

namespace app {

namespace {

QMessageBox::Icon boxIcon(platform::MessageIcon icon) {
    switch (icon) {
        case platform::MessageIcon::Information: return QMessageBox::Information;
        case platform::MessageIcon::Exclamation: return QMessageBox::Warning;
        case platform::MessageIcon::Stop: return QMessageBox::Critical;
        case platform::MessageIcon::Question: return QMessageBox::Question;
        case platform::MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}


}  // namespace

QtMessageSink::QtMessageSink(QObject* parent) : QObject(parent) {}

void QtMessageSink::show(std::string_view text, std::string_view caption) {
    showWithIcon(text, caption, platform::MessageIcon::None);
}

void QtMessageSink::showWithIcon(std::string_view text, std::string_view caption, platform::MessageIcon icon) {
    if (QThread::currentThread() == thread()) {
        runBox(fromView(text), fromView(caption), icon, false);
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, boxText = fromView(text), boxCaption = fromView(caption), icon] {
            runBox(boxText, boxCaption, icon, false);
        },
        Qt::QueuedConnection);
}

platform::MessageAnswer QtMessageSink::ask(std::string_view text, std::string_view caption,
                                           platform::MessageIcon icon) {
    return onUiThread(text, caption, icon, true);
}

platform::MessageAnswer QtMessageSink::askWithDefault(std::string_view text, std::string_view caption,
                                                      platform::MessageIcon icon,
                                                      platform::DefaultButton defaultButton) {
    return onUiThread(text, caption, icon, true, defaultButton);
}

platform::MessageAnswer QtMessageSink::onUiThread(std::string_view text, std::string_view caption,
                                                  platform::MessageIcon icon, bool question,
                                                  platform::DefaultButton defaultButton) {
    const QString boxText = fromView(text);
    const QString boxCaption = fromView(caption);
    if (QThread::currentThread() == thread()) return runBox(boxText, boxCaption, icon, question, defaultButton);
    platform::MessageAnswer answer = platform::MessageAnswer::Cancel;
    QMetaObject::invokeMethod(
        this, [&] { answer = runBox(boxText, boxCaption, icon, question, defaultButton); },
        Qt::BlockingQueuedConnection);
    return answer;
}

platform::MessageAnswer QtMessageSink::runBox(const QString& text, const QString& caption, platform::MessageIcon icon,
                                              bool question, platform::DefaultButton defaultButton) {
    QWidget* parent = QApplication::activeModalWidget();
    if (parent == nullptr) parent = QApplication::activeWindow();
    QMessageBox box(boxIcon(icon), caption, text, question ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok,
                    parent);
    box.setDefaultButton(question && defaultButton == platform::DefaultButton::Cancel ? QMessageBox::Cancel
                                                                                       : QMessageBox::Ok);
    if (question) box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok ? platform::MessageAnswer::Ok : platform::MessageAnswer::Cancel;
}

}  // namespace app
