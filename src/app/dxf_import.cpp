// DXF import: model-space entities of a drawing read by libdxfrw become plot shapes.
//
// Coordinates are millimetres, multiplied by 40 into plotter units. Arcs, bulge segments and
// ellipses become chords of equal angle within 0.01 mm of the curve, splines pieces within
// the same tolerance. An insert places its blocks scaled, rotated and repeated as the drawing
// says; the curves of a block inserted larger are made finer, so that they keep the tolerance
// at the size they are cut. One import holds to its limits (chords per curve, insertion depth,
// conversions, points): an entity that cannot be drawn gives nothing, but a spline that cannot
// be drawn, a drawing past a limit, or one the reader rejects fails the import with its reason,
// and then the caller's list is left as it was. The points of every entity, inserted ones
// again, count against the load's budget before they are made: a curve or text that would
// pass it is not made but ends the import, and what an insert of a block adds, all its copies
// together, is counted before any of it is made, so a fan-out of inserts past the budget is
// refused unbuilt. A block's own shapes are made once per chord level, at its first insert,
// and copied into every insert.
#include "app/dxf_import.h"

#include "app/config_globals.h"
#include "app/mtext_parser.h"
#include "app/string_table.h"
#include "fonts/plot_char.h"
#include "fonts/plot_font_lib.h"
#include "geometry/nurbs_curve.h"
#include "geometry/ol_bspline.h"
#include "platform/codepage.h"
#include "platform/message_box.h"
#include "plotmodel/load_point_budget.h"
#include "plotmodel/plot_shape.h"

#include <intern/drw_textcodec.h>

#include <sys/stat.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace {

constexpr double kUnitsPerMm = 40.0;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// DXF colour meaning "the layer's colour".
constexpr int kColourByLayer = 256;
constexpr int kPenForOtherColours = 8;

// The spline flattening's tolerances: across, in plotter units (the import's chord tolerance,
// 0.01 mm), and the ratio of across to along (10 degrees).
constexpr float kSplineAcross = 0.4f;
constexpr float kSplineRatio = 0.17453292f;
// The work one spline of any degree may take, in steps of its evaluation (the square of the
// degree plus one per evaluation) per point of the load's budget: a cubic reaches the budget's
// points first, a spline of degree 25 about a two-hundredth of them (within a second or so).
constexpr int64_t kSplineWorkPerPoint = 16;

// The import was refused; reason says why: a limit passed or a spline that cannot be drawn.
struct DxfImportFailure : std::runtime_error {
    explicit DxfImportFailure(DispatchRefusal why) : std::runtime_error("DXF import refused"), reason(why) {}
    DispatchRefusal reason;
};

bool Finite(double v) { return std::isfinite(v); }
// True when v, in plotter units, is a finite float.
bool FitsFloat(double v) { return std::isfinite(v) && std::fabs(v) <= static_cast<double>(FLT_MAX); }

// Counts one conversion against the import's limit.
void CountConversion(DxfDrawingData& data)
{
    if (++data.conversions > DxfImportLimits::kMaxConversions) throw DxfImportFailure(DispatchRefusal::kDxfTooManyEntities);
}

// The factor a chord level divides the chord tolerance by.
double ChordFactor(int level) { return level == 0 ? 1.0 : std::ldexp(1.0, level); }

// The chord level at which curves scaled by stretch keep the tolerance: the power of two at
// or above it (0 for stretches up to 1), at most the finest level.
int ChordLevelOf(double stretch)
{
    int level = 0;
    while (level < DxfImportLimits::kMaxChordLevel && ChordFactor(level) < stretch) ++level;
    return level;
}

// The points the import may still make.
int64_t PointRoom(const DxfDrawingData& data) { return kLoadPointBudget - data.points; }

// Ends the import before points more points would pass the budget.
void RequireRoom(const DxfDrawingData& data, int64_t points)
{
    if (points > PointRoom(data)) throw DxfImportFailure(DispatchRefusal::kOverPointBudget);
}

// Where the shapes of one entity go, and how many points they may hold.
struct ShapeSink {
    PlotShapeList& out;
    int64_t room;
    int64_t made = 0;
    int64_t Room() const { return room - made; }
};

// Ends the import before points more points would pass the sink's room.
void RequireRoom(const ShapeSink& sink, int64_t points)
{
    if (points > sink.Room()) throw DxfImportFailure(DispatchRefusal::kOverPointBudget);
}

// The points of every shape of a list.
int64_t PointsOf(const PlotShapeList& list)
{
    int64_t n = 0;
    for (PlotShape* s = list.HeadShape(); s; s = list.ShapeAfter(s)) n += s->GetTolPtNum();
    return n;
}

// Appends a finished shape to the sink, with the entity's pen and no room to grow; a shape
// without points or with a point outside the float range is dropped.
void Emit(PlotShape* shape, const DRW_Entity& entity, ShapeSink& sink, const DxfDrawingData& data)
{
    std::unique_ptr<PlotShape> owned(shape);
    int n = shape->GetTolPtNum();
    if (n <= 0) return;
    int32_t count = 0;
    const float* xy = shape->GetPl(0, count);
    for (int i = 0; i < 2 * n; ++i)
        if (!std::isfinite(xy[i])) return;
    RequireRoom(sink, n);
    sink.made += n;
    shape->SetPenIndex(DxfEntityPenIndex(entity, data));
    shape->CalArea();
    shape->FreeUsedSpace();
    sink.out.AddTail(owned.release());
}

