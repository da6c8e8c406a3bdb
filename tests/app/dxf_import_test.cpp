// DXF import: entity conversion, colours, blocks, text bytes, encodings and hostile input.
#include "dxf_fixture.h"

#include "app/config_globals.h"
#include "plotmodel/load_point_budget.h"
#include "fonts/plot_char.h"
#include "support/recording_message_sink.h"

#include <cmath>

using namespace dxf_test;

namespace {

// The sub-polylines the font lays out for the given codes.
template <class Font>
int PlotsOf(const Font& font, const std::string& codes)
{
    // The expected count comes from the loaded font itself, so tests compare against the font's
    // own layout rather than against fixed numbers.
    PlotChar glyphs;
    font.FindPlotString(CStringA(codes), glyphs);
    return glyphs.GetPlNum();
}

// Imports a drawing written as ASCII; the shapes made.
std::vector<PlotShape*> Import(const Drawing& d, PlotShapeList& out)
{
    // A result other than 1 is recorded as a failure, but the shapes made so far are still
    // returned.
    EXPECT_EQ(ImportBytes(Write(d).Ascii(), out), 1);
    return ShapesOf(out);
}

TEST(DxfImport, LineBecomesOneShapeInPlotterUnitsWithItsColour)
{
    PlotShapeList out;
    auto shapes = Import({.entities = [](DxfWriter& w) { Line(w, 0, 0, 10, 5, 3); }}, out);
    ASSERT_EQ(shapes.size(), 1u);
    // A line keeps just its two end points. 10 drawing units become 400, so the end (10, 5) lands
    // at (400, 200).
    EXPECT_EQ(shapes[0]->GetTolPtNum(), 2);
    EXPECT_EQ(shapes[0]->Point(0).x, 0.0f);
    EXPECT_EQ(shapes[0]->Point(1).x, 400.0f);
    EXPECT_EQ(shapes[0]->Point(1).y, 200.0f);
    EXPECT_EQ(shapes[0]->GetPenIndex(), 3);
}

TEST(DxfImport, PensComeFromEntityOrLayerColours)
{
    // Colour 256 takes the layer's colour and 0 the block's. Pen 8 is what every case without a
    // usable colour expects: an unknown layer, colour 40, by-block at top level, or a layer colour
    // of 99999.
    struct Case {
        const char* name;
        int colour;
        const char* layer;
        int pen;
    } cases[] = {
        {"own colour", 7, "RED", 7},   {"by layer", 256, "RED", 1}, {"missing layer", 256, "NONE", 8},
        {"colour 40", 40, "RED", 8},   {"by block outside a block", 0, "RED", 8},
        {"layer colour past 16 bits", 256, "HUGE", 8},
    };
    for (const Case& c : cases) {
        PlotShapeList out;
        // Both layers exist in every case; 99999 does not fit in 16 bits.
        auto shapes = Import({.layers = [](DxfWriter& w) { Layer(w, "RED", 1); Layer(w, "HUGE", 99999); },
                              .entities = [&](DxfWriter& w) { Circle(w, 0, 0, 10, c.colour, c.layer); }},
                             out);
        ASSERT_EQ(shapes.size(), 1u) << c.name;
        EXPECT_EQ(shapes[0]->GetPenIndex(), c.pen) << c.name;
    }
    // Called directly on a default line with no layers, the function returns 256, not the 8 that
    // the imported shapes above get.
    EXPECT_EQ(DxfEntityPenIndex(DRW_Line(), DxfDrawingData()), 256);
}

TEST(DxfImport, CurvesAreCutIntoChordsOfTheirTolerance)
{
    PlotShapeList out;
    auto shapes = Import({.entities = [](DxfWriter& w) {
                              Arc(w, 0, 0, 10, 0, 90, 1);
                              Circle(w, 0, 0, 10, 1);
                              LwPolyline(w, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, true, 1);
                              LwPolyline(w, {{0, 0, 1}, {10, 0, 0}}, false, 1);
                              LwPolyline(w, {{0, 0, 0.5}, {10, 0, 0}}, false, 1);
                              LwPolyline(w, {{3, 3, 1}, {3, 3, 0}}, false, 1);
                          }},
                         out);
    // One shape per entity, in file order.
    ASSERT_EQ(shapes.size(), 6u);
    // The counts fit a chord step of sqrt(3.2 / r) radians for radius r in plotter units, as in
    // the chord-count test. This quarter of r 400 needs ceil(1.571 / 0.0894) = 18 chords, hence 19
    // points.
    EXPECT_EQ(shapes[0]->GetTolPtNum(), 19);
    EXPECT_NEAR(shapes[0]->End().x, 0.0f, 1e-3f);
    EXPECT_NEAR(shapes[0]->End().y, 400.0f, 1e-3f);
    EXPECT_EQ(shapes[1]->GetTolPtNum(), 73);
    // The closed square repeats its first vertex at the end, giving 4 + 1 points.
    ASSERT_EQ(shapes[2]->GetTolPtNum(), 5);
    EXPECT_EQ(shapes[2]->End().x, shapes[2]->Start().x);
    EXPECT_EQ(shapes[2]->End().y, shapes[2]->Start().y);
    // Bulge 1 from (0, 0) to (10, 0) is a half circle of radius 5 mm (200 units) centred on (200,
    // 0), lying below the chord. For r 200, ceil(3.1416 / 0.1265) = 25 chords, so 26 points.
    ASSERT_EQ(shapes[3]->GetTolPtNum(), 26);
    for (int i = 0; i < 26; ++i) {
        CFloatPoint p = shapes[3]->Point(i);
        EXPECT_NEAR(std::hypot(p.x - 200.0f, p.y), 200.0f, 0.01f) << i;
        EXPECT_LE(p.y, 1e-3f) << i;
    }
    // Bulge 0.5 spans 4 atan 0.5 = 1.855 rad on radius 250, so ceil(1.855 / 0.1131) = 17 chords
    // and 18 points.
    EXPECT_EQ(shapes[4]->GetTolPtNum(), 18);
    // Coinciding vertices with a bulge: a straight step to the second one.
    EXPECT_EQ(shapes[5]->GetTolPtNum(), 2);
}

TEST(DxfImport, BulgeRadiusFollowsTheIncludedAngle)
{
    PlotShape s;
    // The shape starts at vertex a, in plotter units, before the arc is appended.
    s.AddPointAtLastPl(0, 0);
    DRW_Vertex2D a(0, 0, 0.5), b(10, 0, 0);
    // A half-chord of 5 mm and a sagitta of 0.5 x 5 = 2.5 mm give r = (25 + 6.25) / 5 = 6.25 mm.
    // The centre at (5, 3.75) mm is (200, 150) in plotter units.
    ASSERT_TRUE(AppendBulgeArc(s, a, b));
    // Radius 6.25 mm; the centre lies 3.75 mm from the chord's middle on the bulge's far side.
    for (int i = 0; i < s.GetTolPtNum(); ++i)
        EXPECT_NEAR(std::hypot(s.Point(i).x - 200.0f, s.Point(i).y - 150.0f), 250.0f, 0.01f) << i;
}

TEST(DxfImport, EllipseIsFlattenedAndMirroredByANegativeExtrusion)
{
    for (double z : {1.0, -1.0}) {
        PlotShapeList out;
        auto shapes = Import({.entities = [&](DxfWriter& w) {
                                  // A major axis of (10, 0) with ratio 0.5 makes the minor
                                  // half-axis 5 mm, or 200 units. Groups 210 to 230 carry the
                                  // extrusion, and 41 and 42 the start and end parameters.
                                  w.Text(0, "ELLIPSE").Text(8, "0").Number(62, 1).Number(10, 0).Number(20, 0).Number(30, 0)
                                      .Number(11, 10).Number(21, 0).Number(31, 0).Number(210, 0).Number(220, 0).Number(230, z)
                                      .Number(40, 0.5).Number(41, 0).Number(42, 0.5 * 3.141592653589793);
                              }},
                             out);
        ASSERT_EQ(shapes.size(), 1u);
        // A quarter: its end point is the minor axis' end, above for z 1 and below for z -1.
        EXPECT_NEAR(shapes[0]->End().y, z > 0 ? 200.0f : -200.0f, 0.01f);
    }
    PlotShapeList out;
    auto shapes = Import({.entities = [](DxfWriter& w) {
                              // No extrusion is given here; a full turn of 2 pi is cut into 224
                              // points.
                              w.Text(0, "ELLIPSE").Text(8, "0").Number(62, 1).Number(10, 0).Number(20, 0).Number(30, 0)
                                  .Number(11, 10).Number(21, 0).Number(31, 0).Number(40, 0.5).Number(41, 0)
                                  .Number(42, 2 * 3.141592653589793);
                          }},
                         out);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0]->GetTolPtNum(), 224);
}

