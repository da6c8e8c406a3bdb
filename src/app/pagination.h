// Pagination: a job longer than the machine can cut at once is split into pages no wider
// than the usable width, keeping closed knife contours and the print work inside them
// together and ending every page but the last with a paper-feed line.
//
// Method: the cut work is grouped into loops (PlotLoop) with the loop finder; the print work
// inside a loop joins it. Page by page, what lies left of the width goes to the page; a loop
// or shape that starts left of half the width and is wider than the width is split at it;
// anything else crossing the width waits, and the page ends where the first waiting item
// begins. The rest is then shifted left to x = 0 for the next page.
// Units: plotter units (40 per mm). Precondition: width of at least 1 unit.
#pragma once

#include "app/preparation_progress.h"
#include "platform/cstring.h"

#include <cstdint>
#include <memory>

class CPrintTask;
class NET_Machine;
class PageFilesWriting;
class PlotPageList;
class PlotShapeList;

// The machine values pagination works with, read from the machine record under the lock.
struct PageMachineValues {
    int32_t cutWidth = 0;        // usable width, plotter units (GetCutArea_PB)
    int32_t cutHeight = 0;       // usable height, plotter units
    double xRangeMax = 0.0;      // the longest feed the machine makes, plotter units
    float feedAllowanceMm = 0.0f;
    uint8_t penTable[8] = {};    // tool class of pens 1-8
};
// Reads the values from machine; the caller holds the machine-table lock.
PageMachineValues ReadPageMachineValues(NET_Machine& machine);

// Mau index of the paper-feed line.
inline constexpr unsigned char kFeedLineMau = 8;
// The smallest usable width: below it pagination would never end.
inline constexpr int32_t kMinCutWidth = 1;

// The longest roll a machine is fed, in millimetres: a job is never longer than its roll, so a
// pagination that would make more pages than this roll fills is refused (a coordinate out of
// all proportion would otherwise make tens of thousands of pages and fill the disk).
inline constexpr double kLongestRollMm = 1000.0 * 1000.0;
// The most pages a pagination makes at width (plotter units): those kLongestRollMm fills.
int32_t MaxPagesAt(int32_t width);

// Results of the paginations besides a page index.
inline constexpr int kPaginationFailed = -1;
inline constexpr int kPaginationCancelled = -2;
inline constexpr int kPaginationNotSaved = -3;
// The job would make more than MaxPagesAt(width) pages.
inline constexpr int kPaginationTooManyPages = -4;

// Splits list (emptied) into pages appended to pages; 0, and list untouched, when the width
// is below kMinCutWidth. progress hears how far the loop grouping and the page cutting got;
// when it cancels, 0 is returned with list and pages in no particular state. A job that would
// make more than MaxPagesAt(width) pages gives kPaginationTooManyPages: at once, list
// untouched, when its extent along x alone needs more; otherwise once the page past that
// count is due, list and pages then in no particular state.
int PaginateByWidth(PlotShapeList& list, PlotPageList& pages, int32_t width, const PageMachineValues& machine,
                    const PreparationProgress& progress = {});
// The same for "ED;" files: shapes of one pattern index in a row form one group, kept whole
// unless wider than the page.
int PaginateByPattern(PlotShapeList& list, PlotPageList& pages, int32_t width, const PageMachineValues& machine,
                      const PreparationProgress& progress = {});
// Splits job (a copy of the job's shapes, emptied) into pages, starts writing the page files
// and then "PrintFileInfo.txt" naming jobPath into folder (created when missing) as files,
// and appends the first page's shapes to list; edFile paginates by pattern. Returns 0 (the
// page index) with the page count while files are being written: a job of several pages
// whose files are not saved cannot be cut (its next pages could never be found again), which
// the caller tells from files->Saved(). kPaginationNotSaved when the folder cannot be made,
// kPaginationFailed when the width is unusable or nothing is left to cut, kPaginationCancelled
// when progress cancelled it, kPaginationTooManyPages when the job would make more than
// MaxPagesAt pages; files is then null and nothing was written.
int PaginateJob(PlotShapeList& job, bool edFile, const CString& jobPath, const PageMachineValues& machine,
                const CString& folder, PlotShapeList& list, int32_t& pageCount,
                std::unique_ptr<PageFilesWriting>& files, const PreparationProgress& progress = {});
// Gives task the pagination PaginateJob made: its page count, page index 0, and its copies
// raised to one more than done when none is left.
void AdoptPagination(CPrintTask& task, int32_t pageCount);
