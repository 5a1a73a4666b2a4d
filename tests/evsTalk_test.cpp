// The talk presentation on the real talk form: speakers, name plates, the
// first speaker's fade and the balloon, effects, and the script's sounds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "EvScript.h"
#include "audio_fixture.h"
#include "bcbDrawObj.h"
#include "display_fixture.h"
#include "form_fixture.h"
#include "plat_text.h"
#include "sound.h"

namespace fs = std::filesystem;

namespace {

std::string SourceFile(const char* rel)
{
    const char* source = getenv("ORV_SOURCE_DIR");
    const std::vector<uint8_t> bytes = ReadBytes(std::string(source ? source : ".") + "/" + rel);
    return std::string(bytes.begin(), bytes.end());
}

// Sets up the real talk form on the test display, with a small picture under the names the tests
// need. The last speaker, the sub tasks and the busy flag are globals, so SetUp and TearDown both
// reset them; a speaker left over from another test would suppress the fade.
class TalkTest : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        forms = std::make_unique<FormFixture>("talk");
        std::vector<PackFixtureEntry> pictures;
        auto add = [&](const std::string& name) {
            pictures.push_back({name, MakePicture(8, 8, 8, [](int, int) { return 0x406080u; })});
        };
        for (const char* n : {"bg001.bmp", "charanamewaku.bmp", "linepattern.bmp", "pattern.bmp", "chimei001.bmp"})
            add(n);
        // Five characters with faces 0 to 3 give names such as PNL_003_01.bmp. There is no
        // bg004.bmp in the list, and the background test needs it to be absent.
        for (int chara = 1; chara <= 5; chara++) {
            add("charaname00" + std::to_string(chara) + ".bmp");
            for (int face = 0; face <= 3; face++) add("PNL_00" + std::to_string(chara) + "_0" + std::to_string(face) + ".bmp");
        }
        forms->UsePictures(pictures);
        talk = forms->Load("talk2", PlatUtf8ToSjis(SourceFile("data/forms/talk2.dfd")));
        ASSERT_NE(talk, nullptr);
        // The balloon is a common form of its own; a plain form stands in for it here.
        ASSERT_NE(forms->Load("chrMsg", "object Form_chrMsg: TForm\n Left = 0\n Top = 0\n Width = 720\n Height = 168\n"
                                        " Position = poDesigned\n object LBL_a: TGameLabel\n  Left = 0\n  Top = 0\n"
                                        "  Width = 9\n  Height = 9\n end\nend\n"),
                  nullptr);
        // Hidden at the start, so that a balloon seen later must have been shown by the talk code.
        Obj("Form_chrMsg_Form_chrMsg")->Show(false);
        InvisibleAllCharacter();
        EvsClearSubTask();
        g_szEvsLastChara[0] = g_szEvsLastFace[0] = 0;
        g_bEvsFadeBusy = 0;
    }
    void TearDown() override
    {
        g_EvScript.Clear();
        EvsClearSubTask();
        g_szEvsLastChara[0] = g_szEvsLastFace[0] = 0;
        g_bEvsFadeBusy = 0;
        // The forms go after the tasks that name their panels and before the display they were
        // made on.
        forms.reset();
        DisplayTest::TearDown();
    }
    CBcbWin* Obj(const char* name) const { return forms->Obj(name); }
    // An object that does not exist counts as hidden.
    bool Shown(const char* name) const { return Obj(name) && Obj(name)->IsVisible(); }
    // The name must belong to an existing panel of this type, because the result of the cast is
    // used directly.
    float Alpha(const char* name) const { return dynamic_cast<CBcbGrPanelDraw*>(Obj(name))->GetAlpha(); }
    std::string Picture(const char* name) const { return dynamic_cast<CBcbGrPanel*>(Obj(name))->GetGrName(0); }
    int Load(const std::string& csv) { return g_EvScript.LoadFromMem(csv.data(), int(csv.size()), 1); }

    std::unique_ptr<FormFixture> forms;
    CBcbForm* talk = nullptr;
};

// TALK START gives the face first and the speaker last: 02 x 001 becomes PNL_001_02.bmp. Counted
// from 0, the messages are rows 2, 5, 8 and 11, where the cursor is expected after the clicks.
const char kTalkScript[] = "NPCID 001\n"
                           "EVT001,TALK START 00 x 001\n"
                           ",\"\"\"first\"\"\"\n"
                           ",TALK END\n"
                           ",TALK START 02 x 001\n"
                           ",\"\"\"new face\"\"\"\n"
                           ",TALK END\n"
                           ",TALK START 02 x 001\n"
                           ",\"\"\"same again\"\"\"\n"
                           ",TALK END\n"
                           ",TALK START 01 x 003\n"
                           ",\"\"\"new speaker\"\"\"\n"
                           ",TALK END\n"
                           ",EFFECT 001 01\n"
                           ",EFFECT 009 09\n"
                           ",EVENTEND\n";

}  // namespace

