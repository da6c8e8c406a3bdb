// PageFilesWriting: the page files of a pagination, on a thread of their own.
#include "app/page_files_writing.h"

#include "app/resume_state.h"
#include "platform/freed_memory.h"
#include "plotmodel/plot_page.h"

#include <chrono>
#include <utility>

namespace {

// How often a wait for the files asks whether to go on.
constexpr auto kProceedLook = std::chrono::milliseconds(10);

// The writer hook of the tests (empty in the program).
std::function<void(const std::function<bool()>&)>& WriterHook()
{
    static std::function<void(const std::function<bool()>&)> hook;
    return hook;
}

}  // namespace

PageFilesWriting::PageFilesWriting(const CString& folder, const CString& jobPath, std::unique_ptr<PlotPageList> pages)
{
    thread_ = std::thread([this, folder, jobPath, pages = std::move(pages)]() mutable {
        bool saved = false;
        try {
            const std::function<bool()> proceed = [this] { return !stop_.load(); };
            if (WriterHook()) WriterHook()(proceed);
            saved = WritePageFiles(folder, *pages, proceed) && proceed() &&
                    WritePrintFileInfo(folder, jobPath, pages->Count(), 0, 0, 0);
        } catch (...) {
            // Out of memory while formatting, or any other failure: the files are not saved,
            // which the caller is told; the half-written page never replaced a file.
            saved = false;
        }
        // Pages given up are freed on the freeing thread: the stopped start waits for this one.
        if (stop_.load())
            DeleteInBackground(std::move(pages));
        else
            pages.reset();
        std::lock_guard<std::mutex> hold(lock_);
        saved_ = saved;
        done_ = true;
        ended_.notify_all();
    });
}

PageFilesWriting::~PageFilesWriting()
{
    if (thread_.joinable()) thread_.join();
}

void PageFilesWriting::SetWriterHookForTests(std::function<void(const std::function<bool()>&)> hook)
{
    WriterHook() = std::move(hook);
}

bool PageFilesWriting::Saved(const std::function<bool()>& proceed)
{
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(lock_);
            if (ended_.wait_for(hold, kProceedLook, [this] { return done_; })) break;
        }
        if (proceed && !proceed()) {
            // The writer ends at its next part; the files it did not write are given up.
            Stop();
            break;
        }
    }
    if (thread_.joinable()) thread_.join();
    return saved_;
}
