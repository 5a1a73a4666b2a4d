/*
 * Checks the tool's pack, picture, keyed and dictionary commands against the game's own readers.
 * The helpers at the top write PNG files from raw pixels; the tests store them in packs or encode
 * them, then decode the result and compare it with the pixels they began with. A test first writes
 * its sources into src, runs the tool, and then either reads the output through the game code or
 * lets the tool turn it back. The data key, the packs and the heap are global, so the fixture
 * clears them around each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "card_fixture.h"
#include "dataKey.h"
#include "dictCoder.h"
#include "memory.h"
#include "pack.h"
#include "packImage.h"
#include "plat_file.h"
#include "strControl.h"

namespace fs = std::filesystem;

namespace {

// A PNG of RGBA pixels with stored (uncompressed) deflate blocks, so tests
// need no image library of their own.
uint32_t Crc32(const uint8_t* p, size_t n, uint32_t crc = 0)
{
    // Inverting on the way in undoes the inversion on the way out, so a finished CRC can be passed
    // back as crc to go on with more bytes. Starting from 0 gives the all-ones register that PNG
    // expects.
    crc = ~crc;
    while (n--) {
        crc ^= *p++;
        for (int k = 0; k < 8; k++) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// PNG numbers are big-endian: 300 becomes 00 00 01 2C.
void PutBe32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// The length counts the data alone, while the CRC covers the four type letters and the data. An
// empty chunk such as IEND therefore still takes 12 bytes.
void PutChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data)
{
    PutBe32(png, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    PutBe32(png, Crc32(body.data(), body.size()));
}

// rgba must hold w x h x 4 bytes, row by row from the top.
std::vector<uint8_t> MakePng(uint32_t w, uint32_t h, const std::vector<uint8_t>& rgba)
{
    std::vector<uint8_t> raw;
    for (uint32_t y = 0; y < h; y++) {
        // Each row starts with a filter byte; 0 means the pixels are stored unchanged, so a row
        // takes 1 + 4 x w bytes.
        raw.push_back(0);
        raw.insert(raw.end(), rgba.begin() + y * w * 4, rgba.begin() + (y + 1) * w * 4);
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    // A stored block has a 16-bit length, hence the step of 65535. A 300 x 200 picture gives 200 x
    // 1201 = 240200 bytes and so 4 blocks, the last with 43595. The test for pos == 0 still writes
    // one final block when there are no rows.
    for (size_t pos = 0; pos < raw.size() || pos == 0; pos += 65535) {
        const size_t n = std::min<size_t>(65535, raw.size() - pos);
        // The final bit may be set on the last block alone, since a reader stops there. The length
        // follows in little-endian order, then its complement as a check.
        z.push_back(pos + n >= raw.size() ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
    }
    // This is the Adler-32 sum that closes a zlib stream. It runs over the uncompressed bytes,
    // filter bytes included, and unlike the block lengths it is stored big-endian.
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    PutBe32(z, b << 16 | a);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    PutBe32(ihdr, w);
    PutBe32(ihdr, h);
    // 8 bits per channel and colour type 6, which is RGBA; the zeros are the standard compression
    // and filter methods and no interlacing.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    PutChunk(png, "IHDR", ihdr);
    PutChunk(png, "IDAT", z);
    PutChunk(png, "IEND", {});
    return png;
}

// Turns a decoded picture into the same pixel order as the generators below, so the two can be
// compared directly. Palette entries hold blue, green, red and a fourth byte that is not used
// here. A picture without an alpha plane counts as fully opaque.
std::vector<uint8_t> PictureRgba(const PackPicture& p)
{
    std::vector<uint8_t> rgba;
    for (size_t i = 0; i < p.index.size(); i++) {
        const uint8_t* c = &p.palette[4 * p.index[i]];
        rgba.insert(rgba.end(), {c[2], c[1], c[0], p.alpha.empty() ? uint8_t(255) : p.alpha[i]});
    }
    return rgba;
}

// Few colours with soft alpha; and a gradient of far more than 256 colours.
std::vector<uint8_t> FewColours(uint32_t w, uint32_t h)
{
    // At 300 x 200 there are 8 steps across and 7 down, so 56 colours at most, and a 256-entry
    // palette can hold them exactly. Values past 255 wrap: 7 x 50 = 350 becomes 94. Alpha climbs
    // from 0 to 210 over the first 8 columns.
    std::vector<uint8_t> rgba;
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
            rgba.insert(rgba.end(), {uint8_t(x / 40 * 50), uint8_t(y / 30 * 60), 90, uint8_t(x < 8 ? x * 30 : 255)});
    return rgba;
}

std::vector<uint8_t> ManyColours(uint32_t w, uint32_t h)
{
    // Up to 256 x 256 each pixel has a colour of its own, 33280 of them at 256 x 130, so a palette
    // can only come close.
    std::vector<uint8_t> rgba;
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++) rgba.insert(rgba.end(), {uint8_t(x), uint8_t(y), uint8_t((x + y) / 2), 255});
    return rgba;
}

class OrvtoolTest : public testing::Test {
protected:
    void SetUp() override
    {
        const char* build = getenv("ORV_BUILD_DIR");
        // A failed assertion here keeps the test body from running, so no test goes on without a
        // tool path.
        ASSERT_NE(build, nullptr);
        tool = std::string(build) + "/tools/orvtool";
        src = fs::path(folder.Path()) / "src";
        prog = fs::path(folder.Path()) / "prog";
        fs::create_directories(src);
        fs::create_directories(prog);
        DataKeyReset();
    }
    // Also runs after tests that never created the heap or loaded a pack, so the releases have to
    // accept that.
    void TearDown() override
    {
        PackRelease();
        g_Memory.Release();
        DataKeyReset();
    }
    // Output and errors go to one log file, which each run overwrites, so out holds the text of
    // this run alone. Returns -1 if the tool did not exit normally.
    int Run(const std::string& args, std::string* out = nullptr)
    {
        const fs::path log = fs::path(folder.Path()) / "out.txt";
        const int rc = std::system((tool + " " + args + " >" + log.string() + " 2>&1").c_str());
        const std::vector<uint8_t> text = ReadBytes(log.string());
        if (out) *out = std::string(text.begin(), text.end());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    std::string Src(const char* name) const { return (src / name).string(); }
    std::vector<uint8_t> Decode(const std::vector<uint8_t>& block)
    {
        PackPicture p;
        // ASSERT_ macros return without a value and cannot stand in a function that returns one,
        // so a failed decode is recorded and the pixels are still handed back.
        EXPECT_EQ(PackImageDecode(block.data(), block.size(), p, *decoder), 1);
        return PictureRgba(p);
    }

    TempProgramFolder folder{"orvtool"};
    std::string tool;
    fs::path src;
    fs::path prog;
    std::unique_ptr<CDictDecoder> decoder = std::make_unique<CDictDecoder>();
};

TEST_F(OrvtoolTest, PackBuiltByTheToolReadsBackThroughTheGame)
{
    WriteBytes(Src("few.png"), MakePng(300, 200, FewColours(300, 200)));
    WriteBytes(Src("many.png"), MakePng(256, 130, ManyColours(256, 130)));
    WriteBytes(Src("raw.csv"), {'a', ',', 'b'});
    // The list mixes a comment, a CRLF line end and a blank line. None of them may use up an entry
    // number: the CSV is still entry 2 in the listing below.
    std::ofstream(src / "list.txt") << "# pictures first\nfew.bmp\tfew.png\r\n\nmany.bmp\tmany.png\n"
                                    << reinterpret_cast<const char*>(u8"表.csv") << "\traw.csv\n";
    ASSERT_EQ(Run("pack-build " + prog.string() + " 01 " + Src("list.txt")), 0);
    std::string listing;
    // The game reads packs up to the first missing one, so pack 01 is not read yet.
    EXPECT_EQ(Run("pack-list " + prog.string() + " 01", &listing), 1);
    ASSERT_EQ(Run("pack-build " + prog.string() + " 00 " + Src("list.txt")), 0);
    ASSERT_EQ(Run("pack-list " + prog.string() + " 01", &listing), 0);
    EXPECT_NE(listing.find("01\t0\tfew.bmp\t"), std::string::npos) << listing;
    EXPECT_NE(listing.find("\t300\t200\t128\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("01\t2\t" + std::string(reinterpret_cast<const char*>(u8"表.csv")) + "\t3\n"), std::string::npos)
        << listing;

    PlatSetProgramFolder(prog.c_str());
    ASSERT_NE(g_Memory.Create(8 * 1024 * 1024), 0u);
    ASSERT_EQ(PackSetup(), 1);
    int pack;

    auto load = [&](const char* name) {
        const int ix = ResIxFind(name, &pack);
        EXPECT_GE(ix, 0) << name;
        // Both packs were built from the same list, and the lower one has to win.
        EXPECT_EQ(pack, 0);
        std::vector<uint8_t> block(PackGetEntrySize(ix, pack));
        EXPECT_EQ(PackReadEntry(ix, block.data(), nullptr, pack), 1) << name;
        return block;
    };
    EXPECT_TRUE(Decode(load("few.bmp")) == FewColours(300, 200));
    const std::vector<uint8_t> many = Decode(load("many.bmp"));
    const std::vector<uint8_t> want = ManyColours(256, 130);
    ASSERT_EQ(many.size(), want.size());
    int worst = 0;
    for (size_t i = 0; i < want.size(); i++) worst = std::max(worst, std::abs(many[i] - want[i]));
    EXPECT_LT(worst, 24) << "a palette of 256 colours stays close to the gradient";
    // The list gives the name in UTF-8, but the game looks it up in Shift-JIS, where the second
    // byte of this character is 0x5C, the backslash. It must be taken as part of the name.
    EXPECT_EQ(load("\x95\x5C.csv"), (std::vector<uint8_t>{'a', ',', 'b'}));
}

TEST_F(OrvtoolTest, ExtractsPicturesWithTheirAlpha)
{
    WriteBytes(Src("few.png"), MakePng(130, 70, FewColours(130, 70)));
    std::ofstream(src / "list.txt") << "few.bmp\tfew.png\n";
    ASSERT_EQ(Run("pack-build " + prog.string() + " 00 " + Src("list.txt")), 0);
    ASSERT_EQ(Run("pack-extract " + prog.string() + " 00 few.bmp " + Src("out.png") + " --png"), 0);
    // Going out to PNG and back must lose nothing, soft alpha included. At 130 x 70 the picture
    // also needs a second tile, just 2 pixels wide.
    ASSERT_EQ(Run("image-encode " + Src("out.png") + " " + Src("again.img")), 0);
    EXPECT_TRUE(Decode(ReadBytes(Src("again.img"))) == FewColours(130, 70));
    // A number in place of a name picks the entry by index and, without --png, writes the stored
    // block as it is. Decoding that must give the same PNG, byte for byte.
    ASSERT_EQ(Run("pack-extract " + prog.string() + " 00 0 " + Src("entry.img")), 0);
    ASSERT_EQ(Run("image-decode " + Src("entry.img") + " " + Src("entry.png")), 0);
    EXPECT_EQ(ReadBytes(Src("entry.png")), ReadBytes(Src("out.png")));
    EXPECT_EQ(Run("pack-extract " + prog.string() + " 00 missing.bmp " + Src("x")), 1);
    EXPECT_EQ(Run("pack-extract " + prog.string() + " 00 1 " + Src("x")), 1);
}

TEST_F(OrvtoolTest, KeyedAndDictionaryStreamsMatchTheGame)
{
    std::ofstream(src / "deck.csv") << "1,2\r\n3,4\r\n";
    ASSERT_EQ(Run("keyed-encode " + Src("deck.csv") + " " + Src("deck.dat") + " --key Other42"), 0);
    PlatSetProgramFolder(src.c_str());
    StrControl lines;
    // The file was written as deck.dat, so the lookup must ignore case. The line end after "3,4"
    // does not count as a third line.
    ASSERT_EQ(lines.LoadFromFile("DECK.DAT", "Other42", 1), 1);
    ASSERT_EQ(lines.GetStringNum(), 2);
    EXPECT_STREQ(lines.GetLine(1), "3,4");
    ASSERT_EQ(Run("keyed-decode " + Src("deck.dat") + " " + Src("back.csv") + " --key Other42"), 0);
    EXPECT_EQ(ReadBytes(Src("back.csv")), ReadBytes(Src("deck.csv")));
    ASSERT_EQ(Run("keyed-encode " + Src("deck.csv") + " " + Src("default.dat")), 0);
    ASSERT_EQ(lines.LoadFromFile("default.dat", DATAKEY_DEFAULT, 1), 1);
    EXPECT_STREQ(lines.GetLine(0), "1,2");

    std::vector<uint8_t> data;
    // Values run from 0 to 12 x 6 = 72 and repeat every 91 bytes, so the encoder meets long
    // repeats.
    for (int i = 0; i < 5000; i++) data.push_back(static_cast<uint8_t>(i % 13 * (i % 7)));
    WriteBytes(Src("data.bin"), data);
    ASSERT_EQ(Run("dict-encode " + Src("data.bin") + " " + Src("data.z")), 0);
    const std::vector<uint8_t> stream = ReadBytes(Src("data.z"));
    std::vector<uint8_t> out(data.size());
    ASSERT_EQ(decoder->Decode(stream.data(), static_cast<uint32_t>(stream.size()), out.data(), 5000), 1);
    EXPECT_EQ(out, data);
    ASSERT_EQ(Run("dict-decode " + Src("data.z") + " " + Src("data.out") + " 5000"), 0);
    EXPECT_EQ(ReadBytes(Src("data.out")), data);
    // The caller supplies the decoded size, and it has to be exact: one byte too few or too many
    // is refused.
    EXPECT_EQ(Run("dict-decode " + Src("data.z") + " " + Src("data.out") + " 4999"), 1);
    EXPECT_EQ(Run("dict-decode " + Src("data.z") + " " + Src("data.out") + " 5001"), 1);
}

TEST_F(OrvtoolTest, RefusesBadInput)
{
    WriteBytes(Src("a.bin"), {1});
    std::ofstream(src / "twice.txt") << "a\ta.bin\na\ta.bin\n";
    std::ofstream(src / "nosource.txt") << "a\tmissing.bin\n";
    std::ofstream(src / "notab.txt") << "a a.bin\n";
    std::ofstream(src / "ok.txt") << "a\ta.bin\n";
    const struct {
        std::string args;
        int rc;
    } cases[] = {
        {"", 2},
        {"no-such-verb", 2},
        {"pack-build " + prog.string() + " 99 " + Src("ok.txt"), 2},
        {"pack-build " + prog.string() + " 0x " + Src("ok.txt"), 2},
        {"pack-build " + prog.string() + " 00 " + Src("twice.txt"), 1},
        {"pack-build " + prog.string() + " 00 " + Src("nosource.txt"), 1},
        {"pack-build " + prog.string() + " 00 " + Src("notab.txt"), 1},
        {"pack-build " + (src / "none").string() + " 00 " + Src("ok.txt"), 1},
        {"pack-build " + prog.string() + " 00 " + Src("ok.txt") + " --key bad!key", 2},
        {"dict-decode " + Src("a.bin") + " " + Src("x"), 2},
        {"image-encode " + Src("a.bin") + " " + Src("x"), 1},
        {"image-decode " + Src("a.bin") + " " + Src("x.png"), 1},
    };
    // Code 2 marks a command line that cannot be used, such as a wrong pack number, a malformed
    // key or a missing size; code 1 marks files or contents that were refused.
    for (const auto& c : cases) EXPECT_EQ(Run(c.args), c.rc) << c.args;
    // Several cases aim at pack 00, so one look at the end shows that none of them left a header
    // behind.
    EXPECT_FALSE(fs::exists(prog / "DAT" / "pack00.hed"));
}

}  // namespace
