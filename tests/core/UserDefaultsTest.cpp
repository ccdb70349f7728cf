/*
 * Tests InMemoryUserDefaults: each value keeps the kind it was written with, and concurrent writes
 * from several threads are all kept.
 */
#include "core/UserDefaults.h"

#include <gtest/gtest.h>
#include <thread>

using namespace paneprobe;

TEST(InMemoryUserDefaults, KeepsDataAndTextApart) {
    InMemoryUserDefaults defaults;
    // Holds zero and 0xFF bytes, so the round trip must keep raw bytes exactly rather than treat
    // them as text.
    const UserDefaults::Data bytes{'{', '}', 0, 0xFF};
    defaults.setData("data", bytes);
    defaults.setString("text", "{}");

    EXPECT_EQ(defaults.data("data"), bytes);
    // Reading a value as another kind yields nothing rather than converting it.
    EXPECT_FALSE(defaults.string("data"));
    EXPECT_EQ(defaults.string("text"), "{}");
    EXPECT_FALSE(defaults.data("text"));
    EXPECT_FALSE(defaults.object("missing"));
    EXPECT_FALSE(defaults.data("missing"));

    // Writing another kind replaces the value and its kind.
    defaults.setObject("data", 2.5);
    EXPECT_EQ(defaults.object("data"), UserDefaults::Object(2.5));
    EXPECT_FALSE(defaults.data("data"));

    defaults.removeObject("data");
    // Removing a key that is not there is a no-op and leaves other keys alone.
    defaults.removeObject("missing");
    EXPECT_FALSE(defaults.object("data"));
    EXPECT_EQ(defaults.string("text"), "{}");
}

TEST(InMemoryUserDefaults, ConcurrentWritersLoseNothing) {
    InMemoryUserDefaults defaults;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Four threads each write 500 keys named thread.index and read the next thread's keys, so
        // reads overlap writes on the same map.
        threads.emplace_back([&defaults, t] {
            for (int i = 0; i < 500; ++i) {
                std::string key = std::to_string(t) + "." + std::to_string(i);
                defaults.setObject(key, std::int64_t{i});
                defaults.object(std::to_string((t + 1) % 4) + "." + std::to_string(i));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // All 2000 keys must be present with their own values once every thread has joined.
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 500; ++i) {
            EXPECT_EQ(defaults.object(std::to_string(t) + "." + std::to_string(i)),
                      UserDefaults::Object(std::int64_t{i}));
        }
    }
}