TEST(DxfImport, InsertsGiveTheirByBlockShapesTheirColour)
{
    PlotShapeList out;
    // The block's line has colour 0, so it takes the insert's colour 5. At (5, 5) with scale 2, x
    // runs from 5 to 7 mm, which is 200 to 280 units.
    auto shapes = Import({.blocks = [](DxfWriter& w) { Block(w, "B", [](DxfWriter& b) { Line(b, 0, 0, 1, 0, 0); }); },
                          .entities = [](DxfWriter& w) { Insert(w, "B", 5, 5, 5, 2.0); }},
                         out);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0]->GetPenIndex(), 5);
    EXPECT_EQ(shapes[0]->Start().x, 200.0f);
    EXPECT_EQ(shapes[0]->End().x, 280.0f);
}

TEST(DxfImport, EachLimitOfTheImportRefusesTheDrawingWithItsOwnReason)
{
    // Block Bk inserts Bk+1; the last one holds a line.
    auto chain = [](int depth) {
        return [depth](DxfWriter& w) {
            // chain(n) writes B0 to B(n-1), each inserting the next, so the top-level insert of B0
            // nests n deep.
            for (int k = 0; k < depth; ++k)
                Block(w, "B" + std::to_string(k), [k, depth](DxfWriter& b) {
                    if (k + 1 < depth) {
                        Insert(b, "B" + std::to_string(k + 1), 0, 0, 1);
                    } else {
                        Line(b, 0, 0, 1, 1, 1);
                    }
                });
        };
    };
    // Levels of sixteen insertions of the next block, the last holding what leaf writes.
    auto fanOut = [](int levels, Records leaf) {
        return [levels, leaf](DxfWriter& w) {
            // fanOut(4, leaf) gives 16^4 = 65536 copies of the leaf; fanOut(6, leaf) gives
            // 16,777,216.
            for (int k = 0; k < levels; ++k)
                Block(w, "B" + std::to_string(k), [k](DxfWriter& b) {
                    for (int i = 0; i < 16; ++i) Insert(b, "B" + std::to_string(k + 1), 0, 0, 1);
                });
            Block(w, "B" + std::to_string(levels), leaf);
        };
    };
    const Records point = [](DxfWriter& b) { b.Text(0, "POINT").Text(8, "0").Number(10, 1).Number(20, 1); };
    const Records polyline = [](DxfWriter& b) {
        std::vector<std::array<double, 3>> vertices;
        for (int i = 0; i < 2000; ++i) vertices.push_back({static_cast<double>(i), static_cast<double>(i % 2), 0});
        LwPolyline(b, vertices, false, 1);
    };
    struct Case {
        const char* name;
        Records blocks;
        DispatchRefusal reason;
    } cases[] = {
        {"self insertion", [](DxfWriter& w) { Block(w, "B0", [](DxfWriter& b) { Insert(b, "B0", 0, 0, 1); }); },
         DispatchRefusal::kDxfInsertCycle},
        {"cycle of two",
         [](DxfWriter& w) {
             Block(w, "B0", [](DxfWriter& b) { Insert(b, "B1", 0, 0, 1); });
             Block(w, "B1", [](DxfWriter& b) { Insert(b, "B0", 0, 0, 1); });
         },
         DispatchRefusal::kDxfInsertCycle},
        {"nesting 64", chain(64), DispatchRefusal::kNone},
        {"nesting 65", chain(65), DispatchRefusal::kDxfNestingTooDeep},
        // 16^6 inserts of a point: no point to cut, but far more conversions than one import may.
        {"entities past the limit", fanOut(6, point), DispatchRefusal::kDxfTooManyEntities},
        // 16^4 inserts of a polyline of 2000 points: few conversions, 2^17 x 1000 points.
        {"points past the budget", fanOut(4, polyline), DispatchRefusal::kOverPointBudget},
    };
    for (const Case& c : cases) {
        PlotShapeList out;
        // The list starts with one shape so a refusal can be seen to leave it unchanged; its count
        // ends at 1 + result.
        out.AddTail(new PlotShape());
        Drawing d{.blocks = c.blocks, .entities = [](DxfWriter& w) { Insert(w, "B0", 0, 0, 1); }};
        const std::string path = corvane_test::ScratchDir() + "limits.dxf";
        ASSERT_TRUE(corvane_test::WriteFile(path, Write(d).Ascii()));
        // kFileEmpty is a start value the import must overwrite, with kNone on success.
        DispatchRefusal reason = DispatchRefusal::kFileEmpty;
        const int result = c.reason == DispatchRefusal::kNone ? 1 : 0;
        EXPECT_EQ(ImportDxfDwgToShapes(CString::FromUtf8(path).GetString(), out, &reason), result) << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
        EXPECT_EQ(out.Count(), 1 + result) << c.name;
    }
}

