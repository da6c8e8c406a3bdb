// ForEachIndexRun: the runs cover the indices once each, in runs of consecutive indices of
// about equal length and at least the least length asked for. RunShapeRuns on the kept
// workers: calls from several threads, calls from within a run, failures and stops.
#include "plotmodel/shape_runs.h"

#include "plotmodel/plot_shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

TEST(ForEachIndexRun, RunsCoverTheIndicesOnceInRunsOfTheLeastLengthOrMore)
{
    struct Case {
        size_t count, minPerRun;
        int threads;
    } cases[] = {
        {0, 16, 4}, {1, 16, 4}, {31, 16, 4}, {32, 16, 4}, {1000, 16, 1}, {1000, 16, 3}, {1000, 1, 8}, {100003, 64, 8},
    };
    for (const Case& c : cases) {
        std::mutex lock;
        std::vector<std::pair<size_t, size_t>> runs;
        ForEachIndexRun(c.count, c.minPerRun, c.threads, [&](size_t from, size_t to) {
            std::lock_guard<std::mutex> hold(lock);
            runs.emplace_back(from, to);
        });
        std::sort(runs.begin(), runs.end());
        ASSERT_FALSE(runs.empty()) << c.count;
        EXPECT_EQ(runs.front().first, 0u) << c.count;
        EXPECT_EQ(runs.back().second, c.count) << c.count;
        size_t shortest = c.count, longest = 0;
        for (size_t k = 0; k < runs.size(); ++k) {
            if (k > 0) {
                EXPECT_EQ(runs[k].first, runs[k - 1].second) << c.count << ", run " << k;
            }
            shortest = std::min(shortest, runs[k].second - runs[k].first);
            longest = std::max(longest, runs[k].second - runs[k].first);
        }
        if (runs.size() > 1) {
            EXPECT_GE(shortest, c.minPerRun) << c.count;
        }
        EXPECT_LE(longest, shortest + 1) << c.count;
        EXPECT_LE(runs.size(), static_cast<size_t>(RunsForThreads(c.threads))) << c.count;
    }
}

// The sum of r over the runs of one call, counted on the workers.
int64_t SumOfRuns(int runs, int threads)
{
    std::atomic<int64_t> sum{0};
    EXPECT_TRUE(RunShapeRuns(runs, threads, [&](int r, ShapeRunControl&) { sum += r; }, {}));
    return sum.load();
}

TEST(RunShapeRuns, CallsFromSeveralThreadsAndFromWithinARunAllFinish)
{
    // Side by side from two threads, many times.
    std::vector<std::thread> callers;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 2; ++t)
        callers.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
                if (SumOfRuns(32, 8) != 32 * 31 / 2) ++wrong;
        });
    for (std::thread& t : callers) t.join();
    EXPECT_EQ(wrong.load(), 0);

    // A run that hands out runs itself runs them on its own thread, whatever the workers do.
    std::atomic<int64_t> inner{0};
    std::atomic<int> elsewhere{0};
    EXPECT_TRUE(RunShapeRuns(16, 8, [&](int, ShapeRunControl&) {
        const std::thread::id outer = std::this_thread::get_id();
        RunShapeRuns(4, 8, [&](int r, ShapeRunControl&) {
            inner += r;
            if (std::this_thread::get_id() != outer) ++elsewhere;
        }, {});
    }, {}));
    EXPECT_EQ(inner.load(), 16 * (0 + 1 + 2 + 3));
    EXPECT_EQ(elsewhere.load(), 0);
}

TEST(RunShapeRuns, AFailureOrAStopEndsTheCallAndTheWorkersServeTheNextOne)
{
    EXPECT_THROW(RunShapeRuns(64, 8, [](int r, ShapeRunControl&) {
        if (r == 5) throw std::runtime_error("run 5");
    }, {}), std::runtime_error);
    EXPECT_EQ(SumOfRuns(32, 8), 32 * 31 / 2);

    // Stopped at the first poll after the start, long before the runs could all be done.
    std::atomic<int> ran{0};
    int polls = 0;
    EXPECT_FALSE(RunShapeRuns(2000, 4, [&](int, ShapeRunControl& control) {
        if (!control.Next()) return;
        ++ran;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }, [&](int64_t) { return ++polls < 2; }));
    EXPECT_EQ(polls, 2);
    EXPECT_LT(ran.load(), 2000);
    EXPECT_EQ(SumOfRuns(32, 8), 32 * 31 / 2);
}

