// Contour recognition on a job's shapes: closed knife contours found by the loop finder, and
// the pen filter that picks the half-cut work.
#pragma once

#include "app/preparation_progress.h"
#include "geometry/ol_box.h"
#include "geometry/ol_list.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CLoopFinder;
class PlotShape;
class PlotShapeList;

// Moves the closed shapes of list to closed and chains its strokes into loops within tol, in
// two passes of the loop finder, then in one more pass per widening tolerance; what closes no
// loop goes to open (list is emptied). proceed hears the passes' indices (the two first are 0
// and 1); false when it stopped them, with every stroke not joined in open.
bool FindLoopsTwoPasses(CLoopFinder& finder, PlotShapeList& list, PlotShapeList& closed, PlotShapeList& open,
                        float tol, const std::vector<float>& widening = {},
                        const std::function<bool(size_t pass)>& proceed = {});
// Recognises the pieces of a freshly loaded job: closed contours found with widening
// tolerances (0.9, then 1.9 up to 39.9), grouped into loops in strips; each piece's outline
// gets rec index 4 and the shapes inside it mau index 1, a lone contour under 100 units² stays
// an open shape, and a non-rectangular frame gets rec index 4. list ends holding the open
// shapes, then the pieces, each from its loop's last shape to its outline.
void RecogniseContourOnOpen(PlotShapeList& list);
// Finds the closed contours of list (tolerance 2.1, no widening rounds), drops contours whose
// box repeats an earlier one, and leaves list holding the open shapes, then the contours.
// progress hears how far it got; false when it stopped the work (list and what it was split
// into are then in no particular state, every shape owned by one of them).
bool RecogniseContourPlain(PlotShapeList& list, const PreparationProgress& progress = {});
// Finds the closed contours of list as RecogniseContourPlain does, groups them into loops
// (PlotLoop, in cutting order) with the shapes inside them, joins open strokes into clusters,
// and leaves list holding the open shapes not in a loop, ordered in bands of 12000; outer is
// the frame rectangle when one was found (the caller's), else null. The shapes inside the
// loops are found on threads worker threads. progress as for RecogniseContourPlain.
bool RecogniseContourWithClusters(PlotShapeList& list, OL_List& loops, PlotShape*& outer, int threads = 1,
                                  const PreparationProgress& progress = {});
// Moves to the tail of target, in order, every shape of list whose mau or rec index is 5, or
// whose pen 1-8 has the value 1 in the eight-byte pen table (the half-cut work); returns
// target's recomputed bounds (its shapes' bounds worked out again).
CArea MoveSelectedPensToList(const uint8_t penTable[8], PlotShapeList& list, PlotShapeList& target);

// How MoveSelectedPensToList runs over a long list: the shapes are looked at on threads
// worker threads and relinked in one pass; proceed, when given, is asked as for
// PartitionInRuns. When aside is given, the shapes that setAside picks go to its tail first,
// in order, and the filter looks only at the others: one walk does both.
struct PenFilterRun {
    int threads = 1;
    std::function<bool()> proceed;
    PlotShapeList* aside = nullptr;
    std::function<bool(const PlotShape&)> setAside;
};
// MoveSelectedPensToList run as run says; nullopt when proceed stopped it before any shape
// moved.
std::optional<CArea> MoveSelectedPensToList(const uint8_t penTable[8], PlotShapeList& list, PlotShapeList& target,
                                            const PenFilterRun& run);
