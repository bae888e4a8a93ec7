// An allocator that keeps the nodes of one node-based container (a sheet's row map) in
// blocks of its own, one after another in the order they were made, and reuses the nodes
// the container frees.
//
// A large sheet's rows are walked from top to bottom by nearly every command (reading a
// table, finding where its entries end, formatting new rows, summing a column). With each
// node wherever the general heap put it, between the rows' cells, every step of such a
// walk is a miss of the processor's caches once the sheet outgrows them; rows written in
// order sit side by side here, so the walk reads the nodes as one stretch of memory.
//
// Each container has its own pool: a copy of the container gets a new one, a container
// moved from shares its pool with the one moved to. The pool gives its blocks back when
// the last container and node handle using it are gone; until then nodes freed by the
// container wait in the pool for the next ones it makes. A pool is no more thread-safe
// than its container: the containers sharing one are used on one thread at a time.
// A sanitizer build takes every node from the heap, where a node used after it was freed
// is caught.
//
// Move elements between nodes rather than extract nodes: the node handles of this
// standard library (GCC 12) never destroy the copy of the allocator they hold once their
// node is inserted again, and with it a reference to the pool, which then outlives its
// container with all its blocks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace platform {

// Whether pools keep nodes; off in an address-sanitizer build (see above).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kNodePoolsKeepNodes = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kNodePoolsKeepNodes = false;
#else
inline constexpr bool kNodePoolsKeepNodes = true;
#endif
#else
inline constexpr bool kNodePoolsKeepNodes = true;
#endif

class NodePool {
 public:
  NodePool() = default;
  NodePool(const NodePool&) = delete;
  NodePool& operator=(const NodePool&) = delete;
  ~NodePool() {
    for (void* block : blocks_) ::operator delete(block, std::align_val_t(kAlign));
  }

  void* Allocate(size_t size) {
    if (!kNodePoolsKeepNodes) return ::operator new(size);
    if (free_ != nullptr) {
      FreeNode* node = free_;
      free_ = node->next;
      return node;
    }
    size = Rounded(size);
    if (next_ + size > end_) NewBlock(size);
    void* node = next_;
    next_ += size;
    return node;
  }
  // `node` must come from Allocate of the same size: a pool serves one container's nodes.
  void Free(void* node) {
    if (!kNodePoolsKeepNodes) return ::operator delete(node);
    free_ = new (node) FreeNode{free_};
  }

 private:
  struct FreeNode {
    FreeNode* next;
  };
  static constexpr size_t kAlign = alignof(std::max_align_t);
  // Blocks grow from a few nodes, so that the many small sheets of a book cost little, to
  // this size, so that a large one takes few.
  static constexpr size_t kFirstBlock = 1024;
  static constexpr size_t kLargestBlock = 256 * 1024;

  static size_t Rounded(size_t size) {
    size = std::max(size, sizeof(FreeNode));
    return (size + kAlign - 1) / kAlign * kAlign;
  }
  void NewBlock(size_t size) {
    block_size_ = block_size_ == 0 ? kFirstBlock : std::min(2 * block_size_, kLargestBlock);
    const size_t bytes = std::max(block_size_, size);
    blocks_.reserve(blocks_.size() + 1);
    next_ = static_cast<char*>(::operator new(bytes, std::align_val_t(kAlign)));
    blocks_.push_back(next_);
    end_ = next_ + bytes;
  }

  std::vector<void*> blocks_;
  char* next_ = nullptr;
  char* end_ = nullptr;
  size_t block_size_ = 0;
  FreeNode* free_ = nullptr;
};

// The allocator of a container whose nodes a NodePool keeps. Requests for more than one
// object (which node-based containers do not make) go to the general heap.
template <class T>
class PoolAllocator {
 public:
  using value_type = T;
  // A container's pool travels with it on move and swap; a copy of the container starts
  // a pool of its own.
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;
  using propagate_on_container_copy_assignment = std::false_type;
  using is_always_equal = std::false_type;

  PoolAllocator() : pool_(std::make_shared<NodePool>()) {}
  // Copied, never moved: a container moved from keeps a usable allocator.
  PoolAllocator(const PoolAllocator&) = default;
  PoolAllocator& operator=(const PoolAllocator&) = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>& other) : pool_(other.pool_) {}  // NOLINT: rebinding

  PoolAllocator select_on_container_copy_construction() const { return PoolAllocator(); }

  T* allocate(size_t n) {
    if (n != 1) return std::allocator<T>().allocate(n);
    return static_cast<T*>(pool_->Allocate(sizeof(T)));
  }
  void deallocate(T* p, size_t n) {
    if (n != 1) return std::allocator<T>().deallocate(p, n);
    pool_->Free(p);
  }

  template <class U>
  bool operator==(const PoolAllocator<U>& other) const {
    return pool_ == other.pool_;
  }

 private:
  template <class U>
  friend class PoolAllocator;
  std::shared_ptr<NodePool> pool_;
};

}  // namespace platform
