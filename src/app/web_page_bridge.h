#pragma once
// The object that a hosted page's isolated script world reaches through the
// web channel: it hears that the channel is up and which bound element was
// clicked. The page's own scripts run in another world and never see it.

#include <QObject>
#include <QString>

namespace app {

class WebPageBridge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Called by the page's isolated world.
    Q_INVOKABLE void ready() { Q_EMIT channelReady(); }
    Q_INVOKABLE void clicked(const QString& id) { Q_EMIT elementClicked(id); }

Q_SIGNALS:
    void channelReady();
    void elementClicked(const QString& id);
    // A bound click's handler has run.
    void clickHandled(const QString& id);
};

}  // namespace app
