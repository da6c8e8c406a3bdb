// Seeded sheets of loose strokes, as shapes or HPGL text.
#include "support/spread_sheet.h"

#include "plotmodel/plot_shape.h"
#include "plotmodel/plot_shape_list.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace corvane_test {

namespace {

// Plotter units per millimetre, so the default 1000 mm sheet width becomes 40,000 units.
constexpr double kUnitsPerMm = 40.0;
constexpr double kPi = 3.14159265358979323846;

// Rounds to the nearest whole unit, halves away from zero (2.5 becomes 3, -2.5 becomes -3), so the
// shapes hold the same integers that SheetHpgl later prints.
float Units(double v) { return static_cast<float>(std::lround(v)); }

}  // namespace

std::vector<SheetStroke> WalkSheet(const WalkSheetOptions& o)
{
    // Every random draw comes from this one engine in a fixed order, so a given seed and options
    // give the same strokes with the same standard library.
    std::mt19937 rng(o.seed);
    const double w = o.widthMm * kUnitsPerMm, h = o.heightMm * kUnitsPerMm, step = o.stepMm * kUnitsPerMm;
    const double span = o.spanMm * kUnitsPerMm;
    std::uniform_real_distribution<double> ux(0.0, w), uy(0.0, h), heading(0.0, 2 * kPi);
    std::normal_distribution<double> turn(0.0, o.turnSdDeg * kPi / 180.0);
    std::vector<SheetStroke> out;
    out.reserve(static_cast<size_t>(o.strokes));
    for (int k = 0; k < o.strokes; ++k) {
        SheetStroke s;
        // Pens cycle per stroke: with pens = 4, strokes 0, 3 and 4 get pens 1, 4 and 1. The max
        // keeps a pens value of zero or less from taking a modulo by zero.
        s.pen = 1 + k % std::max(o.pens, 1);
        double x = ux(rng), y = uy(rng), a = heading(rng);
        // Where the walk may go: the sheet, or its square, moved onto the sheet.
        double left = 0.0, right = w, bottom = 0.0, top = h;
        if (span > 0) {
            // The max keeps the clamp's lower bound no greater than its upper one. On a sheet
            // narrower than span, the start is pinned at span / 2, and the square then reaches
            // past the sheet's far edge.
            x = std::clamp(x, span / 2, std::max(w - span / 2, span / 2));
            y = std::clamp(y, span / 2, std::max(h - span / 2, span / 2));
            left = x - span / 2;
            right = x + span / 2;
            bottom = y - span / 2;
            top = y + span / 2;
        }
        // Each point is stored before the step is taken, so the position reached by the last step
        // is never recorded.
        for (int i = 0; i < o.pointsPerStroke; ++i) {
            s.xy.push_back(Units(x));
            s.xy.push_back(Units(y));
            a += turn(rng);
            double nx = x + step * std::cos(a), ny = y + step * std::sin(a);
            // A walk that would leave its room turns back instead.
            if (nx < left || nx > right || ny < bottom || ny > top) {
                // Turning by pi reverses the step. Near a corner the reversed step can still leave
                // the room, which is why the clamp below follows.
                a += kPi;
                nx = x + step * std::cos(a);
                ny = y + step * std::sin(a);
            }
            x = std::clamp(nx, left, right);
            y = std::clamp(ny, bottom, top);
        }
        // Stroke 0 is always closed, then every closedEvery-th one after it (0, 10, 20 for the
        // default). Closing appends a copy of the already rounded first point.
        if (o.closedEvery > 0 && k % o.closedEvery == 0) {
            s.xy.push_back(s.xy[0]);
            s.xy.push_back(s.xy[1]);
        }
        out.push_back(std::move(s));
    }
    return out;
}

// Only the options differ from WalkSheet's defaults. The points per stroke and the pens are
// restated with their default values.
std::vector<SheetStroke> DenseSheet(uint32_t seed, int strokes, double widthMm, double heightMm)
{
    WalkSheetOptions o;
    o.seed = seed;
    o.strokes = strokes;
    o.pointsPerStroke = 200;
    o.widthMm = widthMm;
    o.heightMm = heightMm;
    o.stepMm = 0.5;
    o.turnSdDeg = 30.0;
    o.closedEvery = 0;
    o.pens = 4;
    o.spanMm = 6.0;
    return WalkSheet(o);
}