TEST_F(TalkTest, TheFirstSpeakerFadesInAndTheBalloonWaitsForIt)
{
    EXPECT_FALSE(Shown("Form2_PNL_001_01"));
    EXPECT_FALSE(Shown("Form2_PNL_characternameWaku"));
    EXPECT_FALSE(Shown("Form2_ANM_efc001_01"));
    EXPECT_TRUE(Shown("Form2_PNL_talkback"));
    ASSERT_EQ(Load(kTalkScript), 1);
    ASSERT_EQ(g_EvScript.StartNPC("001"), 1);
    // The panel is visible after this call but has alpha 0; it is EvsExecSubTask, called once for
    // a frame, that drives the fade.
    ASSERT_EQ(g_EvScript.Execute(), 1);
    EXPECT_EQ(g_EvScript.GetCursorLine(), 2);
    EXPECT_TRUE(Shown("Form2_PNL_001_01"));
    EXPECT_TRUE(Shown("Form2_PNL_charactername001"));
    EXPECT_TRUE(Shown("Form2_PNL_characternameWaku"));
    EXPECT_EQ(Picture("Form2_PNL_001_01"), "PNL_001_00.bmp");
    EXPECT_FLOAT_EQ(Alpha("Form2_PNL_001_01"), 0.0f);

    // Frames 1 to 4: the alpha climbs, clicks do nothing, the balloon stays hidden.
    for (int frame = 1; frame <= 4; frame++) {
        EvsExecSubTask();
        // Steps of 0.2 reach 1 in five frames. The sum carries rounding errors, hence the
        // tolerance.
        EXPECT_NEAR(Alpha("Form2_PNL_001_01"), 0.2f * frame, 1e-6) << frame;
        EXPECT_FALSE(Shown("Form_chrMsg_Form_chrMsg")) << frame;
        EXPECT_EQ(EvsIsSubTaskEnd(), 0);
        EXPECT_EQ(g_EvScript.Execute(), 1);
        EXPECT_EQ(g_EvScript.GetCursorLine(), 2) << "a click during the fade moved the event";
    }
    EvsExecSubTask();
    EXPECT_FLOAT_EQ(Alpha("Form2_PNL_001_01"), 1.0f);
    EXPECT_TRUE(Shown("Form_chrMsg_Form_chrMsg")) << "the balloon comes on the fifth frame";
    EXPECT_EQ(EvsIsSubTaskEnd(), 1);
    EXPECT_EQ(g_bEvsFadeBusy, 0);

    // The same speaker with a new face: the picture changes at once, nothing fades.
    ASSERT_EQ(g_EvScript.Execute(), 1);
    // A speaker fades in only when no last speaker is remembered. Here 001 still is, so no sub
    // task is left to wait for.
    EXPECT_EQ(g_EvScript.GetCursorLine(), 5);
    EXPECT_EQ(Picture("Form2_PNL_001_01"), "PNL_001_02.bmp");
    EXPECT_EQ(EvsIsSubTaskEnd(), 1);
    EXPECT_TRUE(Shown("Form2_PNL_charactername001"));

    // The same pair again changes nothing.
    ASSERT_EQ(g_EvScript.Execute(), 1);
    EXPECT_EQ(g_EvScript.GetCursorLine(), 8);
    EXPECT_EQ(EvsIsSubTaskEnd(), 1);

    // A new speaker: the former one and its plate go, the new ones come without fade.
    ASSERT_EQ(g_EvScript.Execute(), 1);
    EXPECT_EQ(g_EvScript.GetCursorLine(), 11);
    EXPECT_FALSE(Shown("Form2_PNL_001_01"));
    EXPECT_FALSE(Shown("Form2_PNL_charactername001"));
    EXPECT_TRUE(Shown("Form2_PNL_003_01"));
    EXPECT_TRUE(Shown("Form2_PNL_charactername003"));
    EXPECT_EQ(Picture("Form2_PNL_003_01"), "PNL_003_01.bmp");
    EXPECT_FLOAT_EQ(Alpha("Form2_PNL_003_01"), 1.0f);
    EXPECT_EQ(EvsIsSubTaskEnd(), 1);

    // Effects by prefix; one that names nothing is no failure. EVENTEND forgets the speaker.
    ASSERT_EQ(g_EvScript.Execute(), 1);
    EXPECT_TRUE(g_EvScript.IsEnded());
    EXPECT_TRUE(Shown("Form2_ANM_efc001_01"));
    EXPECT_FALSE(Shown("Form2_ANM_efc002_01"));
    // With the speaker forgotten, the first one of the next event fades in again.
    EXPECT_STREQ(g_szEvsLastChara, "");
    EXPECT_STREQ(g_szEvsLastFace, "");
}

