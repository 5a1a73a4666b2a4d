// The deck edit screen on the sample data: its forms, cards and pictures,
// played with the mouse frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BcbDfmDesktop.h"
#include "BcbDfmItemList.h"
#include "BcbDfmScrollBar.h"
#include "Gloabel.h"
#include "bcbDrawObj.h"
#include "bcbGameObj.h"
#include "cardAsyncLoad.h"
#include "dataKey.h"
#include "deckEdit.h"
#include "deck_select.h"
#include "objIdTable.h"
#include "frame_stepper.h"
#include "sample_game.h"
#include "strControl.h"
#include "taskList.h"
#include "texture.h"

namespace fs = std::filesystem;

namespace {

int Id(const std::string& name) { return GetObjIdByName(("Form_deckedit_" + name).c_str()); }

// A card of the sample table at its position.
const CARDDATA& Card(uint32_t ix) { return *GlobalGetCardByIx(ix); }

using Deck = std::vector<std::pair<uint32_t, int>>;  // card position, copies

struct SavedChunks {
    bool hasDeck = false, hasLdei = false;
    USERDATA user;
    std::vector<uint8_t> ldei;
};

SavedChunks ReadSave()
{
    SavedChunks out;
    std::vector<uint8_t> run;
    if (!LoadSaveDataToVector(run)) return out;
    const uint8_t* p = nullptr;
    uint32_t size = 0;
    if (ChunkGetChunkStartAndSize(run, GLOBAL_SAVEID_DECK, &p, &size) && size == SAVE_DECK_SIZE) {
        out.hasDeck = true;
        UserDataFromBytes(p, out.user);
    }
    if (ChunkGetChunkStartAndSize(run, GLOBAL_SAVEID_LASTDECKED_CARD_INFO, &p, &size) && size == SAVE_LDEI_SIZE) {
        out.hasLdei = true;
        out.ldei.assign(p, p + size);
    }
    return out;
}

Deck DeckOf(const DECKDATA& d)
{
    Deck out;
    for (const DECKENTRY& e : d.entry)
        if (e.cardNo) out.emplace_back(GlobalGetCardIx(e.cardNo, e.category), e.num);
    return out;
}

class DeckEditScreenTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!SampleGame::Available()) GTEST_SKIP() << "no sample data in this build";
        game = std::make_unique<SampleGame>();
        ASSERT_EQ(game->Start({.title = false, .windowed = true}), 1);
        stepper = std::make_unique<FrameStepper>();
        stepper->PointAt(799, 599);
        starter = DeckOf(*GlobalGetDeck(0));
        starterOwn.assign(GlobalGetOwnCardTbl(), GlobalGetOwnCardTbl() + OWNCARD_TABLE_SIZE);
    }
    void TearDown() override
    {
        stepper.reset();
        game.reset();
    }

    CBcbWin* Obj(int id) const
    {
        CBcbWin* obj = g_pDesktop ? g_pDesktop->GetObjByID(id) : nullptr;
        EXPECT_NE(obj, nullptr) << "object " << id;
        return obj;
    }
    POINT Middle(int id) const
    {
        RECT rc = {};
        if (CBcbWin* obj = Obj(id)) obj->GetClientRect(&rc);
        return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    }
    void PointAtObj(int id) { stepper->PointAt(Middle(id).x, Middle(id).y); }
    void ClickObj(int id) { stepper->Click(Middle(id).x, Middle(id).y); }
    // The frame on screen, saved under the build's "shots" to be looked at.
    static void Shot(const char* name) { EXPECT_TRUE(FrameStepper::SaveFrame(name)); }

    // The player owns exactly these copies.
    static void Own(const Deck& cards)
    {
        std::fill(GlobalGetOwnCardTbl(), GlobalGetOwnCardTbl() + OWNCARD_TABLE_SIZE, 0);
        for (const auto& [ix, n] : cards) GlobalGetOwnCardTbl()[ix] = uint8_t(n);
    }
    static void SetDeck(int slot, const Deck& cards)
    {
        DECKDATA* d = GlobalGetDeck(slot);
        const std::string name = d->szName;
        *d = DECKDATA();
        snprintf(d->szName, sizeof d->szName, "%s", name.empty() ? "test" : name.c_str());
        for (size_t i = 0; i < cards.size(); i++) {
            const CARDDATA& c = Card(cards[i].first);
            d->entry[i] = DECKENTRY{c.cardNo, c.category, uint16_t(cards[i].second)};
        }
    }
    // The first n cards of the faction and kind, each of a name of its own.
    static std::vector<uint32_t> Pick(int faction, int kind, size_t n, const std::vector<uint32_t>& besides = {})
    {
        std::vector<uint32_t> out;
        std::vector<std::string> names;
        for (uint32_t b : besides) names.push_back(Card(b).name);
        for (int ix = 0; ix < GlobalGetCardNum() && out.size() < n; ix++) {
            const CARDDATA& c = Card(uint32_t(ix));
            if (c.faction != faction || c.kind != kind || !c.name[0]) continue;
            if (std::find(names.begin(), names.end(), c.name) != names.end()) continue;
            names.push_back(c.name);
            out.push_back(uint32_t(ix));
        }
        EXPECT_EQ(out.size(), n) << "faction " << faction << " kind " << kind;
        return out;
    }

    // The owned counts of the last visit all 0: every owned card is new.
    static void ForgetLastVisit()
    {
        const std::vector<uint8_t> zero(SAVE_LDEI_SIZE, 0);
        ASSERT_EQ(GlobalSavePart(GLOBAL_SAVEID_LASTDECKED_CARD_INFO, zero.data(), SAVE_LDEI_SIZE), 1);
    }
    // Creates the screen as deck choice does and steps until it takes input.
    void Open()
    {
        ASSERT_NE(DeckEditCreateTask(), nullptr);
        ASSERT_GT(stepper->StepUntil([] { return Step() == DECKEDIT_STEP_EDIT && g_Fade.GetState() == FADE_IDLE; }, 100), 0);
        stepper->Step(2);
    }
    static int Step()
    {
        TASKNODE* node = TaskScan(DECKEDIT_TASK_ID);
        return node ? node->desc.progno : -1;
    }
    // Steps until deck choice has taken over.
    bool LeftForDeckChoice()
    {
        return stepper->StepUntil([] { return !TaskScan(DECKEDIT_TASK_ID) && TaskScan(DECKSELECT_TASK_ID); }, 100) > 0;
    }
    CBcbItemList* Grid() const { return dynamic_cast<CBcbItemList*>(Obj(DECKEDIT_ID_GRID)); }
    // The card positions the grid shows, in order.
    std::vector<uint32_t> Shown() const
    {
        std::vector<uint32_t> out;
        CBcbItemList* grid = Grid();
        for (int i = 0; grid && i < grid->GetFilterItemNum(); i++) out.push_back(uint32_t(grid->GetFilterItem(i)->GetId()));
        return out;
    }
    int Counter(const char* name) const { return static_cast<CBcbGrNum*>(Obj(Id(name)))->GetDspNum(); }
    bool Checked(int id) const { return static_cast<CBcbGrSButton*>(Obj(id))->IsChecked() != 0; }
    // The middle of page cell n (row by row) on the screen.
    POINT Cell(int n) const
    {
        RECT rc = {};
        Grid()->GetClientRect(&rc);
        return {rc.left + DECKEDIT_ITEM_W / 2 + 8 + (n % 5) * 78, rc.top + DECKEDIT_ITEM_H / 2 + 14 + (n / 5) * 114};
    }
    // The page cell that shows the card, or -1.
    int CellOf(uint32_t ix) const
    {
        const std::vector<uint32_t> shown = Shown();
        const auto at = std::find(shown.begin(), shown.end(), ix);
        const int i = at == shown.end() ? -1 : int(at - shown.begin()) - int(Grid()->dwDspTop);
        return i >= 0 && i < DECKEDIT_CELL_NUM ? i : -1;
    }
    void ClickCard(uint32_t ix, bool right = false)
    {
        const int cell = CellOf(ix);
        ASSERT_GE(cell, 0) << "card " << ix << " is not on the page";
        const POINT p = Cell(cell);
        if (right)
            stepper->RightClick(p.x, p.y);
        else
            stepper->Click(p.x, p.y);
    }
    int InDeck(uint32_t ix) const { return DeckEditGetCardNumInDeck(ix); }
    // The texts queued in the last frame.
    std::vector<std::string> Texts() const { return TextsOf(stepper->Records()); }
    bool BoxShows(const char* text) const
    {
        const std::vector<std::string> texts = Texts();
        std::string joined;
        for (const std::string& t : texts) joined += t;
        std::string want;
        for (const char* p = text; *p; p++)
            if (*p != '\n') want += *p;
        return joined.find(want) != std::string::npos;
    }
    void Answer(int button)
    {
        ClickObj(button);
        stepper->Step();
    }

    std::unique_ptr<SampleGame> game;
    std::unique_ptr<FrameStepper> stepper;
    Deck starter;
    std::vector<uint8_t> starterOwn;
};

}  // namespace