std::vector<SheetStroke> ShortStrokeSheet(uint32_t seed, int strokes, double widthMm, double heightMm, int pens)
{
    std::mt19937 rng(seed);
    const double w = widthMm * kUnitsPerMm, h = heightMm * kUnitsPerMm;
    std::uniform_real_distribution<double> ux(0.0, w), uy(0.0, h), heading(0.0, 2 * kPi),
        length(2 * kUnitsPerMm, 10 * kUnitsPerMm);
    std::uniform_int_distribution<int> points(2, 4);
    std::vector<SheetStroke> out;
    out.reserve(static_cast<size_t>(strokes));
    for (int k = 0; k < strokes; ++k) {
        SheetStroke s;
        s.pen = 1 + k % std::max(pens, 1);
        const int n = points(rng);
        // Dividing by n - 1 makes the whole stroke as long as the drawn length: 3 points and 200
        // units give two steps of 100.
        const double step = length(rng) / (n - 1);
        double x = ux(rng), y = uy(rng), a = heading(rng);
        for (int i = 0; i < n; ++i) {
            // Points are clamped one by one, so a stroke that runs off the sheet is flattened
            // along the edge rather than cut.
            s.xy.push_back(Units(std::clamp(x, 0.0, w)));
            s.xy.push_back(Units(std::clamp(y, 0.0, h)));
            x += step * std::cos(a);
            y += step * std::sin(a);
            // Adds a quarter of a fresh heading draw (0 to pi/2), so every stroke bends
            // anticlockwise only.
            a += heading(rng) / 4;
        }
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<SheetStroke> LatticeSheet(int strokes, float dx, float dy, float pitch, int pen)
{
    // ceil of the square root gives a near-square grid: 10 strokes make 4 columns over 3 rows, the
    // last row holding 2. With 0 strokes the max keeps columns at 1.
    const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(strokes)))));
    std::vector<SheetStroke> out;
    out.reserve(static_cast<size_t>(strokes));
    for (int k = 0; k < strokes; ++k) {
        const float x = static_cast<float>(k % columns) * pitch, y = static_cast<float>(k / columns) * pitch;
        out.push_back({pen, {x, y, x + dx, y + dy}});
    }
    return out;
}

namespace {

// How the sides of a broken rectangle are drawn: straight through their middle, or bowed out
// by bulge times their length at the middle through points points (rounded to whole units).
struct SideShape {
    int points = 3;
    float bulge = 0.0f;
};

// Appends the four sides of the rectangle (x0, y0)-(x1, y1) as separate strokes of pen, each
// starting gap past the corner before it; every other side runs backwards, as loose strokes of
// a drawing do.
void AppendBrokenRectangle(std::vector<SheetStroke>& out, float x0, float y0, float x1, float y1, float gap, int pen,
                           const SideShape& shape)
{
    // The first corner is repeated so side 3 can read its end as corners[4]. The order runs
    // anticlockwise when x1 > x0 and y1 > y0.
    const float corners[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int side = 0; side < 4; ++side) {
        const float ax = corners[side][0], ay = corners[side][1];
        const float bx = corners[side + 1][0], by = corners[side + 1][1];
        // The sides are parallel to the axes, so the sign of each difference is the unit direction
        // of the side.
        const float ux = bx > ax ? 1.0f : (bx < ax ? -1.0f : 0.0f), uy = by > ay ? 1.0f : (by < ay ? -1.0f : 0.0f);
        // The stroke starts gap units past corner a, leaving that corner open, but it always ends
        // exactly on corner b.
        SheetStroke s{pen, {ax + ux * gap, ay + uy * gap}};
        if (shape.bulge == 0.0f) {
            s.xy.insert(s.xy.end(), {(ax + bx) / 2, (ay + by) / 2, bx, by});
        } else {
            // Outwards is to the right of a side, the corners running anticlockwise.
            const double length = std::hypot(bx - ax, by - ay), nx = (by - ay) / length, ny = -(bx - ax) / length;
            // k starts at 1 because the gap-shifted start is already stored. The bow is bulge ×
            // length at t = 0.5 (bulge 0.06 on a side of 1000 gives 60 units) and 0 at t = 1, so
            // the last point is corner b.
            for (int k = 1; k < shape.points; ++k) {
                const double t = static_cast<double>(k) / (shape.points - 1), bow = 4 * t * (1 - t) * shape.bulge * length;
                s.xy.push_back(Units(ax + (bx - ax) * t + nx * bow));
                s.xy.push_back(Units(ay + (by - ay) * t + ny * bow));
            }
        }
        // Sides 1 and 3 are reversed point pair by point pair. The xy count is even, so i steps
        // down through even values and the loop ends at 0 without wrapping.
        if (side % 2 == 1) {
            std::vector<float> r;
            for (size_t i = s.xy.size(); i >= 2; i -= 2) {
                r.push_back(s.xy[i - 2]);
                r.push_back(s.xy[i - 1]);
            }
            s.xy = r;
        }
        out.push_back(std::move(s));
    }
}

// A rectangle of random sides (0.3 to 0.8 pitch) at (x0, y0), and a smaller one of half the
// gap inside it when inner is set.
void AppendBrokenPiece(std::vector<SheetStroke>& out, std::mt19937& rng, float x0, float y0, float pitch, float gap,
                       bool inner, int pen, const SideShape& shape = {})
{
    std::uniform_real_distribution<double> size(0.3 * pitch, 0.8 * pitch);
    // Width is drawn before height, so the order of draws from rng fixes each piece's size.
    const float side = Units(size(rng)), high = Units(size(rng));
    AppendBrokenRectangle(out, x0, y0, x0 + side, y0 + high, gap, pen, shape);
    if (inner)
        AppendBrokenRectangle(out, x0 + side / 4, y0 + high / 4, x0 + side * 3 / 4, y0 + high * 3 / 4, gap / 2, pen,
                              shape);
}

}  // namespace

