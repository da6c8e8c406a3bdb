// The end-point grid's look-up of the cells a tolerance square meets.
#include "preprocess/end_point_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace {

// Points on and around cell edges (the cells are 2·tol wide) and far out, each looked up from
// points on, beside and across those edges: every filed point within tol of the look-up is
// reported, and a look-up that is no finite point reports none.
TEST(EndPointGrid, NearWithinReportsEveryPointWithinTheTolerance)
{
    for (const float tol : {2.2f, 0.3f, 7.0f}) {
        EndPointGrid<size_t> grid(tol);
        const double cell = std::max(2.0 * tol, 1.0);
        std::vector<CFloatPoint> points;
        std::mt19937 random(7);
        std::uniform_real_distribution<double> jitter(-1.5 * tol, 1.5 * tol);
        for (int k = -6; k <= 6; ++k)
            for (int j = -6; j <= 6; ++j) {
                const double x = k * cell, y = j * cell;
                points.push_back({x, y});
                points.push_back({std::nextafter(static_cast<float>(x), -1e9f), static_cast<float>(y)});
                points.push_back({static_cast<float>(x + jitter(random)), static_cast<float>(y + jitter(random))});
            }
        points.push_back({3e9, -3e9});
        points.push_back({std::numeric_limits<float>::quiet_NaN(), 0.0});
        for (size_t i = 0; i < points.size(); ++i) grid.Add(points[i], i);

        std::vector<CFloatPoint> queries = points;
        for (int k = 0; k < 400; ++k) queries.push_back({6 * cell * jitter(random) / tol, 6 * cell * jitter(random) / tol});
        for (const CFloatPoint& q : queries) {
            std::set<size_t> reported;
            grid.NearWithin(q, tol, [&](size_t i) { reported.insert(i); });
            for (size_t i = 0; i < points.size(); ++i) {
                if (points[i].IsCloseTo(q, tol)) {
                    EXPECT_TRUE(reported.count(i)) << q.x << "," << q.y << " misses " << i;
                }
            }
        }
        for (const CFloatPoint& q : {CFloatPoint(std::numeric_limits<double>::infinity(), 0.0),
                                     CFloatPoint(0.0, std::numeric_limits<double>::quiet_NaN())}) {
            int calls = 0;
            grid.NearWithin(q, tol, [&](size_t) { ++calls; });
            EXPECT_EQ(calls, 0);
        }
    }
}

}  // namespace