// Points R (cos a, sin a) for n equal steps from start over sweep, then the exact end.
void AppendArcPoints(PlotShape& shape, double R, double start, double sweep, int n)
{
    for (int i = 0; i < n; ++i) {
        double a = start + i * sweep / n;
        shape.AddPointAtLastPl(static_cast<float>(R * std::cos(a)), static_cast<float>(R * std::sin(a)));
    }
    double end = start + sweep;
    shape.AddPointAtLastPl(static_cast<float>(R * std::cos(end)), static_cast<float>(R * std::sin(end)));
}

// The bulge segment from (x0, y0) with bulge b to (x1, y1), drawing units, its chord
// tolerance divided by chordFactor.
bool AppendBulge(PlotShape& shape, double x0, double y0, double b, double x1, double y1, double chordFactor)
{
    if (!Finite(x0) || !Finite(y0) || !Finite(x1) || !Finite(y1) || !Finite(b)) return false;
    auto addEnd = [&] {
        shape.AddPointAtLastPl(static_cast<float>(x1 * kUnitsPerMm), static_cast<float>(y1 * kUnitsPerMm));
    };
    if (std::fabs(b) < 1e-9) {
        addEnd();
        return true;
    }
    double t = 4.0 * std::atan(b);
    double c = std::hypot(x1 - x0, y1 - y0);
    // Coinciding vertices have no centre: the segment is drawn straight.
    if (c == 0.0) {
        addEnd();
        return true;
    }
    double r = std::fabs((c / 2.0) / std::sin(t / 2.0));
    double a = t > 0.0 ? std::numbers::pi / 2.0 - t / 2.0 : -std::numbers::pi / 2.0 - t / 2.0;
    double ux = (x1 - x0) / c, uy = (y1 - y0) / c;
    double cx = x0 + r * (ux * std::cos(a) - uy * std::sin(a));
    double cy = y0 + r * (ux * std::sin(a) + uy * std::cos(a));
    int n = DxfChordCount(std::fabs(t), std::sqrt(0.08 / (r * chordFactor)));
    if (n == 0) return false;
    for (int i = 1; i < n; ++i) {
        double ang = i * t / n;
        double dx = x0 - cx, dy = y0 - cy;
        double px = cx + dx * std::cos(ang) - dy * std::sin(ang);
        double py = cy + dx * std::sin(ang) + dy * std::cos(ang);
        shape.AddPointAtLastPl(static_cast<float>(px * kUnitsPerMm), static_cast<float>(py * kUnitsPerMm));
    }
    addEnd();
    return true;
}

// The position of a vertex, drawing units.
DRW_Coord VertexPoint(const DRW_Vertex2D& v) { return DRW_Coord(v.x, v.y, 0.0); }
DRW_Coord VertexPoint(const DRW_Vertex& v) { return v.basePoint; }

// One polyline through the vertices with their bulges; null when it cannot be drawn.
template <class Vertex>
PlotShape* MakeBulgePolyline(const std::vector<std::shared_ptr<Vertex>>& vertices, bool closed, double chordFactor)
{
    if (vertices.empty()) return nullptr;
    auto shape = std::make_unique<PlotShape>();
    const Vertex& first = *vertices.front();
    DRW_Coord start = VertexPoint(first);
    shape->AddPointAtLastPl(static_cast<float>(start.x * kUnitsPerMm), static_cast<float>(start.y * kUnitsPerMm));
    for (size_t i = 1; i < vertices.size(); ++i)
        if (!AppendBulgeArc(*shape, *vertices[i - 1], *vertices[i], chordFactor)) return nullptr;
    if (closed && !AppendBulgeArc(*shape, *vertices.back(), first, chordFactor)) return nullptr;
    return shape.release();
}

PlotShape* ConvertArc(const DRW_Arc& arc, double chordFactor)
{
    double start = arc.staangle, end = arc.endangle;
    if (start > end) end += kTwoPi;
    double R = arc.radious * kUnitsPerMm;
    // A radius of 0 (also a missing one) draws no curve: the arc gives nothing.
    if (!(R > 0.0) || !FitsFloat(R)) return nullptr;
    int n = DxfChordCount(end - start, std::sqrt(3.2 / (R * chordFactor)));
    if (n == 0) return nullptr;
    auto shape = std::make_unique<PlotShape>();
    AppendArcPoints(*shape, R, start, end - start, n);
    shape->Move(static_cast<float>(arc.basePoint.x * kUnitsPerMm), static_cast<float>(arc.basePoint.y * kUnitsPerMm));
    return shape.release();
}

PlotShape* ConvertCircle(const DRW_Circle& circle, double chordFactor)
{
    double R = circle.radious * kUnitsPerMm;
    // The circle's own chords are as many as an arc's of the full turn; a radius of 0 (also
    // a missing one) draws nothing.
    if (!(R > 0.0) || !FitsFloat(R * chordFactor) || DxfChordCount(kTwoPi, std::sqrt(3.2 / (R * chordFactor))) == 0)
        return nullptr;
    auto shape = std::make_unique<PlotShape>();
    // A finer circle is made as large as the factor and brought back: a power of two scales
    // floats exactly.
    shape->CreateCircle(static_cast<float>(circle.radious * chordFactor));
    if (chordFactor != 1.0) shape->Scale(static_cast<float>(1.0 / chordFactor), static_cast<float>(1.0 / chordFactor));
    shape->Move(static_cast<float>(circle.basePoint.x * kUnitsPerMm), static_cast<float>(circle.basePoint.y * kUnitsPerMm));
    return shape.release();
}

