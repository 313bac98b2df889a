#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <vector>

class QLocalServer;

// One editor per user and configuration: the first process listens on a local socket that only
// its user can reach; a later one hands its files over (absolute paths) and ends.
class ZVSingleInstance : public QObject {
    Q_OBJECT
public:
    // `key` tells editors of different configurations apart (tests run their own).
    explicit ZVSingleInstance(const QString& key = QString(), QObject* parent = nullptr);
    ~ZVSingleInstance() override;

    // The socket name for a key: per user, per configuration folder.
    static QString serverName(const QString& key);

    // Hands `files` to a running editor; true when one took them (this process should then end).
    bool handOver(const QStringList& files, int timeoutMs = 2000) const;
    // Becomes the running editor: files handed over later reach `receiver` on the main thread (an
    // empty list asks to bring the editor to the front), one hand-over at a time, in the order they
    // came. False when the socket cannot be made.
    bool listen(std::function<void(const QStringList&)> receiver);

private:
    void deliver(const QStringList& files);

    QString name_;
    QLocalServer* server_ = nullptr;
    std::function<void(const QStringList&)> receiver_;
    std::vector<QStringList> pending_;
    bool delivering_ = false;
};