// A new player's deck: the deck view with the deck's cards, its counts, and
// End writing it back and going to deck choice without a question; the
// owned counts go to the save file's "LDEI".
TEST_F(DeckEditScreenTest, NewPlayersDeckOpensOnTheDeckViewAndEndsWithoutAQuestion)
{
    Open();
    EXPECT_TRUE(Checked(DECKEDIT_ID_DECKLIST));
    EXPECT_FALSE(Checked(DECKEDIT_ID_CARDLIST));
    const int owned = int(std::count_if(starterOwn.begin(), starterOwn.end(), [](uint8_t n) { return n != 0; }));
    EXPECT_EQ(Grid()->GetFilterItemNum(), int(starter.size()));
    std::vector<uint32_t> deckCards;
    for (const auto& [ix, n] : starter) deckCards.push_back(ix);
    std::vector<uint32_t> shown = Shown();
    std::sort(shown.begin(), shown.end());
    std::sort(deckCards.begin(), deckCards.end());
    EXPECT_EQ(shown, deckCards);
    EXPECT_GE(owned, int(starter.size()));
    EXPECT_EQ(Counter("number_total"), 40);
    EXPECT_EQ(Counter("number_totalc") + Counter("number_totalb"), 40);
    Shot("deckedit_open");

    ClickObj(DECKEDIT_ID_END);
    ASSERT_TRUE(LeftForDeckChoice());
    EXPECT_EQ(DeckOf(*GlobalGetDeck(0)), starter);
    const SavedChunks saved = ReadSave();
    ASSERT_TRUE(saved.hasLdei);
    EXPECT_EQ(saved.ldei, starterOwn);
}