PlotShape* ConvertEllipse(const DRW_Ellipse& e, double chordFactor)
{
    double M = std::hypot(e.secPoint.x, e.secPoint.y) * kUnitsPerMm;
    double m = M * e.ratio;
    if (!FitsFloat(M) || !FitsFloat(m) || !(m > 0.0)) return nullptr;
    double R = std::min(M * M / m, m * m / M);
    double start = e.staparam, end = e.endparam;
    if (end < start) end += kTwoPi;
    int n = DxfChordCount(end - start, std::sqrt(3.2 / (kUnitsPerMm * R * chordFactor)));
    if (n == 0) return nullptr;
    double ySign = e.extPoint.z <= 0.0 ? -1.0 : 1.0;
    auto shape = std::make_unique<PlotShape>();
    for (int i = 0; i <= n; ++i) {
        double t = i < n ? start + i * (end - start) / n : end;
        shape->AddPointAtLastPl(static_cast<float>(M * std::cos(t)), static_cast<float>(ySign * m * std::sin(t)));
    }
    shape->Rotate(0.0f, 0.0f, static_cast<float>(e.secPoint.x), static_cast<float>(e.secPoint.y));
    shape->Move(static_cast<float>(e.basePoint.x * kUnitsPerMm), static_cast<float>(e.basePoint.y * kUnitsPerMm));
    return shape.release();
}

// Ends the import: the spline cannot be drawn.
[[noreturn]] void RefuseSpline() { throw DxfImportFailure(DispatchRefusal::kDxfSplineUnconvertible); }

// The points of a spline in plotter units times chordFactor; refuses the spline for a missing
// one or one outside the float range. A spline is flattened that many times larger and brought
// back (a power of two scales floats exactly), so that it keeps the tolerance once scaled.
std::vector<NurbsCurve::Point> SplinePoints(const std::vector<std::shared_ptr<DRW_Coord>>& coords, double chordFactor)
{
    std::vector<NurbsCurve::Point> points;
    const double scale = kUnitsPerMm * chordFactor;
    for (const auto& c : coords) {
        const double x = c ? c->x * scale : NAN, y = c ? c->y * scale : NAN;
        if (!FitsFloat(x) || !FitsFloat(y)) RefuseSpline();
        points.push_back({x, y});
    }
    return points;
}

// The points as floats.
CArray<OL_2dFloatPoint> FloatPoints(const std::vector<NurbsCurve::Point>& points)
{
    CArray<OL_2dFloatPoint> out;
    for (const NurbsCurve::Point& p : points) out.Add(OL_2dFloatPoint(static_cast<float>(p.x), static_cast<float>(p.y)));
    return out;
}

// A shape of the flattened points of curve, divided by chordFactor, at most the sink's room of
// them.
PlotShape* FlattenCubic(const OL_BSpline& curve, const ShapeSink& sink, double chordFactor)
{
    float* xs = nullptr;
    float* ys = nullptr;
    // Flattened once, no further than the room left: a spline needing more is dropped where
    // the room runs out and ends the import.
    bool pastLimit = false;
    const int n = curve.Subdivide(xs, ys, nullptr, kSplineAcross, kSplineRatio,
                                  static_cast<size_t>(std::max<int64_t>(sink.Room(), 0)), &pastLimit);
    if (pastLimit) throw DxfImportFailure(DispatchRefusal::kOverPointBudget);
    const float back = static_cast<float>(1.0 / chordFactor);
    auto shape = std::make_unique<PlotShape>();
    if (n > 0 && shape->ReserveExactly(1, n))
        for (int i = 0; i < n; ++i) shape->AddPointAtLastPl(xs[i] * back, ys[i] * back);
    std::free(xs);
    std::free(ys);
    return shape->GetTolPtNum() > 0 ? shape.release() : nullptr;
}

// A spline given by its control points: over the file's knots when it gives degree +
// controls + 1 of them, else the clamped uniform ones. A cubic without weights is flattened as
// a cubic B-spline through its points at the inner knots (the file's fit points when it gives
// one for each); any other degree, or weights, as the curve itself.
PlotShape* ConvertControlSpline(const DRW_Spline& spline, const ShapeSink& sink, double chordFactor)
{
    const std::vector<NurbsCurve::Point> controls = SplinePoints(spline.controllist, chordFactor);
    const int k = static_cast<int>(controls.size()), degree = spline.degree;
    std::vector<double> knots = spline.knotslist.size() == static_cast<size_t>(k) + degree + 1
                                    ? spline.knotslist
                                    : NurbsCurve::ClampedUniformKnots(degree, k);
    NurbsCurve curve;
    if (!curve.Create(degree, std::move(knots), controls, spline.weightlist)) RefuseSpline();
    if (degree != 3 || curve.IsRational()) {
        std::vector<float> xy;
        // The evaluations are bounded with the points: a curve of a high degree costs the square
        // of it per evaluation, and one wavy enough would otherwise hold the load for minutes.
        const size_t evaluations = static_cast<size_t>(kSplineWorkPerPoint * kLoadPointBudget) /
                                   (static_cast<size_t>(degree + 1) * static_cast<size_t>(degree + 1));
        if (!curve.Flatten(kSplineAcross, static_cast<size_t>(std::max<int64_t>(sink.Room(), 0)), evaluations, xy))
            throw DxfImportFailure(DispatchRefusal::kOverPointBudget);
        const float back = static_cast<float>(1.0 / chordFactor);
        // Weights far apart can carry a point past the float range: such a curve cannot be cut.
        for (float v : xy)
            if (!std::isfinite(v)) RefuseSpline();
        auto shape = std::make_unique<PlotShape>();
        const int n = static_cast<int>(xy.size() / 2);
        if (n > 0 && shape->ReserveExactly(1, n))
            for (int i = 0; i < n; ++i) shape->AddPointAtLastPl(xy[2 * i] * back, xy[2 * i + 1] * back);
        return shape->GetTolPtNum() > 0 ? shape.release() : nullptr;
    }
    // The cubic flattening starts and ends at the end control points: unclamped knots are
    // clamped first, which leaves the curve as it is.
    curve.ClampEnds();
    std::vector<float> floatKnots;
    for (double t : curve.Knots()) floatKnots.push_back(static_cast<float>(t));
    const CArray<OL_2dFloatPoint> cubicControls = FloatPoints(curve.Controls());
    CArray<OL_2dFloatPoint> fit;
    if (spline.fitlist.size() == static_cast<size_t>(k) - 2) fit = FloatPoints(SplinePoints(spline.fitlist, chordFactor));
    OL_BSpline cubic;
    if (!cubic.Create(floatKnots, cubicControls, fit.GetSize() > 0 ? &fit : nullptr)) RefuseSpline();
    return FlattenCubic(cubic, sink, chordFactor);
}

