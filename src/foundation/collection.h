// A Collection is the run time's ordered, 1-based list of object references, which the
// records of Velmora Accounts are held and passed around in. Items are shared: adding a
// record to a collection stores a reference to it, so a record changed after it was added
// is changed in the collection too, and an undo action that holds a caller's collection
// sees what the caller does with it later. Collections themselves are shared the same way
// (CollectionPtr), as record fields such as CAccount::colTransactions are.
//
// The run time's rules are kept: positions run from 1 to Count(); an item may be added
// before or after a position, or with a text key, compared without regard to letter case;
// a position or key that does not exist raises error 5 "Invalid procedure call or
// argument", and a key used twice raises 457. The same reference may be held twice.
//
// Not thread-safe.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/errors.h"
#include "platform/values/case_fold.h"

namespace velmora {

template <class T>
class Collection {
 public:
  using Ptr = std::shared_ptr<T>;

 private:
  struct Entry {
    Ptr item;
    std::string key;  // "" when the item was added without one
  };
  using EntryIterator = typename std::vector<Entry>::const_iterator;

 public:
  long Count() const { return static_cast<long>(entries_.size()); }

  // 1-based.
  const Ptr& Item(long index) const { return entries_[Position(index)].item; }
  const Ptr& Item(std::string_view key) const { return entries_[PositionOfKey(key)].item; }

  // Makes room for `count` items in all, so that adding up to that many one by one never
  // moves the ones already in.
  void Reserve(long count) { entries_.reserve(static_cast<size_t>(std::max(count, 0L))); }

  // Appends; with a key, the item can also be reached by it.
  void Add(Ptr item, std::string key = {}) { Insert(entries_.size(), std::move(item), std::move(key)); }
  // Inserts so that the item ends up at position `before`.
  void AddBefore(long before, Ptr item, std::string key = {}) {
    Insert(Position(before), std::move(item), std::move(key));
  }
  // Inserts right behind position `after`.
  void AddAfter(long after, Ptr item, std::string key = {}) {
    Insert(Position(after) + 1, std::move(item), std::move(key));
  }

  void Remove(long index) { entries_.erase(entries_.begin() + Position(index)); }
  void Remove(std::string_view key) { entries_.erase(entries_.begin() + PositionOfKey(key)); }
  // Removes the items at the given positions (ascending), the others keeping their order:
  // one pass, where removing them one at a time moves the rest each time.
  void RemovePositions(const std::vector<long>& positions) {
    for (long index : positions) Position(index);
    size_t kept = 0;
    auto next = positions.begin();
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (next != positions.end() && static_cast<size_t>(*next - 1) == i) {
        ++next;
        continue;
      }
      if (kept != i) entries_[kept] = std::move(entries_[i]);
      ++kept;
    }
    entries_.resize(kept);
  }

  // Whether an item has that key (the run time offers no such test; callers used to probe
  // with Item and an ignored error).
  bool HasKey(std::string_view key) const { return FindKey(key) != entries_.size(); }

  // Puts the items in a new order: position k (1-based) receives the item, with its key,
  // that stood at position order[k - 1]. `order` must be a permutation of 1..Count().
  void Reorder(const std::vector<long>& order) {
    std::vector<Entry> reordered;
    reordered.reserve(entries_.size());
    for (long from : order) reordered.push_back(entries_[Position(from)]);
    entries_ = std::move(reordered);
  }

  // Iterates over the items in order, as For Each does.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Ptr;
    using difference_type = std::ptrdiff_t;
    using pointer = const Ptr*;
    using reference = const Ptr&;
    const_iterator() = default;
    reference operator*() const { return it_->item; }
    pointer operator->() const { return &it_->item; }
    const_iterator& operator++() {
      ++it_;
      return *this;
    }
    const_iterator operator++(int) {
      auto old = *this;
      ++it_;
      return old;
    }
    bool operator==(const const_iterator&) const = default;

   private:
    friend class Collection;
    explicit const_iterator(EntryIterator it) : it_(it) {}
    EntryIterator it_;
  };
  const_iterator begin() const { return const_iterator(entries_.cbegin()); }
  const_iterator end() const { return const_iterator(entries_.cend()); }

 private:
  static bool SameKey(std::string_view a, std::string_view b) { return platform::EqualsFoldingCase(a, b); }
  size_t FindKey(std::string_view key) const {
    if (key.empty()) return entries_.size();
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (!entries_[i].key.empty() && SameKey(entries_[i].key, key)) return i;
    }
    return entries_.size();
  }
  size_t Position(long index) const {
    if (index < 1 || index > Count()) Raise(kErrInvalidProcedureCall);
    return static_cast<size_t>(index - 1);
  }
  size_t PositionOfKey(std::string_view key) const {
    size_t i = FindKey(key);
    if (i == entries_.size()) Raise(kErrInvalidProcedureCall);
    return i;
  }
  void Insert(size_t at, Ptr item, std::string key) {
    if (!key.empty() && FindKey(key) != entries_.size()) Raise(kErrDuplicateKey);
    entries_.insert(entries_.begin() + at, Entry{std::move(item), std::move(key)});
  }

  std::vector<Entry> entries_;
};

template <class T>
using CollectionPtr = std::shared_ptr<Collection<T>>;

template <class T>
CollectionPtr<T> NewCollection() {
  return std::make_shared<Collection<T>>();
}

}  // namespace velmora
