// The card list on the sample data (260 cards of category 1, the default
// collection of a fresh folder), stepped frame by frame with the mouse.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BcbDfmDesktop.h"
#include "BcbDfmItemList.h"
#include "Gloabel.h"
#include "bcbDrawObj.h"
#include "cardAsyncLoad.h"
#include "cardList.h"
#include "deck_select.h"
#include "frame_stepper.h"
#include "sample_game.h"
#include "taskList.h"
#include "texture.h"

namespace {

class CardListTest : public SampleGameTest {
protected:
    // The game started without the title and the card list opened, stepped
    // until it takes input.
    void Open()
    {
        StartStepped(790, 590, {.title = false});
        CardListCreateTask();
        ASSERT_GT(stepper->StepUntil([] { return Step() == 1 && g_Fade.GetState() == FADE_IDLE; }, 200), 0);
    }
    // An illustrator table of our own (Shift-JIS, as the tests' literals are) in place of the sample's first one.
    void WriteIllustrators(const std::string& sjis)
    {
        const auto path = game->Dir() / "DAT" / "iln000.csv";
        std::filesystem::remove(path);
        std::ofstream(path, std::ios::binary) << sjis;
    }
    static int Step() { return TaskScan(CARDLIST_TASK_ID) ? TaskScan(CARDLIST_TASK_ID)->desc.progno : -1; }
    static CBcbWin* Obj(int id) { return g_pDesktop->GetObjByID(id); }
    static int Shows(int id) { return dynamic_cast<CBcbGrNum*>(Obj(id))->GetDspNum(); }
    static std::vector<int> CardNumbers()
    {
        std::vector<int> out;
        for (CBcbGrNum* n : g_CardListState.pCardNo) out.push_back(n->GetDspNum());
        return out;
    }
    static std::vector<int> OwnedCounts()
    {
        std::vector<int> out;
        for (CBcbGrNum* n : g_CardListState.pOwnNum) out.push_back(n->GetDspNum());
        return out;
    }
    // Per cell: 1 when its number and copies show, 0 when neither does.
    static std::vector<int> NumbersShown()
    {
        std::vector<int> out;
        for (int cell = 0; cell < CARDLIST_CELL_NUM; ++cell) {
            const bool number = g_CardListState.pCardNo[cell]->IsVisible(), owned = g_CardListState.pOwnNum[cell]->IsVisible();
            out.push_back(number == owned ? int(number) : -1);
        }
        return out;
    }
    // The middle of the list's cell, counted row by row.
    static POINT Cell(int cell)
    {
        CBcbItemList* list = dynamic_cast<CBcbItemList*>(Obj(CARDLIST_ID_LIST));
        POINT at = {};
        list->GetAbsolutePos(&at, true);
        const int w = list->m_sizeItem.cx + list->GetSpaceH(), h = list->m_sizeItem.cy + list->GetSpaceV();
        // Each cell follows its gap.
        return {at.x + list->GetSpaceH() + (cell % 3) * w + 35, at.y + list->GetSpaceV() + (cell / 3) * h + 50};
    }
    void ClickObj(int id)
    {
        CBcbWin* obj = Obj(id);
        POINT at = {};
        obj->GetAbsolutePos(&at, true);
        stepper->Click(at.x + obj->GetWidth() / 2, at.y + obj->GetHeight() / 2);
    }
    // The large picture drawn on the card panel in the last frame, or null.
    const CTexture* BigPicture() const
    {
        POINT at = {};
        Obj(CARDLIST_ID_CARD)->GetAbsolutePos(&at, true);
        for (const DrawRecord& r : RecordsOfKind(stepper->Records(), DRAWCMD_SPRITE))
            if (r.sprite.x == at.x && r.sprite.y == at.y && dynamic_cast<const CCardTexture*>(r.sprite.pTexture))
                return r.sprite.pTexture;
        return nullptr;
    }
    std::string Illustrator() const
    {
        POINT at = {};
        CBcbWin* label = Obj(CARDLIST_ID_ILLUST);
        label->GetAbsolutePos(&at, true);
        std::string text;
        for (const DrawRecord& r : RecordsOfKind(stepper->Records(), DRAWCMD_TEXT))
            if (r.text.x >= at.x && r.text.x < at.x + label->GetWidth() && r.text.y >= at.y - 4 &&
                r.text.y < at.y + label->GetHeight())
                text += r.text.text;
        return text;
    }
    // Points at the cell and steps until the worker's picture is drawn.
    bool HoverUntilDrawn(int cell)
    {
        const POINT p = Cell(cell);
        stepper->PointAt(p.x, p.y);
        return stepper->StepUntil([this] { return BigPicture() != nullptr; }, 300) > 0;
    }

};

}  // namespace

