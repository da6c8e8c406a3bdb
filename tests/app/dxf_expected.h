// The geometry a DXF drawing stands for, worked out by the tests on their own: each entity of
// the drawing as read a dense polyline in millimetres (inserts by their transforms, splines by
// their basis functions or by solving the interpolation through their fit points), and how
// far a cut strays from it.
#pragma once

#include "app/dx_iface.h"
#include "plotmodel/plot_shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace dxf_expected {

struct Pt {
    double x = 0.0;
    double y = 0.0;
};
// A curve as a dense polyline, millimetres.
using Curve = std::vector<Pt>;

// x' = a x + b y + e, y' = c x + d y + f.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    Pt operator()(Pt p) const { return {a * p.x + b * p.y + e, c * p.x + d * p.y + f}; }
    // This transform applied after inner.
    Affine After(const Affine& inner) const
    {
        return {a * inner.a + b * inner.c, a * inner.b + b * inner.d, c * inner.a + d * inner.c,
                c * inner.b + d * inner.d, a * inner.e + b * inner.f + e, c * inner.e + d * inner.f + f};
    }
};

// The copy (column, row) of an insert: base point to insertion point, scaled, rotated, moved
// by the array's spacing along the rotated axes.
inline Affine InsertCell(const DRW_Insert& insert, const DRW_Coord& base, int column, int row)
{
    const double ca = std::cos(insert.angle), sa = std::sin(insert.angle);
    const double ox = column * insert.colspace, oy = row * insert.rowspace;
    const double sx = insert.xscale, sy = insert.yscale;
    return {ca * sx, -sa * sy, sa * sx, ca * sy,
            insert.basePoint.x + ca * (ox - sx * base.x) - sa * (oy - sy * base.y),
            insert.basePoint.y + sa * (ox - sx * base.x) + ca * (oy - sy * base.y)};
}

// Samples f over [t0, t1] into n + 1 points.
template <class F>
Curve Sample(F f, double t0, double t1, int n)
{
    Curve c;
    for (int i = 0; i <= n; ++i) c.push_back(f(t0 + (t1 - t0) * i / n));
    return c;
}

inline Curve Arc(Pt centre, double r, double a0, double a1)
{
    return Sample([&](double a) { return Pt{centre.x + r * std::cos(a), centre.y + r * std::sin(a)}; }, a0, a1,
                  std::max(64, static_cast<int>(std::fabs(a1 - a0) * r / 0.02)));
}

// N(i, p)(t) by the Cox-de Boor recursion; at the domain's end the last non-empty span counts
// as closed.
inline double Basis(const std::vector<double>& t, int i, int p, double u, size_t lastSpan)
{
    if (p == 0) return (t[i] <= u && u < t[i + 1]) || (static_cast<size_t>(i) == lastSpan && u == t[i + 1]) ? 1.0 : 0.0;
    double v = 0.0;
    if (t[i + p] > t[i]) v += (u - t[i]) / (t[i + p] - t[i]) * Basis(t, i, p - 1, u, lastSpan);
    if (t[i + p + 1] > t[i + 1]) v += (t[i + p + 1] - u) / (t[i + p + 1] - t[i + 1]) * Basis(t, i + 1, p - 1, u, lastSpan);
    return v;
}

// The rational B-spline sum at u, over its domain t(p) .. t(k).
inline Pt SplineAt(int p, const std::vector<double>& t, const std::vector<Pt>& cp, const std::vector<double>& w, double u)
{
    const int k = static_cast<int>(cp.size());
    size_t last = static_cast<size_t>(k) - 1;
    while (t[last] == t[last + 1]) --last;
    double x = 0, y = 0, sum = 0;
    for (int i = 0; i < k; ++i) {
        const double n = Basis(t, i, p, u, last) * (w.empty() ? 1.0 : w[static_cast<size_t>(i)]);
        x += n * cp[static_cast<size_t>(i)].x;
        y += n * cp[static_cast<size_t>(i)].y;
        sum += n;
    }
    return {x / sum, y / sum};
}

inline Curve Spline(int p, const std::vector<double>& t, const std::vector<Pt>& cp, const std::vector<double>& w)
{
    const int k = static_cast<int>(cp.size());
    return Sample([&](double u) { return SplineAt(p, t, cp, w, u); }, t[static_cast<size_t>(p)], t[static_cast<size_t>(k)],
                  400 * k);
}

// Solves m x = r in place by Gaussian elimination with row pivoting.
inline std::vector<double> Solve(std::vector<std::vector<double>> m, std::vector<double> r)
{
    const size_t n = r.size();
    for (size_t col = 0; col < n; ++col) {
        size_t pivot = col;
        for (size_t row = col + 1; row < n; ++row)
            if (std::fabs(m[row][col]) > std::fabs(m[pivot][col])) pivot = row;
        std::swap(m[col], m[pivot]);
        std::swap(r[col], r[pivot]);
        for (size_t row = col + 1; row < n; ++row) {
            const double f = m[row][col] / m[col][col];
            for (size_t k = col; k < n; ++k) m[row][k] -= f * m[col][k];
            r[row] -= f * r[col];
        }
    }
    std::vector<double> x(n);
    for (size_t i = n; i-- > 0;) {
        double s = r[i];
        for (size_t k = i + 1; k < n; ++k) s -= m[i][k] * x[k];
        x[i] = s / m[i][i];
    }
    return x;
}

