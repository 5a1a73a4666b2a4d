// Frames of the built data's balloon, card list and scroll bar, drawn headless
// the way the game draws them and saved as PNG under the build folder's
// "shots" for looking at: the CPU's balloon in both kinds with texts of
// several lengths, the intermission's balloon, and a scrolled 5 by 4 list of
// the sample's card pictures with its bar.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BcbDfmDesktop.h"
#include "BcbDfmItemList.h"
#include "Gloabel.h"
#include "bcbDrawObj.h"
#include "bcbGameObj.h"
#include "bcbLoader.h"
#include "display_fixture.h"
#include "form_fixture.h"
#include "pack.h"
#include "texMng.h"
#include "texture.h"
#include "toolCommon.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> g_Outline;

CCardTexture* MakeCard(const uint8_t* image, uint32_t size, int)
{
    auto* tex = new CCardTexture;
    if (tex->Create(image, size, g_Outline.data(), uint32_t(g_Outline.size()))) return tex;
    delete tex;
    return nullptr;
}

void FreeCard(CCardTexture* tex) { delete tex; }

class GameObjShotTest : public DisplayTest {
protected:
    void SetUp() override
    {
        const fs::path sample = fs::path(getenv("ORV_BUILD_DIR")) / "game" / "DAT";
        if (!fs::exists(sample / "chrMsg.dfd")) GTEST_SKIP() << "no sample data in this build";
        DisplayTest::SetUp();
        forms = std::make_unique<FormFixture>("shots");
        for (const auto& e : fs::directory_iterator(sample)) {
            fs::remove(fs::path(forms->Dir()) / "DAT" / e.path().filename());
            fs::create_symlink(e.path(), fs::path(forms->Dir()) / "DAT" / e.path().filename());
        }
        ASSERT_EQ(PackSetup(), 1);
        ASSERT_EQ(CardTableSetup(), 1);
        g_Outline.resize(PackGetEntrySize(1, 0));
        ASSERT_EQ(PackReadEntry(1, g_Outline.data(), nullptr, 0), 1);
        GlobalCardCacheInit();
        GlobalSetCardTexProcs(MakeCard, FreeCard);
        g_pTexMng = new CTexMng;
        out = fs::path(getenv("ORV_BUILD_DIR")) / "shots";
        fs::create_directories(out);
    }
    void TearDown() override
    {
        if (!forms) return;
        forms.reset();
        g_pTexMng->Clear();
        delete g_pTexMng;
        g_pTexMng = nullptr;
        GlobalCardCacheRelease();
        GlobalSetCardTexProcs(nullptr, nullptr);
        CardTableRelease();
        PackRelease();
        DisplayTest::TearDown();
    }
    // A few frames (pictures load on the first), then the last one saved.
    void Shoot(const char* name)
    {
        for (int i = 0; i < 3; ++i)
            DrawFrame([] {
                PreDrawDesktop(g_pDesktop);
                g_pDesktop->Draw();
            });
        ASSERT_TRUE(ToolWriteFramePng((out / name).string()));
    }
    // A screen behind the balloon: one of the talk scenes.
    void Backdrop(const char* picture)
    {
        ASSERT_NE(forms->Load("back", DfmObject("Form_back", "TForm", 0, 0, 800, 600, " Position = poDesigned\n",
                                                DfmObject("PNL_back", "TGrPanel", 0, 0, 800, 600,
                                                          std::string(" NameGr = '") + picture + "'\n"))),
                  nullptr);
    }
    std::unique_ptr<FormFixture> forms;
    fs::path out;
};

// The built form, loaded as start-up loads it.
CBcbChrMsgForm* LoadBuiltBalloon()
{
    if (!LoadDFMFile("chrMsg", nullptr, g_pDesktop)) return nullptr;
    g_pDesktop->SetIdByCallBack([](const char* full) -> int32_t { return FormFixture::Id(full); });
    auto* balloon = dynamic_cast<CBcbChrMsgForm*>(g_pDesktop->GetObjByID(CHRMSG_ID_FORM));
    if (balloon) balloon->AfterLoadDFM();
    return balloon;
}

}  // namespace