TEST_F(TalkTest, TheTwentiethSubTaskCannotBeRegisteredAndTheSwitchIsTriedAgain)
{
    const int panel = FormFixture::Id("Form2_PNL_005_01");
    // The loop starts at 1, so it registers one task fewer than EVS_SUBTASK_SLOT_NUM, and the call
    // after it is already refused.
    for (int i = 1; i < EVS_SUBTASK_SLOT_NUM; i++) ASSERT_EQ(EvsRegSubTask({nullptr, panel, 1.0f, 0.2f, EVSTASK_ALPHA}), 1);
    EXPECT_EQ(EvsRegSubTask({nullptr, panel, 1.0f, 0.2f, EVSTASK_ALPHA}), 0);
    // The fade of a first speaker needs a slot, so the whole switch fails. Had the speaker been
    // remembered all the same, the next call would take it for an unchanged pair and show nothing.
    EXPECT_EQ(ShowEvChara("002", "00"), 0);
    EXPECT_STREQ(g_szEvsLastChara, "") << "a failed switch is not remembered";

    EvsClearSubTask();
    EXPECT_EQ(ShowEvChara("002", "00"), 1);
    EXPECT_STREQ(g_szEvsLastChara, "002");
    EXPECT_EQ(EvsIsSubTaskEnd(), 0);
}

TEST_F(TalkTest, AFadeWhosePanelIsGoneEndsAndShowsTheBalloon)
{
    ASSERT_EQ(ShowEvChara("001", "00"), 1);
    EvsExecSubTask();
    EXPECT_EQ(g_bEvsFadeBusy, 1);
    // Only the talk form goes. The balloon is on a form of its own and can still be shown, and the
    // next frame has to do that, because the fade it was waiting for can no longer reach its end.
    DelDFM_Node(EVS_TALK_FORM_ID);
    EvsExecSubTask();
    EXPECT_EQ(EvsIsSubTaskEnd(), 1) << "the tasks of a removed panel are dropped";
    EXPECT_EQ(g_bEvsFadeBusy, 0) << "clicks count again";
    EXPECT_TRUE(Shown("Form_chrMsg_Form_chrMsg"));
}

TEST_F(TalkTest, TheBackgroundComesFromTheNpcNumber)
{
    // NPC 4 has a label and an event too, so the second start fails for its background and not for
    // a missing label.
    ASSERT_EQ(Load("NPCID 001\nEVT001,EVENTEND\nEVT004,EVENTEND\n"), 1);
    ASSERT_EQ(g_EvScript.StartNPC("001"), 1);
    EXPECT_EQ(Picture("Form2_PNL_talkback"), "bg001.bmp");
    EXPECT_EQ(g_EvScript.StartNPC("004"), 0) << "bg004.bmp is not among the pictures";
    EXPECT_EQ(g_EvScript.GetLastError(), "background bg004.bmp cannot be shown");
}

namespace {

// Plays script sounds from copies placed in the SND folder of the test's own root, which the base
// fixture sets up first.
class ScriptSoundTest : public SilentSoundTest {
protected:
    void SetUp() override
    {
        SilentSoundTest::SetUp();
        // Sounds of the sample data, made by its synthesizer.
        const fs::path built = fs::path(getenv("ORV_BUILD_DIR") ? getenv("ORV_BUILD_DIR") : ".") / "game" / "SND";
        for (const char* name : {"orv_009.wav", "jin_03.wav", "jin_05.wav"}) {
            // A skip here leaves out the test body, but TearDown still runs.
            if (!fs::exists(built / name)) GTEST_SKIP() << "no sample sounds in this build";
            fs::copy_file(built / name, root / "SND" / name);
        }
    }
    void TearDown() override
    {
        // The script's sounds are released before the base fixture takes down the sound system
        // they were loaded into.
        EvsReleaseSound();
        SilentSoundTest::TearDown();
    }
};

}  // namespace

TEST_F(ScriptSoundTest, EffectsLoadOnceAndAVoiceReplacesTheLast)
{
    EXPECT_EQ(EvsPlaySE(9), 1);
    const int slot = g_SoundMng.FindSlot(9);
    ASSERT_GE(slot, 0);
    EvsPlaySE(9);
    // The same slot alone is no proof of a single load, since a copy could lie in another one; the
    // release that follows settles it.
    EXPECT_EQ(g_SoundMng.FindSlot(9), slot);
    const int one[] = {9, -1};
    SoundReleaseSEList(one);
    EXPECT_LT(g_SoundMng.FindSlot(9), 0) << "a second load would have left a copy";

    EXPECT_EQ(EvsPlayVOICE(1003), 1);
    EXPECT_GE(g_SoundMng.FindSlot(1003), 0);
    // A new voice unloads the one before it, whereas an effect stays loaded until it is released.
    EvsPlayVOICE(1005);
    EXPECT_LT(g_SoundMng.FindSlot(1003), 0);
    EXPECT_GE(g_SoundMng.FindSlot(1005), 0);

    EvsPlaySE(9);
    // Covers both kinds, the effect and the voice. It must also forget that 9 was loaded, or the
    // next play would skip the loading and find no sound.
    EvsReleaseSound();
    EXPECT_LT(g_SoundMng.FindSlot(9), 0);
    EXPECT_LT(g_SoundMng.FindSlot(1005), 0);
    EvsPlaySE(9);
    EXPECT_GE(g_SoundMng.FindSlot(9), 0) << "after the release the effect loads again";
}
