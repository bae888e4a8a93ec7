#include "platform/xlsx/sheet_pipeline.h"

#include <system_error>
#include <utility>

namespace platform::xlsx::internal {

SheetPipeline::SheetPipeline(size_t count, size_t threads, Prepare prepare)
    : prepare_(std::move(prepare)), done_(count), failed_(count), window_(threads + 1) {
  for (size_t i = 0; i < threads && i < count; ++i) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;  // fewer threads, or none: Take prepares what is left
    }
  }
}

SheetPipeline::~SheetPipeline() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stop_ = true;
  room_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

std::unique_ptr<PreparedSheet> SheetPipeline::Take(size_t i) {
  std::unique_lock<std::mutex> lock(mutex_);
  taken_ = i + 1;
  room_.notify_all();
  if (threads_.empty() || (next_ <= i && !done_[i])) {
    // No thread has it yet (or there is none): prepare it here rather than wait.
    if (next_ <= i) next_ = i + 1;
    lock.unlock();
    auto sheet = std::make_unique<PreparedSheet>();
    prepare_(i, stop_, *sheet);
    return sheet;
  }
  ready_.wait(lock, [&] { return done_[i] != nullptr || failed_[i]; });
  if (failed_[i]) std::rethrow_exception(failed_[i]);
  return std::move(done_[i]);
}

void SheetPipeline::Work() {
  for (;;) {
    size_t i;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      room_.wait(lock, [&] { return stopping_ || next_ >= done_.size() || next_ < taken_ + window_; });
      if (stopping_ || next_ >= done_.size()) return;
      i = next_++;
    }
    std::unique_ptr<PreparedSheet> sheet;
    std::exception_ptr error;
    try {
      sheet = std::make_unique<PreparedSheet>();
      prepare_(i, stop_, *sheet);
    } catch (...) {
      // Out of memory, most likely: the book's thread raises it when it takes the sheet.
      error = std::current_exception();
      sheet.reset();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_[i] = std::move(sheet);
      failed_[i] = error;
    }
    ready_.notify_all();
  }
}

}  // namespace platform::xlsx::internal
