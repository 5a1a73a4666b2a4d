// One large card picture read and built on the card picture loader's worker,
// from the request to the frame that takes it, against the same picture read
// and built directly on the calling thread; "worker_vs_direct" is the ratio of
// the two mean times in the same run, "frame_budget_%" the worker's share of
// a 33.3 ms frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Gloabel.h"
#include "benchDisplay.h"
#include "cardAsyncLoad.h"
#include "pack.h"
#include "packImage.h"
#include "plat_clock.h"
#include "plat_file.h"

namespace {

namespace fs = std::filesystem;

// A 280 by 400 picture with a few hundred colours, as the card artwork has.
std::vector<uint8_t> BigPicture(int seed)
{
    PackPicture p;
    p.width = 280;
    p.height = 400;
    for (int i = 0; i < 256; ++i) {
        p.palette[4 * i] = uint8_t(i + seed);
        p.palette[4 * i + 1] = uint8_t(255 - i);
        p.palette[4 * i + 2] = uint8_t(i * 5);
    }
    p.index.resize(280 * 400);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 280; ++x) p.index[size_t(y) * 280 + x] = uint8_t((x / 4 + y / 3 + seed) & 0xFF);
    std::vector<uint8_t> out;
    PackImageEncode(p, 128, out);
    return out;
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A program folder whose card set 0 holds two cards with large pictures.
struct BenchCards {
    fs::path folder = fs::temp_directory_path() / ("orv_bench_cards_" + std::to_string(getpid()));
    BenchCards()
    {
        fs::create_directories(folder / "DAT");
        std::vector<CARDDATA> cards(2);
        for (uint16_t i = 0; i < 2; ++i) {
            cards[i].cardNo = uint16_t(i + 1);
            cards[i].category = 1;
            cards[i].pictIx = uint16_t(i + 1);
            cards[i].name = "Bench";
        }
        std::vector<uint8_t> hed, dat;
        CardMakeFiles(cards, {BigPicture(0), BigPicture(7)}, hed, dat);
        WriteFile(folder / "DAT" / "card000.hed", hed);
        WriteFile(folder / "DAT" / "card000.dat", dat);
        PlatSetProgramFolder(folder.c_str());
        PackSetup();
        CardTableSetup();
    }
    ~BenchCards()
    {
        CardTableRelease();
        PackRelease();
        fs::remove_all(folder);
    }
};

double Seconds(int64_t ticks) { return double(ticks) / double(PlatPerfFrequency()); }

void BM_BigPictureOnTheWorker(benchmark::State& state)
{
    BenchDisplay display;
    BenchCards cards;
    CCardAsyncLoad loader;
    const CARDDATA* card = GlobalGetCardByIx(0);
    const uint32_t size = CardReadSize(card->pictSet, card->pictIx, 0);
    std::vector<uint8_t> block(size);
    int64_t worker = 0, direct = 0;
    int32_t ix = 0;
    for (auto _ : state) {
        ix ^= 1;
        const int64_t start = PlatPerfCounter();
        loader.LoadRequest(ix);
        while (!loader.GetResult() || loader.m_iCurIx != ix) PlatSleep(0);
        const int64_t built = PlatPerfCounter();
        CCardTexture tex;
        CardReadPtr(card->pictSet, card->pictIx, block.data(), nullptr, 0);
        tex.Create(block.data(), size, nullptr, 0);
        worker += built - start;
        direct += PlatPerfCounter() - built;
    }
    const double n = state.iterations() ? double(state.iterations()) : 1.0;
    state.counters["worker_vs_direct"] = direct ? double(worker) / double(direct) : 0.0;
    state.counters["frame_budget_%"] = 100.0 * Seconds(worker) / n / (1.0 / 30.0);
}
BENCHMARK(BM_BigPictureOnTheWorker)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
