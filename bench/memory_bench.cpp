// The tagged allocator under the program's two patterns: runs of front
// allocations freed together (screens and their work blocks), and short-lived
// back blocks (board actions) churning while long-lived front blocks stay.
#include <benchmark/benchmark.h>

#include <vector>

#include "memory.h"

namespace {

void BM_FrontRun(benchmark::State& state)
{
    CMemory m;
    m.Create(33554432);
    const int count = int(state.range(0));
    std::vector<void*> blocks(size_t(count), nullptr);
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) blocks[size_t(i)] = m.Alloc(uint32_t(64 + (i % 7) * 48), "KORV");
        for (int i = count - 1; i >= 0; --i) m.Free(blocks[size_t(i)], "KORV");
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FrontRun)->Arg(16)->Arg(256)->Arg(4096);

void BM_BackChurn(benchmark::State& state)
{
    CMemory m;
    m.Create(33554432);
    std::vector<void*> resident;
    for (int i = 0; i < int(state.range(0)); ++i) resident.push_back(m.Alloc(4096, "USER"));
    for (auto _ : state) {
        void* a = m.AllocBack(96, "ACT ");
        void* b = m.AllocBack(96, "ACT ");
        benchmark::DoNotOptimize(a);
        m.Free(a, "ACT ");
        m.Free(b, "ACT ");
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_BackChurn)->Arg(0)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