// A cubic spline through a zig-zag of control points, 10 mm apart.
void ZigZagSpline(DxfWriter& w, int controls)
{
    // Group 70 is 8, 71 the degree 3, and 72 and 74 say no knots and no fit points, so the curve
    // is given only by its control points.
    w.Text(0, "SPLINE").Text(8, "0").Number(62, 5).Number(70, 8).Number(71, 3).Number(72, 0).Number(73, controls).Number(74, 0);
    for (int i = 0; i < controls; ++i) w.Number(10, 10.0 * i).Number(20, 10.0 * (i % 2)).Number(30, 0);
}

TEST(DxfImport, InsertsAndSplinesAreMadeWholeWithinTheRoomLeftOrNotAtAll)
{
    const Records blocks = [](DxfWriter& w) {
        Block(w, "LEAF", [](DxfWriter& b) {
            Line(b, 0, 0, 1, 1, 0);
            // The leaf holds a line and a spline, so both kinds are charged in every copy.
            ZigZagSpline(b, 6);
        });
        Block(w, "FAN", [](DxfWriter& b) {
            for (int i = 0; i < 3; ++i) Insert(b, "LEAF", 50.0 * i, 0, 2);
        });
    };
    const struct {
        const char* name;
        Records entity;
    } cases[] = {
        {"insert of inserts", [](DxfWriter& w) { Insert(w, "FAN", 5, 5, 3); }},
        // Six copies, rotated and scaled: every copy counts.
        {"3 x 2 array of inserts", [](DxfWriter& w) {
             // Groups 70 and 71 ask for 3 columns and 2 rows, and 44 and 45 space them 200 and 100
             // apart. Scale is 3 and rotation 15 degrees.
             w.Text(0, "INSERT").Text(8, "0").Number(62, 3).Text(2, "FAN").Number(10, 5).Number(20, 5).Number(30, 0)
                 .Number(41, 3).Number(42, 3).Number(50, 15).Number(70, 3).Number(71, 2).Number(44, 200).Number(45, 100);
         }},
        {"spline", [](DxfWriter& w) { ZigZagSpline(w, 8); }},
    };
    for (const auto& c : cases) {
        const Drawing d{.blocks = blocks, .entities = c.entity};
        ReadDrawing whole(d);
        PlotShapeList made;
        // Converting from a fresh read gives the points this entity alone costs, read back from
        // data.points.
        ConvertDxfEntity(whole.First(), made, whole.data);
        const int64_t points = whole.data.points;
        ASSERT_GT(points, 10) << c.name;
        // With room for exactly its points the entity is made whole; with one point less
        // nothing of it is made and the import ends.
        for (int64_t short_ : {0, 1}) {
            // A fresh read for each try, so no charge from an earlier conversion carries over.
            ReadDrawing read(d);
            // Leaves exactly points of room when short_ is 0, and points - 1 when it is 1.
            read.data.points = kLoadPointBudget - points + short_;
            const int64_t before = read.data.points;
            PlotShapeList out;
            if (short_ == 0) {
                ConvertDxfEntity(read.First(), out, read.data);
                EXPECT_EQ(read.data.points, kLoadPointBudget) << c.name;
                EXPECT_EQ(out.Count(), made.Count()) << c.name;
            } else {
                // Refusal is all or nothing: the counter keeps its value and the list stays empty.
                EXPECT_THROW(ConvertDxfEntity(read.First(), out, read.data), std::runtime_error) << c.name;
                EXPECT_EQ(read.data.points, before) << c.name;
                EXPECT_EQ(out.Count(), 0) << c.name;
            }
        }
    }
}

