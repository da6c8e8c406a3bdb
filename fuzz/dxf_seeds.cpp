// Writes the seed corpus of the DXF harness: small drawings of every converted entity type,
// as ASCII and binary, made with the tests' DXF writer.
#include "support/dxf_writer.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using corvane_test::DxfWriter;

namespace {

// Wraps the callback's entities in a full drawing: the version and codepage header, a table with
// layer L, and block B holding one circle. The seeds draw on layer L and insert block B, so these
// references point at things that exist.
DxfWriter Drawing(const std::function<void(DxfWriter&)>& entities)
{
    DxfWriter w;
    w.Section("HEADER").Text(9, "$ACADVER").Text(1, "AC1015").Text(9, "$DWGCODEPAGE").Text(3, "ANSI_936").EndSection();
    w.Section("TABLES").Text(0, "TABLE").Text(2, "LAYER");
    w.Text(0, "LAYER").Text(2, "L").Number(70, 0).Number(62, 4).Text(6, "CONTINUOUS").Text(0, "ENDTAB").EndSection();
    w.Section("BLOCKS").Text(0, "BLOCK").Text(8, "0").Text(2, "B").Number(70, 0).Number(10, 0).Number(20, 0).Number(30, 0).Text(3, "B");
    // The circle has colour 0 (by block), so it takes the colour of each INSERT that places it.
    w.Text(0, "CIRCLE").Text(8, "0").Number(62, 0).Number(10, 1).Number(20, 1).Number(30, 0).Number(40, 2);
    w.Text(0, "ENDBLK").Text(8, "0").EndSection();
    w.Section("ENTITIES");
    entities(w);
    w.EndSection().Eof();
    return w;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    std::vector<std::function<void(DxfWriter&)>> seeds = {
        [](DxfWriter& w) {
            // Colour 256 (by layer) makes the line take layer L's colour, 4.
            w.Text(0, "LINE").Text(8, "L").Number(62, 256).Number(10, 0).Number(20, 0).Number(30, 0).Number(11, 10).Number(21, 5).Number(31, 0);
        },
        [](DxfWriter& w) {
            w.Text(0, "ARC").Text(8, "0").Number(62, 2).Number(10, 0).Number(20, 0).Number(30, 0).Number(40, 10).Number(50, 0).Number(51, 90);
        },
        [](DxfWriter& w) {
            // Flag 70 = 1 closes the three-vertex outline.
            w.Text(0, "LWPOLYLINE").Text(8, "0").Number(62, 3).Number(90, 3).Number(70, 1);
            // Each 42 is the bulge of the segment leaving that vertex: 0.5 is a shallow arc, 0 is
            // straight, and -1 is a half circle curving the other way.
            w.Number(10, 0).Number(20, 0).Number(42, 0.5).Number(10, 10).Number(20, 0).Number(42, 0).Number(10, 5).Number(20, 8).Number(42, -1);
        },
        [](DxfWriter& w) {
            // The major axis is 10 along x and the minor-to-major ratio is 0.5. Start 0 and end 2π
            // trace the whole ellipse.
            w.Text(0, "ELLIPSE").Text(8, "0").Number(62, 4).Number(10, 0).Number(20, 0).Number(30, 0).Number(11, 10).Number(21, 0)
                .Number(31, 0).Number(40, 0.5).Number(41, 0).Number(42, 6.283185307179586);
        },
        [](DxfWriter& w) {
            // Degree 3 with four control points. Group 72 = 0 writes no knot values.
            w.Text(0, "SPLINE").Text(8, "0").Number(62, 5).Number(70, 8).Number(71, 3).Number(72, 0).Number(73, 4).Number(74, 0);
            for (int i = 0; i < 4; ++i) w.Number(10, i * 10).Number(20, i % 2 * 10).Number(30, 0);
        },
        [](DxfWriter& w) {
            w.Text(0, "INSERT").Text(8, "0").Number(62, 6).Text(2, "B").Number(10, 5).Number(20, 5).Number(30, 0);
            w.Text(0, "TEXT").Text(8, "0").Number(10, 0).Number(20, 0).Number(30, 0).Number(40, 3).Text(1, "\xD6\xD0").Number(50, 0);
            w.Text(0, "MTEXT").Text(8, "0").Number(10, 0).Number(20, 0).Number(30, 0).Number(40, 3).Number(71, 5)
                .Text(1, "{\\H2x;A}\\PB\\S1/2;").Number(50, 0);
        },
        [](DxfWriter& w) {
            // A mirrored, rotated 3 x 2 array of the block.
            w.Text(0, "INSERT").Text(8, "0").Number(62, 7).Text(2, "B").Number(10, 5).Number(20, 5).Number(30, 0).Number(41, -1)
                .Number(42, 3).Number(43, 1).Number(50, 30).Number(70, 3).Number(71, 2).Number(44, 12).Number(45, 20);
        },
        [](DxfWriter& w) {
            // A quadratic spline on its knots, a rational one, and one by fit points with end tangents.
            w.Text(0, "SPLINE").Text(8, "0").Number(62, 8).Number(70, 8).Number(71, 2).Number(72, 7).Number(73, 4).Number(74, 0);
            // Seven knots for four control points of degree 2, since 4 + 2 + 1 = 7. Each end is
            // repeated three times, so the curve starts and ends on its end points.
            for (double t : {0.0, 0.0, 0.0, 1.0, 3.0, 3.0, 3.0}) w.Number(40, t);
            for (int i = 0; i < 4; ++i) w.Number(10, i * 10).Number(20, i % 2 * 10).Number(30, 0);
            // Flag 12 is 8 | 4, planar and rational. The three weights in group 41 follow the
            // knots, one per control point.
            w.Text(0, "SPLINE").Text(8, "0").Number(62, 9).Number(70, 12).Number(71, 2).Number(72, 6).Number(73, 3).Number(74, 0);
            for (double t : {0.0, 0.0, 0.0, 1.0, 1.0, 1.0}) w.Number(40, t);
            for (double v : {1.0, 0.7071067811865476, 1.0}) w.Number(41, v);
            w.Number(10, 0).Number(20, 0).Number(30, 0).Number(10, 0).Number(20, 10).Number(30, 0).Number(10, 10).Number(20, 10).Number(30, 0);
            // No control points here: four fit points (74 = 4) with a start tangent (12/22) and an
            // end tangent (13/23).
            w.Text(0, "SPLINE").Text(8, "0").Number(62, 10).Number(70, 8).Number(71, 3).Number(72, 0).Number(73, 0).Number(74, 4);
            w.Number(12, 0).Number(22, 1).Number(32, 0).Number(13, 1).Number(23, 0).Number(33, 0);
            for (int i = 0; i < 4; ++i) w.Number(11, i * 10).Number(21, i % 2 * 8).Number(31, 0);
        },
    };
    // Seed i becomes seed<i>.ascii.dxf and seed<i>.binary.dxf in the given folder, which this
    // program does not create. Binary mode writes the bytes with no newline translation.
    for (size_t i = 0; i < seeds.size(); ++i) {
        DxfWriter w = Drawing(seeds[i]);
        std::string base = std::string(argv[1]) + "/seed" + std::to_string(i);
        std::ofstream(base + ".ascii.dxf", std::ios::binary) << w.Ascii();
        std::ofstream(base + ".binary.dxf", std::ios::binary) << w.Binary();
    }
    return 0;
}
