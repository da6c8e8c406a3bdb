// PageFilesWriting: the page files of a pagination, on a thread of their own.
#include "app/page_files_writing.h"

#include "app/resume_state.h"
#include "platform/freed_memory.h"
#include "plotmodel/plot_page.h"

#include <exception>

PageFilesWriting::PageFilesWriting(const CString& folder, const CString& jobPath, std::unique_ptr<PlotPageList> pages)
{
    thread_ = std::thread([this, folder, jobPath, pages = std::move(pages)]() mutable {
        try {
            const auto proceed = [this] { return !stop_.load(); };
            saved_ = WritePageFiles(folder, *pages, proceed) && proceed() &&
                     WritePrintFileInfo(folder, jobPath, pages->Count(), 0, 0, 0);
        } catch (const std::exception&) {
            // Out of memory while formatting: the files are not saved, which the caller is
            // told; the half-written page never replaced a file.
            saved_ = false;
        }
        // Pages given up are freed on the freeing thread: the stopped start waits for this one.
        if (stop_.load())
            DeleteInBackground(std::move(pages));
        else
            pages.reset();
    });
}

PageFilesWriting::~PageFilesWriting()
{
    if (thread_.joinable()) thread_.join();
}

bool PageFilesWriting::Saved()
{
    if (thread_.joinable()) thread_.join();
    return saved_;
}