TEST(DxfImport, AFanOutPastTheBudgetIsRefusedBeforeAnyInsertIsMade)
{
    // Four levels of 100 inserts of the next block, the last holding 100 lines: 10^8 lines.
    ReadDrawing read({.blocks =
                          [](DxfWriter& w) {
                              // Blocks L0 to L2 each insert the next one 100 times, offset in x,
                              // and L3 holds 100 lines.
                              for (int k = 0; k < 4; ++k)
                                  Block(w, "L" + std::to_string(k), [k](DxfWriter& b) {
                                      for (int i = 0; i < 100; ++i) {
                                          if (k < 3) {
                                              Insert(b, "L" + std::to_string(k + 1), i, 0, 1);
                                          } else {
                                              Line(b, i, 0, i, 1, 1);
                                          }
                                      }
                                  });
                          },
                      .entities = [](DxfWriter& w) { Insert(w, "L0", 0, 0, 1); }});
    PlotShapeList out;
    // The fan-out is refused before any insert is expanded, so no point is charged and nothing is
    // added.
    EXPECT_THROW(ConvertDxfEntity(read.First(), out, read.data), std::runtime_error);
    EXPECT_EQ(out.Count(), 0);
    EXPECT_EQ(read.data.points, 0);
    // Only the last block's own lines were made, once each, to be counted.
    EXPECT_EQ(read.data.blockShapePoints, 200);
}

