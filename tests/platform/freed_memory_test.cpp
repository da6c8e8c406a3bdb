// The background freeing thread: frees run off the thread that hands them over, in the order
// handed over, and the wait returns once every one ran.
#include "platform/freed_memory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

TEST(FreeInBackground, FreesRunInOrderOffTheCallingThreadAndTheWaitSeesThemAll)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex lock;
    std::vector<int> order;
    std::atomic<bool> onCaller{false};
    struct Counted {
        Counted(std::vector<int>& o, std::mutex& l, int i) : order(o), lock(l), id(i) {}
        ~Counted()
        {
            std::lock_guard<std::mutex> hold(lock);
            order.push_back(id);
        }
        std::vector<int>& order;
        std::mutex& lock;
        int id;
    };
    for (int i = 0; i < 100; ++i) {
        if (i % 2 == 0) {
            DeleteInBackground(std::make_unique<Counted>(order, lock, i));
        } else {
            FreeInBackground([&, i] {
                if (std::this_thread::get_id() == caller) onCaller = true;
                std::lock_guard<std::mutex> hold(lock);
                order.push_back(i);
            });
        }
    }
    DeleteInBackground(std::unique_ptr<Counted>());  // nothing to free
    WaitForBackgroundFrees();
    std::lock_guard<std::mutex> hold(lock);
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], i);
    EXPECT_FALSE(onCaller);
}

}  // namespace
