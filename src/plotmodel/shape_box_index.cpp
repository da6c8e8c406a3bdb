// ShapeBoxIndex: filing shapes by box cells, and the candidates of an area.
#include "plotmodel/shape_box_index.h"

#include <algorithm>
#include <bit>
#include <cmath>

ShapeBoxIndex::ShapeBoxIndex(const PlotShapeList& list)
{
    // One walk over the list: the boxes are read from the copies after it.
    for (PlotShape* s = list.HeadShape(); s; s = list.ShapeAfter(s)) {
        shapes_.push_back(s);
        boxes_.push_back(s->GetArea());
    }
    gone_.assign(shapes_.size(), false);
    CArea bounds;
    bounds.MakeInvalid();
    for (const CArea& b : boxes_)
        if (!b.IsInvalid()) bounds.Merge(b);
    if (bounds.IsInvalid()) {
        for (uint32_t i = 0; i < shapes_.size(); ++i) aside_.push_back(i);
        return;
    }
    x0_ = bounds.xmin;
    y0_ = bounds.ymin;
    const double w = static_cast<double>(bounds.xmax) - bounds.xmin + 1, h = static_cast<double>(bounds.ymax) - bounds.ymin + 1;
    cell_ = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(std::sqrt(w * h / static_cast<double>(shapes_.size())))));
    columns_ = static_cast<int64_t>(w) / cell_ + 1;
    rows_ = static_cast<int64_t>(h) / cell_ + 1;
    // Two passes: count the entries of each cell, then place them, so the cells are one array.
    std::vector<uint32_t> count(static_cast<size_t>(columns_ * rows_) + 1, 0);
    auto forCells = [&](const CArea& b, auto f) {
        for (int64_t cy = CellY(b.ymin); cy <= CellY(b.ymax); ++cy)
            for (int64_t cx = CellX(b.xmin); cx <= CellX(b.xmax); ++cx) f(static_cast<size_t>(cy * columns_ + cx));
    };
    auto spansFew = [&](const CArea& b) {
        return !b.IsInvalid() && (CellX(b.xmax) - CellX(b.xmin) + 1) * (CellY(b.ymax) - CellY(b.ymin) + 1) <= kMaxCellsPerShape;
    };
    for (uint32_t i = 0; i < shapes_.size(); ++i) {
        const CArea& b = boxes_[i];
        if (spansFew(b))
            forCells(b, [&](size_t k) { ++count[k + 1]; });
        else
            aside_.push_back(i);
    }
    for (size_t k = 1; k < count.size(); ++k) count[k] += count[k - 1];
    cellStart_ = count;
    cellItems_.resize(count.back());
    for (uint32_t i = 0; i < shapes_.size(); ++i) {
        const CArea& b = boxes_[i];
        if (spansFew(b)) forCells(b, [&](size_t k) { cellItems_[count[k]++] = i; });
    }
}

int64_t ShapeBoxIndex::CellX(int64_t x) const { return std::clamp<int64_t>((x - x0_) / cell_, 0, columns_ - 1); }

int64_t ShapeBoxIndex::CellY(int64_t y) const { return std::clamp<int64_t>((y - y0_) / cell_, 0, rows_ - 1); }

void ShapeBoxIndex::Meeting(const CArea& area, std::vector<uint32_t>& places) const
{
    places.clear();
    // The candidates of the cells the area covers and those aside; a shape filed in several
    // cells comes more than once.
    const auto take = [&](uint32_t i) {
        if (!gone_[i] && boxes_[i].IsIntersectWith(area)) places.push_back(i);
    };
    for (uint32_t i : aside_) take(i);
    if (columns_ > 0 && !area.IsInvalid()) {
        for (int64_t cy = CellY(area.ymin); cy <= CellY(area.ymax); ++cy)
            for (int64_t cx = CellX(area.xmin); cx <= CellX(area.xmax); ++cx) {
                const size_t k = static_cast<size_t>(cy * columns_ + cx);
                for (uint32_t j = cellStart_[k]; j < cellStart_[k + 1]; ++j) take(cellItems_[j]);
            }
    }
    if (places.empty()) return;
    // In place order, each once: sorted when they are few for the places they span, else
    // marked in a bit per place of that span and read back in order. The work follows what
    // the area meets, not the size of the list.
    const auto [lo, hi] = std::minmax_element(places.begin(), places.end());
    const uint32_t first = *lo, span = *hi - *lo + 1;
    if (places.size() * 64 < span) {
        std::sort(places.begin(), places.end());
        places.erase(std::unique(places.begin(), places.end()), places.end());
        return;
    }
    std::vector<uint64_t> marks((span + 63) / 64, 0);
    for (uint32_t i : places) marks[(i - first) / 64] |= uint64_t{1} << ((i - first) % 64);
    places.clear();
    for (size_t w = 0; w < marks.size(); ++w)
        for (uint64_t bits = marks[w]; bits != 0; bits &= bits - 1)
            places.push_back(first + static_cast<uint32_t>(w * 64 + static_cast<size_t>(std::countr_zero(bits))));
}

void ShapeBoxIndex::MoveOut(uint32_t place, PlotShapeList& to)
{
    gone_[place] = true;
    shapes_[place]->GoOut();
    to.AddTail(shapes_[place]);
}
