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
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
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

    // Waits for the files; true when every one was written. proceed is asked every few
    // milliseconds meanwhile: once it says no, the writing is stopped (Stop) and the wait
    // ends as soon as the writer let go of the folder.
    bool Saved(const std::function<bool()>& proceed = {});
    // Gives up the files not yet written (the start they were for is dropped); the writing
    // ends at its next part.
    void Stop() { stop_.store(true); }

    // Tests only, set while no writing runs: called on the writer as it begins, with whether
    // the writing is to go on; it may block while that holds, as a slow disk would. Empty in
    // the program.
    static void SetWriterHookForTests(std::function<void(const std::function<bool()>& proceed)> hook);

private:
    bool saved_ = false;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::condition_variable ended_;
    bool done_ = false;  // under lock_: the writer has ended
    std::thread thread_;
};
