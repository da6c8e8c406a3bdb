// NurbsCurve: checking the definition, de Boor evaluation, Boehm knot insertion and adaptive
// flattening by halving the parameter until the chord holds the curve.
#include "geometry/nurbs_curve.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Halvings of one piece of a span at the most: far below any tolerance a plotter can use.
constexpr int kMaxHalvings = 30;
// Where a piece's chord is compared with the curve, as fractions of the piece.
constexpr double kProbes[] = {0.25, 0.5, 0.75};

// The distance from p to the segment a-b.
double DistanceToSegment(const NurbsCurve::Point& p, const NurbsCurve::Point& a, const NurbsCurve::Point& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    // A degenerate segment, with a equal to b, gives u = 0, so the distance is measured to a.
    double u = length2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0;
    // Clamping makes a point beyond either end measure to that end rather than to the infinite
    // line.
    u = std::clamp(u, 0.0, 1.0);
    return std::hypot(p.x - (a.x + u * dx), p.y - (a.y + u * dy));
}

}  // namespace

// Any refused input leaves an empty curve and returns false. Empty weights mean every weight is 1.
bool NurbsCurve::Create(int degree, std::vector<double> knots, const std::vector<Point>& controls,
                        const std::vector<double>& weights)
{
    *this = NurbsCurve();
    const size_t k = controls.size();
    // k controls of degree p need k + p + 1 knots: degree 2 with 3 controls needs 6 knots, such as
    // {0,0,0,1,1,1}.
    if (degree < 1 || degree > kMaxDegree || k < static_cast<size_t>(degree) + 1) return false;
    if (knots.size() != k + static_cast<size_t>(degree) + 1) return false;
    if (!weights.empty() && weights.size() != k) return false;
    for (size_t i = 0; i < knots.size(); ++i)
        if (!std::isfinite(knots[i]) || (i > 0 && knots[i] < knots[i - 1])) return false;
    // The domain runs from knots[p] to knots[k] and must have length: in {0,0,0,1,1,1}, knots[2] =
    // 0 lies below knots[3] = 1.
    if (!(knots[static_cast<size_t>(degree)] < knots[k])) return false;
    bool rational = false;
    for (size_t i = 0; i < k; ++i) {
        const double w = weights.empty() ? 1.0 : weights[i];
        // The negated test also refuses a NaN weight. Resetting again drops the values already
        // pushed for earlier controls.
        if (!std::isfinite(w) || !(w > 0.0) || !std::isfinite(controls[i].x) || !std::isfinite(controls[i].y)) {
            *this = NurbsCurve();
            return false;
        }
        // Equal weights cancel in the final division, so only a weight that differs from the first
        // makes the curve rational.
        rational = rational || w != (weights.empty() ? 1.0 : weights[0]);
        // Controls are kept in homogeneous form (x·w, y·w, w), so evaluation and insertion blend
        // them linearly and divide only at the end.
        hx_.push_back(controls[i].x * w);
        hy_.push_back(controls[i].y * w);
        hw_.push_back(w);
    }
    degree_ = degree;
    rational_ = rational;
    knots_ = std::move(knots);
    return true;
}

// Degree 2 with 5 controls gives {0,0,0,1,2,3,3,3}: the 8 knots Create requires.
std::vector<double> NurbsCurve::ClampedUniformKnots(int degree, int controls)
{
    std::vector<double> knots(static_cast<size_t>(degree) + 1, 0.0);
    for (int j = 1; j < controls - degree; ++j) knots.push_back(j);
    knots.insert(knots.end(), static_cast<size_t>(degree) + 1, static_cast<double>(controls - degree));
    return knots;
}

std::vector<NurbsCurve::Point> NurbsCurve::Controls() const
{
    std::vector<Point> points;
    for (size_t i = 0; i < hw_.size(); ++i) points.push_back({hx_[i] / hw_[i], hy_[i] / hw_[i]});
    return points;
}

