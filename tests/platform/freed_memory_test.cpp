// The background freeing thread: frees run off the thread that hands them over, in the order
// handed over, and the wait returns once every one ran. Memory freed goes back to the system
// each time it is handed back, whatever an earlier hand-back gave. A scope's guard hands the
// lists it names to the thread.
#include "platform/freed_memory.h"

#include "geometry/ol_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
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

// What a scope leaves in the lists and owners its guard names is freed on the freeing thread,
// every element once; what was handed on before the scope ended is not touched.
TEST(FreeLeftInBackground, FreesWhatTheListsAndOwnersStillHoldOffTheCallingThreadOnce)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> freed{0};
    std::atomic<bool> onCaller{false};
    struct Counted : OL_Object {
        Counted(std::atomic<int>& f, std::atomic<bool>& o, std::thread::id c) : freed(f), onCaller(o), caller(c) {}
        ~Counted() override
        {
            if (std::this_thread::get_id() == caller) onCaller = true;
            ++freed;
        }
        std::atomic<int>& freed;
        std::atomic<bool>& onCaller;
        std::thread::id caller;
    };
    const auto counted = [&] { return new Counted(freed, onCaller, caller); };
    OL_List kept;
    {
        OL_List left, empty, handedOn;
        auto owned = std::unique_ptr<Counted>(counted());
        std::unique_ptr<Counted> none;
        const FreeLeftInBackground leftOver(left, empty, handedOn, owned, none);
        for (int i = 0; i < 1000; ++i) left.AddTail(counted());
        for (int i = 0; i < 10; ++i) handedOn.AddTail(counted());
        kept.Append(&handedOn);
    }
    WaitForBackgroundFrees();
    EXPECT_EQ(freed.load(), 1001);
    EXPECT_FALSE(onCaller.load());
    EXPECT_EQ(kept.Count(), 10);
    kept.Clear();
    EXPECT_EQ(freed.load(), 1011);
}

// The resident size of this process, MB.
double ResidentMb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return -1.0;
}

// A block of mb megabytes, every page of it written.
std::unique_ptr<char[]> TouchedBlock(size_t mb)
{
    auto block = std::make_unique<char[]>(mb << 20);
    std::memset(block.get(), 1, mb << 20);
    return block;
}

// The allocator may hand back a larger run of pages than a step asks for and count the rest
// against the next asks: a hand-back after a large one must still give back what was freed
// since, not stop at the first step that the allocator counted against the earlier one.
TEST(ReleaseFreedMemory, EachHandBackGivesBackWhatWasFreedSinceTheLast)
{
    const double start = ResidentMb();
    ASSERT_GT(start, 0.0);
    TouchedBlock(512).reset();
    ReleaseFreedMemory();
    EXPECT_LT(ResidentMb(), start + 64.0);
    for (int k = 0; k < 3; ++k) {
        TouchedBlock(300).reset();
        ReleaseFreedMemory();
        EXPECT_LT(ResidentMb(), start + 64.0) << "hand-back " << k;
    }
}

}  // namespace
