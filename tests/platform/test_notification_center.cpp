/*
 * Drives one notification centre per test: observers are stored under an owner pointer, a name and
 * an optional sender, and a post runs the matching blocks before it returns, on the thread that
 * posted. The owner can be the address of a plain variable, which serves as a key for removal, or
 * a QObject, whose deletion also drops its observers. Removal has to take effect even in the
 * middle of a delivery.
 */
#include "platform/NotificationCenter.h"

#include <QObject>
#include <gtest/gtest.h>

#include <thread>

using zv::NotificationCenter;
using zv::NotificationEvent;

TEST(NotificationCenter, DeliversInRegistrationOrderWithUserInfoAndSenderFilter) {
    NotificationCenter c;
    std::vector<QString> calls;
    int owner = 0;
    int senderA = 0;
    int senderB = 0;
    c.addObserver(&owner, "N", [&](const NotificationEvent& e) { calls.push_back("1:" + e.userInfo["k"].toString()); });
    c.addObserver(&owner, "N", [&](const NotificationEvent&) { calls.push_back("2:a-only"); }, &senderA);
    c.addObserver(&owner, "Other", [&](const NotificationEvent&) { calls.push_back("other"); });
    c.addObserver(&owner, "N", [&](const NotificationEvent&) { calls.push_back("3"); });

    // senderB fails the second observer's filter and "Other" is a different name, so only the
    // first and third blocks run.
    c.postNotification("N", &senderB, {{"k", "v"}});
    EXPECT_EQ(calls, (std::vector<QString>{"1:v", "3"}));
    calls.clear();
    // Without user info the lookup of "k" gives an invalid QVariant, whose text is empty: hence
    // "1:".
    c.postNotification("N", &senderA);
    EXPECT_EQ(calls, (std::vector<QString>{"1:", "2:a-only", "3"}));
}

TEST(NotificationCenter, ObserverRemovedDuringDeliveryIsNotCalledAfterwards) {
    NotificationCenter c;
    int owner1 = 0;
    int owner2 = 0;
    int secondCalls = 0;
    c.addObserver(&owner1, "N", [&](const NotificationEvent&) { c.removeObserver(&owner2); });
    c.addObserver(&owner2, "N", [&](const NotificationEvent&) { ++secondCalls; });
    c.postNotification("N");
    c.postNotification("N");
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(c.observerCount(), 1u);
}

TEST(NotificationCenter, DestroyedQObjectOwnerIsRemoved) {
    NotificationCenter c;
    int calls = 0;
    auto* owner = new QObject;
    // Deleting the owner inside a delivery stops its observer that comes later in the same delivery.
    c.addObserver(static_cast<const void*>(nullptr), "N", [&](const NotificationEvent&) {
        // The second post runs this block again; owner is null by then, and deleting null does
        // nothing.
        delete owner;
        owner = nullptr;
    });
    c.addObserver(owner, "N", [&](const NotificationEvent&) { ++calls; });
    auto* owner2 = new QObject;
    c.addObserver(owner2, "N", [&](const NotificationEvent&) { ++calls; });
    delete owner2;
    c.postNotification("N");
    c.postNotification("N");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(c.observerCount(), 1u);
}

TEST(NotificationCenter, RemoveByOwnerAndNameAndPostFromAnotherThread) {
    NotificationCenter c;
    int owner = 0;
    std::atomic<int> a{0};
    std::atomic<int> b{0};
    std::thread::id deliveredOn;
    c.addObserver(&owner, "A", [&](const NotificationEvent&) {
        ++a;
        deliveredOn = std::this_thread::get_id();
    });
    c.addObserver(&owner, "B", [&](const NotificationEvent&) { ++b; });
    c.removeObserver(&owner, "B");
    std::thread::id poster;
    std::thread t([&] {
        poster = std::this_thread::get_id();
        c.postNotification("A");
        c.postNotification("B");
    });
    t.join();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    // The plain thread ids can be compared without a lock because join() has already ordered them
    // before this read.
    EXPECT_EQ(deliveredOn, poster);
}
