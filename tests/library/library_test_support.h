/*
 * Collects notifications from the default center, so that a test can check which ones were posted,
 * in what order and how often.
 */
#pragma once

#include <QString>
#include <QStringList>

#include "platform/NotificationCenter.h"

#include <algorithm>
#include <vector>

// Records every notification of the given names while it lives.
struct PostedNotifications {
    std::vector<zv::NotificationEvent> events;
    // Only its address matters, as the key for adding and removing the observers. The callbacks
    // also capture this, so the recorder must not be copied or moved while it lives.
    int owner = 0;
    explicit PostedNotifications(const QStringList& names) {
        for (const QString& n : names) {
            zv::NotificationCenter::defaultCenter().addObserver(&owner, n, [this](const zv::NotificationEvent& e) {
                events.push_back(e);
            });
        }
    }
    ~PostedNotifications() { zv::NotificationCenter::defaultCenter().removeObserver(&owner); }
    std::vector<zv::NotificationEvent> named(const QString& name) const {
        std::vector<zv::NotificationEvent> out;
        std::copy_if(events.begin(), events.end(), std::back_inserter(out), [&](const auto& e) { return e.name == name; });
        return out;
    }
    int count(const QString& name) const { return static_cast<int>(named(name).size()); }
};
