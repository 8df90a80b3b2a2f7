// The heap a program holds, counted by its operator new and delete, which this header replaces:
// include it in one source file of a program only.  Each block counts with its usable size (what
// the heap gives for it), so that the figures are the memory the blocks take, exactly, and cost
// no more than a few instructions a block.  Memory taken with malloc directly (none of the
// project's code does) or for types aligned beyond the heap's own is not counted.
#pragma once

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace heap_count {

inline std::atomic<long long> Held{0};  // bytes held now
inline std::atomic<long long> Most{0};  // the most held at once since ResetPeak
inline thread_local long Allocations = 0;  // blocks taken by this thread

inline void Took(void* Block) {
  ++Allocations;
  const auto Size = static_cast<long long>(malloc_usable_size(Block));
  const long long Now = Held.fetch_add(Size, std::memory_order_relaxed) + Size;
  long long Seen = Most.load(std::memory_order_relaxed);
  while (Now > Seen && !Most.compare_exchange_weak(Seen, Now, std::memory_order_relaxed)) {
  }
}
inline void Gave(void* Block) {
  if (Block) Held.fetch_sub(static_cast<long long>(malloc_usable_size(Block)), std::memory_order_relaxed);
}

// Starts a new peak at what is held now, and returns that.
inline long long ResetPeak() {
  const long long Now = Held.load(std::memory_order_relaxed);
  Most.store(Now, std::memory_order_relaxed);
  return Now;
}

// The most bytes held at once during Work beyond those held before it.
template <class F>
long long PeakOf(F&& Work) {
  const long long Before = ResetPeak();
  static_cast<F&&>(Work)();
  return Most.load(std::memory_order_relaxed) - Before;
}

}  // namespace heap_count

[[gnu::noinline]] void* operator new(std::size_t Size) {
  void* Block = std::malloc(Size ? Size : 1);
  if (!Block) throw std::bad_alloc();
  heap_count::Took(Block);
  return Block;
}
void* operator new[](std::size_t Size) { return ::operator new(Size); }
[[gnu::noinline]] void operator delete(void* Block) noexcept {
  heap_count::Gave(Block);
  std::free(Block);
}
void operator delete[](void* Block) noexcept { ::operator delete(Block); }
void operator delete(void* Block, std::size_t) noexcept { ::operator delete(Block); }
void operator delete[](void* Block, std::size_t) noexcept { ::operator delete(Block); }
