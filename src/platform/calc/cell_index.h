// Indexes of cells for the calculation engine, lean enough for books of a million
// formulas, where every formula holds several entries.
//
// A CellKeyMap maps the cells of one sheet to a 32-bit value: which formula stands in a
// cell, where a cell's readers begin. It keeps its entries in two flat arrays (open
// addressing with linear probing): 12 bytes a slot and no allocation per entry, where a
// node-based hash map spends about 40 bytes and an allocation on each. A pointer to a
// value stays valid until the next Insert or Erase.
//
// CellReaders lists, for each cell of a sheet, the formulas that read that very cell (a
// reference to a single cell), in the order they were added.
//
// The order of ForEach is unspecified. Not thread-safe.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace platform {

class CellKeyMap {
 public:
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // The value of the cell, or nullptr.
  const uint32_t* Find(int row, int column) const {
    if (size_ == 0) return nullptr;
    const uint64_t key = Key(row, column);
    for (size_t i = Home(key);; i = (i + 1) & Mask()) {
      if (keys_[i] == key) return &values_[i];
      if (keys_[i] == kEmpty) return nullptr;
    }
  }
  uint32_t* Find(int row, int column) {
    return const_cast<uint32_t*>(static_cast<const CellKeyMap*>(this)->Find(row, column));
  }

  // The cell's value, added as `value` when the cell has none; true when added.
  std::pair<uint32_t*, bool> Insert(int row, int column, uint32_t value) {
    if ((size_ + 1) * 4 > keys_.size() * 3) Grow();
    const uint64_t key = Key(row, column);
    size_t i = Home(key);
    for (; keys_[i] != kEmpty; i = (i + 1) & Mask())
      if (keys_[i] == key) return {&values_[i], false};
    keys_[i] = key;
    values_[i] = value;
    ++size_;
    return {&values_[i], true};
  }

  // Removes the cell; false when it had no value.
  bool Erase(int row, int column) {
    if (size_ == 0) return false;
    const uint64_t key = Key(row, column);
    size_t hole = Home(key);
    while (keys_[hole] != key) {
      if (keys_[hole] == kEmpty) return false;
      hole = (hole + 1) & Mask();
    }
    // Move back every later entry of the run that may sit in the hole, so that no
    // search stops early at it (no tombstones to sweep).
    for (size_t next = (hole + 1) & Mask(); keys_[next] != kEmpty; next = (next + 1) & Mask()) {
      const size_t home = Home(keys_[next]);
      const bool stays = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
      if (stays) continue;
      keys_[hole] = keys_[next];
      values_[hole] = values_[next];
      hole = next;
    }
    keys_[hole] = kEmpty;
    --size_;
    return true;
  }

  void Clear() {
    keys_.clear();
    values_.clear();
    size_ = 0;
  }

  // visit(row, column, value) for every entry.
  template <typename F>
  void ForEach(F&& visit) const {
    for (size_t i = 0; i < keys_.size(); ++i)
      if (keys_[i] != kEmpty)
        visit(static_cast<int>(keys_[i] >> 32), static_cast<int>(static_cast<uint32_t>(keys_[i])), values_[i]);
  }

 private:
  static constexpr uint64_t kEmpty = std::numeric_limits<uint64_t>::max();

  static uint64_t Key(int row, int column) {
    assert(row >= 0 && column >= 0);
    return (static_cast<uint64_t>(static_cast<uint32_t>(row)) << 32) | static_cast<uint32_t>(column);
  }
  size_t Mask() const { return keys_.size() - 1; }
  // Cells of a column or a row have keys a constant apart: mix all the bits before
  // taking the low ones, or a column would fill one run of slots.
  size_t Home(uint64_t key) const {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    key *= 0xc4ceb9fe1a85ec53ULL;
    key ^= key >> 33;
    return static_cast<size_t>(key) & Mask();
  }

  void Grow() {
    std::vector<uint64_t> keys(keys_.empty() ? 16 : keys_.size() * 2, kEmpty);
    std::vector<uint32_t> values(keys.size());
    keys.swap(keys_);
    values.swap(values_);
    for (size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == kEmpty) continue;
      size_t at = Home(keys[i]);
      while (keys_[at] != kEmpty) at = (at + 1) & Mask();
      keys_[at] = keys[i];
      values_[at] = values[i];
    }
  }

  std::vector<uint64_t> keys_;  // kEmpty where no cell
  std::vector<uint32_t> values_;
  size_t size_ = 0;
};

// Most cells are read by one formula or two: a reader is a 12-byte link in one pool
// shared by the sheet, and the links of a cell form a ring. The map holds each cell's
// last link, which leads to its first, so that adding costs O(1) however many formulas
// read the cell, and the readers still come in the order they were added.
class CellReaders {
 public:
  // Cells that have readers.
  size_t size() const { return last_.size(); }

  void Add(int row, int column, uint32_t node, uint32_t generation) {
    const auto at = static_cast<uint32_t>(links_.size());
    links_.push_back({node, generation, at});
    const auto [last, added] = last_.Insert(row, column, at);
    if (added) return;
    links_[at].next = links_[*last].next;
    links_[*last].next = at;
    *last = at;
  }

  // visit(node, generation) for each reader of the cell. `visit` must not add readers.
  template <typename F>
  void ForEachAt(int row, int column, F&& visit) const {
    if (const uint32_t* last = last_.Find(row, column)) VisitRing(*last, visit);
  }
  // visit(row, column, node, generation) for every reader.
  template <typename F>
  void ForEach(F&& visit) const {
    last_.ForEach([&](int row, int column, uint32_t last) {
      VisitRing(last, [&](uint32_t node, uint32_t generation) { visit(row, column, node, generation); });
    });
  }

  // Keeps the readers for which keep(node, generation) holds and gives back the room of
  // the others; returns how many are kept.
  template <typename P>
  size_t Sweep(P&& keep) {
    CellReaders kept;
    ForEach([&](int row, int column, uint32_t node, uint32_t generation) {
      if (keep(node, generation)) kept.Add(row, column, node, generation);
    });
    kept.links_.shrink_to_fit();
    *this = std::move(kept);
    return links_.size();
  }

 private:
  struct Link {
    uint32_t node;
    uint32_t generation;
    uint32_t next;  // the cell's next link; its last leads back to its first
  };

  template <typename F>
  void VisitRing(uint32_t last, F&& visit) const {
    uint32_t at = last;
    do {
      at = links_[at].next;
      visit(links_[at].node, links_[at].generation);
    } while (at != last);
  }

  CellKeyMap last_;  // each cell's last link
  std::vector<Link> links_;
};

}  // namespace platform