// A fresh folder owns 29 of the 260 cards; page 1 shows cards 1 to 9 with
// their copies, pictures only for those owned.
TEST_F(CardListTest, OpensOnTheFirstPageOfCategoryOne)
{
    Open();
    EXPECT_EQ(Shows(CARDLIST_ID_ALL), 260);
    EXPECT_EQ(Shows(CARDLIST_ID_OWNED), 29);
    EXPECT_EQ(Shows(CARDLIST_ID_PAGE), 1);
    EXPECT_TRUE(Obj(CARDLIST_ID_CHANGELIST)->IsDisabled());
    EXPECT_EQ(CardNumbers(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(OwnedCounts(), (std::vector<int>{0, 0, 0, 0, 2, 1, 0, 0, 2}));
    int cardPictures = 0;
    for (const DrawRecord& r : RecordsOfKind(stepper->Records(), DRAWCMD_SPRITE))
        if (dynamic_cast<const CCardTexture*>(r.sprite.pTexture)) ++cardPictures;
    EXPECT_EQ(cardPictures, 3) << "cards 5, 6 and 9 are owned";
}

TEST_F(CardListTest, PagesWrapAtBothEnds)
{
    Open();
    ClickObj(CARDLIST_ID_BACK);
    EXPECT_EQ(Shows(CARDLIST_ID_PAGE), 29);
    // 260 cards: the last page holds 8, its ninth cell shows no number at all.
    EXPECT_EQ(CardNumbers(), (std::vector<int>{253, 254, 255, 256, 257, 258, 259, 260, 0}));
    EXPECT_EQ(NumbersShown(), (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 0}));
    ClickObj(CARDLIST_ID_NEXT);
    EXPECT_EQ(Shows(CARDLIST_ID_PAGE), 1);
    EXPECT_EQ(CardNumbers()[0], 1);
    EXPECT_EQ(NumbersShown(), std::vector<int>(CARDLIST_CELL_NUM, 1));
    ClickObj(CARDLIST_ID_NEXT);
    EXPECT_EQ(Shows(CARDLIST_ID_PAGE), 2);
    EXPECT_EQ(CardNumbers()[0], 10);
}

// The large picture and the illustrator follow the pointer: an owned card
// shows both, a card not owned and a place off the list clear them.
TEST_F(CardListTest, TheOwnedCardUnderThePointerShowsLargeWithItsIllustrator)
{
    Open();
    ASSERT_TRUE(HoverUntilDrawn(4)) << "card 5";
    uint32_t w = 0, h = 0;
    const_cast<CTexture*>(BigPicture())->GetSize(&w, &h);
    EXPECT_EQ(w, 280u);
    EXPECT_EQ(h, 400u);
    EXPECT_EQ(Illustrator(), "北条シン");

    const POINT notOwned = Cell(0);
    stepper->PointAt(notOwned.x, notOwned.y);
    ASSERT_GT(stepper->StepUntil([this] { return BigPicture() == nullptr; }, 100), 0);
    stepper->Step(2);
    EXPECT_EQ(Illustrator(), "");
    EXPECT_EQ(g_pCardListLoader->m_iCurIx, -1);

    ASSERT_TRUE(HoverUntilDrawn(8)) << "card 9";
    stepper->PointAt(700, 560);
    ASSERT_GT(stepper->StepUntil([this] { return BigPicture() == nullptr; }, 100), 0);
    EXPECT_EQ(Illustrator(), "");
}

TEST_F(CardListTest, IllustratorRowsAreCutToWholeCharactersAndTheLastOneWins)
{
    // 11 double-byte characters and one more: 24 bytes, cut to 22.
    WriteIllustrators("1,5,初めの名\n1,5,あいうえおかきくけこさし\n1,6\n1,9,abcdefghijklmnopqrstuvwxyz\n");
    Open();
    ASSERT_GE(g_vIlnData.size(), 3u) << "the line of two cells is skipped";
    EXPECT_EQ(g_vIlnData[0].cardNo, 5);
    EXPECT_STREQ(g_vIlnData[1].szName, "あいうえおかきくけこさ");
    EXPECT_EQ(g_vIlnData[2].cardNo, 9);
    EXPECT_STREQ(g_vIlnData[2].szName, "abcdefghijklmnopqrstuv");
    ASSERT_TRUE(HoverUntilDrawn(4));
    stepper->Step();
    EXPECT_EQ(Illustrator(), "あいうえおかきくけこさ") << "the last row of card 5";
    ASSERT_TRUE(HoverUntilDrawn(5));
    stepper->Step();
    EXPECT_EQ(Illustrator(), "") << "card 6's line has no name";
}

TEST_F(CardListTest, TheEndButtonFadesBackToDeckChoice)
{
    Open();
    ClickObj(CARDLIST_ID_END);
    EXPECT_EQ(Step(), 3);
    ASSERT_GT(stepper->StepUntil([] { return !TaskScan(CARDLIST_TASK_ID); }, 100), 0);
    EXPECT_NE(TaskScan(DECKSELECT_TASK_ID), nullptr);
    EXPECT_EQ(g_pCardListLoader, nullptr);
    EXPECT_EQ(Obj(CARDLIST_ID_FORM), nullptr) << "the form goes with its screen";
    EXPECT_TRUE(g_vIlnData.empty());
}