// Entities read back from binary DXF equal those read from ASCII, point for point.
TEST(DxfImport, AsciiAndBinaryFilesGiveIdenticalShapes)
{
    // Two glyphs, of 1 and 2 strokes, give the TEXT and MTEXT something to lay out.
    ScopedFonts fonts(GlyphFont({{0xA3C1, 1}, {0xA3C2, 2}}));
    Drawing d{
        .layers = [](DxfWriter& w) { Layer(w, "L", 4); },
        .blocks = [](DxfWriter& w) { Block(w, "B", [](DxfWriter& b) { Circle(b, 1, 1, 2, 0); }); },
        .entities =
            [](DxfWriter& w) {
                Line(w, -5, 2, 10, 5.25, 3);
                // A colour of 128 or more is a 16-bit value whose low byte has its high bit set.
                Line(w, 1, 1, 2, 2, 200);
                Circle(w, 20, 20, 5, 256, "L");
                Arc(w, 1, 2, 7, 30, 300, 2);
                LwPolyline(w, {{0, 0, 0.3}, {10, 1, -0.7}, {5, 9, 0}}, true, 6);
                w.Text(0, "ELLIPSE").Text(8, "0").Number(62, 9).Number(10, 3).Number(20, 4).Number(30, 0).Number(11, 6)
                    .Number(21, 8).Number(31, 0).Number(40, 0.3).Number(41, 0.5).Number(42, 5);
                w.Text(0, "POLYLINE").Text(8, "0").Number(62, 11).Number(66, 1).Number(10, 0).Number(20, 0).Number(30, 0).Number(70, 1);
                for (auto [x, y, b] : {std::tuple{0.0, 0.0, 0.2}, {4.0, 0.0, 0.0}, {4.0, 4.0, 0.0}})
                    w.Text(0, "VERTEX").Text(8, "0").Number(10, x).Number(20, y).Number(30, 0).Number(42, b);
                w.Text(0, "SEQEND").Text(8, "0");
                w.Text(0, "SPLINE").Text(8, "0").Number(62, 10).Number(70, 8).Number(71, 3).Number(72, 0).Number(73, 5).Number(74, 0);
                for (auto [x, y] : {std::pair{0.0, 0.0}, {3.0, 7.0}, {9.0, -2.0}, {12.0, 4.0}, {20.0, 1.0}})
                    w.Number(10, x).Number(20, y).Number(30, 0);
                Insert(w, "B", 30, 1, 12);
                Text(w, "AB", 2.5);
                MText(w, "A\\PB", 2.5, 5, 4, 4);
            },
    };
    // One set of records is taken both ways, so any difference comes from the readers.
    DxfWriter w = Write(d);
    PlotShapeList ascii, binary;
    ASSERT_EQ(ImportBytes(w.Ascii(), ascii, "a.dxf"), 1);
    ASSERT_EQ(ImportBytes(w.Binary(), binary, "b.dxf"), 1);
    auto a = ShapesOf(ascii), b = ShapesOf(binary);
    ASSERT_EQ(a.size(), 12u);
    ASSERT_EQ(a.size(), b.size());
    // Colour 200 lands on pen 8, like colour 40 in the pen test, in the binary file too.
    EXPECT_EQ(b[1]->GetPenIndex(), 8);
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i]->GetPenIndex(), b[i]->GetPenIndex()) << i;
        ASSERT_EQ(a[i]->GetTolPtNum(), b[i]->GetTolPtNum()) << i;
        ASSERT_GT(a[i]->GetTolPtNum(), 0) << i;
        for (int k = 0; k < a[i]->GetTolPtNum(); ++k) {
            // Points are compared exactly, not within a tolerance: both readers must hand the
            // converter the same values.
            EXPECT_EQ(a[i]->Point(k).x, b[i]->Point(k).x) << i << " " << k;
            EXPECT_EQ(a[i]->Point(k).y, b[i]->Point(k).y) << i << " " << k;
        }
    }
}

