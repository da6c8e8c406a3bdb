// NurbsCurve: a B-spline curve of any degree on the knots it is given, rational or not:
// checked, evaluated, clamped by knot insertion and flattened within an across tolerance.
//
// The curve runs over its domain, the knots t(degree) .. t(controls); outside the domain the
// basis does not sum to one. Weights, when given, make it rational (evaluated in homogeneous
// coordinates). Units are those of the points.
#pragma once

#include <cstddef>
#include <vector>

class NurbsCurve {
public:
    struct Point {
        double x = 0.0;
        double y = 0.0;
    };
    // Degrees beyond this are not taken: the evaluation costs the square of the degree.
    static constexpr int kMaxDegree = 25;

    // Builds the curve; false, leaving it empty, when the values make no curve: a degree
    // below 1 or above kMaxDegree, fewer than degree + 1 control points, knots not exactly
    // degree + controls + 1 values, knots that decrease or a domain of no length, weights
    // neither absent nor one positive value per control point, or any value not finite.
    bool Create(int degree, std::vector<double> knots, const std::vector<Point>& controls,
                const std::vector<double>& weights);
    // The knots 0 (degree + 1 times), 1, 2, ..., controls - degree - 1, then controls - degree
    // (degree + 1 times): a curve through its end control points with evenly spaced spans.
    static std::vector<double> ClampedUniformKnots(int degree, int controls);

    int Degree() const { return degree_; }
    bool IsRational() const { return rational_; }
    const std::vector<double>& Knots() const { return knots_; }
    // The control points, divided back out of their weights.
    std::vector<Point> Controls() const;

    // The curve point at parameter t, held within the domain.
    Point At(double t) const;
    // Inserts knots at both ends of the domain until each is degree + 1 times there and drops
    // the control points outside it: the same curve, now starting and ending at its first and
    // last control points.
    void ClampEnds();
    // Flattens the curve into xy (x, y pairs as floats, replacing what it held): every point
    // on the curve, each chord within tolerance (> 0) of the curve between its ends. Returns
    // false when more than pointLimit points, or more than evaluationLimit evaluations of the
    // curve (each costs the square of the degree), would be needed; xy then holds nothing.
    bool Flatten(double tolerance, size_t pointLimit, size_t evaluationLimit, std::vector<float>& xy) const;

private:
    // The index s of the span t(s) <= t < t(s + 1) within the domain (the last non-empty one
    // for the domain's end).
    size_t SpanOf(double t) const;
    // The curve point at t on span s (de Boor), t within the span.
    Point Evaluate(double t, size_t s) const;
    // Inserts knot t once (Boehm), t within the domain.
    void InsertKnot(double t);

    int degree_ = 0;
    bool rational_ = false;
    std::vector<double> knots_;
    // Control points in homogeneous form: x w, y w, w.
    std::vector<double> hx_, hy_, hw_;
};