// The unit tangent at a of the circle through a, b and c, pointing towards b's side.
inline Pt CircleTangent(Pt a, Pt b, Pt c)
{
    const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
    const Pt centre{(a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d,
                    (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d};
    Pt t{-(a.y - centre.y), a.x - centre.x};
    if (t.x * (b.x - a.x) + t.y * (b.y - a.y) < 0) t = {-t.x, -t.y};
    const double l = std::hypot(t.x, t.y);
    return {t.x / l, t.y / l};
}

// The cubic through the fit points at their chord-length parameters on [0, 1], its end
// derivatives the given unit directions (or those of the circle through the three end
// points) times the total chord length.
inline Curve Interpolated(const std::vector<Pt>& q, const Pt* startDirection, const Pt* endDirection)
{
    const size_t n = q.size() - 1;
    std::vector<double> u{0.0};
    double total = 0;
    for (size_t i = 1; i <= n; ++i) u.push_back(total += std::hypot(q[i].x - q[i - 1].x, q[i].y - q[i - 1].y));
    for (double& v : u) v /= total;
    std::vector<double> t(4, 0.0);
    for (size_t i = 1; i < n; ++i) t.push_back(u[i]);
    t.insert(t.end(), 4, 1.0);
    const Pt s = startDirection ? *startDirection : CircleTangent(q[0], q[1], q[2]);
    Pt e = endDirection ? *endDirection : CircleTangent(q[n], q[n - 1], q[n - 2]);
    if (!endDirection) e = {-e.x, -e.y};
    // The end control points follow from the ends and their derivatives; the inner ones
    // from the curve passing the inner fit points.
    std::vector<Pt> cp(n + 3);
    cp[0] = q[0];
    cp[1] = {q[0].x + u[1] / 3 * s.x * total, q[0].y + u[1] / 3 * s.y * total};
    cp[n + 2] = q[n];
    cp[n + 1] = {q[n].x - (1 - u[n - 1]) / 3 * e.x * total, q[n].y - (1 - u[n - 1]) / 3 * e.y * total};
    const size_t unknowns = n - 1;
    if (unknowns > 0) {
        std::vector<std::vector<double>> m(unknowns, std::vector<double>(unknowns, 0.0));
        std::vector<double> rx(unknowns), ry(unknowns);
        size_t last = n + 2;
        while (t[last] == t[last + 1]) --last;
        for (size_t row = 0; row < unknowns; ++row) {
            const double at = u[row + 1];
            rx[row] = q[row + 1].x;
            ry[row] = q[row + 1].y;
            for (size_t i = 0; i < n + 3; ++i) {
                const double b = Basis(t, static_cast<int>(i), 3, at, last);
                if (i >= 2 && i <= n) {
                    m[row][i - 2] = b;
                } else {
                    rx[row] -= b * cp[i].x;
                    ry[row] -= b * cp[i].y;
                }
            }
        }
        const std::vector<double> x = Solve(m, rx), y = Solve(m, ry);
        for (size_t i = 0; i < unknowns; ++i) cp[i + 2] = {x[i], y[i]};
    }
    return Spline(3, t, cp, {});
}

inline Pt At(const DRW_Coord& c) { return {c.x, c.y}; }

// The curves of one entity placed by place, appended to out, in the order a cut lists them.
inline void AddCurves(const DRW_Entity& e, const DxfDrawingData& data, const Affine& place, std::vector<Curve>& out);

inline void AddPlaced(Curve c, const Affine& place, std::vector<Curve>& out)
{
    for (Pt& p : c) p = place(p);
    out.push_back(std::move(c));
}

inline void AddCurves(const DRW_Entity& e, const DxfDrawingData& data, const Affine& place, std::vector<Curve>& out)
{
    constexpr double kTwoPi = 2 * std::numbers::pi;
    switch (e.eType) {
    case DRW::LINE: {
        const auto& l = static_cast<const DRW_Line&>(e);
        AddPlaced({At(l.basePoint), At(l.secPoint)}, place, out);
        break;
    }
    case DRW::CIRCLE: {
        const auto& c = static_cast<const DRW_Circle&>(e);
        AddPlaced(Arc(At(c.basePoint), c.radious, 0, kTwoPi), place, out);
        break;
    }
    case DRW::ARC: {
        const auto& a = static_cast<const DRW_Arc&>(e);
        AddPlaced(Arc(At(a.basePoint), a.radious, a.staangle, a.endangle < a.staangle ? a.endangle + kTwoPi : a.endangle),
                  place, out);
        break;
    }
    case DRW::LWPOLYLINE: {
        // Each segment a straight line, or for a bulge b the arc of included angle 4 atan b.
        const auto& pl = static_cast<const DRW_LWPolyline&>(e);
        Curve c{{pl.vertlist[0]->x, pl.vertlist[0]->y}};
        for (size_t i = 1; i < pl.vertlist.size(); ++i) {
            const Pt a{pl.vertlist[i - 1]->x, pl.vertlist[i - 1]->y}, b{pl.vertlist[i]->x, pl.vertlist[i]->y};
            const double bulge = pl.vertlist[i - 1]->bulge;
            if (bulge == 0) {
                c.push_back(b);
                continue;
            }
            const double angle = 4 * std::atan(bulge), chord = std::hypot(b.x - a.x, b.y - a.y);
            const double r = chord / 2 / std::sin(angle / 2);
            const double mid = std::atan2(b.y - a.y, b.x - a.x) + std::numbers::pi / 2 - angle / 2;
            const Pt centre{a.x + r * std::cos(mid), a.y + r * std::sin(mid)};
            const double a0 = std::atan2(a.y - centre.y, a.x - centre.x);
            Curve arc = Arc(centre, std::fabs(r), a0, a0 + angle);
            c.insert(c.end(), arc.begin() + 1, arc.end());
        }
        AddPlaced(std::move(c), place, out);
        break;
    }
    case DRW::SPLINE: {
        const auto& s = static_cast<const DRW_Spline&>(e);
        std::vector<Pt> points;
        const bool byControls = s.controllist.size() > static_cast<size_t>(s.degree);
        for (const auto& c : byControls ? s.controllist : s.fitlist) points.push_back(At(*c));
        if (!byControls) {
            Pt ts = At(s.tgStart), te = At(s.tgEnd);
            const auto unit = [](Pt& p) {
                const double l = std::hypot(p.x, p.y);
                if (l == 0) return false;
                p = {p.x / l, p.y / l};
                return true;
            };
            const bool hasStart = unit(ts), hasEnd = unit(te);
            AddPlaced(Interpolated(points, hasStart ? &ts : nullptr, hasEnd ? &te : nullptr), place, out);
            break;
        }
        std::vector<double> knots = s.knotslist;
        const int p = s.degree, k = static_cast<int>(points.size());
        if (knots.size() != static_cast<size_t>(k + p + 1)) {
            // Without its knots a spline is clamped and uniform.
            knots.assign(static_cast<size_t>(p) + 1, 0.0);
            for (int j = 1; j < k - p; ++j) knots.push_back(j);
            knots.insert(knots.end(), static_cast<size_t>(p) + 1, k - p);
        }
        AddPlaced(Spline(p, knots, points, s.weightlist), place, out);
        break;
    }
    case DRW::INSERT: {
        const auto& insert = static_cast<const DRW_Insert&>(e);
        const auto blocks = data.blocksByName.find(insert.name);
        if (blocks == data.blocksByName.end()) break;
        for (int row = 0; row < std::max(insert.rowcount, 1); ++row)
            for (int column = 0; column < std::max(insert.colcount, 1); ++column)
                for (const dx_ifaceBlock* block : blocks->second)
                    for (const auto& inner : block->ent)
                        AddCurves(*inner, data, place.After(InsertCell(insert, block->basePoint, column, row)), out);
        break;
    }
    default: ADD_FAILURE() << "no expected geometry for entity type " << e.eType;
    }
}

// The curves of the drawing's model space, in the order a cut lists them.
inline std::vector<Curve> ExpectedCurves(const DxfDrawingData& data)
{
    std::vector<Curve> out;
    for (const auto& e : data.mBlock->ent) AddCurves(*e, data, Affine(), out);
    return out;
}

// The distance from p to the polyline c.
inline double DistanceTo(const Pt& p, const Curve& c)
{
    double best = INFINITY;
    for (size_t i = 0; i + 1 < c.size(); ++i) {
        const double dx = c[i + 1].x - c[i].x, dy = c[i + 1].y - c[i].y, l2 = dx * dx + dy * dy;
        const double u = l2 > 0 ? std::clamp(((p.x - c[i].x) * dx + (p.y - c[i].y) * dy) / l2, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(p.x - c[i].x - u * dx, p.y - c[i].y - u * dy));
    }
    return c.size() == 1 ? std::hypot(p.x - c[0].x, p.y - c[0].y) : best;
}

// The points of a cut shape in millimetres, the job's placement (offset, plotter units) taken
// back.
inline Curve CutCurve(const PlotShape& shape, Pt offset)
{
    Curve c;
    for (int i = 0; i < shape.GetTolPtNum(); ++i)
        c.push_back({(shape.Point(i).x - offset.x) / 40.0, (shape.Point(i).y - offset.y) / 40.0});
    return c;
}

// How far the cut and the curve stray from each other: the largest distance from a point of
// either to the other.
inline double Stray(const Curve& cut, const Curve& curve)
{
    double worst = 0;
    for (const Pt& p : cut) worst = std::max(worst, DistanceTo(p, curve));
    for (const Pt& p : curve) worst = std::max(worst, DistanceTo(p, cut));
    return worst;
}

}  // namespace dxf_expected