// A TEXT laid out in the label font's GBK codes, from every way a file may store it: decoded
// from the code page it names, or without a name the reader knows, as its bytes.
TEST(DxfImport, TextBytesAreRestoredFromTheFileEncoding)
{
    // Each code draws a different number of strokes, so the sub-polyline count shows which codes
    // were laid out.
    ScopedFonts fonts(GlyphFont({{0xD6D0, 1}, {0xCEC4, 2}, {0xB8F6, 3}, {0xA8A6, 4}}));
    const std::string gbk = "\xD6\xD0\xCE\xC4";
    const std::string utf8 = "\xE4\xB8\xAD\xE6\x96\x87";
    auto header = [](const char* version, const char* page) {
        // $ACADVER gives the version, and $DWGCODEPAGE, when page is given, names the code page in
        // group 3.
        return [=](DxfWriter& w) {
            w.Text(9, "$ACADVER").Text(1, version);
            if (page) w.Text(9, "$DWGCODEPAGE").Text(3, page);
        };
    };
    // Without a declared page, without a header, or with an unknown page name, the bytes are kept
    // as they are. From AC1021 on, the text is read as UTF-8 and still lands on the GBK codes,
    // whatever page is named. Bytes the page cannot decode give no shape.
    struct Case {
        const char* name;
        Records header;
        std::string bytes;
        std::string glyphs;  // the codes expected to be laid out
    } cases[] = {
        {"declared ANSI_936", header("AC1015", "ANSI_936"), gbk, gbk},
        {"undeclared page", header("AC1015", nullptr), gbk, gbk},
        {"no header", nullptr, gbk, gbk},
        {"page name the reader does not know", header("AC1015", "ANSI_99"), gbk, gbk},
        // é in code page 1252 is A8A6 in GBK.
        {"declared ANSI_1252", header("AC1015", "ANSI_1252"), "\xE9", "\xA8\xA6"},
        {"UTF-8 from AC1021", header("AC1021", "ANSI_1252"), utf8, gbk},
        {"个 under ANSI_936", header("AC1015", "ANSI_936"), "\xB8\xF6", "\xB8\xF6"},
        {"0xFF byte under ANSI_936", header("AC1015", "ANSI_936"), "\xFF\xFF", ""},
    };
    for (const Case& c : cases) {
        PlotShapeList out;
        ASSERT_EQ(ImportBytes(Write({.header = c.header, .entities = [&](DxfWriter& w) { Text(w, c.bytes, 3); }}).Ascii(), out), 1) << c.name;
        auto shapes = ShapesOf(out);
        // An empty glyph string marks text that must make no shape at all.
        if (c.glyphs.empty()) {
            EXPECT_TRUE(shapes.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(shapes.size(), 1u) << c.name;
        EXPECT_EQ(shapes[0]->GetPlNum(), PlotsOf(*PlotFontLib::GetGlobalFontLib(), c.glyphs)) << c.name;
        // The font's box, as high as its tallest glyph, is drawn 3 mm x 1.2 high.
        EXPECT_LE(shapes[0]->GetArea().Height(), 3 * 1.2 * 40 + 1) << c.name;
    }
}

TEST(DxfImport, BigfontLayoutTakesCodePage950)
{
    corvane_test::ShxFontDef big = GlyphFont({{0xA4A4, 1}, {0xA4E5, 2}});
    ScopedFonts fonts(GlyphFont({}), &big);
    // With glFontLibType 1, the text is expected to lay out through the bigfont library, in that
    // library's own codes.
    glFontLibType = 1;
    PlotShapeList out;
    int result = ImportBytes(Write({.entities = [](DxfWriter& w) { Text(w, "\xD6\xD0\xCE\xC4", 3); }}).Ascii(), out);
    // Reset before the asserts, so a failure cannot leave the global set for later tests.
    glFontLibType = 0;
    ASSERT_EQ(result, 1);
    auto shapes = ShapesOf(out);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0]->GetPlNum(), PlotsOf(*PlotFontLibArray::GetGlobalFontLib(), "\xA4\xA4\xA4\xE5"));
}

