// Pooled storage against the system heap, for 64-byte blocks.
//
// Two patterns, each run on the pool and on malloc/free with the same sizes and orders:
// - AllocThenFree: take N blocks, then return them all (building and tearing down a tree);
// - Churn: a live set of N blocks where each step returns one block picked pseudo-randomly and
//   takes a new one (objects created and deleted while editing).
#include "objectmodel/PooledStorage.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr size_t kBlockSize = 64;

struct PoolHeap {
  ss_storage storage{kBlockSize};
  void* Take() { return storage.allocate_one(); }
  void Give(void* p) { storage.deallocate(p, 1); }
};

struct SystemHeap {
  void* Take() { return std::malloc(kBlockSize); }
  void Give(void* p) { std::free(p); }
};

template <class Heap>
void AllocThenFree(benchmark::State& state) {
  Heap heap;
  const size_t n = size_t(state.range(0));
  std::vector<void*> blocks(n);
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i) {
      blocks[i] = heap.Take();
      benchmark::DoNotOptimize(blocks[i]);
    }
    benchmark::ClobberMemory();
    for (size_t i = 0; i < n; ++i) heap.Give(blocks[i]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}

template <class Heap>
void Churn(benchmark::State& state) {
  Heap heap;
  const size_t n = size_t(state.range(0));
  std::vector<void*> live(n);
  for (void*& p : live) p = heap.Take();
  // A fixed sequence of victims, so both heaps see the same order.
  std::vector<uint32_t> victims(4096);
  std::mt19937 random(12345);
  for (uint32_t& v : victims) v = uint32_t(random() % n);
  size_t step = 0;
  for (auto _ : state) {
    for (uint32_t v : victims) {
      heap.Give(live[v]);
      live[v] = heap.Take();
      benchmark::DoNotOptimize(live[v]);
    }
    benchmark::ClobberMemory();
    step += victims.size();
  }
  for (void* p : live) heap.Give(p);
  state.SetItemsProcessed(int64_t(step));
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(100000);
}

BENCHMARK_TEMPLATE(AllocThenFree, PoolHeap)->Apply(Sizes);
BENCHMARK_TEMPLATE(AllocThenFree, SystemHeap)->Apply(Sizes);
BENCHMARK_TEMPLATE(Churn, PoolHeap)->Apply(Sizes);
BENCHMARK_TEMPLATE(Churn, SystemHeap)->Apply(Sizes);

}  // namespace