TEST(CalAreaInRuns, GivesTheBoundsOfOnePassOverTheList)
{
    // Shapes spread over the plane, every fifth without points, in enough of them for runs.
    const auto build = [](PlotShapeList& list) {
        for (int i = 0; i < 1000; ++i) {
            auto* s = new PlotShape;
            if (i % 5 != 0) {
                s->AddPoint(static_cast<float>((i * 37) % 2000 - 900), static_cast<float>((i * 91) % 1500 - 700), 1);
                s->AddPointAtLastPl(static_cast<float>((i * 53) % 2100 - 1000), static_cast<float>(i % 300));
            }
            list.AddTail(s);
        }
    };
    PlotShapeList once;
    build(once);
    const CArea want = once.CalArea(1);
    for (int threads : {1, 3, 8}) {
        PlotShapeList list;
        build(list);
        EXPECT_EQ(CalAreaInRuns(list, threads), want) << threads;
        EXPECT_EQ(list.GetArea(), want) << threads;
        for (PlotShape *a = list.HeadShape(), *b = once.HeadShape(); a && b; a = list.ShapeAfter(a), b = once.ShapeAfter(b)) {
            ASSERT_EQ(a->GetArea(), b->GetArea()) << threads;
        }
    }
    // Each shape is given to before first: the bounds are those of the moved shapes.
    PlotShapeList moved;
    build(moved);
    const CArea got = CalAreaInRuns(moved, 8, [](PlotShape& s) { s.Move(10.0f, -5.0f); });
    EXPECT_EQ(got, CArea(want.xmin + 10, want.ymin - 5, want.xmax + 10, want.ymax - 5));
    PlotShapeList empty;
    EXPECT_EQ(CalAreaInRuns(empty, 8), CArea());
}