// The direction of a tangent the file gives; null for none (a zero or non-finite one).
const OL_2dFloatPoint* GivenDirection(const DRW_Coord& tangent, OL_2dFloatPoint& direction)
{
    if (!Finite(tangent.x) || !Finite(tangent.y) || (tangent.x == 0.0 && tangent.y == 0.0)) return nullptr;
    const double length = std::hypot(tangent.x, tangent.y);
    direction = OL_2dFloatPoint(static_cast<float>(tangent.x / length), static_cast<float>(tangent.y / length));
    return &direction;
}

// A spline given only by its fit points: the cubic through them (straight segments for
// degree 1), with the file's end tangents when it gives them. A closed one returns to its
// first point, smoothly when no tangent says otherwise.
PlotShape* ConvertFitSpline(const DRW_Spline& spline, const ShapeSink& sink, double chordFactor)
{
    CArray<OL_2dFloatPoint> fit = FloatPoints(SplinePoints(spline.fitlist, chordFactor));
    OL_2dFloatPoint startDirection, endDirection;
    const OL_2dFloatPoint* start = GivenDirection(spline.tgStart, startDirection);
    const OL_2dFloatPoint* end = GivenDirection(spline.tgEnd, endDirection);
    const int n = fit.GetSize();
    if ((spline.flags & 1) != 0 && !(fit[0] == fit[n - 1])) {
        if (!start && !end && n >= 3) {
            startDirection = endDirection = fit[1] - fit[n - 1];
            start = &startDirection;
            end = &endDirection;
        }
        fit.Add(fit[0]);
    }
    if (spline.degree == 1) {
        RequireRoom(sink, fit.GetSize());
        const float back = static_cast<float>(1.0 / chordFactor);
        auto shape = std::make_unique<PlotShape>();
        shape->ReserveExactly(1, fit.GetSize());
        for (const OL_2dFloatPoint& p : fit) shape->AddPointAtLastPl(p.x * back, p.y * back);
        return shape.release();
    }
    OL_BSpline cubic;
    if (!cubic.Interpolate(fit, start, end)) RefuseSpline();
    return FlattenCubic(cubic, sink, chordFactor);
}

// A spline of degree 1 or more, by its control points or, without enough of them, by its fit
// points; one that neither draws ends the import.
PlotShape* ConvertSpline(const DRW_Spline& spline, const ShapeSink& sink, double chordFactor)
{
    if (spline.degree >= 1 && spline.controllist.size() >= static_cast<size_t>(spline.degree) + 1)
        return ConvertControlSpline(spline, sink, chordFactor);
    if (spline.degree >= 1 && spline.fitlist.size() >= 2) return ConvertFitSpline(spline, sink, chordFactor);
    RefuseSpline();
}

// True when bytes is well-formed UTF-8.
bool IsValidUtf8(const std::string& bytes)
{
    size_t i = 0, n = bytes.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > n) return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

// The height of a font box; 0 for an empty or flat box.
double BoxHeight(const ShxBox& box) { return static_cast<double>(box.Height64()); }

