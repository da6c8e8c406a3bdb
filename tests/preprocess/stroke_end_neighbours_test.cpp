// StrokeEndNeighbours: the lists made and renumbered on several worker threads are those of one
// thread, end for end and in the same order, and they hold exactly the ends within each
// round's tolerance, crowded ends (answered from the cells) included, before and after a
// renumbering. While crowded ends are rare they keep their lists (no cells are filed for a
// few); a spot of more ends than a list may hold is answered from the cells at once.
#include "preprocess/stroke_end_neighbours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

namespace {

const std::vector<float> kTolerances = {1.1f, 2.1f, 4.1f, 8.1f, 16.1f, 39.1f};

// Two ends per stroke, many strokes: ends scattered over a sheet, about half of them next to
// an earlier end (as strokes that meet), groups of a dozen ends (lists longer than an end's
// record holds), crowds of ends on a few spots, ends that are no finite point, and ends far
// apart. Enough ends that the lists are made in several runs.
struct Sheet {
    std::vector<StrokeEnd> ends;
    std::vector<uint32_t> grouped;  // the ends put in the groups
    std::vector<uint32_t> crowded;  // the ends put on the crowded spots
    std::vector<uint32_t> packed;   // the ends put on the packed spot
};

// packed: one spot of 300 ends besides, more than the list of an end crowded early may hold.
Sheet MakeSheet(uint32_t seed, bool packed)
{
    constexpr uint32_t kStrokes = 25000;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> across(0.0f, 12000.0f), near(-30.0f, 30.0f), crowd(-3.0f, 3.0f);
    Sheet sheet;
    std::vector<StrokeEnd>& ends = sheet.ends;
    for (uint32_t e = 0; e < 2 * kStrokes; ++e) {
        if (e > 0 && rng() % 2 == 0) {
            const StrokeEnd& at = ends[rng() % e];
            ends.push_back({at.x + near(rng), at.y + near(rng)});
        } else {
            ends.push_back({across(rng), across(rng)});
        }
    }
    // count spots of perSpot ends each, spread around the spot as the distribution says; no
    // end is put on two spots.
    std::vector<bool> onSpot(ends.size(), false);
    const auto spots = [&](int count, int perSpot, std::uniform_real_distribution<float>& spread, std::vector<uint32_t>& put) {
        for (int spot = 0; spot < count; ++spot) {
            const float x = across(rng), y = across(rng);
            for (int k = 0; k < perSpot; ++k) {
                uint32_t e = static_cast<uint32_t>(rng() % ends.size());
                while (onSpot[e]) e = static_cast<uint32_t>(rng() % ends.size());
                onSpot[e] = true;
                ends[e] = {x + spread(rng), y + spread(rng)};
                put.push_back(e);
            }
        }
    };
    spots(5, 12, near, sheet.grouped);
    spots(5, 60, crowd, sheet.crowded);
    if (packed) spots(1, 300, crowd, sheet.packed);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Ends that are no finite point, and ends far apart, so the cells span more than a word can
    // number (and two of them meet), none of them on a spot.
    const auto offSpot = [&] {
        uint32_t e = static_cast<uint32_t>(rng() % ends.size());
        while (onSpot[e]) e = static_cast<uint32_t>(rng() % ends.size());
        return e;
    };
    for (const StrokeEnd odd : {StrokeEnd{nan, 10.0f}, StrokeEnd{10.0f, inf}, StrokeEnd{-inf, nan}}) ends[offSpot()] = odd;
    for (const StrokeEnd far : {StrokeEnd{1e9f, 1e9f}, StrokeEnd{1e9f, 1e9f + 64.0f}, StrokeEnd{-1e9f, -1e9f}})
        ends[offSpot()] = far;
    return sheet;
}

// A grid of 14,400 ends 5 units apart, each with 8 others within 8.1 and 48 within 16.1: they
// are crowded from the fifth round on, and their lists, most of the room, are dropped then;
// apart from it, groups of a dozen ends and scattered ends whose lists are read on.
Sheet MakeGridSheet(uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> across(2000.0f, 12000.0f), near(-30.0f, 30.0f);
    Sheet sheet;
    for (int row = 0; row < 120; ++row)
        for (int column = 0; column < 120; ++column) {
            if ((row * 120 + column) % 331 == 0) sheet.grouped.push_back(static_cast<uint32_t>(sheet.ends.size()));
            sheet.ends.push_back({5.0f * column, 5.0f * row});
        }
    for (int group = 0; group < 20; ++group) {
        const float x = across(rng), y = across(rng);
        for (int k = 0; k < 12; ++k) {
            sheet.grouped.push_back(static_cast<uint32_t>(sheet.ends.size()));
            sheet.ends.push_back({x + near(rng), y + near(rng)});
        }
    }
    for (int k = 0; k < 600; ++k) sheet.ends.push_back({across(rng), across(rng)});
    return sheet;
}

// Round by round from firstRound on, as the rounds ask (each round once, in turn): every end's
// neighbours, in the order ForEachWithin gives them, are the same for both; those of the
// sampled ends are the ends within the round's tolerance, found by comparing each with every
// end.
void ExpectListing(StrokeEndNeighbours& one, StrokeEndNeighbours& several, const std::vector<StrokeEnd>& ends,
                   const std::vector<uint32_t>& sample, int threads, size_t firstRound)
{
    std::vector<uint32_t> a, b;
    for (size_t round = firstRound; round < kTolerances.size(); ++round) {
        one.PrepareRound(round);
        several.PrepareRound(round);
        for (uint32_t e = 0; e < ends.size(); ++e) {
            a.clear();
            b.clear();
            one.ForEachWithin(e, round, [&](uint32_t other) { a.push_back(other); });
            several.ForEachWithin(e, round, [&](uint32_t other) { b.push_back(other); });
            ASSERT_EQ(a, b) << "end " << e << ", round " << round << ", " << threads << " threads";
        }
        for (uint32_t e : sample) {
            std::vector<uint32_t> expected, got;
            for (uint32_t o = 0; o < ends.size(); ++o)
                if (StrokeEndNeighbours::Within(ends[o], ends[e], kTolerances[round])) expected.push_back(o);
            several.ForEachWithin(e, round, [&](uint32_t other) { got.push_back(other); });
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, expected) << "end " << e << ", round " << round;
        }
    }
}

