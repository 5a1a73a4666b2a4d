// Deck choice stepped frame by frame with the mouse, on a form laid out as the
// sample data lays it out, with a small card table.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BcbDfmDesktop.h"
#include "Gloabel.h"
#include "bcbDrawObj.h"
#include "bcbGameObj.h"
#include "cardList.h"
#include "chr_select.h"
#include "deckEdit.h"
#include "deck_select.h"
#include "display_fixture.h"
#include "form_fixture.h"
#include "frame_stepper.h"
#include "plat_text.h"
#include "startup.h"
#include "taskList.h"

namespace {

constexpr int kFactionNum = 5;
// Indexed by faction number, so E is faction 0, W faction 2 and K faction 4. The array also ends
// in a null character, which is why loops over it stop at kFactionNum and not at its size.
const char kLetters[] = "EAWDK";

// The extra text goes in behind the picture lines, so each line in it needs its own leading space
// and newline. Both picture names must be among those Pictures() supplies, and the 100 by 30 size
// matches them.
std::string Button(const std::string& name, int x, int y, const std::string& extra = "")
{
    return DfmObject(name, "TGrSButton", x, y, 100, 30,
                     " NameNormalGr = 'b.bmp'\n NameActiveGr = 'b_on.bmp'\n" + extra);
}

// The width follows from the digit pictures, which Pictures() makes 10 wide and 14 high: two
// digits give 20, three give 30.
std::string Num(const std::string& name, int x, int y, int digits)
{
    return DfmObject(name, "TGrNum", x, y, 10 * digits, 14,
                     " Digit = " + std::to_string(digits) + "\n Bmp0 = 'n_0.bmp'\n");
}

// Every object deck choice looks up, where the sample data has them; the menu
// buttons carry two help lines each.
std::string DeckChoiceForm(bool withNums = true)
{
    std::string body;
    body += DfmObject("TXT_menu", "TSimpleLabel", 20, 540, 500, 50, " FontSize = s15\n Caption = ''\n");
    body += DfmObject("TXT_mainname", "TSimpleLabel", 20, 20, 300, 24, " FontSize = s20\n Caption = ''\n");
    body += DfmObject("EDT_name", "TGrEdit", 20, 50, 300, 24, " FontSize = s20\n LineNum = 1\n");
    for (int row = 0; row < 2 && withNums; ++row) {
        const std::string r = row ? "choice" : "main";
        // Character counts (C) stand at x 20 to 180 and break counts (B) 200 further right, so the
        // fields of a row never overlap. NUM_choiceWB, with f = 2 and row = 1, lands at x 20 + 80
        // + 200 = 300, y 90.
        for (int f = 0; f < kFactionNum; ++f)
            for (const char kind : {'C', 'B'})
                body += Num("NUM_" + r + kLetters[f] + kind, 20 + 40 * f + (kind == 'B' ? 200 : 0), 60 + 30 * row, 2);
        body += Num("NUM_" + r + "T", 450, 60 + 30 * row, 3);
    }
    const char* menus[] = {"deckedit", "mainchoice", "rename", "copy", "dismantle", "save", "enddeckchoice", "cardlist"};
    // Each button's help lines contain its own name, such as 'help save 1', so a test can tell
    // from the drawn text which button was hovered.
    for (int i = 0; i < 8; ++i)
        body += Button(std::string("BTN_menu") + menus[i], 660, 150 + 40 * i,
                       std::string(" GameParam.Strings = (\n  'help ") + menus[i] + " 1'\n  'help " + menus[i] + " 2')\n");
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) {
            // Column comes first, then row: 1_2 is the middle column, bottom row, at x 250, y 350.
            // The blank and the deck button share that rectangle, so one click position serves a
            // slot whether it is empty or filled.
            const std::string at = std::to_string(c) + "_" + std::to_string(r);
            body += Button("BTN_cardblank" + at, 100 + 150 * c, 150 + 100 * r, " GroupIx = 1\n");
            body += Button("BTN_card" + at, 100 + 150 * c, 150 + 100 * r, " GroupIx = 1\n");
        }
    return DfmObject("Form_deckchoice", "TForm", 0, 0, 800, 600, " Position = poDesigned\n", body);
}