TEST(DxfImport, TextWithoutFontsMakesNoShape)
{
    // No fonts are written here; the file still imports, but neither text yields a shape.
    PlotShapeList out;
    EXPECT_EQ(ImportBytes(Write({.entities = [](DxfWriter& w) { Text(w, "AB", 3); MText(w, "AB", 3, 1); }}).Ascii(), out), 1);
    EXPECT_EQ(out.Count(), 0);
}

TEST(DxfImport, BadFilesFailAndLeaveTheListAlone)
{
    // A valid file with a line and a circle, cut down for the truncated cases below.
    DxfWriter good = Write({.entities = [](DxfWriter& w) { Line(w, 0, 0, 10, 5, 3); Circle(w, 0, 0, 1, 2); }});
    std::string ascii = good.Ascii(), binary = good.Binary();
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"garbage", "\x01\x02 not a drawing \xFF\n\n"},
        {"truncated mid-entity", ascii.substr(0, ascii.find("CIRCLE") + 12)},
        {"truncated before EOF", ascii.substr(0, ascii.rfind("EOF") - 2)},
        {"truncated binary", binary.substr(0, binary.size() / 2)},
    };
    for (const Case& c : cases) {
        PlotShapeList out;
        // A seeded shape shows that a failed import leaves the list as it was.
        out.AddTail(new PlotShape());
        EXPECT_EQ(ImportBytes(c.bytes, out), 0) << c.name;
        EXPECT_EQ(out.Count(), 1) << c.name;
    }
    PlotShapeList out;
    // A path with no file behind it and a directory path both fail.
    EXPECT_EQ(ImportDxfDwgToShapes(CString::FromUtf8(corvane_test::ScratchDir() + "missing.dxf").GetString(), out), 0);
    EXPECT_EQ(ImportDxfDwgToShapes(CString::FromUtf8(corvane_test::ScratchDir()).GetString(), out), 0);
}

