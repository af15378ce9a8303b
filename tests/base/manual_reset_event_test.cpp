#include "base/manual_reset_event.h"

#include <gtest/gtest.h>

#include <thread>

namespace qrx {
namespace {

TEST(ManualResetEvent, StaysSetForEveryWaiterUntilReset) {
    ManualResetEvent event;
    EXPECT_FALSE(event.wait(0));
    event.set();
    EXPECT_TRUE(event.wait(0));
    EXPECT_TRUE(event.wait(0));  // not consumed by a wait
    event.reset();
    EXPECT_FALSE(event.isSet());
    EXPECT_TRUE(ManualResetEvent(true).wait(0));
}

TEST(ManualResetEvent, SetFromAnotherThreadReleasesAWaiter) {
    ManualResetEvent ready, done;
    bool released = false;
    std::thread waiter([&] {
        ready.set();
        // A long limit: the set below releases the wait, not the time-out.
        released = done.wait(60000);
    });
    ASSERT_TRUE(ready.wait(60000));
    done.set();
    waiter.join();
    EXPECT_TRUE(released);
}

}  // namespace
}  // namespace qrx