// Returns s with knots[s] ≤ t < knots[s+1], held between p and k − 1. A t below the domain gives
// p.
size_t NurbsCurve::SpanOf(double t) const
{
    const size_t p = static_cast<size_t>(degree_), k = hw_.size();
    // At or past the end, the last span of nonzero length is taken: in {0,0,0,1,2,3,3,3} with t =
    // 3, s stays 4.
    if (t >= knots_[k]) {
        size_t s = k - 1;
        while (s > p && knots_[s] == knots_[s + 1]) --s;
        return s;
    }
    // This finds the first knot above t within knots[p..k] and steps back one: for t = 1.5 it
    // finds index 4, so s is 3.
    auto above = std::upper_bound(knots_.begin() + static_cast<std::ptrdiff_t>(p), knots_.begin() + static_cast<std::ptrdiff_t>(k) + 1, t);
    const size_t s = static_cast<size_t>(above - knots_.begin());
    return s > p ? s - 1 : p;
}

NurbsCurve::Point NurbsCurve::At(double t) const
{
    const size_t p = static_cast<size_t>(degree_), k = hw_.size();
    t = std::clamp(t, knots_[p], knots_[k]);
    return Evaluate(t, SpanOf(t));
}

NurbsCurve::Point NurbsCurve::Evaluate(double t, size_t s) const
{
    const size_t p = static_cast<size_t>(degree_);
    // The p + 1 controls s − p..s bear on span s. The fixed size relies on Create keeping the
    // degree within kMaxDegree.
    std::array<double, kMaxDegree + 1> x, y, w;
    for (size_t j = 0; j <= p; ++j) {
        x[j] = hx_[j + s - p];
        y[j] = hy_[j + s - p];
        w[j] = hw_[j + s - p];
    }
    for (size_t r = 1; r <= p; ++r) {
        // j descends so that x[j − 1] still holds the previous level when x[j] is blended.
        for (size_t j = p; j >= r; --j) {
            const size_t i = j + s - p;
            // Within a span of length the divisor spans it at least: never 0.
            const double alpha = (t - knots_[i]) / (knots_[i + p - r + 1] - knots_[i]);
            x[j] = (1.0 - alpha) * x[j - 1] + alpha * x[j];
            y[j] = (1.0 - alpha) * y[j - 1] + alpha * y[j];
            w[j] = (1.0 - alpha) * w[j - 1] + alpha * w[j];
        }
    }
    return {x[p] / w[p], y[p] / w[p]};
}

void NurbsCurve::InsertKnot(double t)
{
    const size_t p = static_cast<size_t>(degree_), s = SpanOf(t);
    std::vector<double> x, y, w;
    const size_t k = hw_.size();
    // The controls up to s − p stay, those after s shift up one, and the rest are blended. For
    // degree 1, knots {0,0,1,1} and t = 0.5, s = 1, and the controls become P0, the midpoint, P1.
    for (size_t i = 0; i <= k; ++i) {
        if (i + p <= s) {
            x.push_back(hx_[i]);
            y.push_back(hy_[i]);
            w.push_back(hw_[i]);
        } else if (i > s) {
            x.push_back(hx_[i - 1]);
            y.push_back(hy_[i - 1]);
            w.push_back(hw_[i - 1]);
        } else {
            const double alpha = (t - knots_[i]) / (knots_[i + p] - knots_[i]);
            x.push_back((1.0 - alpha) * hx_[i - 1] + alpha * hx_[i]);
            y.push_back((1.0 - alpha) * hy_[i - 1] + alpha * hy_[i]);
            w.push_back((1.0 - alpha) * hw_[i - 1] + alpha * hw_[i]);
        }
    }
    // Inserting after knots[s] keeps the knots sorted. In the example they become {0,0,0.5,1,1}.
    knots_.insert(knots_.begin() + static_cast<std::ptrdiff_t>(s) + 1, t);
    hx_.swap(x);
    hy_.swap(y);
    hw_.swap(w);
}