PlotShape* ConvertText(const DRW_Text& text, const ShapeSink& sink, const DxfDrawingData& data)
{
    PlotChar glyphs;
    double boxHeight = 0.0;
    if (glFontLibType == 1) {
        const PlotFontLibArray* fonts = PlotFontLibArray::GetGlobalFontLib();
        const CStringA big = DxfTextInCodePage(text.text, data, 950);
        RequireRoom(sink, fonts->PlotStringPointCount(big));
        fonts->FindPlotString(big, glyphs);
        boxHeight = BoxHeight(fonts->GetBigFontLib().GetArea());
    } else {
        const PlotFontLib* font = PlotFontLib::GetGlobalFontLib();
        const CStringA bytes = DxfTextInCodePage(text.text, data, CP_ACP);
        RequireRoom(sink, font->PlotStringPointCount(bytes));
        font->FindPlotString(bytes, glyphs);
        boxHeight = BoxHeight(font->GetArea());
    }
    // Without a font box there is no scale: such a text, like one without glyph points,
    // makes no shape rather than an empty one.
    if (glyphs.GetTolPtNum() == 0 || boxHeight <= 0.0) return nullptr;
    double ys = text.height * 1.2 * kUnitsPerMm / boxHeight;
    double xs = ys * text.widthscale;
    if (!FitsFloat(xs) || !FitsFloat(ys) || !Finite(text.angle)) return nullptr;
    glyphs.Scale(static_cast<float>(xs), static_cast<float>(ys));
    double a = text.angle * std::numbers::pi / 180.0;
    glyphs.Rotate(0.0f, 0.0f, static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
    glyphs.Move(static_cast<float>(text.basePoint.x * kUnitsPerMm), static_cast<float>(text.basePoint.y * kUnitsPerMm));
    auto shape = std::make_unique<PlotShape>();
    shape->Append(glyphs);
    return shape.release();
}

// Places the lines of an MTEXT by its attachment point, angle and insertion point.
void ConvertMText(const DRW_MText& mtext, ShapeSink& sink, const DxfDrawingData& data)
{
    MTextParser parser(DxfTextInCodePage(mtext.text, data, CP_ACP), mtext.height, sink.Room());
    parser.Parse();
    if (parser.PointRoomExceeded()) throw DxfImportFailure(DispatchRefusal::kOverPointBudget);
    PlotShapeList& lines = parser.Shapes();
    if (!lines.HeadShape()) return;
    CArea box = lines.CalArea(1);
    double xmin = box.xmin, ymin = box.ymin, xmax = box.xmax;
    double ymax = box.ymax + kUnitsPerMm * parser.LayoutHeightScale();
    double dx = 0.0, dy = 0.0;
    int attach = mtext.textgen;
    if (attach >= 1 && attach <= 9) {
        int column = (attach - 1) % 3, row = (attach - 1) / 3;
        dx = column == 0 ? -xmin : column == 1 ? -(xmin + xmax) / 2.0 : -xmax;
        dy = row == 0 ? -ymax : row == 1 ? -(ymin + ymax) / 2.0 : -ymin;
    }
    if (!FitsFloat(dy) || !Finite(mtext.angle)) return;
    double a = mtext.angle * std::numbers::pi / 180.0;
    while (PlotShape* s = lines.HeadShape()) {
        s->GoOut();
        s->Move(static_cast<float>(std::trunc(dx)), static_cast<float>(std::trunc(dy)));
        s->Rotate(0.0f, 0.0f, static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
        s->Move(static_cast<float>(mtext.basePoint.x * kUnitsPerMm), static_cast<float>(mtext.basePoint.y * kUnitsPerMm));
        Emit(s, mtext, sink, data);
    }
}

// Converts an entity other than an insert into the sink, its curves within the chord
// tolerance divided by the factor of chordLevel.
void ConvertOwnShapes(const DRW_Entity& entity, ShapeSink& sink, const DxfDrawingData& data, int chordLevel)
{
    const double factor = ChordFactor(chordLevel);
    PlotShape* shape = nullptr;
    switch (entity.eType) {
    case DRW::ARC: shape = ConvertArc(static_cast<const DRW_Arc&>(entity), factor); break;
    case DRW::CIRCLE: shape = ConvertCircle(static_cast<const DRW_Circle&>(entity), factor); break;
    case DRW::ELLIPSE: shape = ConvertEllipse(static_cast<const DRW_Ellipse&>(entity), factor); break;
    case DRW::LINE: {
        const auto& line = static_cast<const DRW_Line&>(entity);
        shape = new PlotShape();
        shape->ReserveExactly(1, 2);
        shape->AddPointAtLastPl(static_cast<float>(line.basePoint.x * kUnitsPerMm), static_cast<float>(line.basePoint.y * kUnitsPerMm));
        shape->AddPointAtLastPl(static_cast<float>(line.secPoint.x * kUnitsPerMm), static_cast<float>(line.secPoint.y * kUnitsPerMm));
        break;
    }
    case DRW::LWPOLYLINE: {
        const auto& pl = static_cast<const DRW_LWPolyline&>(entity);
        shape = MakeBulgePolyline(pl.vertlist, (pl.flags & 1) != 0, factor);
        break;
    }
    case DRW::MTEXT: ConvertMText(static_cast<const DRW_MText&>(entity), sink, data); return;
    case DRW::POLYLINE: {
        const auto& pl = static_cast<const DRW_Polyline&>(entity);
        shape = MakeBulgePolyline(pl.vertlist, (pl.flags & 1) != 0, factor);
        break;
    }
    case DRW::SPLINE: shape = ConvertSpline(static_cast<const DRW_Spline&>(entity), sink, factor); break;
    case DRW::TEXT: shape = ConvertText(static_cast<const DRW_Text&>(entity), sink, data); break;
    default: return;
    }
    if (shape) Emit(shape, entity, sink, data);
}

// The name of the blocks an insert places: "noname" for none.
std::string InsertedName(const DRW_Insert& insert) { return insert.name.empty() ? std::string("noname") : insert.name; }

// How the copies of an insert are placed, in plotter units: a point p of a block, taken from
// its base point, goes to (x, y) + rotation (scale p + (column x columnStep, row x rowStep)).
struct InsertPlacement {
    double x = 0.0, y = 0.0;
    double cosA = 1.0, sinA = 0.0;
    double xScale = 1.0, yScale = 1.0;
    int64_t columns = 1, rows = 1;
    double columnStep = 0.0, rowStep = 0.0;
    // The chord level that keeps curves scaled by this insert within the tolerance.
    int chordLevel = 0;

    int64_t Copies() const { return columns * rows; }
};

// The placement of insert; false when one of its values is not finite or sends a point past
// the float range (such an insert gives nothing). Column and row counts below 1 count as 1.
bool PlacementOf(const DRW_Insert& insert, InsertPlacement& place)
{
    place.x = insert.basePoint.x * kUnitsPerMm;
    place.y = insert.basePoint.y * kUnitsPerMm;
    place.xScale = insert.xscale;
    place.yScale = insert.yscale;
    place.columnStep = insert.colspace * kUnitsPerMm;
    place.rowStep = insert.rowspace * kUnitsPerMm;
    for (double v : {place.x, place.y, place.xScale, place.yScale, place.columnStep, place.rowStep, insert.angle})
        if (!FitsFloat(v)) return false;
    if (insert.angle != 0.0) {
        place.cosA = std::cos(insert.angle);
        place.sinA = std::sin(insert.angle);
    }
    place.columns = std::max(insert.colcount, 1);
    place.rows = std::max(insert.rowcount, 1);
    place.chordLevel = ChordLevelOf(std::max(std::fabs(place.xScale), std::fabs(place.yScale)));
    return true;
}

// a x b, held just past the point budget.
int64_t CopiesCost(int64_t a, int64_t b)
{
    if (a == 0 || b == 0) return 0;
    return a > (kLoadPointBudget + 1) / b ? kLoadPointBudget + 1 : a * b;
}

// Places shape as copy (column, row) of place: false, leaving it unusable, when a point
// leaves the float range.
bool PlaceCopy(PlotShape& shape, const InsertPlacement& place, int64_t column, int64_t row)
{
    const double ox = column * place.columnStep, oy = row * place.rowStep;
    const double a = place.cosA * place.xScale, b = -place.sinA * place.yScale;
    const double c = place.sinA * place.xScale, d = place.cosA * place.yScale;
    const double e = place.x + place.cosA * ox - place.sinA * oy, f = place.y + place.sinA * ox + place.cosA * oy;
    // A shape within the 32-bit bounds moved by far less than the float range stays within it:
    // a plain move, its bounds moved with it.
    const CArea& box = shape.GetArea();
    constexpr double kSafeMove = 1e30;
    if (a == 1.0 && b == 0.0 && c == 0.0 && d == 1.0 && std::fabs(e) < kSafeMove && std::fabs(f) < kSafeMove &&
        !box.IsInvalid() && box.xmin > INT32_MIN && box.ymin > INT32_MIN && box.xmax < INT32_MAX && box.ymax < INT32_MAX) {
        shape.Move(static_cast<float>(e), static_cast<float>(f));
        return true;
    }
    int32_t count = 0;
    float* xy = shape.GetPl(0, count);
    for (int i = 0; i < shape.GetTolPtNum(); ++i) {
        const double px = xy[2 * i], py = xy[2 * i + 1];
        const double x = a * px + b * py + e, y = c * px + d * py + f;
        if (!FitsFloat(x) || !FitsFloat(y)) return false;
        xy[2 * i] = static_cast<float>(x);
        xy[2 * i + 1] = static_cast<float>(y);
    }
    shape.CalArea();
    return true;
}

// The shapes a block's entity (an insert aside) makes on its own at a chord level, made at
// the first insert of the block at that level. The insert being counted copies each of them
// at least once, so all made for it together must fit the room left.
const PlotShapeList& BlockShapes(const DRW_Entity& entity, int chordLevel, DxfDrawingData& data)
{
    const auto key = std::make_pair(&entity, chordLevel);
    auto held = data.blockShapes.find(key);
    if (held != data.blockShapes.end()) return *held->second;
    CountConversion(data);
    auto shapes = std::make_unique<PlotShapeList>();
    ShapeSink sink{*shapes, PointRoom(data) - data.blockShapePoints};
    ConvertOwnShapes(entity, sink, data, chordLevel);
    data.blockShapePoints += sink.made;
    return *data.blockShapes.emplace(key, std::move(shapes)).first->second;
}

// Ends the import when what an insert adds would pass the points or conversions left.
void RequireRoom(const DxfDrawingData& data, const DxfInsertCost& cost)
{
    RequireRoom(data, cost.points);
    if (cost.conversions > DxfImportLimits::kMaxConversions - data.conversions)
        throw DxfImportFailure(DispatchRefusal::kDxfTooManyEntities);
}

// Adds points and conversions to cost; ends the import when the cost passes the room left.
// Every part of an insert is made at least once where it is inserted, so a cost past the
// room need not be counted further: it is held just past the limits.
void AddCost(DxfInsertCost& cost, int64_t points, int64_t conversions, const DxfDrawingData& data)
{
    cost.points = std::min(cost.points + points, kLoadPointBudget + 1);
    cost.conversions = std::min(cost.conversions + conversions, DxfImportLimits::kMaxConversions + 1);
    RequireRoom(data, cost);
}

// Works out what one copy of an insert of the blocks of name at chordLevel adds, before any of
// it is made, making the blocks' own shapes on the way. A name inserted within itself,
// nesting past the depth limit, or a count past the room left ends the import.
const DxfInsertCost& InsertCost(const std::string& name, int chordLevel, DxfDrawingData& data)
{
    auto named = data.insertCosts.find(name);
    if (named != data.insertCosts.end()) {
        auto known = named->second.find(chordLevel);
        if (known != named->second.end()) return known->second;
    }
    // A block that inserts itself, directly or through others, cannot be expanded.
    if (std::find(data.costing.begin(), data.costing.end(), name) != data.costing.end())
        throw DxfImportFailure(DispatchRefusal::kDxfInsertCycle);
    if (static_cast<int>(data.costing.size()) >= DxfImportLimits::kMaxInsertDepth)
        throw DxfImportFailure(DispatchRefusal::kDxfNestingTooDeep);
    // The block shapes made while an outermost insert is counted are the ones it will copy.
    if (data.costing.empty()) data.blockShapePoints = 0;
    data.costing.push_back(name);
    DxfInsertCost cost;
    auto blocks = data.blocksByName.find(name);
    if (blocks != data.blocksByName.end()) {
        for (const dx_ifaceBlock* block : blocks->second) {
            for (const auto& e : block->ent) {
                int64_t points = 0, conversions = 1;
                if (e->eType == DRW::INSERT) {
                    const auto& nested = static_cast<const DRW_Insert&>(*e);
                    InsertPlacement place;
                    if (PlacementOf(nested, place)) {
                        const int level = std::min(chordLevel + place.chordLevel, DxfImportLimits::kMaxChordLevel);
                        const DxfInsertCost& inner = InsertCost(InsertedName(nested), level, data);
                        points = CopiesCost(inner.points, place.Copies());
                        conversions += inner.conversions;
                    }
                } else {
                    points = PointsOf(BlockShapes(*e, chordLevel, data));
                }
                AddCost(cost, points, conversions, data);
            }
        }
    }
    data.costing.pop_back();
    return data.insertCosts[name].emplace(chordLevel, cost).first->second;
}

// Counts what the inserts of the model space add together, before anything is made: a
// drawing whose inserts together pass a limit is refused unbuilt.
void CountModelSpaceInserts(DxfDrawingData& data)
{
    DxfInsertCost total;
    for (const auto& e : data.mBlock->ent) {
        if (e->eType != DRW::INSERT) continue;
        const auto& insert = static_cast<const DRW_Insert&>(*e);
        InsertPlacement place;
        if (!PlacementOf(insert, place)) continue;
        const DxfInsertCost& cost = InsertCost(InsertedName(insert), place.chordLevel, data);
        AddCost(total, CopiesCost(cost.points, place.Copies()), 1 + cost.conversions, data);
    }
}

// True when the drawing names how its texts are encoded and the reader decoded them: UTF-8
// from AC1021 on, or before it a code page of the header that the reader has a table of.
bool TextsDecoded(const DxfDrawingData& data)
{
    if (!data.hasHeader) return false;
    const auto& vars = data.headerC.vars;
    auto version = vars.find("$ACADVER");
    if (version == vars.end() || version->second->type() != DRW_Variant::STRING) return false;
    DRW_TextCodec codec;
    codec.setVersion(*version->second->content.s, true);
    if (codec.getVersion() >= DRW::AC1021) return true;
    if (codec.getVersion() != DRW::AC1009 && codec.getVersion() != DRW::AC1015) return false;
    auto page = vars.find("$DWGCODEPAGE");
    if (page == vars.end() || page->second->type() != DRW_Variant::STRING) return false;
    std::string name = *page->second->content.s;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    static const char* const kDecodedPages[] = {"ANSI_874",  "ANSI_932",  "ANSI_936",  "ANSI_949",  "ANSI_950",
                                                "ANSI_1250", "ANSI_1251", "ANSI_1252", "ANSI_1253", "ANSI_1254",
                                                "ANSI_1255", "ANSI_1256", "ANSI_1257", "ANSI_1258"};
    return std::find(std::begin(kDecodedPages), std::end(kDecodedPages), name) != std::end(kDecodedPages);
}

}  // namespace

int DxfChordCount(double sweep, double step)
{
    if (!(sweep >= 0.0) || !(step > 0.0) || !Finite(sweep)) return 0;
    double whole = std::floor(sweep / step);
    if (!(whole <= DxfImportLimits::kMaxChords)) return 0;
    int n = static_cast<int>(whole);
    double rest = n > 0 ? sweep - n * step : sweep;
    if (rest > 0.1 * step) ++n;
    n = std::max(n, 2);
    return n <= DxfImportLimits::kMaxChords ? n : 0;
}

bool AppendBulgeArc(PlotShape& shape, const DRW_Vertex2D& vertex, const DRW_Vertex2D& next, double chordFactor)
{
    return AppendBulge(shape, vertex.x, vertex.y, vertex.bulge, next.x, next.y, chordFactor);
}

bool AppendBulgeArc(PlotShape& shape, const DRW_Vertex& vertex, const DRW_Vertex& next, double chordFactor)
{
    return AppendBulge(shape, vertex.basePoint.x, vertex.basePoint.y, vertex.bulge, next.basePoint.x, next.basePoint.y,
                       chordFactor);
}

int DxfEntityPenIndex(const DRW_Entity& entity, const DxfDrawingData& data)
{
    int colour = entity.color;
    if (colour == kColourByLayer) {
        auto layer = data.layerColours.find(entity.layer);
        if (layer != data.layerColours.end()) colour = layer->second;
    }
    // Pens are 16-bit: a colour beyond that range is held at its end (and then becomes pen 8).
    return std::clamp(colour, static_cast<int>(SHRT_MIN), static_cast<int>(SHRT_MAX));
}

CStringA DxfTextBytes(const std::string& utf8, const DxfDrawingData& data)
{
    if (!data.hasHeader) return CStringA(utf8);
    DRW_TextCodec codec;
    const auto& vars = data.headerC.vars;
    auto version = vars.find("$ACADVER");
    if (version != vars.end() && version->second->type() == DRW_Variant::STRING)
        codec.setVersion(*version->second->content.s, true);
    auto page = vars.find("$DWGCODEPAGE");
    if (page != vars.end() && page->second->type() == DRW_Variant::STRING)
        codec.setCodePage(*page->second->content.s, true);
    if (codec.getVersion() >= DRW::AC1021) return CStringA::FromUtf8(utf8);
    // The reader decoded valid bytes only; anything else it delivered as read.
    if (!IsValidUtf8(utf8)) return CStringA(utf8);
    return CStringA(codec.fromUtf8(utf8));
}

CStringA DxfTextInCodePage(const std::string& utf8, const DxfDrawingData& data, UINT codePage)
{
    CString text;
    if (TextsDecoded(data) && IsValidUtf8(utf8)) {
        text = CString::FromUtf8(utf8);
    } else {
        CStringA bytes = DxfTextBytes(utf8, data);
        if (codePage == CP_ACP) return bytes;
        text = CString(bytes);
    }
    const int size = WideCharToMultiByte(codePage, 0, text.GetString(), text.GetLength(), nullptr, 0, nullptr, nullptr);
    std::string encoded(static_cast<size_t>(std::max(size, 0)), '\0');
    if (size > 0) WideCharToMultiByte(codePage, 0, text.GetString(), text.GetLength(), encoded.data(), size, nullptr, nullptr);
    return CStringA(encoded);
}

void ExpandDxfInsert(const DRW_Insert& insert, PlotShapeList& out, DxfDrawingData& data, int chordLevel)
{
    InsertPlacement place;
    if (!PlacementOf(insert, place)) return;
    const std::string name = InsertedName(insert);
    const int level = std::min(chordLevel + place.chordLevel, DxfImportLimits::kMaxChordLevel);
    // Counted before anything is made, every copy: an insert past the budget is refused unbuilt.
    const DxfInsertCost& cost = InsertCost(name, level, data);
    RequireRoom(data, DxfInsertCost{CopiesCost(cost.points, place.Copies()), cost.conversions});
    // The blocks' shapes, each block's base point moved to the origin.
    PlotShapeList collected;
    auto named = data.blocksByName.find(name);
    if (named != data.blocksByName.end()) {
        for (const dx_ifaceBlock* block : named->second) {
            const double bx = block->basePoint.x * kUnitsPerMm, by = block->basePoint.y * kUnitsPerMm;
            const bool offBase = (bx != 0.0 || by != 0.0) && FitsFloat(bx) && FitsFloat(by);
            PlotShapeList own;
            PlotShapeList& into = offBase ? own : collected;
            for (const auto& e : block->ent) {
                CountConversion(data);
                if (e->eType == DRW::INSERT) {
                    ExpandDxfInsert(static_cast<const DRW_Insert&>(*e), into, data, level);
                    continue;
                }
                const PlotShapeList& shapes = BlockShapes(*e, level, data);
                for (PlotShape* s = shapes.HeadShape(); s; s = shapes.ShapeAfter(s)) {
                    data.points += s->GetTolPtNum();
                    into.AddTail(s->NewCopy());
                }
            }
            while (PlotShape* s = own.HeadShape()) {
                s->GoOut();
                s->Move(static_cast<float>(-bx), static_cast<float>(-by));
                collected.AddTail(s);
            }
        }
    }
    int colour = DxfEntityPenIndex(insert, data);
    for (PlotShape* s = collected.HeadShape(); s; s = collected.ShapeAfter(s))
        if (s->GetPenIndex() == 0) s->SetPenIndex(colour);
    // Every cell of the array but the last takes copies; the last takes the shapes themselves.
    for (int64_t row = 0; row < place.rows && collected.HeadShape(); ++row) {
        for (int64_t column = 0; column < place.columns; ++column) {
            const bool last = row + 1 == place.rows && column + 1 == place.columns;
            for (PlotShape* s = collected.HeadShape(); s;) {
                PlotShape* next = collected.ShapeAfter(s);
                PlotShape* copy = s;
                if (last) {
                    s->GoOut();
                } else {
                    copy = s->NewCopy();
                    data.points += copy->GetTolPtNum();
                }
                if (PlaceCopy(*copy, place, column, row)) {
                    out.AddTail(copy);
                } else {
                    delete copy;
                }
                s = next;
            }
        }
    }
}

void ConvertDxfEntity(const DRW_Entity& entity, PlotShapeList& out, DxfDrawingData& data)
{
    CountConversion(data);
    if (entity.eType == DRW::INSERT) {
        ExpandDxfInsert(static_cast<const DRW_Insert&>(entity), out, data);
        return;
    }
    ShapeSink sink{out, PointRoom(data)};
    ConvertOwnShapes(entity, sink, data, 0);
    data.points += sink.made;
}

bool ImportDrawingFile(dx_iface& adapter, const std::string& path, DxfDrawingData& /*filled through adapter*/)
{
    size_t dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (ext != "DXF") {
        std::puts("file extension can be dxf or dwg");
        return false;
    }
    dxfRW reader(path.c_str());
    return reader.read(&adapter, false);
}

int ImportDxfDwgToShapes(const char16_t* path, PlotShapeList& out, DispatchRefusal* reason)
{
    DispatchRefusal ignored = DispatchRefusal::kNone;
    DispatchRefusal& why = reason ? *reason : ignored;
    why = DispatchRefusal::kFileUnreadable;
    CString wide(path);
    // A name with a lone surrogate has no 8-bit form to open the file by.
    BOOL unmapped = FALSE;
    WideCharToMultiByte(CP_UTF8, 0, wide.GetString(), wide.GetLength(), nullptr, 0, nullptr, &unmapped);
    if (unmapped) {
        MessageBox(LoadResString(StringId::kFileNameUnmappable), CString(), MB_OK);
        return 0;
    }
    std::string name = wide.ToUtf8();
    struct stat st {};
    if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    if (FILE* f = std::fopen(name.c_str(), "rb")) {
        std::fclose(f);
    } else {
        return 0;
    }
    PlotShapeList made;
    try {
        DxfDrawingData data;
        dx_iface adapter(data);
        if (!ImportDrawingFile(adapter, name, data)) {
            why = DispatchRefusal::kDxfRejected;
            return 0;
        }
        CountModelSpaceInserts(data);
        for (const auto& e : data.mBlock->ent) ConvertDxfEntity(*e, made, data);
    } catch (const DxfImportFailure& failure) {
        why = failure.reason;
        return 0;
    } catch (const std::exception&) {
        why = DispatchRefusal::kDxfRejected;
        return 0;
    }
    why = DispatchRefusal::kNone;
    while (PlotShape* s = made.HeadShape()) {
        s->GoOut();
        out.AddTail(s);
    }
    for (PlotShape* s = out.HeadShape(); s; s = out.ShapeAfter(s)) {
        short pen = s->GetPenIndex();
        if (pen == 0 || pen > 12) s->SetPenIndex(kPenForOtherColours);
    }
    return 1;
}