// SplitIntoRuns moves the list's shapes, in order, into runs that share the points: none for
// an empty list, one for a short one, equal runs for equal shapes (renamed on the workers when
// many), a long shape's weight felt by the runs around it.
TEST(SplitIntoRuns, MovesTheShapesInOrderIntoRunsThatShareThePoints)
{
    struct Case {
        const char* name;
        int shapes;
        int longAt;  // the shape of many points, or -1
        int runs;
        std::vector<int> sizes;  // expected run sizes; empty: only order and ownership checked
    };
    const Case cases[] = {
        {"empty", 0, -1, 8, {}},
        {"short", 63, -1, 8, {63}},
        {"equal shapes", 40000, -1, 8, {5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000}},
        {"one long shape", 2000, 700, 4, {}},
        {"a long shape first", 2000, 0, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlotShapeList list;
        std::vector<PlotShape*> made;
        for (int i = 0; i < c.shapes; ++i) {
            auto* s = new PlotShape;
            s->AddPoint(static_cast<float>(i), 0.0f, 1);
            for (int k = 1; k < (i == c.longAt ? 100000 : 2); ++k) s->AddPointAtLastPl(static_cast<float>(i), static_cast<float>(k));
            list.AddTail(s);
            made.push_back(s);
        }
        auto runs = SplitIntoRuns(list, c.runs);
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(runs.empty(), c.shapes == 0);
        std::vector<PlotShape*> joined;
        std::vector<int> sizes;
        for (const auto& run : runs) {
            EXPECT_GT(run->Count(), 0);
            sizes.push_back(run->Count());
            for (PlotShape* s = run->HeadShape(); s; s = run->ShapeAfter(s)) {
                EXPECT_EQ(s->GetStoredIn(), run.get());
                joined.push_back(s);
            }
        }
        EXPECT_EQ(joined, made);
        if (!c.sizes.empty()) {
            EXPECT_EQ(sizes, c.sizes);
        }
        if (c.longAt >= 0) {
            // The long shape fills its run's share: the run ends with it, and the short shapes
            // after it share the other runs.
            const PlotShape* longShape = made[static_cast<size_t>(c.longAt)];
            const auto& holder = *std::find_if(runs.begin(), runs.end(), [&](const auto& run) {
                return longShape->GetStoredIn() == run.get();
            });
            EXPECT_EQ(holder->GetTail(), longShape);
            EXPECT_GE(sizes.size(), 2u);
        }
        list.AddTail(new PlotShape);
        EXPECT_EQ(list.Count(), 1);
    }
}

// JoinRuns puts the runs' shapes after what the list holds, in run order, whether the runs are
// few and short (joined here) or long (renamed on the workers), and whatever runs are empty.
TEST(JoinRuns, JoinsTheRunsInOrderAfterTheList)
{
    struct Case {
        const char* name;
        int before;
        std::vector<int> runSizes;
    };
    const Case cases[] = {
        {"one run into an empty list", 0, {5}},
        {"empty runs around one", 0, {0, 7, 0}},
        {"short runs behind shapes", 3, {2, 0, 4}},
        {"long runs into an empty list", 0, {20000, 0, 15000, 1}},
        {"long runs behind shapes", 2, {1, 30000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlotShapeList list;
        int next = 0;
        const auto shape = [&next] {
            auto* s = new PlotShape;
            s->AddPoint(static_cast<float>(next++), 0.0f, 1);
            return s;
        };
        for (int i = 0; i < c.before; ++i) list.AddTail(shape());
        std::vector<std::unique_ptr<PlotShapeList>> runs;
        for (int size : c.runSizes) {
            runs.push_back(std::make_unique<PlotShapeList>());
            for (int i = 0; i < size; ++i) runs.back()->AddTail(shape());
        }
        runs.push_back(nullptr);
        JoinRuns(runs, list);
        ASSERT_EQ(list.Count(), next);
        int want = 0;
        for (PlotShape* s = list.HeadShape(); s; s = list.ShapeAfter(s)) {
            ASSERT_EQ(s->Start().x, static_cast<float>(want));
            ++want;
            ASSERT_EQ(s->GetStoredIn(), &list);
        }
        for (const auto& run : runs) {
            if (run) {
                EXPECT_EQ(run->Count(), 0);
            }
        }
    }
}

// PartitionInRuns moves every shape, in order, to the list its tag names, behind what that
// list held, with the bounds of what each list took; the same for any thread count, for a few
// shapes and for enough to be relinked in many parts, for lists that take none or all; a null
// list frees its shapes, handed back in order.
TEST(PartitionInRuns, MovesTheShapesInOrderToTheirListsWithTheirBounds)
{
    struct Case {
        const char* name;
        int shapes;
        int lists;
        int held;  // shapes each target holds before
        int (*tag)(int i, int lists);
        int freeing = -1;  // the tag whose list is null
    };
    const Case cases[] = {
        {"none", 0, 2, 1, [](int i, int lists) { return i % lists; }},
        {"a few, turn by turn", 7, 3, 0, [](int i, int lists) { return i % lists; }},
        {"many, in stretches", 70000, 3, 2, [](int i, int lists) { return (i / 1000 + i / 7) % lists; }},
        {"many, all to the last", 30000, 4, 1, [](int, int lists) { return lists - 1; }},
        {"many, every third freed", 20000, 2, 1, [](int i, int) { return i % 3 == 0 ? 1 : 0; }, 1},
    };
    for (const Case& c : cases) {
        for (int threads : {1, 4}) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            PlotShapeList list;
            for (int i = 0; i < c.shapes; ++i) {
                auto* s = new PlotShape;
                s->AddPoint(static_cast<float>(i), static_cast<float>(-i), 1);
                list.AddTail(s);
            }
            std::vector<std::unique_ptr<PlotShapeList>> targets;
            std::vector<PlotShapeList*> into;
            for (int l = 0; l < c.lists; ++l) {
                targets.push_back(std::make_unique<PlotShapeList>());
                for (int h = 0; h < c.held; ++h) {
                    auto* s = new PlotShape;
                    s->AddPoint(-1.0f, 0.0f, 1);
                    targets.back()->AddTail(s);
                }
                into.push_back(l == c.freeing ? nullptr : targets.back().get());
            }
            std::vector<PlotShape*> freed;
            const std::vector<CArea> bounds =
                PartitionInRuns(list, into.data(), into.size(), threads, [&c](PlotShape& s) -> size_t {
                    s.CalArea();
                    return static_cast<size_t>(c.tag(static_cast<int>(s.Start().x), c.lists));
                }, &freed);
            EXPECT_EQ(list.Count(), 0);
            EXPECT_EQ(list.HeadShape(), nullptr);
            ASSERT_EQ(bounds.size(), static_cast<size_t>(c.lists));
            int moved = 0;
            for (int l = 0; l < c.lists; ++l) {
                PlotShapeList& target = *targets[static_cast<size_t>(l)];
                std::vector<int> want;
                for (int i = 0; i < c.shapes; ++i)
                    if (c.tag(i, c.lists) == l) want.push_back(i);
                if (l == c.freeing) {
                    ASSERT_EQ(freed.size(), want.size());
                    for (size_t k = 0; k < want.size(); ++k) {
                        ASSERT_EQ(freed[k]->Start().x, static_cast<float>(want[k]));
                        ASSERT_EQ(freed[k]->GetStoredIn(), nullptr);
                        // A freed shape can join a list again.
                        ASSERT_EQ(target.AddTail(freed[k]), 1);
                    }
                    moved += static_cast<int>(want.size());
                    continue;
                }
                ASSERT_EQ(target.Count(), c.held + static_cast<int>(want.size())) << l;
                CArea box;
                box.MakeInvalid();
                size_t k = 0;
                int seen = 0;
                for (PlotShape* s = target.HeadShape(); s; s = target.ShapeAfter(s), ++seen) {
                    ASSERT_EQ(s->GetStoredIn(), &target);
                    if (seen < c.held) continue;
                    ASSERT_LT(k, want.size());
                    ASSERT_EQ(s->Start().x, static_cast<float>(want[k++]));
                    box.Merge(s->GetArea());
                }
                EXPECT_EQ(seen, target.Count());
                EXPECT_EQ(k, want.size());
                // Walked back from the tail, the links agree.
                int back = 0;
                for (OL_Object* o = target.GetTail(); o; o = target.GetPres(o)) ++back;
                EXPECT_EQ(back, target.Count());
                EXPECT_EQ(bounds[static_cast<size_t>(l)], box) << l;
                moved += static_cast<int>(want.size());
            }
            EXPECT_EQ(moved, c.shapes);
            if (c.freeing < 0) {
                EXPECT_TRUE(freed.empty());
            }
        }
    }
}

}  // namespace