TEST_F(GameObjShotTest, TheCpuBalloonInBothKindsAndTheIntermissionBalloon)
{
    Backdrop("bg003.bmp");
    CBcbChrMsgForm* balloon = LoadBuiltBalloon();
    ASSERT_NE(balloon, nullptr);
    // As the CPU's reactions set it up: text at (32, 16) without margins, the
    // width from the text, the right edge at 620.
    const POINT at {32, 16};
    balloon->SetTextPos(&at, 0, 0);
    balloon->SetFontType(0);
    balloon->m_dwFillColor = 0xFFFFFFFF;
    balloon->SetTextColor(0, 0, 1);
    balloon->SetZ(4335);
    balloon->Show(true);
    struct Line {
        const char* prefix;
        const char* text;
        const char* file;
    } lines[] = {
        {"balloonB", "ふふっ", "balloon_speech_short.png"},
        {"balloonB", "その程度の攻撃では崩れないわ。", "balloon_speech_long.png"},
        {"balloonA", "なんですって！？", "balloon_shout.png"},
        {"balloonA", "まだよ、まだ終わらない――この一撃で！", "balloon_shout_long.png"},
    };
    for (const Line& l : lines) {
        balloon->SetFramePrefix(l.prefix);
        const int w = int(balloon->GetStrWidth(l.text) + 76);
        ASSERT_GT(w, 76) << l.text;
        ASSERT_EQ(balloon->SetWindowPos(std::max(0, 620 - w), 216, w, 48), 1) << l.prefix;
        ASSERT_EQ(balloon->SetText(l.text), 1);
        Shoot(l.file);
        const auto* label = dynamic_cast<CBcbSimpleLabelDraw*>(g_pDesktop->GetObjByID(CHRMSG_ID_TXT));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetRecords().size(), 1u) << l.text << ": one line fits the balloon";
    }

    // As the intermission sets it up over the talk form's text area.
    balloon->ResetTextPos();
    balloon->SetFontType(1);
    balloon->SetFramePrefix("blu");
    balloon->m_dwFillColor = 0xDA000000;
    balloon->SetTextColor(255, 255, 255);
    balloon->SetZ(690);
    ASSERT_EQ(balloon->SetWindowPos(40, 420, 720, 168), 1);
    CBcbWin* card = g_pDesktop->GetObjByID(CHRMSG_ID_ANIM);
    ASSERT_NE(card, nullptr);
    card->SetWindowPos(720 - card->GetWidth() - 8, 168 - card->GetHeight() - 8, card->GetWidth(), card->GetHeight());
    card->Show(true);
    card->Enable(false);
    ASSERT_EQ(balloon->SetText("観測所の灯りが、今夜はやけに明るい。$n誰かが来る――そんな気がしていたの。$nカードを手に取って、確かめましょう。"), 1);
    Shoot("balloon_intermission.png");
    const auto* label = dynamic_cast<CBcbSimpleLabelDraw*>(g_pDesktop->GetObjByID(CHRMSG_ID_TXT));
    EXPECT_EQ(label->GetRecords().size(), 3u);
}

TEST_F(GameObjShotTest, AScrolled5By4CardListWithItsBar)
{
    Backdrop("bg004.bmp");
    const std::string bar = " NameBackGr = 'sbar_rail.bmp'\n NameDecreaseGr = 'sbar_dec.bmp'\n"
                            " NameIncreaseGr = 'sbar_inc.bmp'\n NameCursor0 = 'sbar_cur0.bmp'\n"
                            " NameCursor1 = 'sbar_cur1.bmp'\n NameCursor2 = 'sbar_cur2.bmp'\n Relation = LIST_cards\n";
    ASSERT_NE(forms->Load("list", DfmObject("Form_list", "TForm", 0, 0, 800, 600, " Position = poDesigned\n",
                                             DfmObject("LIST_cards", "TGrList", 40, 40, 380, 430,
                                                       " SpaceH = 6\n SpaceV = 6\n") +
                                                 DfmObject("BAR_cards", "TGrScrollBar", 424, 46, 16, 418, bar))),
              nullptr);
    auto* list = dynamic_cast<CBcbItemList*>(forms->Obj("Form_list_LIST_cards"));
    auto* scroll = dynamic_cast<CBcbScrollBarDraw*>(forms->Obj("Form_list_BAR_cards"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(scroll, nullptr);
    list->m_sizeItem = {70, 100};
    scroll->m_iPage = list->GetPageLineNum();
    ASSERT_EQ(list->GetPageColumnNum(), 5);
    ASSERT_EQ(scroll->m_iPage, 4);
    for (int id = 0; id < 60 && id < GlobalGetCardNum(); ++id) {
        auto* item = new CBcbCardItem;
        item->Create("item", "item", 0, 0, 70, 100, 0, 0);
        item->SetID(id);
        list->AddItem(item);
    }
    scroll->SetPos(3);
    EXPECT_EQ(list->dwDspTop, 15u);
    Shoot("card_list.png");
}