std::vector<PackFixtureEntry> Pictures()
{
    // Every picture is one flat colour, so the tests can read only object state and drawn text,
    // not what a picture shows. The sizes matter, since they agree with the objects that use them.
    std::vector<PackFixtureEntry> entries;
    const auto add = [&entries](const std::string& name, int w, int h) {
        entries.push_back({name, MakePicture(w, h, 128, [](int, int) { return 0x406080u; })});
    };
    add("b.bmp", 100, 30);
    add("b_on.bmp", 100, 30);
    for (int d = 0; d < 10; ++d) add("n_" + std::to_string(d) + ".bmp", 10, 14);
    add("msgbox_back.bmp", 360, 200);
    for (const char* b : {"yes", "no", "ok"}) {
        add(std::string("msgbox_") + b + ".bmp", 120, 36);
        add(std::string("msgbox_") + b + "_on.bmp", 120, 36);
    }
    return entries;
}

// Cards 1 to 230 of category 1: characters of faction 0, but card 2 a break of
// faction 2 and card 3 a character of faction 4; card 231 is of faction 5,
// which the card table lets through.
std::vector<std::string> g_Names;
void InstallCards()
{
    // Records are indexed from 0 and card numbers count from 1, so cards[1] is card 2 and cards[2]
    // is card 3.
    std::vector<CARDDATA> cards = StarterCardRecords(g_Names);
    cards[1].kind = CARD_KIND_BREAK;
    cards[1].faction = 2;
    cards[2].faction = 4;
    // Copied from card 1, so it differs from a countable character only in its number, name and
    // faction. A deck holding it therefore tests the faction bound alone.
    CARDDATA odd = cards[0];
    odd.cardNo = 231;
    odd.nameId = 231;
    odd.faction = 5;
    g_Names.push_back("card231");
    cards.push_back(odd);
    // The names are set again for every record, because the push_back above may move the strings
    // and leave earlier c_str() pointers dangling. For the same reason g_Names lives at file scope
    // and must not change while the records' names are in use.
    for (size_t i = 0; i < cards.size(); ++i) cards[i].name = g_Names[i].c_str();
    ASSERT_EQ(CardTableSetupFromRecords(cards, {}), 1);
}

// Clears the slot before filling it, so entries behind the given ones are zero and nothing of an
// earlier deck stays. The name must fit szName and the entries must fit the deck's array, as
// neither copy checks a length. An empty name with no entries makes a free slot.
void SetDeck(int slot, const char* name, const std::vector<DECKENTRY>& entries)
{
    DECKDATA& deck = g_UserData.deck[slot];
    deck = DECKDATA {};
    strcpy(deck.szName, name);
    std::copy(entries.begin(), entries.end(), deck.entry);
}

// Forty cards: 1 to 10, four of each.
std::vector<DECKENTRY> FortyCards()
{
    std::vector<DECKENTRY> out;
    for (uint16_t n = 1; n <= 10; ++n) out.push_back({n, 1, 4});
    return out;
}