std::vector<SheetStroke> BrokenRectangleSheet(uint32_t seed, int rectangles, const std::vector<float>& gapUnits,
                                              float pitch, int pen)
{
    std::mt19937 rng(seed);
    std::vector<SheetStroke> out;
    for (int k = 0; k < rectangles; ++k) {
        const float gap = gapUnits.empty() ? 0.0f : gapUnits[static_cast<size_t>(k) % gapUnits.size()];
        // Pieces run along x at k × pitch. The even ones (k = 0, 2, …) get the inner rectangle.
        AppendBrokenPiece(out, rng, static_cast<float>(k) * pitch, 0.0f, pitch, gap, k % 2 == 0, pen);
    }
    return out;
}

std::vector<SheetStroke> LongRollSheet(const LongRollOptions& o)
{
    std::mt19937 rng(o.seed);
    std::vector<SheetStroke> out;
    // With the defaults, 1500 mm is 60,000 units, giving 30 rows of 2000, and 10,000 mm gives 200
    // columns: 6,000 pieces.
    const int rows = std::max(1, static_cast<int>(o.widthMm * kUnitsPerMm / o.pitch));
    const int columns = std::max(1, static_cast<int>(o.lengthMm * kUnitsPerMm / o.pitch));
    int k = 0;
    for (int column = 0; column < columns; ++column) {
        // k counts pieces down each column and across columns, so the gap, pen and inner-rectangle
        // turns continue from one column into the next.
        for (int row = 0; row < rows; ++row, ++k) {
            const float gap = o.gapUnits.empty() ? 0.0f : o.gapUnits[static_cast<size_t>(k) % o.gapUnits.size()];
            AppendBrokenPiece(out, rng, static_cast<float>(column) * o.pitch, static_cast<float>(row) * o.pitch,
                              o.pitch, gap, k % 2 == 0, 1 + k % std::max(o.pens, 1),
                              SideShape{o.pointsPerSide, o.bulge});
        }
    }
    return out;
}

void AppendSheet(const std::vector<SheetStroke>& strokes, PlotShapeList& list)
{
    for (const SheetStroke& s : strokes) {
        auto* shape = new PlotShape;
        // The count is in points, half the number of floats.
        shape->Append(s.xy.data(), static_cast<int32_t>(s.xy.size() / 2));
        shape->SetPenIndex(s.pen);
        shape->CalArea();
        list.AddTail(shape);
    }
    // Recomputed once, after every shape's own area is set and every shape is added.
    list.CalArea(0);
}

std::string SheetHpgl(const std::vector<SheetStroke>& strokes)
{
    std::string out = "IN;";
    // No stroke's pen is 0 in the sheets made here, so the first stroke always emits its SP.
    int pen = 0;
    for (const SheetStroke& s : strokes) {
        if (s.pen != pen) {
            pen = s.pen;
            out += "SP" + std::to_string(pen) + ";";
        }
        for (size_t i = 0; i + 1 < s.xy.size(); i += 2) {
            // For the points (0,0), (10,0), (10,10) this writes "PU0,0;PD10,0,10,10;". A one-point
            // stroke writes only its PU.
            out += i == 0 ? "PU" : (i == 2 ? "PD" : ",");
            out += std::to_string(std::lround(s.xy[i])) + "," + std::to_string(std::lround(s.xy[i + 1]));
            // A semicolon ends the PU point and the stroke's last point, closing each instruction.
            if (i == 0 || i + 2 >= s.xy.size()) out += ";";
        }
    }
    return out;
}

}  // namespace corvane_test
