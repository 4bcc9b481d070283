/*
 * Checks that a pump with a 50 ms interval runs queued Qt events on its first call, holds them
 * back on an early second call and runs them once the interval has passed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <QCoreApplication>
#include <QTimer>

#include "main/EventPump.h"

namespace {

TEST(EventPump, LetsEventsThroughAtMostOncePerInterval)
{
    TEventPump pump(std::chrono::milliseconds(50));
    int fired = 0;
    auto post = [&] { QTimer::singleShot(0, [&] { ++fired; }); };
    post();
    pump.Pump(true);  // the first point always lets them through
    EXPECT_EQ(fired, 1);
    post();
    pump.Pump();  // too soon
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(pump.Due());
    // The second post is still queued, so the next pump can run it.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_TRUE(pump.Due());
    pump.Pump();
    EXPECT_EQ(fired, 2);
}

}  // namespace