// Each test gets freshly written forms, a reset g_UserData and slot 0 as a valid main deck. Tests
// call Open() to start the screen, act through clicks or keys, and then read objects, g_UserData
// or the drawn text.
class DeckSelectTest : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        forms = std::make_unique<FormFixture>("decksel");
        // The pictures must be in place before any form that names them is loaded.
        forms->UsePictures(Pictures());
        ASSERT_NE(forms->Load("yesnowindow", SourceForm("yesnowindow")), nullptr);
        ASSERT_NE(forms->Load("attension", SourceForm("attension")), nullptr);
        // Both boxes start hidden, so they cover nothing until a command brings one up.
        for (int id : {BCBMSGBOX_ID_YESNO, BCBMSGBOX_ID_ATTENTION}) g_pDesktop->GetObjByID(id)->Show(false);
        forms->WriteForm("deckchoice", DeckChoiceForm());
        InstallCards();
        // g_UserData is global and outlives a test, so it is reset here. That also makes nMainDeck
        // 0, which turns the deck set below into the main deck.
        g_UserData = USERDATA {};
        // Nine of each card covers every deck used here, even the one with eight copies of card 1,
        // so no test deck asks for more than is owned.
        std::fill(std::begin(g_UserData.byOwnCard), std::end(g_UserData.byOwnCard), uint8_t(9));
        SetDeck(0, "デッキ", FortyCards());
        // Drops any fade a previous test left running, since Open() waits for the fade to be idle.
        g_Fade.m_dwFlags = 0;
        stepper = std::make_unique<FrameStepper>();
        // This corner of the form lies on no button, so nothing is hovered when a test begins.
        stepper->PointAt(790, 590);
    }
    void TearDown() override
    {
        // Tasks are deleted while the forms still exist, and the base display goes last, so
        // nothing is torn down before what uses it.
        stepper.reset();
        TaskDeleteAll();
        forms.reset();
        DisplayTest::TearDown();
    }
    void Open()
    {
        ASSERT_NE(DeckSelectCreateTask(), nullptr);
        // Waits for both conditions, as the task has to be in step 1 and the opening fade over
        // before clicks are sent. The limit of 100 frames turns a screen that never gets there
        // into a failure instead of a hang.
        ASSERT_GT(stepper->StepUntil([] { return Step() == 1 && g_Fade.GetState() == FADE_IDLE; }, 100), 0);
    }
    // Gives -1 when the task does not exist, which keeps that apart from a task in step 0.
    static int Step() { return TaskScan(DECKSELECT_TASK_ID) ? TaskScan(DECKSELECT_TASK_ID)->desc.progno : -1; }
    static CBcbWin* Obj(int id) { return g_pDesktop->GetObjByID(id); }
    // A missing object counts as not shown, so this can also be asked when the form is gone.
    static bool Shown(int id) { return Obj(id) && Obj(id)->IsVisible(); }
    // The id must belong to a number display on a loaded form, because the cast result is used
    // directly.
    static int Shows(int id) { return dynamic_cast<CBcbGrNum*>(Obj(id))->GetDspNum(); }
    // Objects are registered under their form's name, so "NUM_mainEC" is looked up as
    // "Form_deckchoice_NUM_mainEC".
    static int Shows(const std::string& onForm)
    {
        return dynamic_cast<CBcbGrNum*>(Obj(GetObjIdByName(("Form_deckchoice_" + onForm).c_str())))->GetDspNum();
    }
    // Clicks the centre of the object's rectangle through the mouse and does not call the object
    // itself. A hidden object still has a position, so the click goes to whatever is visible
    // there; ClickSlot relies on this for empty slots.
    void ClickObj(int id)
    {
        CBcbWin* obj = Obj(id);
        ASSERT_NE(obj, nullptr) << id;
        POINT at = {};
        obj->GetAbsolutePos(&at, true);
        stepper->Click(at.x + obj->GetWidth() / 2, at.y + obj->GetHeight() / 2);
    }
    // The slot is clicked where a player sees it: its deck button or, for an
    // empty slot, the blank one under the same rectangle.
    void ClickSlot(int slot) { ClickObj(g_DeckSelCardBtnId[slot]); }
    // Walks the menu ids as one unbroken ascending range, so the lists compared with it must be in
    // ascending id order too.
    std::vector<int> MenuShown() const
    {
        std::vector<int> out;
        for (int id = DECKSEL_ID_EDIT; id <= DECKSEL_ID_CARDLIST; ++id)
            if (Shown(id)) out.push_back(id);
        return out;
    }
    std::vector<int> DeckButtonsShown() const
    {
        std::vector<int> out;
        for (int slot = 0; slot < 9; ++slot)
            if (Shown(g_DeckSelCardBtnId[slot])) out.push_back(slot);
        return out;
    }
    // The text drawn inside the attention box, and the box closed with its OK.
    std::string TakeMessage()
    {
        std::string text = TakeAttentionMessage(*stepper);
        EXPECT_FALSE(Shown(BCBMSGBOX_ID_ATTENTION));
        return text;
    }

    std::unique_ptr<FormFixture> forms;
    std::unique_ptr<FrameStepper> stepper;
};

