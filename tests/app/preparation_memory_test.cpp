// The memory a preparation takes against what the system says is available: /proc/meminfo's
// "MemAvailable" read, and a job that does not fit told apart from one that just fits.
#include "app/preparation_memory.h"

#include "plotmodel/plot_shape.h"
#include "plotmodel/plot_shape_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Each case hands the parser meminfo text directly, so no file is read here; a well-formed line
// gives its kB value times 1024 (17203384 kB is 17616265216 bytes), and every malformed form gives
// nullopt rather than a partial number.
TEST(PreparationMemory, MemAvailableIsReadInBytesOrNotAtAll)
{
    struct Case {
        const char* name;
        std::string meminfo;
        std::optional<int64_t> bytes;
    };
    const Case cases[] = {
        {"as the kernel writes it",
         "MemTotal:       24578732 kB\nMemFree:         1034220 kB\nMemAvailable:   17203384 kB\nBuffers:  1 kB\n",
         int64_t{17203384} * 1024},
        {"the last line, without its end", "MemFree: 5 kB\nMemAvailable: 0 kB", int64_t{0}},
        {"a kernel without the line", "MemTotal: 24578732 kB\nMemFree: 1034220 kB\n", std::nullopt},
        {"the key inside another line only", "XMemAvailable: 5 kB\n", std::nullopt},
        {"a value that is not a number", "MemAvailable:   lots kB\n", std::nullopt},
        {"a value without its unit", "MemAvailable:   17203384\n", std::nullopt},
        {"a value past 64 bits of bytes", "MemAvailable: 9223372036854775807 kB\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MemAvailableOf(c.meminfo), c.bytes);
    }
    // This computer's own.
    const std::optional<int64_t> own = AvailableMemoryBytes();
    ASSERT_TRUE(own.has_value());
    EXPECT_GT(*own, 0);
}

TEST(PreparationMemory, AJobFitsWhenItsPointsCostAtMostWhatIsAvailable)
{
    PlotShapeList job;
    for (int k = 0; k < 3; ++k) {
        auto* s = new PlotShape;
        const float pts[6] = {0, 0, 100, 0, 100, 100};
        s->Append(pts, 3);
        job.AddTail(s);
    }
    // Three shapes of three points each make the 9 points whose cost is checked below.
    ASSERT_EQ(job.PointCount(), 9);
    const int64_t needs = PreparationBytes(9);
    EXPECT_EQ(needs, 9 * kPreparationBytesPerPoint);
    struct Case {
        const char* name;
        std::optional<int64_t> available;
        bool fits;
    };
    // "just enough" fitting and "one byte short" failing pin the comparison as at-most; an unknown
    // amount counts as fitting.
    const Case cases[] = {
        {"just enough", needs, true},
        {"one byte short", needs - 1, false},
        {"nothing available", int64_t{0}, false},
        {"unknown", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The hook captures c by reference; that holds because the check runs before the loop
        // moves to the next case.
        SetAvailableMemoryReaderForTests([&c] { return c.available; });
        EXPECT_EQ(PreparationFitsInMemory(job), c.fits);
    }
    SetAvailableMemoryReaderForTests(nullptr);
    // 2^62 points times the per-point cost overflows 64 bits; the expected result is INT64_MAX,
    // not a wrapped value.
    EXPECT_EQ(PreparationBytes(int64_t{1} << 62), INT64_MAX) << "held within 64 bits";
}

}  // namespace
