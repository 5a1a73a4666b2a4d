// Music where the decoder's libraries cannot be loaded. A program of its own:
// the libraries are loaded once per process, so their names are replaced
// before anything reads music.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio_fixture.h"
#include "log.h"
#include "music.h"
#include "plat_audio.h"
#include "plat_msgbox.h"
#include "plat_wma_reader.h"

namespace {

class MusicWithoutDecoderTest : public MusicPlayerTest {
protected:
    void SetUp() override
    {
        PlatWmaSetLibraryNames("liborv-no-avutil.so", "liborv-no-swresample.so", "liborv-no-avcodec.so",
                               "liborv-no-avformat.so");
        g_Log.Reset();
        MusicPlayerTest::SetUp();
    }
    void TearDown() override
    {
        MusicPlayerTest::TearDown();
        g_Log.Reset();
    }
    std::string LogText() const
    {
        std::ifstream in(root / "Lumbrook.log", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

}  // namespace

// The game goes on without music: no box, the player stays closed, and the
// log names the missing library once, however many tracks are asked for.
TEST_F(MusicWithoutDecoderTest, TracksStaySilentAndTheLogNamesTheLibraryOnce)
{
    for (const char* name : {"msc_51.wma", "msc_53.wma"}) {
        std::FILE* f = std::fopen((root / "SND" / name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("music", f);
        std::fclose(f);
    }
    EXPECT_EQ(g_AudioPlay.PlayTrack(51, 0, 0, 1), 0);
    EXPECT_EQ(g_AudioPlay.PlayTrack(53, 0, 0, 1), 0);
    EXPECT_EQ(g_AudioPlay.PlayTrack(51, 0, 0, 1), 0);
    EXPECT_EQ(g_AudioPlay.GetTrack(), 51);
    EXPECT_EQ(g_AudioPlay.GetState(), AUDIO_STATE_CLOSED);
    EXPECT_FALSE(PlatStreamExists());
    EXPECT_TRUE(boxes.empty());
    EXPECT_STREQ(PlatWmaMissingLibrary(), "liborv-no-avutil.so");
    EXPECT_EQ(LogText(), "[liborv-no-avutil.so] が見つかりません。\n");
}