// The menu with no slot chosen: nothing that acts on a deck is offered.
const std::vector<int> kState0 = {DECKSEL_ID_SAVE, DECKSEL_ID_END, DECKSEL_ID_CARDLIST};
// The menu for an empty slot, which adds only rename, since naming it is how a deck is made there.
const std::vector<int> kState1 = {DECKSEL_ID_RENAME, DECKSEL_ID_SAVE, DECKSEL_ID_END, DECKSEL_ID_CARDLIST};
// The full menu for a named deck. Plain numbers pin the ids themselves, so shifting the range
// fails the tests even if the constants still agree with each other.
const std::vector<int> kState2 = {290, 291, 292, 293, 294, 295, 296, 297};

}  // namespace

// Both buttons of a slot must give the same index, because either may be the one clicked; any
// other button gives -1.
TEST_F(DeckSelectTest, SlotButtonsNameTheirSlots)
{
    Open();
    for (int slot = 0; slot < 9; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(DeckSelGetDeckBtnIx(Obj(g_DeckSelCardBtnId[slot])), slot);
        EXPECT_EQ(DeckSelGetDeckBtnIx(Obj(g_DeckSelBlankBtnId[slot])), slot);
    }
    EXPECT_EQ(DeckSelGetDeckBtnIx(Obj(DECKSEL_ID_SAVE)), -1);
}

TEST_F(DeckSelectTest, OpensWithOnlyTheNamedDecksAndTheMainDecksCounts)
{
    // Characters of faction 0 but card 2, a break of faction 2, and card 3 of faction 4.
    Open();
    EXPECT_EQ(DeckButtonsShown(), std::vector<int>{0});
    EXPECT_EQ(MenuShown(), kState0);
    EXPECT_EQ(DeckSelGetCurSelBtnDeckIx(), -1);
    // Cards 1 and 4 to 10 are eight kinds of four, which makes 32. Card 2 gives the 4 breaks of W
    // and card 3 the 4 characters of K, 40 in all.
    EXPECT_EQ(Shows("NUM_mainEC"), 32);
    EXPECT_EQ(Shows("NUM_mainWB"), 4);
    EXPECT_EQ(Shows("NUM_mainKC"), 4);
    EXPECT_EQ(Shows("NUM_mainEB"), 0);
    EXPECT_EQ(Shows(DECKSEL_ID_MAINTOTAL), 40);
    EXPECT_EQ(Shows(DECKSEL_ID_CHOICETOTAL), 0);
    const auto texts = TextsOf(stepper->Records());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "デッキ"), texts.end()) << "the main deck's name is drawn";
}

// Each click of a slot counts its deck into the second row; cards the table
// does not know and a faction past the five displays are left out.
TEST_F(DeckSelectTest, SelectingASlotShowsItsCountsAndItsMenu)
{
    // Three of card 1, two of card 2 and one of card 3 are counted, which makes 6. Card 231 has no
    // display and 999 is unknown, and neither enters the total. The zero entry ends the list, so
    // the last four of card 1 are not reached and EC stays 3 instead of 7.
    SetDeck(2, "mix", {{1, 1, 3}, {2, 1, 2}, {3, 1, 1}, {231, 1, 4}, {999, 1, 1}, {0, 0, 0}, {1, 1, 4}});
    Open();
    ClickSlot(2);
    EXPECT_EQ(DeckSelGetCurSelBtnDeckIx(), 2);
    EXPECT_EQ(MenuShown(), kState2);
    EXPECT_EQ(Shows("NUM_choiceEC"), 3);
    EXPECT_EQ(Shows("NUM_choiceWB"), 2);
    EXPECT_EQ(Shows("NUM_choiceKC"), 1);
    for (int f = 0; f < kFactionNum; ++f)
        for (const char kind : {'C', 'B'}) {
            const std::string name = std::string("NUM_choice") + kLetters[f] + kind;
            if (name != "NUM_choiceEC" && name != "NUM_choiceWB" && name != "NUM_choiceKC") {
                EXPECT_EQ(Shows(name), 0) << name;
            }
        }
    EXPECT_EQ(Shows(DECKSEL_ID_CHOICETOTAL), 6);
    EXPECT_EQ(Shows(DECKSEL_ID_MAINTOTAL), 40) << "the main deck's row stays";

    ClickSlot(0);
    EXPECT_EQ(Shows("NUM_choiceEC"), 32) << "counted afresh, not added";
    EXPECT_EQ(GlobalGetCurDeckIx(), 0);

    ClickSlot(4);
    EXPECT_EQ(MenuShown(), kState1) << "an empty slot";
    EXPECT_EQ(Shows("NUM_choiceEC"), 0);

    // The deck button of slot 4 is hidden, so the blank button holds the check and is the one to
    // click again.
    ClickObj(g_DeckSelBlankBtnId[4]);
    EXPECT_EQ(DeckSelGetCurSelBtnDeckIx(), -1) << "a second click unchecks";
    EXPECT_EQ(MenuShown(), kState0);
}