// Raises both domain ends to multiplicity p + 1 and cuts away the knots and controls outside, so
// the curve is unchanged.
void NurbsCurve::ClampEnds()
{
    if (hw_.empty()) return;
    const size_t p = static_cast<size_t>(degree_);
    const double start = knots_[p];
    while (std::count(knots_.begin(), knots_.end(), start) < static_cast<std::ptrdiff_t>(p) + 1) InsertKnot(start);
    // The knots before the last p + 1 copies of the start carry control points that no
    // longer reach the domain.
    const size_t lastStart = static_cast<size_t>(std::upper_bound(knots_.begin(), knots_.end(), start) - knots_.begin()) - 1;
    // For degree 2 with knots {0,1,2,3,4,5}, the start 2 is inserted twice, lastStart is 4, and 2
    // knots and controls are dropped, leaving {2,2,2,3,4,5}.
    const std::ptrdiff_t drop = static_cast<std::ptrdiff_t>(lastStart - p);
    knots_.erase(knots_.begin(), knots_.begin() + drop);
    hx_.erase(hx_.begin(), hx_.begin() + drop);
    hy_.erase(hy_.begin(), hy_.begin() + drop);
    hw_.erase(hw_.begin(), hw_.begin() + drop);

    // knots[k] is the domain end after the drop. In the example, 3 is inserted twice and the cut
    // keeps {2,2,2,3,3,3} with 3 controls.
    const double end = knots_[hw_.size()];
    while (std::count(knots_.begin(), knots_.end(), end) < static_cast<std::ptrdiff_t>(p) + 1) InsertKnot(end);
    const size_t firstEnd = static_cast<size_t>(std::lower_bound(knots_.begin(), knots_.end(), end) - knots_.begin());
    knots_.resize(firstEnd + p + 1);
    hx_.resize(firstEnd);
    hy_.resize(firstEnd);
    hw_.resize(firstEnd);
}

bool NurbsCurve::Flatten(double tolerance, size_t pointLimit, size_t evaluationLimit, std::vector<float>& xy) const
{
    xy.clear();
    // A non-positive or NaN tolerance gives no points and still counts as success.
    if (hw_.empty() || !(tolerance > 0.0)) return true;
    bool within = true;
    size_t evaluations = 0;
    // Every evaluation lies on the span being flattened.
    size_t s = 0;
    const auto evaluate = [&](double t) {
        // Passing the limit only marks failure. The loops stop at their next test of within.
        if (++evaluations > evaluationLimit) within = false;
        return Evaluate(t, s);
    };
    const auto emit = [&](const Point& q) {
        // A point over the limit is not written, and false is returned.
        if (xy.size() / 2 >= pointLimit) return within = false;
        xy.push_back(static_cast<float>(q.x));
        xy.push_back(static_cast<float>(q.y));
        return true;
    };
    const size_t p = static_cast<size_t>(degree_), k = hw_.size();
    // A pointLimit of 0 fails here, at the start point.
    if (!emit(At(knots_[p]))) {
        xy.clear();
        return false;
    }
    // A span is a polynomial of the degree: cut into a few pieces first, so that a wave
    // within it cannot hide between the probes of one piece.
    const int pieces = std::min(degree_, 4);
    // pending holds the right ends of pieces still to test, nearest on top, so points come out in
    // rising parameter. a and pa are the last emitted point.
    struct Pending {
        double u;
        Point at;
        int halvings;
    };
    std::vector<Pending> pending;
    for (s = p; s < k && within; ++s) {
        const double t0 = knots_[s], t1 = knots_[s + 1];
        // Repeated knots give empty spans, which add nothing.
        if (!(t0 < t1)) continue;
        for (int piece = 0; piece < pieces && within; ++piece) {
            double a = t0 + (t1 - t0) * piece / pieces;
            Point pa = evaluate(a);
            // The last piece ends on t1 itself, so rounding leaves no gap before the next span.
            const double b = piece + 1 == pieces ? t1 : t0 + (t1 - t0) * (piece + 1) / pieces;
            pending.push_back({b, evaluate(b), 0});
            while (!pending.empty() && within) {
                const Pending next = pending.back();
                // A piece halved kMaxHalvings times counts as flat, whatever its probes give.
                bool flat = next.halvings >= kMaxHalvings;
                for (size_t i = 0; i < std::size(kProbes) && !flat; ++i) {
                    if (DistanceToSegment(evaluate(a + (next.u - a) * kProbes[i]), pa, next.at) > tolerance) break;
                    // A piece is flat only once all three probes lie within tolerance of the
                    // chord.
                    flat = i + 1 == std::size(kProbes);
                }
                if (!flat) {
                    // Both halves are one halving deeper than the piece they split.
                    const double mid = (a + next.u) / 2.0;
                    // The far half keeps its entry. The near half, ending at mid, goes on top and
                    // is tested first.
                    pending.back().halvings = next.halvings + 1;
                    pending.push_back({mid, evaluate(mid), next.halvings + 1});
                    continue;
                }
                pending.pop_back();
                emit(next.at);
                a = next.u;
                pa = next.at;
            }
        }
    }
    // A failed run leaves no partial points.
    if (!within) xy.clear();
    return within;
}