// 12 characters and 8 breaks of faction 0 and 20 characters of faction 3.
TEST_F(DeckEditScreenTest, CountersShowTheDeckByFactionAndKind)
{
    Deck deck;
    for (uint32_t ix : Pick(0, CARD_KIND_CHARACTER, 3)) deck.emplace_back(ix, 4);
    for (uint32_t ix : Pick(0, CARD_KIND_BREAK, 2)) deck.emplace_back(ix, 4);
    for (uint32_t ix : Pick(3, CARD_KIND_CHARACTER, 5)) deck.emplace_back(ix, 4);
    Own(deck);
    SetDeck(0, deck);
    Open();
    const struct {
        const char* name;
        int shown;
    } want[] = {{"number_CE", 12}, {"number_BE", 8},  {"number_TE", 20},     {"number_CD", 20},     {"number_BD", 0},
                {"number_TD", 20}, {"number_CA", 0},  {"number_TA", 0},      {"number_TW", 0},      {"number_TK", 0},
                {"number_total", 40}, {"number_totalc", 32}, {"number_totalb", 8}};
    for (const auto& w : want) EXPECT_EQ(Counter(w.name), w.shown) << w.name;

    const uint32_t first = deck[0].first;
    ClickCard(first, true);
    EXPECT_EQ(Counter("number_CE"), 11);
    EXPECT_EQ(Counter("number_TE"), 19);
    EXPECT_EQ(Counter("number_total"), 39);
}

