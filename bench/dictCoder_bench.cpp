// The dictionary decoder's output throughput on the tiles of an 800 by 600
// picture with an alpha plane, against zlib's inflate of the same tiles
// compressed at level 6 and against memcpy, with the ratios printed at the end.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dictCoder.h"

namespace {

// At 128 a side the picture splits into 7 by 5 tiles, 35 a plane and 70 with alpha. The last
// column is only 800 - 6 * 128 = 32 wide and the last row 600 - 4 * 128 = 88 high.
const int kWidth = 800;
const int kHeight = 600;
const int kTile = 128;

// One tile's pixels in three forms. The plain rows lie back to back with no padding, so
// plain.size() is width times height and is also the decoded length.
struct Tile {
    std::vector<uint8_t> plain;
    std::vector<uint8_t> dict;
    std::vector<uint8_t> zlib;
};

// A screen picture as the packs hold it: a banded gradient, filled shapes
// with soft edges, a patch of dithering, and an alpha plane that is opaque
// but for a feathered border.
std::vector<uint8_t> MakePlane(bool alpha)
{
    std::vector<uint8_t> plane(kWidth * kHeight);
    // The fixed seed gives the same picture on every run, so sizes and rates can be compared
    // between runs.
    uint32_t noise = 12345;
    for (int y = 0; y < kHeight; y++) {
        for (int x = 0; x < kWidth; x++) {
            noise = noise * 1103515245u + 12345u;
            uint8_t v;
            if (alpha) {
                const int edge = std::min(std::min(x, kWidth - 1 - x), std::min(y, kHeight - 1 - y));
                // The factor 16 fits the cut at 16: edge 15 gives 240, while edge 16 would give
                // 256 and wrap to 0 in a byte.
                v = edge >= 16 ? 255 : static_cast<uint8_t>(edge * 16);
            } else {
                // Rows add 0 to 47 and columns 0 to 14 in steps of 2, so the background stays
                // within 0 to 61, below the disc's and the bars' values.
                v = static_cast<uint8_t>(y * 48 / kHeight + (x / 100) * 2);
                const double d = std::hypot(x - 300.0, y - 260.0);
                // The rim takes the top three bits of the noise, 200 to 207. Inside it the value
                // rises by one every 40 pixels from the centre, 120 to 123.
                if (d < 150) v = static_cast<uint8_t>(d > 147 ? 200 + (noise >> 29) : 120 + static_cast<int>(d) / 40);
                if (x > 520 && x < 760 && y > 80 && y < 520) v = static_cast<uint8_t>(160 + ((x / 6 + y / 9) & 3));
                if (x > 40 && x < 240 && y > 420 && y < 560) v = static_cast<uint8_t>(60 + (noise >> 28));
            }
            plane[y * kWidth + x] = v;
        }
    }
    return plane;
}

std::vector<Tile> MakeTiles()
{
    const auto encoder = std::make_unique<CDictEncoder>();
    std::vector<Tile> tiles;
    for (bool alpha : {false, true}) {
        const std::vector<uint8_t> plane = MakePlane(alpha);
        for (int ty = 0; ty < kHeight; ty += kTile) {
            for (int tx = 0; tx < kWidth; tx += kTile) {
                Tile t;
                const int w = std::min(kTile, kWidth - tx);
                const int h = std::min(kTile, kHeight - ty);
                for (int y = 0; y < h; y++)
                    t.plain.insert(t.plain.end(), &plane[(ty + y) * kWidth + tx], &plane[(ty + y) * kWidth + tx + w]);
                encoder->Encode(t.plain.data(), t.plain.size(), t.dict);
                // compress2 reads size as the room available and writes back the length used. The
                // second resize trims to that length, since the inflate and the printed totals
                // both rely on zlib.size().
                uLongf size = compressBound(t.plain.size());
                t.zlib.resize(size);
                compress2(t.zlib.data(), &size, t.plain.data(), t.plain.size(), 6);
                t.zlib.resize(size);
                tiles.push_back(std::move(t));
            }
        }
    }
    return tiles;
}

const std::vector<Tile>& Tiles()
{
    // Built once, at the first call, so the benchmarks and the totals in main all use the same
    // tiles.
    static const std::vector<Tile> tiles = MakeTiles();
    return tiles;
}

size_t PlainBytes()
{
    size_t n = 0;
    for (const Tile& t : Tiles()) n += t.plain.size();
    return n;
}

void BM_DictDecode(benchmark::State& state)
{
    const auto decoder = std::make_unique<CDictDecoder>();
    // Room for a full tile of 16384 bytes; a corner tile fills only the first 32 * 88 = 2816.
    uint8_t plane[kTile * kTile];
    for (auto _ : state) {
        for (const Tile& t : Tiles()) {
            if (!decoder->Decode(t.dict.data(), static_cast<uint32_t>(t.dict.size()), plane, sizeof plane))
                state.SkipWithError("decode failed");
            benchmark::DoNotOptimize(plane);
        }
    }
    // Counts decoded bytes, not compressed ones, so the three rates share one unit. The library
    // turns this into the bytes_per_second counter that RatioReporter looks up.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * PlainBytes()));
}
BENCHMARK(BM_DictDecode);

void BM_ZlibInflate(benchmark::State& state)
{
    uint8_t plane[kTile * kTile];
    for (auto _ : state) {
        for (const Tile& t : Tiles()) {
            // Must be set again for each tile: uncompress overwrites it with the decoded length,
            // and 2816 left from a corner tile would be too little room for the next full one.
            uLongf size = sizeof plane;
            if (uncompress(plane, &size, t.zlib.data(), t.zlib.size()) != Z_OK) state.SkipWithError("inflate failed");
            benchmark::DoNotOptimize(plane);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * PlainBytes()));
}
BENCHMARK(BM_ZlibInflate);

void BM_Memcpy(benchmark::State& state)
{
    uint8_t plane[kTile * kTile];
    for (auto _ : state) {
        for (const Tile& t : Tiles()) {
            memcpy(plane, t.plain.data(), t.plain.size());
            benchmark::DoNotOptimize(plane);
            // Makes the compiler treat the copied bytes as read, so it cannot drop the copies.
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * PlainBytes()));
}
BENCHMARK(BM_Memcpy);

// Keeps each benchmark's output rate for the ratios: with repetitions
// (--benchmark_repetitions=N) the median of them, which a busy machine
// disturbs less than a single run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto rate = run.counters.find("bytes_per_second");
            if (rate == run.counters.end() || run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // The other aggregates, such as the standard deviation, must not be stored as a rate.
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            const std::string& name = run.run_name.function_name;
            // Single runs replace each other until a median arrives; after that only another
            // median can change the rate.
            if (median || !m_Medians.count(name)) m_Rates[name] = rate->second;
            if (median) m_Medians.insert(name);
        }
    }
    double Rate(const char* name) const
    {
        // Zero stands for a benchmark that was filtered out or failed, and main then leaves out
        // the ratios that need it.
        const auto found = m_Rates.find(name);
        return found == m_Rates.end() ? 0.0 : found->second.value;
    }

private:
    std::map<std::string, benchmark::Counter> m_Rates;
    std::set<std::string> m_Medians;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    size_t dict = 0, zlib = 0;
    for (const Tile& t : Tiles()) {
        dict += t.dict.size();
        zlib += t.zlib.size();
    }
    const double decode = reporter.Rate("BM_DictDecode");
    const double inflate = reporter.Rate("BM_ZlibInflate");
    const double copy = reporter.Rate("BM_Memcpy");
    printf("\n%zu bytes of picture in %zu tiles: dictionary coder %zu bytes (%.1f%%), zlib level 6 %zu bytes (%.1f%%)\n",
           PlainBytes(), Tiles().size(), dict, 100.0 * dict / PlainBytes(), zlib, 100.0 * zlib / PlainBytes());
    if (decode > 0 && inflate > 0) printf("decoder / inflate: %.3f (goal: at least 0.5)\n", decode / inflate);
    if (decode > 0 && copy > 0) printf("decoder / memcpy:  %.4f\n", decode / copy);
    return 0;
}
