// DXF import: reads a drawing with libdxfrw and converts its model space into plot shapes.
#pragma once

#include "app/dispatch_refusal.h"
#include "app/dx_iface.h"
#include "platform/codepage.h"
#include "plotmodel/plot_shape_list.h"

#include <cstdint>
#include <string>

class PlotShape;

// The limits of one import; past any of them but the first the drawing is refused, each with
// a reason of its own.
namespace DxfImportLimits {
// Chords of one arc, ellipse or bulge segment; an entity needing more gives nothing.
constexpr int kMaxChords = 65536;
// Block insertions inside one another.
constexpr int kMaxInsertDepth = 64;
// Entity conversions of one import, counting each insertion's block entities again.
constexpr int64_t kMaxConversions = int64_t(1) << 22;
// The finest chord level: the shapes of a block inserted at a scale above 1 are made with
// the chord tolerance divided by the power of two next above the scale, at most 2^16.
constexpr int kMaxChordLevel = 16;
}  // namespace DxfImportLimits

// Reads the DXF file at path and appends its shapes to out: 1 on success; 0 on failure, and
// then out is unchanged and *reason (when given) says why: the file cannot be read, libdxfrw
// rejects it, it passes a limit of the import, or it holds a spline that cannot be drawn.
int ImportDxfDwgToShapes(const char16_t* path, PlotShapeList& out, DispatchRefusal* reason = nullptr);
// Reads the file (UTF-8 name) into data through adapter; the reader is chosen by extension.
bool ImportDrawingFile(dx_iface& adapter, const std::string& path, DxfDrawingData& data);
// Converts one entity of the model space into zero or more shapes appended to out.
void ConvertDxfEntity(const DRW_Entity& entity, PlotShapeList& out, DxfDrawingData& data);
// Appends the shapes of the blocks an INSERT names, each block's base point on the insertion
// point, scaled, rotated and repeated over the insert's columns and rows. chordLevel is the
// chord level of the block the insert lies in (0 in the model space).
void ExpandDxfInsert(const DRW_Insert& insert, PlotShapeList& out, DxfDrawingData& data, int chordLevel = 0);
// The entity's colour, a BYLAYER colour taken from its layer (256 without one), within int16.
int DxfEntityPenIndex(const DRW_Entity& entity, const DxfDrawingData& data);
// Appends the polyline segment from vertex to next (drawing units) to shape, its chord
// tolerance divided by chordFactor; false when the segment cannot be drawn (non-finite, or
// too many chords).
bool AppendBulgeArc(PlotShape& shape, const DRW_Vertex2D& vertex, const DRW_Vertex2D& next, double chordFactor = 1.0);
bool AppendBulgeArc(PlotShape& shape, const DRW_Vertex& vertex, const DRW_Vertex& next, double chordFactor = 1.0);
// The chords of a sweep (radians) at the step angle: 0 when the count is not finite, not
// positive or above kMaxChords.
int DxfChordCount(double sweep, double step);
// The bytes of a text as stored in the file, from the UTF-8 the reader delivered.
CStringA DxfTextBytes(const std::string& utf8, const DxfDrawingData& data);
// The text in codePage (CP_ACP for the label font, 950 for the bigfont): when the drawing
// says how its texts are encoded (UTF-8 from AC1021 on, or a code page the header names that
// the reader decodes), its characters; otherwise the file's bytes, taken as CP_ACP text.
CStringA DxfTextInCodePage(const std::string& utf8, const DxfDrawingData& data, UINT codePage);