// Clicks on the grid: each row sets the deck and the owned copies, clicks a
// card and reads the deck and the box.
TEST_F(DeckEditScreenTest, ClickRuleOnTheGrid)
{
    const std::vector<uint32_t> c = Pick(1, CARD_KIND_CHARACTER, 3);
    const uint32_t a = c[0], b = c[1], d = c[2];
    const char* kName = "1つのデッキに同じ名前のカードを4枚以上入れることはできません。";
    struct Case {
        const char* what;
        Deck deck, own;
        uint32_t card;
        bool right;
        int copies;       // of the card in the deck after the click
        const char* box;  // null: no box
    } cases[] = {
        {"adds an owned copy", {{a, 1}}, {{a, 2}}, a, false, 2, nullptr},
        {"owned once, in the deck once", {{a, 1}}, {{a, 1}}, a, false, 1, nullptr},
        {"a fifth of the name", {{a, 4}}, {{a, 4}, {b, 1}}, a, false, 4, kName},
        {"removes a copy", {{a, 3}}, {{a, 3}}, a, true, 2, nullptr},
        {"removes from an entry holding more than is owned", {{a, 4}}, {{a, 1}}, a, true, 3, nullptr},
        {"a card not in the deck is not removed", {{a, 1}}, {{a, 1}, {d, 1}}, d, true, 0, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Own(k.own);
        SetDeck(0, k.deck);
        GlobalSetCurDeckIx(0);
        // The card pool: every owned card is on the page.
        Open();
        ClickObj(DECKEDIT_ID_CARDLIST);
        ClickCard(k.card, k.right);
        stepper->Step(2);
        EXPECT_EQ(InDeck(k.card), k.copies);
        EXPECT_EQ(BoxShows(kName), k.box != nullptr);
        if (k.box) Answer(BCBMSGBOX_ID_ATTENTION_OK);
        EXPECT_EQ(g_pDesktop->GetModalForm(), nullptr);
        TaskDeleteById(DECKEDIT_TASK_ID);
        stepper->Step();
    }
}

// A copy removed in the deck view leaves its card in the grid until the card
// pool was shown; the cell shows the copies left.
TEST_F(DeckEditScreenTest, RemovedCardStaysInTheDeckViewUntilThePoolWasShown)
{
    const std::vector<uint32_t> c = Pick(2, CARD_KIND_CHARACTER, 2);
    Own({{c[0], 1}, {c[1], 2}});
    SetDeck(0, {{c[0], 1}, {c[1], 2}});
    Open();
    ASSERT_EQ(Shown().size(), 2u);
    ClickCard(c[0], true);
    stepper->Step();
    EXPECT_EQ(InDeck(c[0]), 0);
    EXPECT_EQ(Shown().size(), 2u) << "still shown, so it can be added back";
    const int cell = CellOf(c[0]);
    ASSERT_GE(cell, 0);
    EXPECT_EQ(g_DeckEditCells[size_t(cell)].pDeckNum->GetDspNum(), 0);
    EXPECT_EQ(g_DeckEditCells[size_t(cell)].pOwnNum->GetDspNum(), 1);
    ClickObj(DECKEDIT_ID_CARDLIST);
    EXPECT_EQ(Shown().size(), 2u);
    ClickObj(DECKEDIT_ID_DECKLIST);
    EXPECT_EQ(Shown(), std::vector<uint32_t> {c[1]});
}

// End and Save on the main deck or another, with 40 or 39 cards, answered
// yes or no: what the user data and the save file's "DECK" then hold, and
// whether the screen left for deck choice.
TEST_F(DeckEditScreenTest, EndAndSaveTable)
{
    const char* kDiscard = "メインデッキは40枚でなくては\nなりません。編集内容を破棄\nしますか？";
    const char* kNot40 = "カード枚数が４０枚ではありません。現在のデッキではゲームをプレイできませんが、よろしいですか？";
    const char* kMain40 = "メインデッキは40枚でなくては\nなりません。";
    enum Ans { kNone, kYes, kNo };
    struct Case {
        const char* what;
        bool main;
        int button;      // End or Save
        bool remove;     // a right click first makes 39
        const char* box;
        Ans answer;
        bool written;    // the deck under edit reached the user data
        bool left;
        bool deckChunk;  // the save file's "DECK" holds the edit
    } cases[] = {
        {"main 40 End", true, DECKEDIT_ID_END, false, nullptr, kNone, true, true, false},
        {"main 39 End yes", true, DECKEDIT_ID_END, true, kDiscard, kYes, false, true, false},
        {"main 39 End no", true, DECKEDIT_ID_END, true, kDiscard, kNo, false, false, false},
        {"other 40 End", false, DECKEDIT_ID_END, false, nullptr, kNone, true, true, false},
        {"other 39 End yes", false, DECKEDIT_ID_END, true, kNot40, kYes, true, true, false},
        {"other 39 End no", false, DECKEDIT_ID_END, true, kNot40, kNo, false, false, false},
        {"main 40 Save", true, DECKEDIT_ID_SAVE, false, "セーブしました", kNone, true, false, true},
        {"main 39 Save", true, DECKEDIT_ID_SAVE, true, kMain40, kNone, false, false, false},
        {"other 39 Save", false, DECKEDIT_ID_SAVE, true, "セーブしました", kNone, true, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Own(std::vector<std::pair<uint32_t, int>>(starter.begin(), starter.end()));
        for (int slot : {0, 1}) SetDeck(slot, starter);
        GlobalSetMainDeckIx(0);
        GlobalSetCurDeckIx(k.main ? 0 : 1);
        ASSERT_EQ(SaveUserCardDeckData(), 1);
        Open();
        const uint32_t removed = Shown().at(0);
        if (k.remove) {
            ClickCard(removed, true);
            ASSERT_EQ(DeckEditGetTotalCardNum(), 39);
        }
        ClickObj(k.button);
        stepper->Step();
        if (k.box) {
            EXPECT_TRUE(BoxShows(k.box)) << k.box;
            if (k.answer != kNone) Answer(k.answer == kYes ? BCBMSGBOX_ID_YESNO_YES : BCBMSGBOX_ID_YESNO_NO);
            else Answer(BCBMSGBOX_ID_ATTENTION_OK);
        }
        EXPECT_EQ(g_pDesktop->GetModalForm(), nullptr);
        Deck edited = starter;
        if (k.remove) {
            const auto entry = std::find_if(edited.begin(), edited.end(), [removed](const auto& e) { return e.first == removed; });
            if (--entry->second == 0) edited.erase(entry);
        }
        const int slot = k.main ? 0 : 1;
        if (k.left) {
            EXPECT_TRUE(LeftForDeckChoice());
            TaskDeleteById(DECKSELECT_TASK_ID);
        } else {
            EXPECT_EQ(Step(), DECKEDIT_STEP_EDIT);
            TaskDeleteById(DECKEDIT_TASK_ID);
        }
        stepper->Step();
        EXPECT_EQ(DeckOf(*GlobalGetDeck(slot)), k.written ? edited : starter);
        EXPECT_STREQ(GlobalGetDeck(slot)->szName, k.main ? "デッキ" : "test") << "the name stays";
        const SavedChunks saved = ReadSave();
        ASSERT_TRUE(saved.hasDeck);
        EXPECT_EQ(DeckOf(saved.user.deck[slot]), k.deckChunk ? edited : starter);
        ASSERT_TRUE(saved.hasLdei) << "every way out writes the owned counts";
        EXPECT_TRUE(std::equal(saved.ldei.begin(), saved.ldei.end(), GlobalGetOwnCardTbl()));
    }
}

// A card is new while its owned count in "LDEI" is 0; leaving writes the
// owned counts, so only a card acquired after this visit is new on the next.
TEST_F(DeckEditScreenTest, NewMarksFollowTheOwnedCountsOfTheLastVisit)
{
    const std::vector<uint32_t> c = Pick(4, CARD_KIND_CHARACTER, 3);
    Own({{c[0], 1}, {c[1], 1}});
    SetDeck(0, {});
    ForgetLastVisit();
    Open();
    EXPECT_TRUE(Checked(DECKEDIT_ID_CARDLIST)) << "an empty deck opens on the card pool";
    const auto marked = [this] {
        std::vector<uint32_t> out;
        const std::vector<uint32_t> shown = Shown();
        for (size_t i = 0; i < shown.size() && i < g_DeckEditCells.size(); i++)
            if (g_DeckEditCells[i].pNewPanel->IsVisible()) out.push_back(shown[i]);
        return out;
    };
    stepper->Step();
    EXPECT_EQ(marked(), (std::vector<uint32_t> {c[0], c[1]})) << "every owned card is new";
    ClickObj(DECKEDIT_ID_END);
    stepper->Step();
    Answer(BCBMSGBOX_ID_YESNO_YES);
    ASSERT_TRUE(LeftForDeckChoice());
    TaskDeleteById(DECKSELECT_TASK_ID);

    GlobalGetOwnCardTbl()[c[2]] = 2;
    Open();
    stepper->Step();
    EXPECT_EQ(marked(), std::vector<uint32_t> {c[2]});
    stepper->Step(3);
    EXPECT_EQ(marked(), std::vector<uint32_t> {c[2]}) << "the mark stays while the screen runs";
}

// Seven cards shown: cells 0 to 6 show counts (and marks), 7 to 19 nothing.
TEST_F(DeckEditScreenTest, CellsPastTheLastShownCardShowNothing)
{
    Deck deck;
    for (uint32_t ix : Pick(0, CARD_KIND_CHARACTER, 7)) deck.emplace_back(ix, 1);
    Deck own = deck;
    for (uint32_t ix : Pick(1, CARD_KIND_CHARACTER, 20)) own.emplace_back(ix, 1);
    Own(own);
    SetDeck(0, deck);
    ForgetLastVisit();
    Open();
    ASSERT_EQ(Shown().size(), 7u);
    stepper->Step();
    ASSERT_EQ(g_DeckEditCells.size(), size_t(DECKEDIT_CELL_NUM));
    for (int n = 0; n < DECKEDIT_CELL_NUM; n++) {
        EXPECT_EQ(g_DeckEditCells[size_t(n)].pNumPanel->IsVisible(), n < 7) << n;
        EXPECT_EQ(g_DeckEditCells[size_t(n)].pNewPanel->IsVisible(), n < 7) << n;
    }
    const int cell = CellOf(deck[3].first);
    ASSERT_GE(cell, 0);
    EXPECT_EQ(g_DeckEditCells[size_t(cell)].pDeckNum->GetDspNum(), 1);
    EXPECT_EQ(g_DeckEditCells[size_t(cell)].pOwnNum->GetDspNum(), 1);
    Shot("deckedit_seven");
}

// A form with 19 count panels stops the set-up; the screen still runs and
// can be left.
TEST_F(DeckEditScreenTest, NineteenCountPanelsFailTheSetUp)
{
    const fs::path form = game->Dir() / "DAT" / "test.dfd";
    std::ifstream in(fs::canonical(form), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    StrApplyKey(text.data(), text.size(), DataKeyGet());
    const size_t at = text.find("object PNL_num_4_3");
    ASSERT_NE(at, std::string::npos);
    const size_t begin = text.rfind('\n', at) + 1;
    // The panel's block ends at the "end" of its own indentation.
    const std::string indent = text.substr(begin, at - begin);
    const size_t end = text.find("\n" + indent + "end", at) + indent.size() + 5;
    text.erase(begin, end - begin);
    StrApplyKey(text.data(), text.size(), DataKeyGet());
    fs::remove(form);
    std::ofstream(form, std::ios::binary) << text;

    Open();
    EXPECT_TRUE(g_DeckEditCells.empty());
    EXPECT_TRUE(g_DeckEditNums.empty());
    ClickObj(DECKEDIT_ID_END);
    stepper->Step();
    EXPECT_NE(Step(), -1);
}

// The faction and kind buttons narrow the card pool; a sort button orders it.
TEST_F(DeckEditScreenTest, FilterAndSortButtonsNarrowAndOrderThePool)
{
    Deck own;
    for (int f = 0; f < 5; f++) {
        for (uint32_t ix : Pick(f, CARD_KIND_CHARACTER, 2)) own.emplace_back(ix, 1);
        for (uint32_t ix : Pick(f, CARD_KIND_BREAK, 1)) own.emplace_back(ix, 1);
    }
    Own(own);
    SetDeck(0, {});
    Open();
    ASSERT_EQ(Shown().size(), own.size());
    for (int f = 0; f < 5; f++) EXPECT_TRUE(Checked(g_DeckEditChkBtns[size_t(f)]->GetId())) << "faction " << f;
    std::vector<uint32_t> all = Shown();
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end())) << "category and card number with no sort button";

    struct Case {
        const char* button;
        size_t shown;
        bool (*keeps)(const CARDDATA&);
    } cases[] = {
        {"BTN_checkW", 12, [](const CARDDATA& c) { return c.faction != 2; }},
        {"BTN_checkc", 8, [](const CARDDATA& c) { return c.faction != 2 && c.kind == CARD_KIND_CHARACTER; }},
        {"BTN_checkb", 0, [](const CARDDATA&) { return false; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.button);
        ClickObj(Id(k.button));
        const std::vector<uint32_t> shown = Shown();
        EXPECT_EQ(shown.size(), k.shown);
        for (uint32_t ix : shown) EXPECT_TRUE(k.keeps(Card(ix))) << ix;
    }
    ClickObj(Id("BTN_checkb"));
    ClickObj(Id("BTN_checkc"));
    ClickObj(Id("BTN_checkW"));
    ASSERT_EQ(Shown().size(), own.size());

    ClickObj(Id("BTN_checkmb"));
    const std::vector<uint32_t> byMental = Shown();
    EXPECT_TRUE(std::is_sorted(byMental.begin(), byMental.end(),
                               [](uint32_t a, uint32_t b) { return Card(a).mental > Card(b).mental; }));
}

// The race pop-up opens with the race switch; a race chosen there adds its
// icon and narrows the grid; clicking the icon removes it; leaving the
// pop-up with no race chosen switches the race filter off. Clearing the
// races rebuilds the grid once.
TEST_F(DeckEditScreenTest, RacesChosenInThePopUp)
{
    // Cards of two races, and some without either.
    uint32_t raceA = 0, raceB = 0;
    std::vector<uint32_t> ofA;
    Deck own;
    for (int ix = 0; ix < GlobalGetCardNum(); ix++) {
        const CARDDATA& c = Card(uint32_t(ix));
        if (c.kind != CARD_KIND_CHARACTER || !(c.iconMask0 | c.iconMask1)) continue;
        own.emplace_back(uint32_t(ix), 1);
        if (own.size() >= 20) break;
    }
    Own(own);
    SetDeck(0, {});
    const auto mask = [](const CARDDATA& c) { return uint64_t(c.iconMask1) << 32 | c.iconMask0; };
    const uint64_t first = mask(Card(own[0].first));
    int bitA = 0;
    while (!(first >> bitA & 1)) bitA++;
    raceA = uint32_t(DeckEditRaceIconTbl[bitA].dwId);
    for (const auto& [ix, n] : own)
        if (mask(Card(ix)) >> bitA & 1) ofA.push_back(ix);
    Open();

    ClickObj(DECKEDIT_ID_CHECKI);
    CBcbWin* popUp = Obj(DECKEDIT_ID_ICON_FORM);
    EXPECT_TRUE(popUp->IsVisible());
    EXPECT_EQ(Shown().size(), own.size()) << "no race chosen filters nothing";
    ClickObj(int(raceA));
    CBcbItemList* icons = dynamic_cast<CBcbItemList*>(Obj(DECKEDIT_ID_ICON_LIST));
    ASSERT_EQ(icons->GetFilterItemNum(), 1);
    EXPECT_EQ(icons->GetFilterItem(0)->GetId(), int(raceA));
    std::vector<uint32_t> shown = Shown();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, ofA);
    Shot("deckedit_races");

    // Off the pop-up it closes; over the big-card panel it opens again.
    stepper->PointAt(700, 580);
    stepper->Step();
    EXPECT_FALSE(popUp->IsVisible());
    EXPECT_TRUE(Checked(DECKEDIT_ID_CHECKI)) << "a race is chosen";
    PointAtObj(DECKEDIT_ID_BIGCARD);
    stepper->Step();
    EXPECT_TRUE(popUp->IsVisible());

    // A second race, then clear: one rebuild filters each owned card once.
    for (int bit = 0; bit < DECKEDIT_RACE_NUM && !raceB; bit++)
        if (bit != bitA) raceB = uint32_t(DeckEditRaceIconTbl[bit].dwId);
    ClickObj(int(raceB));
    ASSERT_EQ(icons->GetFilterItemNum(), 2);
    // The race switch off and on again: the pop-up shows, not yet entered.
    ClickObj(DECKEDIT_ID_CHECKI);
    ClickObj(DECKEDIT_ID_CHECKI);
    EXPECT_TRUE(popUp->IsVisible());
    EXPECT_EQ(icons->GetFilterItemNum(), 2) << "the switch keeps the races";
    static int calls;
    Grid()->SetFilter([](CBcbItem* item, int* keep, int unused) {
        calls++;
        return DeckEditCardFilterCB(item, keep, unused);
    });
    calls = 0;
    ClickObj(DECKEDIT_ID_CHECKCLEAR);
    EXPECT_EQ(icons->GetFilterItemNum(), 0);
    EXPECT_FALSE(Checked(int(raceA)));
    EXPECT_FALSE(Checked(int(raceB)));
    EXPECT_EQ(calls, int(own.size())) << "one rebuild";
    EXPECT_EQ(Shown().size(), own.size());

    // Leaving the pop-up with no race chosen switches the race filter off.
    PointAtObj(int(raceA));
    stepper->Step();
    stepper->PointAt(700, 580);
    stepper->Step(2);
    EXPECT_FALSE(popUp->IsVisible());
    EXPECT_FALSE(Checked(DECKEDIT_ID_CHECKI));
}

// The chosen-race list has 8 columns: a ninth race unchecks itself at once
// and leaves the chosen races as they were.
TEST_F(DeckEditScreenTest, ARaceMoreThanTheListHoldsIsRefused)
{
    Own({{Pick(0, CARD_KIND_CHARACTER, 1)[0], 1}});
    SetDeck(0, {});
    Open();
    ClickObj(DECKEDIT_ID_CHECKI);
    auto* icons = dynamic_cast<CBcbItemList*>(Obj(DECKEDIT_ID_ICON_LIST));
    ASSERT_EQ(icons->GetPageColumnNum(), 8);
    uint64_t chosen = 0;
    for (int bit = 0; bit < 9; bit++) {
        ClickObj(DeckEditRaceIconTbl[bit].dwId);
        if (bit < 8) chosen |= DeckEditRaceIconTbl[bit].qwMask;
    }
    EXPECT_EQ(icons->GetFilterItemNum(), 8);
    EXPECT_FALSE(Checked(DeckEditRaceIconTbl[8].dwId));
    EXPECT_EQ(g_DeckEditRaceMask, chosen);
    EXPECT_EQ(DeckEditGetCheckedIconNum(), 8);
}

// Paging: the bar's increase button moves the page by one row of five cards.
TEST_F(DeckEditScreenTest, TheScrollBarPagesTheGridByRows)
{
    Deck own;
    for (int ix = 0; ix < GlobalGetCardNum() && own.size() < 32; ix++) own.emplace_back(uint32_t(ix), 1);
    Own(own);
    SetDeck(0, {});
    Open();
    const std::vector<uint32_t> shown = Shown();
    ASSERT_EQ(shown.size(), 32u);
    auto* bar = dynamic_cast<CBcbScrollBar*>(Obj(DECKEDIT_ID_BAR));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->m_iPage, DECKEDIT_GRID_ROWS);
    RECT rc = {};
    bar->GetClientRect(&rc);
    stepper->Click((rc.left + rc.right) / 2, rc.bottom - 4);
    stepper->Step();
    EXPECT_EQ(Grid()->dwDspTop, 5u);
    EXPECT_EQ(CellOf(shown[5]), 0);
    EXPECT_EQ(CellOf(shown[0]), -1);
    // Rows past the last: 32 cards make 6 full rows and a part, 4 shown.
    for (int i = 0; i < 5; i++) stepper->Click((rc.left + rc.right) / 2, rc.bottom - 4);
    stepper->Step();
    EXPECT_LE(Grid()->dwDspTop, 15u);
    EXPECT_GE(CellOf(shown.back()), 0) << "the last card can be reached";
    ClickCard(shown.back());
    EXPECT_EQ(InDeck(shown.back()), 1);
}

