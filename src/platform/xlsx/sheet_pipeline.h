// SheetPipeline prepares a book's sheets (reads and decodes their parts) on threads of its
// own, a few sheets ahead of the one the book's thread attaches, and hands them out in
// order. At most `threads` + 1 sheets are prepared or waiting at once, so that a large
// book never holds every sheet's XML. With no threads, Take prepares the sheet itself.
//
// Internal to the reader. Take is called from the book's thread alone; `prepare` runs on
// the pipeline's threads, several at once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/xlsx/sheet_cell_decoder.h"

namespace platform::xlsx::internal {

class SheetPipeline {
 public:
  // Prepares sheet `i` in the sheet given; gives up early once `stop` is set.
  using Prepare = std::function<void(size_t, const std::atomic<bool>& stop, PreparedSheet&)>;

  SheetPipeline(size_t count, size_t threads, Prepare prepare);
  ~SheetPipeline();

  SheetPipeline(const SheetPipeline&) = delete;
  SheetPipeline& operator=(const SheetPipeline&) = delete;

  // Sheet `i`, once prepared; sheets are taken in order, each once. Rethrows what its
  // preparing threw on a thread.
  std::unique_ptr<PreparedSheet> Take(size_t i);

 private:
  void Work();

  Prepare prepare_;
  std::mutex mutex_;
  std::condition_variable room_;   // a thread may start another sheet
  std::condition_variable ready_;  // a sheet is prepared
  std::vector<std::unique_ptr<PreparedSheet>> done_;
  std::vector<std::exception_ptr> failed_;  // a sheet whose preparing threw
  size_t window_;
  size_t next_ = 0;   // the next sheet to prepare
  size_t taken_ = 0;  // sheets the book's thread has taken
  bool stopping_ = false;
  std::atomic<bool> stop_{false};  // tells sheets being decoded to give up
  std::vector<std::thread> threads_;
};

}  // namespace platform::xlsx::internal
