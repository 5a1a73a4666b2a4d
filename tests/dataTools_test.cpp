// The sample data's own tools: the music loops without a seam, the effects
// are well-formed WAVE files, and orvart's pack description keeps the entry
// numbers the game fetches pictures by.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "music.h"
#include "synth.h"

namespace fs = std::filesystem;

namespace {

fs::path BuildDir()
{
    const char* build = getenv("ORV_BUILD_DIR");
    return build ? fs::path(build) : fs::path();
}

// The largest step between neighbouring samples inside the track, and the
// step from its last sample back to its first.
void Steps(const std::vector<float>& s, float& inside, float& seam)
{
    inside = 0;
    for (size_t i = 1; i < s.size(); ++i) inside = std::max(inside, std::fabs(s[i] - s[i - 1]));
    seam = std::fabs(s.front() - s.back());
}

TEST(Synth, TracksLoopWithoutASeam)
{
    // Notes that ring past the end are wrapped to the start: the first sample
    // already carries the last bar's tails (every note itself starts from
    // silence), and the jump from the last sample to the first is no larger
    // than the steps inside.
    const synth::TrackSpec tune{99, 150, 60, true, {0, 4, 5, 3}, 0, 2, 7};
    const synth::Stereo track = synth::RenderTrack(tune);
    // Four bars of four beats at 150 beats a minute.
    EXPECT_EQ(track.Frames(), 4u * static_cast<size_t>(std::lround(4 * 60.0 / 150 * synth::kRate)));
    EXPECT_GT(std::fabs(track.left[0]) + std::fabs(track.right[0]), 1e-4f);
    float inside, seam;
    Steps(track.left, inside, seam);
    EXPECT_LE(seam, inside);
    Steps(track.right, inside, seam);
    EXPECT_LE(seam, inside);
}

TEST(Synth, ReleaseStartsFromTheLevelReached)
{
    // A note let go during its attack fades from where it stood, not from the
    // sustain level (which would click).
    const synth::Envelope env{0.1, 0.1, 0.5, 0.2};
    EXPECT_NEAR(env.At(0.05, 0.05), 0.5, 1e-9);
    EXPECT_LT(env.At(0.06, 0.05), 0.5);
    EXPECT_EQ(env.At(0.25, 0.05), 0.0);
}

TEST(Synth, WaveFilesHoldTheirSamples)
{
    synth::Stereo s(100);
    s.left[0] = 1.0f;
    s.right[0] = -1.0f;
    s.left[99] = 2.0f;  // clipped to full scale
    const fs::path path = BuildDir() / "tests" / "synth_test.wav";
    ASSERT_TRUE(synth::WriteWave(path.string(), s));
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(path);
    ASSERT_EQ(b.size(), 44u + 400u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    auto u32 = [&](size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24; };
    auto i16 = [&](size_t at) { return static_cast<int16_t>(b[at] | b[at + 1] << 8); };
    EXPECT_EQ(u32(4), 36u + 400u);
    EXPECT_EQ(u32(24), 44100u);
    EXPECT_EQ(u32(40), 400u);
    EXPECT_EQ(i16(44), 32767);
    EXPECT_EQ(i16(46), -32767);
    EXPECT_EQ(i16(44 + 99 * 4), 32767);
}

struct ArtRun {
    int status;
    std::string output;
};

ArtRun Orvart(const std::string& args)
{
    const std::string cmd = "'" + (BuildDir() / "tools" / "orvart").string() + "' " + args + " 2>&1";
    ArtRun run{-1, ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return run;
    char buf[1024];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) run.output.append(buf, n);
    const int rc = pclose(p);
    run.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return run;
}

class OrvartPack : public testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(BuildDir() / "tools" / "orvart")) GTEST_SKIP() << "orvart is not built";
        // One folder per test, since ctest runs them side by side.
        m_dir = BuildDir() / "tests" / "orvartPack" / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "src");
        std::ofstream(m_dir / "src" / "box.svg")
            << "<svg xmlns='http://www.w3.org/2000/svg' width='{{W}}' height='8'><rect width='{{W}}' height='8' "
               "fill='{{C}}'/></svg>";
    }
    void TearDown() override { fs::remove_all(m_dir); }

    ArtRun Run(const std::string& desc)
    {
        std::ofstream(m_dir / "pack.txt") << desc;
        return Orvart("pack '" + (m_dir / "pack.txt").string() + "' '" + (m_dir / "src").string() + "' '" +
                      (m_dir / "out").string() + "'");
    }
    std::vector<std::string> ListNames()
    {
        std::vector<std::string> names;
        std::ifstream in(m_dir / "out" / "pack.list");
        for (std::string line; std::getline(in, line);) names.push_back(line.substr(0, line.find('\t')));
        return names;
    }

    fs::path m_dir;
};

TEST_F(OrvartPack, GapsBeforeAFixedNumberGetFillers)
{
    const ArtRun run = Run("# two pictures, the second at entry 3\n"
                           "0\ta.bmp\t8\t8\trgba\tbox.svg\tW=8\tC=#f00\n"
                           "3\tb.bmp\t8\t8\trgb\tbox.svg\tW=8\tC=#0f0\n"
                           "+\tc.bmp\t4\t4\tmask\tbox.svg\tW=8\tC=#00f\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"a.bmp", "blank_001.bmp", "blank_002.bmp", "b.bmp", "c.bmp"}));
    EXPECT_TRUE(fs::exists(m_dir / "out" / "b.bmp.img"));
}

TEST_F(OrvartPack, RefusesDescriptionsThatWouldMoveEntries)
{
    const struct {
        const char* desc;
        const char* message;
    } cases[] = {
        {"5\ta.bmp\t8\t8\trgba\tbox.svg\tW=8\tC=#f00\n2\tb.bmp\t8\t8\trgba\tbox.svg\tW=8\tC=#f00\n", ":2: entry 2"},
        {"0\ta.bmp\t8\t8\trgba\tbox.svg\tW=8\tC=#f00\n+\ta.bmp\t8\t8\trgba\tbox.svg\tW=8\tC=#f00\n", "given twice"},
        {"0\ta.bmp\t8\t8\tpink\tbox.svg\tW=8\tC=#f00\n", "mode must be"},
        {"0\ta.bmp\t8\t8\trgba\tbox.svg\tW=8\n", "no value for {{C}}"},
        {"0\ta.bmp\t8\t8\trgba\tmissing.svg\n", "cannot read missing.svg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desc);
        const ArtRun run = Run(c.desc);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
}

}  // namespace