// The card under the pointer comes up large in the big-card panel, at the
// panel's place and its own 280 by 400; away from the grid it goes.
TEST_F(DeckEditScreenTest, TheCardUnderThePointerIsShownLarge)
{
    const std::vector<uint32_t> c = Pick(3, CARD_KIND_CHARACTER, 2);
    Own({{c[0], 1}, {c[1], 1}});
    SetDeck(0, {});
    Open();
    const POINT p = Cell(CellOf(c[1]));
    stepper->PointAt(p.x, p.y);
    const auto large = [this]() -> const DrawRecord* {
        for (const DrawRecord& r : stepper->Records())
            if (r.kind == DRAWCMD_SPRITE && g_pDeckEditLoader && r.sprite.pTexture == g_pDeckEditLoader->m_pTexture &&
                r.sprite.pTexture)
                return &r;
        return nullptr;
    };
    ASSERT_GT(stepper->StepUntil([&] { return large() && g_pDeckEditLoader->m_iCurIx == int(c[1]); }, 300), 0);
    RECT panel = {};
    Obj(DECKEDIT_ID_BIGCARD)->GetClientRect(&panel);
    const DrawRecord* r = large();
    EXPECT_EQ(r->sprite.x, panel.left);
    EXPECT_EQ(r->sprite.y, panel.top);
    uint32_t w = 0, h = 0;
    r->sprite.pTexture->GetSize(&w, &h);
    EXPECT_EQ(w, 280u);
    EXPECT_EQ(h, 400u);
    Shot("deckedit_large");
    stepper->PointAt(700, 580);
    ASSERT_GT(stepper->StepUntil([&] { return g_pDeckEditLoader->m_iCurIx == -1 && !large(); }, 300), 0);
}