// Hostile values are dropped entity by entity; the rest of the drawing still loads.
TEST(DxfImport, HostileEntitiesGiveNothingAndTheRestLoads)
{
    const double nan = std::nan(""), inf = INFINITY;
    struct Case {
        const char* name;
        Records entity;
        bool binaryOnly;
    } cases[] = {
        {"radius 1e30", [](DxfWriter& w) { Circle(w, 0, 0, 1e30, 1); Arc(w, 0, 0, 1e30, 0, 90, 1); }, false},
        {"negative radius", [](DxfWriter& w) { Arc(w, 0, 0, -5, 0, 90, 1); Circle(w, 0, 0, -5, 1); }, false},
        {"bulge 1e300", [](DxfWriter& w) { LwPolyline(w, {{0, 0, 1e300}, {10, 0, 0}}, false, 1); }, false},
        {"ellipse ratio 0", [](DxfWriter& w) {
             w.Text(0, "ELLIPSE").Text(8, "0").Number(10, 0).Number(20, 0).Number(11, 1).Number(21, 0).Number(40, 0).Number(41, 0).Number(42, 6);
         }, false},
        {"NaN line", [=](DxfWriter& w) { Line(w, nan, 0, 1, 1, 1); }, true},
        {"infinite circle", [=](DxfWriter& w) { Circle(w, inf, 0, 1, 1); }, true},
        {"lying vertex count", [](DxfWriter& w) {
             w.Text(0, "LWPOLYLINE").Text(8, "0").Number(90, 2147483647).Number(70, 0).Number(10, 0).Number(20, 0).Number(42, 0);
         }, false},
        {"negative vertex count", [](DxfWriter& w) {
             w.Text(0, "LWPOLYLINE").Text(8, "0").Number(90, -5).Number(70, 0).Number(10, 0).Number(20, 0);
         }, false},
        {"hatch edge type before loop", [](DxfWriter& w) {
             w.Text(0, "HATCH").Text(8, "0").Number(72, 1).Number(91, 1).Number(92, 2).Number(72, 1).Number(73, 1).Number(93, 0);
         }, false},
        {"space code -65", [](DxfWriter& w) { w.Text(0, "POINT").Text(8, "0").Number(67, -65).Number(10, 0).Number(20, 0); }, false},
        {"text alignment 99", [](DxfWriter& w) {
             w.Text(0, "TEXT").Text(8, "0").Number(10, 0).Number(20, 0).Number(40, 1).Text(1, "A").Number(72, 99).Number(73, -4);
         }, false},
    };
    for (const Case& c : cases) {
        // $ACADVER is written twice, so every drawing here also carries a repeated header
        // variable. A good line follows each hostile entity and must come out last, pen 3 with two
        // points, whenever the file is read.
        DxfWriter w = Write({.header = [](DxfWriter& h) { h.Text(9, "$ACADVER").Text(1, "AC1015").Text(9, "$ACADVER").Text(1, "AC1015"); },
                             .entities = [&](DxfWriter& e) { c.entity(e); Line(e, 0, 0, 10, 5, 3); }});
        for (bool binary : {false, true}) {
            // NaN and infinite coordinates are tried in the binary file only.
            if (c.binaryOnly && !binary) continue;
            PlotShapeList out;
            int result = ImportBytes(binary ? w.Binary() : w.Ascii(), out);
            // A drawing the reader rejects fails as a whole; one it reads keeps the line.
            if (result == 1) {
                ASSERT_GE(out.Count(), 1) << c.name << (binary ? " binary" : " ascii");
                PlotShape* last = ShapesOf(out).back();
                EXPECT_EQ(last->GetPenIndex(), 3) << c.name;
                EXPECT_EQ(last->GetTolPtNum(), 2) << c.name;
                // This case alone may leave a shape of its own before the line.
                if (std::string(c.name) != "lying vertex count") {
                    EXPECT_EQ(out.Count(), 1) << c.name;
                }
            } else {
                EXPECT_EQ(out.Count(), 0) << c.name;
            }
        }
    }
}

TEST(DxfImport, ChordCountsAreBoundedAndFinite)
{
    // A quarter turn with a step of sqrt(3.2 / 400) rad needs 18 chords, the count the quarter arc
    // of radius 400 units shows above.
    EXPECT_EQ(DxfChordCount(1.5707963267948966, std::sqrt(3.2 / 400)), 18);
    // A zero angle still gives 2.
    EXPECT_EQ(DxfChordCount(0.0, 1.0), 2);
    // NaN in either argument gives 0 rather than a count.
    EXPECT_EQ(DxfChordCount(1.0, std::nan("")), 0);
    EXPECT_EQ(DxfChordCount(std::nan(""), 1.0), 0);
    // The count may reach 65536 but go no higher: anything past it gives 0.
    EXPECT_EQ(DxfChordCount(1.0, 1.0 / 65536.0), 65536);
    EXPECT_EQ(DxfChordCount(1.0, 1.0 / 65537.0), 0);
}

TEST(DxfImport, ANameWithoutAnEightBitFormIsRefusedWithAMessage)
{
    corvane_test::RecordingMessageSink sink;
    PlotShapeList out;
    // A lone high surrogate has no eight-bit form, so the name cannot be converted for opening.
    std::u16string name = u"a\xD800.dxf";
    EXPECT_EQ(ImportDxfDwgToShapes(name.c_str(), out), 0);
    // The sink records each message the import shows; exactly one is expected, with its text and
    // an empty caption.
    ASSERT_EQ(sink.Shown().size(), 1u);
    EXPECT_EQ(sink.Shown()[0].text, u"The file name contains unknown characters, filed to open the file!");
    EXPECT_EQ(sink.Shown()[0].caption, u"");
}

}  // namespace
