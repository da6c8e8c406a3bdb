// PageFilesWriting: the page files of one pagination, written on a thread of their own while
// the first page is prepared for the machine.
//
// The pages are written in turn, then "PrintFileInfo.txt" naming the job, so a writing cut
// short never pairs a new name with the pages of another job. The writing owns its pages (the
// first one a copy: the preparation changes the page it is handed) and frees them as soon as
// the files are written. It is waited for when destroyed, so nothing is left writing into a
// folder that a failed start is about to clear.
#pragma once

#include "platform/cstring.h"

#include <atomic>
#include <memory>
#include <thread>

class PlotPageList;

class PageFilesWriting {
public:
    // Starts writing pages (page i to "page<i>.plt") into folder, then the job's name jobPath
    // with the page count.
    PageFilesWriting(const CString& folder, const CString& jobPath, std::unique_ptr<PlotPageList> pages);
    ~PageFilesWriting();
    PageFilesWriting(const PageFilesWriting&) = delete;
    PageFilesWriting& operator=(const PageFilesWriting&) = delete;

    // Waits for the files; true when every one was written.
    bool Saved();
    // Gives up the files not yet written (the start they were for is dropped); the writing
    // ends at its next part.
    void Stop() { stop_.store(true); }

private:
    bool saved_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