TEST_F(DeckSelectTest, EachCommandSaysWhatItDid)
{
    // Each case breaks one rule at most. The 41 and 39 decks differ from a valid one only in their
    // count; the five-of-a-name deck swaps card 10 for four more of card 1, so it still totals 40
    // but holds eight of one name.
    struct Case {
        const char* what;
        std::vector<DECKENTRY> deck;  // slot 1
        bool fill;                    // every slot named
        int command;
        const char* message;
        int mainAfter;
    } cases[] = {
        {"main, valid", FortyCards(), false, DECKSEL_ID_MAIN, "メインデッキに設定しました", 1},
        {"main, 41", [] { auto d = FortyCards(); d.push_back({11, 1, 1}); return d; }(), false, DECKSEL_ID_MAIN,
         "枚数が多すぎます", 0},
        {"main, 39", [] { auto d = FortyCards(); d[9].num = 3; return d; }(), false, DECKSEL_ID_MAIN,
         "枚数が少なすぎます", 0},
        {"main, five of a name", [] { auto d = FortyCards(); d[9] = {1, 1, 4}; return d; }(), false, DECKSEL_ID_MAIN,
         "メインデッキに設定できません", 0},
        {"copy", FortyCards(), false, DECKSEL_ID_COPY, "コピーしました", 0},
        {"copy, no room", FortyCards(), true, DECKSEL_ID_COPY, "空きがありません", 0},
        {"dismantle", FortyCards(), false, DECKSEL_ID_DISMANTLE, "解体しました", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A slot counts as taken by its name alone, so "full" with no cards is enough to leave
        // copy without room. Rewriting slots 1 to 8 also removes what the case before left behind,
        // such as a copied deck in slot 2.
        for (int slot = 2; slot < 9; ++slot) SetDeck(slot, c.fill ? "full" : "", {});
        SetDeck(1, "other", c.deck);
        g_UserData.nMainDeck = 0;
        Open();
        ClickSlot(1);
        ClickObj(c.command);
        // The box is read and closed before the state is checked, so it does not stay open into
        // the next case.
        EXPECT_EQ(TakeMessage(), c.message);
        EXPECT_EQ(GlobalGetMainDeckIx(), c.mainAfter);
        if (c.command == DECKSEL_ID_COPY && !c.fill) {
            EXPECT_EQ(GlobalGetCurDeckIx(), 2) << "the first free slot";
            EXPECT_STREQ(g_UserData.deck[2].szName, "other");
            EXPECT_EQ(memcmp(g_UserData.deck[2].entry, g_UserData.deck[1].entry, sizeof g_UserData.deck[1].entry), 0);
            EXPECT_EQ(DeckButtonsShown(), (std::vector<int>{0, 1, 2}));
        }
        if (c.command == DECKSEL_ID_DISMANTLE) {
            EXPECT_EQ(g_UserData.deck[1].szName[0], 0);
            EXPECT_EQ(g_UserData.deck[1].entry[0].cardNo, 0);
            EXPECT_EQ(DeckButtonsShown(), std::vector<int>{0});
            EXPECT_EQ(MenuShown(), kState0);
        }
        // Ends the screen so that the next case opens a new one with no slot chosen; a selection
        // carried over would make the next click uncheck slot 1.
        TaskDeleteById(DECKSELECT_TASK_ID);
    }
}

TEST_F(DeckSelectTest, TheMainDeckIsNotDismantledAndSavingWritesTheDecks)
{
    Open();
    ClickSlot(0);
    ClickObj(DECKSEL_ID_DISMANTLE);
    EXPECT_EQ(TakeMessage(), "メインデッキは解体できません");
    EXPECT_STREQ(g_UserData.deck[0].szName, "デッキ");

    // Without a save file there is nothing to write into.
    ClickObj(DECKSEL_ID_SAVE);
    EXPECT_EQ(TakeMessage(), "セーブできませんでした");
    ASSERT_EQ(SaveData(), 1);
    // Changed only after SaveData() has made the file, so finding this deck in the file proves
    // that the button wrote it.
    SetDeck(5, "saved", {{7, 1, 2}});
    ClickObj(DECKSEL_ID_SAVE);
    EXPECT_EQ(TakeMessage(), "セーブしました");
    USERDATA saved;
    // Reads the file back into a separate USERDATA; checking g_UserData would pass even if nothing
    // had been saved.
    std::vector<uint8_t> run;
    ASSERT_EQ(LoadSaveDataToVector(run), 1);
    const uint8_t* payload = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(ChunkGetChunkStartAndSize(run, GLOBAL_SAVEID_DECK, &payload, &size), 1);
    ASSERT_EQ(size, SAVE_DECK_SIZE);
    UserDataFromBytes(payload, saved);
    EXPECT_STREQ(saved.deck[5].szName, "saved");
    EXPECT_EQ(saved.deck[5].entry[0].num, 2);
}

// The player clicks rename, types into the name box and presses Enter.
TEST_F(DeckSelectTest, RenamingAnEmptySlotMakesANamedEmptyDeck)
{
    Open();
    auto* edit = dynamic_cast<CBcbGrEdit*>(Obj(DECKSEL_ID_NAMEEDIT));
    ASSERT_NE(edit, nullptr);
    // The name box takes input only between the rename click and Enter, so its disabled state is
    // checked at both ends.
    EXPECT_TRUE(edit->IsDisabled());
    ClickSlot(4);
    ASSERT_EQ(MenuShown(), kState1);
    ClickObj(DECKSEL_ID_RENAME);
    EXPECT_FALSE(edit->IsDisabled());
    EXPECT_EQ(g_pDesktop->GetFocusObj(), edit);
    // Letters typed with the input method off reach the box one by one.
    IME_OpenClose(false);
    for (const char c : std::string("Blue")) g_pDesktop->OnChar(c);
    stepper->PressKey(PLATKEY_ENTER);
    EXPECT_STREQ(g_UserData.deck[4].szName, "Blue");
    EXPECT_TRUE(edit->IsDisabled());
    EXPECT_EQ(DeckButtonsShown(), (std::vector<int>{0, 4}));
    EXPECT_EQ(DeckSelGetCurSelBtnDeckIx(), 4);
    EXPECT_TRUE(dynamic_cast<CBcbGrSButton*>(Obj(g_DeckSelCardBtnId[4]))->IsChecked());
    EXPECT_EQ(MenuShown(), kState2) << "a named empty deck";
    EXPECT_EQ(Shows(DECKSEL_ID_CHOICETOTAL), 0);
    EXPECT_STREQ(edit->GetString(), "Blue");
    // The box holds 16 bytes; a longer name, should one come, is refused.
    EXPECT_EQ(DeckSelRenameSelected("12345678901234567"), 0);
    EXPECT_STREQ(g_UserData.deck[4].szName, "Blue");
    EXPECT_EQ(DeckSelRenameSelected("1234567890123456"), 1);
    EXPECT_STREQ(g_UserData.deck[4].szName, "1234567890123456");
    // An empty name leaves the deck as it is.
    ClickObj(DECKSEL_ID_RENAME);
    edit->SetString("");
    stepper->PressKey(PLATKEY_ENTER);
    EXPECT_STREQ(g_UserData.deck[4].szName, "1234567890123456");
    EXPECT_TRUE(edit->IsDisabled());
}

// The caret stands behind the name the box shows, so what is typed adds to it.
TEST_F(DeckSelectTest, RenamingANamedDeckTypesBehindItsName)
{
    Open();
    ClickSlot(0);
    ClickObj(DECKSEL_ID_RENAME);
    IME_OpenClose(false);
    // Typed without touching the caret first: were it at the start, the name would come out with
    // the 2 in front.
    g_pDesktop->OnChar('2');
    stepper->PressKey(PLATKEY_ENTER);
    EXPECT_STREQ(g_UserData.deck[0].szName, "デッキ2");
}

TEST_F(DeckSelectTest, HoveringAMenuButtonShowsItsHelpUntilTheNextOne)
{
    Open();
    // Joins the drawn texts in drawing order with a bar after each, so one search checks that both
    // help lines are there and directly follow one another.
    const auto help = [this] {
        std::string all;
        for (const std::string& t : TextsOf(stepper->Records())) all += t + "|";
        return all;
    };
    CBcbWin* save = Obj(DECKSEL_ID_SAVE);
    POINT at = {};
    save->GetAbsolutePos(&at, true);
    stepper->PointAt(at.x + 5, at.y + 5);
    stepper->Step(2);
    EXPECT_NE(help().find("help save 1|help save 2|"), std::string::npos) << help();
    // This point is left of every object on the form, so the pointer leaves the button without
    // entering another.
    stepper->PointAt(5, 300);
    stepper->Step(2);
    EXPECT_NE(help().find("help save 1|help save 2|"), std::string::npos) << "kept after leaving";
}

// Deck edit, the card list and character select start.
TEST_F(DeckSelectTest, LeavingFadesOutAndStartsTheNextScreen)
{
    struct Case {
        int command;
        int next;
    } cases[] = {{DECKSEL_ID_EDIT, DECKEDIT_TASK_ID}, {DECKSEL_ID_CARDLIST, CARDLIST_TASK_ID}, {DECKSEL_ID_END, CHARASELECT_TASK_ID}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Open();
        // Deck edit is offered only while a named deck is chosen, so a slot is selected before
        // every command, though the other two do not need it.
        ClickSlot(0);
        ClickObj(c.command);
        EXPECT_EQ(g_iDeckSelNextTaskID, c.next);
        // The next task is recorded at the click, but the screen stays alive in step 3 while it
        // fades out.
        EXPECT_EQ(Step(), 3);
        TASKNODE* old = TaskScan(DECKSELECT_TASK_ID);
        // Waits until the lookup no longer finds the node that was running at the click, which is
        // when the screen has really ended.
        ASSERT_GT(stepper->StepUntil([old] { return TaskScan(DECKSELECT_TASK_ID) != old; }, 100), 0);
        EXPECT_EQ(Obj(DECKSEL_ID_FORM), nullptr) << "the form goes with its screen";
        if (c.next == CHARASELECT_TASK_ID) {
            EXPECT_NE(TaskScan(CHARASELECT_TASK_ID), nullptr);
            // The started screen is deleted in each branch, so the next case opens deck choice
            // with no other screen running.
            TaskDeleteById(CHARASELECT_TASK_ID);
        } else if (c.next == CARDLIST_TASK_ID) {
            EXPECT_NE(TaskScan(CARDLIST_TASK_ID), nullptr);
            TaskDeleteById(CARDLIST_TASK_ID);
        } else {
            EXPECT_NE(TaskScan(DECKEDIT_TASK_ID), nullptr);
            TaskDeleteById(DECKEDIT_TASK_ID);
        }
    }
}
