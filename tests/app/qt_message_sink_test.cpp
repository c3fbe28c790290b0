#include "app/qt_message_sink.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

namespace app {
namespace {

struct SeenBox {
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool onUiThread = false;
};

// Answers the next message box by pressing `button`, and notes what it showed.
class BoxAnswerer {
public:
    BoxAnswerer(QMessageBox::StandardButton button, const char* picture = nullptr) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this, button, picture] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            timer_.stop();
            seen = {box->text(), box->windowTitle(), box->icon(), box->standardButtons(),
                    box->thread() == QApplication::instance()->thread()};
            if (picture) {
                QDir().mkpath(SKARVELIN_TEST_OUTPUT_DIR);
                box->grab().save(QStringLiteral(SKARVELIN_TEST_OUTPUT_DIR) + "/" + picture);
            }
            box->button(button)->click();
        });
        timer_.start();
    }
    SeenBox seen;

private:
    QTimer timer_;
};

TEST(QtMessageSink, BoxesOnTheUserInterfaceThread) {
    QtMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    {
        BoxAnswerer answerer(QMessageBox::Cancel, "question_box.png");
        EXPECT_EQ(platform::askOkCancel("Previously uploaded data will be lost.\nWould you like to continue?", "Info"),
                  platform::MessageAnswer::Cancel);
        EXPECT_EQ(answerer.seen.title, "Info");
        EXPECT_EQ(answerer.seen.icon, QMessageBox::Question);
        EXPECT_EQ(answerer.seen.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    }
    {
        BoxAnswerer answerer(QMessageBox::Ok);
        EXPECT_EQ(platform::askOkCancel("Continue?", "Info"), platform::MessageAnswer::Ok);
    }
    struct Case {
        platform::MessageIcon icon;
        QMessageBox::Icon shown;
    };
    const Case cases[] = {{platform::MessageIcon::Stop, QMessageBox::Critical},
                          {platform::MessageIcon::Exclamation, QMessageBox::Warning},
                          {platform::MessageIcon::Information, QMessageBox::Information},
                          {platform::MessageIcon::None, QMessageBox::NoIcon}};
    for (const Case& c : cases) {
        BoxAnswerer answerer(QMessageBox::Ok);
        platform::showMessage("No FILE selected :(", "Error", c.icon);
        EXPECT_EQ(answerer.seen.text, "No FILE selected :(");
        EXPECT_EQ(answerer.seen.icon, c.shown);
        EXPECT_EQ(answerer.seen.buttons, QMessageBox::Ok);
    }
}

// From another thread the box still opens on the user-interface thread and
// the caller waits for the answer.
TEST(QtMessageSink, QuestionFromAnotherThreadWaitsForTheAnswer) {
    QtMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    BoxAnswerer answerer(QMessageBox::Ok);
    QEventLoop loop;
    std::atomic<int> answer{-1};
    std::thread worker([&] {
        answer = static_cast<int>(platform::askOkCancel("Go on?", "Info"));
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);  // a hang, not a slow machine
    loop.exec();
    worker.join();
    EXPECT_EQ(answer.load(), static_cast<int>(platform::MessageAnswer::Ok));
    EXPECT_EQ(answerer.seen.text, "Go on?");
    EXPECT_TRUE(answerer.seen.onUiThread);
}

}  // namespace
}  // namespace app
