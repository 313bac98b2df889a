#pragma once

#include <QObject>

class QLocalServer;

// A window-tree probe for the real-window journey tests, off unless ZV_TEST_PROBE names a local
// socket. A test asks on it where widgets and menu items are on screen (by object name, class or
// menu identifier) and what they show, so that its X input lands where a user's would without
// pixel positions written into the test. It only reads the window tree; it never acts.
class ZVTestProbe : public QObject {
    Q_OBJECT
public:
    // Starts listening when the environment asks for it; returns null otherwise.
    static ZVTestProbe* startIfRequested(QObject* parent);

    // One request line ("widgets <selector>", "windows", "focus", "at <x> <y>", "clips", "drag", "undo") to one
    // JSON line.
    static QByteArray answer(const QByteArray& request);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ZVTestProbe(QObject* parent);
    QLocalServer* server_ = nullptr;
};