TEST(StrokeEndNeighbours, ListsMadeOnSeveralThreadsAreThoseOfOne)
{
    for (int kind = 0; kind < 3; ++kind) {
        const uint32_t seed = kind + 1;
        const bool packed = kind == 1;
        const Sheet sheet = kind == 2 ? MakeGridSheet(seed) : MakeSheet(seed, packed);
        const size_t strokes = sheet.ends.size() / 2;
        // The strokes kept by a renumbering: two in three, shuffled.
        std::vector<uint32_t> kept(strokes);
        std::iota(kept.begin(), kept.end(), 0u);
        std::mt19937 rng(seed);
        std::shuffle(kept.begin(), kept.end(), rng);
        kept.resize(2 * strokes / 3);
        std::vector<StrokeEnd> keptEnds;
        std::vector<int64_t> keptAs(sheet.ends.size(), -1);  // by end: what it is called once kept
        for (uint32_t id : kept) {
            for (uint32_t end : {2 * id, 2 * id + 1}) keptAs[end] = static_cast<int64_t>(keptEnds.size() + end % 2);
            keptEnds.insert(keptEnds.end(), {sheet.ends[2 * id], sheet.ends[2 * id + 1]});
        }
        std::vector<uint32_t> sample = sheet.crowded;
        sample.insert(sample.end(), sheet.grouped.begin(), sheet.grouped.end());
        sample.insert(sample.end(), sheet.packed.begin(), sheet.packed.end());
        for (int k = 0; k < 60; ++k) sample.push_back(static_cast<uint32_t>(rng() % sheet.ends.size()));
        std::vector<uint32_t> keptSample;
        for (uint32_t e : sample)
            if (keptAs[e] >= 0) keptSample.push_back(static_cast<uint32_t>(keptAs[e]));

        for (int threads : {3, 8}) {
            // Both made alike and asked the same rounds in the same order.
            StrokeEndNeighbours one(sheet.ends, kTolerances, 1);
            StrokeEndNeighbours several(sheet.ends, kTolerances, threads);
            // The crowded spots hold a few hundred of the 50,000 ends or more: their ends list their
            // neighbours past the round that crowds them (4.1), the packed spot's are crowded.
            for (uint32_t e : sheet.crowded) EXPECT_TRUE(one.Listed(e, 2)) << "end " << e;
            for (uint32_t e : sheet.packed) EXPECT_FALSE(one.Listed(e, 2)) << "end " << e;
            EXPECT_EQ(one.AnyCrowded(2), packed);
            ExpectListing(one, several, sheet.ends, sample, threads, 0);
            // Made again and renumbered after the second round: the rounds from the third on,
            // the lists of ends crowded by then dropped.
            StrokeEndNeighbours oneAgain(sheet.ends, kTolerances, 1);
            StrokeEndNeighbours severalAgain(sheet.ends, kTolerances, threads);
            for (size_t round = 0; round < 2; ++round) {
                oneAgain.PrepareRound(round);
                severalAgain.PrepareRound(round);
            }
            oneAgain.KeepStrokes(kept, 2);
            severalAgain.KeepStrokes(kept, 2);
            ExpectListing(oneAgain, severalAgain, keptEnds, keptSample, threads, 2);
        }
    }
}

}  // namespace
