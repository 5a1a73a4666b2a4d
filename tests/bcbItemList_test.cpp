// The item list with its scroll bar and card items: a 5 by 4 card list
// loaded from form text, card pictures from a card set of 40 cards of which
// one picture is missing, frames stepped with scripted input, the queued
// records and the card picture cache read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "BcbDfmItemList.h"
#include "Gloabel.h"
#include "bcbDrawObj.h"
#include "bcbGameObj.h"
#include "display_fixture.h"
#include "form_fixture.h"
#include "frame_stepper.h"
#include "input.h"
#include "pack.h"
#include "texture.h"

namespace {

// Cards are numbered from 1 to 40, but an item's ID is the position in the card table, from 0 to
// 39. Card n therefore belongs to item n - 1.
constexpr int kCards = 40;
// In item IDs this is 6, written as kMissing - 1 in the tests.
constexpr uint16_t kMissing = 7;  // the card whose small picture is missing

// Goes up in MakeCard and down in FreeCard, so it is the number of card pictures the cache holds
// at the moment.
int g_LiveCardTextures = 0;

// Handed to the card cache as its maker of textures. A picture that cannot be created gives null
// and is not counted, so the count stays equal to the textures that FreeCard will get back.
CCardTexture* MakeCard(const uint8_t* image, uint32_t size, int)
{
    auto* tex = new CCardTexture;
    if (!tex->Create(image, size, nullptr, 0)) {
        delete tex;
        return nullptr;
    }
    ++g_LiveCardTextures;
    return tex;
}

void FreeCard(CCardTexture* tex)
{
    --g_LiveCardTextures;
    delete tex;
}

// Relation ties the bar to the list by name, and SetUp checks that the link holds in both
// directions.
const std::string kBar = " NameBackGr = 'sbar_rail.bmp'\n NameDecreaseGr = 'sbar_dec.bmp'\n"
                         " NameIncreaseGr = 'sbar_inc.bmp'\n NameCursor0 = 'sbar_cur0.bmp'\n"
                         " NameCursor1 = 'sbar_cur1.bmp'\n NameCursor2 = 'sbar_cur2.bmp'\n Relation = LIST_cards\n";

// Builds a small card set on disk, sets up the card table and cache on it, and loads one list with
// its bar. The tests change the list or scroll it, step frames, and then compare three things:
// which items say they have a texture, how many textures are alive, and how many sprites were
// queued.
class ItemListTest : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        forms = std::make_unique<FormFixture>("itemlist");
        std::vector<PackFixtureEntry> pictures;
        for (const auto& [name, w, h] : std::vector<std::tuple<const char*, int, int>> {
                 {"sbar_rail.bmp", 16, 32}, {"sbar_dec.bmp", 16, 20}, {"sbar_inc.bmp", 16, 20},
                 {"sbar_cur0.bmp", 16, 6},  {"sbar_cur1.bmp", 16, 8}, {"sbar_cur2.bmp", 16, 6},
                 {"cardbgsmall.bmp", 70, 100}, {"icon_a.bmp", 70, 100}})
            pictures.push_back({name, MakePicture(w, h, 128, [](int, int) { return 0x405080u; })});
        forms->UsePictures(pictures);

        // Cards 1 to 40; entry 40 + n is card n's small picture, card 7's empty.
        std::vector<CARDDATA> cards;
        std::vector<std::vector<uint8_t>> images;
        // The first 40 pictures are the large ones and the small ones follow in a loop of their
        // own, because a picture is found by its place in this list.
        for (int i = 1; i <= kCards; ++i) {
            CARDDATA c;
            c.cardNo = uint16_t(i);
            c.category = 1;
            c.pictIx = uint16_t(i);
            c.name = "card";
            cards.push_back(c);
            images.push_back(MakePicture(8, 8, 32, [](int, int) { return 0x101010u; }));
        }
        // The missing card keeps an empty entry. Leaving the entry out would move the pictures of
        // all later cards by one place.
        for (int i = 1; i <= kCards; ++i)
            images.push_back(i == kMissing ? std::vector<uint8_t> {}
                                           : MakePicture(70, 100, 128, [i](int, int) { return uint32_t(i) * 0x050301u; }));
        std::vector<uint8_t> hed, dat;
        CardMakeFiles(cards, images, hed, dat);
        // Both files have to be there before PackSetup and CardTableSetup run.
        WriteBytes(forms->Dir() + "/DAT/card000.hed", hed);
        WriteBytes(forms->Dir() + "/DAT/card000.dat", dat);
        ASSERT_EQ(PackSetup(), 1);
        ASSERT_EQ(CardTableSetup(), 1);
        GlobalCardCacheInit();
        GlobalSetCardTexProcs(MakeCard, FreeCard);
        g_LiveCardTextures = 0;

        CBcbForm* form = forms->Load(
            "list", DfmObject("Form_list", "TForm", 0, 0, 800, 600, " Position = poDesigned\n",
                              DfmObject("LIST_cards", "TGrList", 50, 40, 370, 416, " SpaceH = 4\n SpaceV = 4\n") +
                                  DfmObject("BAR_cards", "TGrScrollBar", 424, 40, 16, 416, kBar)));
        ASSERT_NE(form, nullptr);
        list = dynamic_cast<CBcbItemList*>(forms->Obj("Form_list_LIST_cards"));
        bar = dynamic_cast<CBcbScrollBarDraw*>(forms->Obj("Form_list_BAR_cards"));
        ASSERT_NE(list, nullptr);
        ASSERT_NE(bar, nullptr);
        ASSERT_EQ(list->GetRelation(), bar) << "the two point at each other";
        ASSERT_EQ(bar->GetRelation(), list);
        // With the spaces of 4 a cell is 74 by 104 pixels, so 370 by 416 holds exactly 5 columns
        // and 4 rows.
        list->m_sizeItem = {70, 100};
        // Depends on the item size set just above, so the two lines must stay in this order.
        bar->m_iPage = list->GetPageLineNum();
        stepper = std::make_unique<FrameStepper>();
        forms->RunDesktopTask();
    }
    void TearDown() override
    {
        stepper.reset();
        forms.reset();
        // Checked after the forms have gone and before the cache is released. After the release, a
        // picture that an item failed to give back could no longer be told from the others.
        EXPECT_EQ(g_LiveCardTextures, 0) << "every card picture was given back";
        GlobalCardCacheRelease();
        GlobalSetCardTexProcs(nullptr, nullptr);
        CardTableRelease();
        DisplayTest::TearDown();
    }
    // Card items for the cards at these positions of the sorted table.
    void AddCards(const std::vector<int>& ids)
    {
        // The test does not delete these items: they are handed to the list. The ID is set before
        // AddItem, so the list receives an item that already has its card.
        for (int id : ids) {
            auto* item = new CBcbCardItem;
            item->Create("item", "item", 0, 0, 70, 100, 0, 0);
            item->SetID(id);
            list->AddItem(item);
        }
    }
    // The upper end is left out: Range(0, 3) gives 0, 1, 2.
    static std::vector<int> Range(int from, int to)
    {
        std::vector<int> out;
        for (int i = from; i < to; ++i) out.push_back(i);
        return out;
    }
    // Goes by position among the filtered items, starting at dwDspTop. Positions past the last
    // item give null and are skipped, and a list without columns gives an empty set.
    std::set<CBcbItem*> Page() const
    {
        std::set<CBcbItem*> page;
        const int size = list->GetPageColumnNum() * list->GetPageLineNum();
        for (int i = int(list->dwDspTop); i < int(list->dwDspTop) + size; ++i)
            if (CBcbItem* item = list->GetFilterItem(i)) page.insert(item);
        return page;
    }
    // Only the page holds textures, and after drawn frames all of it does
    // but the missing picture; the cache holds one texture per such item.
    void ExpectOnlyThePageHoldsTextures(const std::string& step, bool drawn = true) const
    {
        const std::set<CBcbItem*> page = Page();
        int ready = 0;
        for (int id = 0; id < kCards; ++id) {
            // Null for an ID that is not in the list at the moment.
            CBcbItem* item = list->GetItem(id);
            if (!item) continue;
            const bool onPage = page.count(item) != 0;
            ready += item->IsTextureReady();
            if (!onPage) {
                EXPECT_FALSE(item->IsTextureReady()) << step << ": item " << id << " is off the page";
            } else if (drawn && id != kMissing - 1) {
                EXPECT_TRUE(item->IsTextureReady()) << step << ": item " << id;
            }
        }
        // IDs are not added twice, so no two items share a picture and the two numbers have to
        // match. A higher count would be a texture that no item admits to.
        EXPECT_EQ(g_LiveCardTextures, ready) << step;
    }
    // Sprites queued over the list, left of its bar.
    size_t CardsDrawn() const
    {
        size_t n = 0;
        // The bar begins at x 424 and the list ends at 420, so the x position alone tells the
        // cards from the bar.
        for (const DrawRecord& r : RecordsOfKind(stepper->Records(), DRAWCMD_SPRITE)) n += r.sprite.x < 424;
        return n;
    }
    // Counts the log entries for the missing card, which shows how often its picture was tried.
    int LoggedMissing() const
    {
        const std::vector<uint8_t> b = ReadBytes(forms->Dir() + "/Lumbrook.log");
        const std::string text(b.begin(), b.end());
        int n = 0;
        for (size_t at = text.find("[7][1]"); at != std::string::npos; at = text.find("[7][1]", at + 1)) ++n;
        return n;
    }
    std::unique_ptr<FormFixture> forms;
    std::unique_ptr<FrameStepper> stepper;
    CBcbItemList* list = nullptr;
    CBcbScrollBarDraw* bar = nullptr;
};

}  // namespace

// Item 0 is hit from x 55 and y 45 on: the cell starts at (50, 40), and the space of 4 and the
// pixel after it belong to no item. At the far end x 419 still hits column 4 and x 420 is outside
// the list.
TEST_F(ItemListTest, PointsAreHitToTheItemsOfThePage)
{
    const POINT first {55, 45};
    EXPECT_EQ(list->GetItemIDbyPos(&first), -1) << "an empty list";
    list->SetDspTop(3);
    EXPECT_EQ(list->dwDspTop, 0u);

    AddCards(Range(0, 30));
    EXPECT_EQ(list->GetPageColumnNum(), 5) << "370 is exactly five cells of 74";
    EXPECT_EQ(list->GetPageLineNum(), 4);
    // 30 items in rows of 5.
    EXPECT_EQ(list->GetAllLineNum(), 6);
    struct Case {
        int x, y, top, id;
    } cases[] = {
        {55, 45, 0, 0},           {54, 45, 0, -1},          {55, 44, 0, -1},  // the gap and its next pixel
        {50 + 74 + 4, 45, 0, -1}, {50 + 74 + 5, 45, 0, 1},  {50 + 369, 45, 0, 4},
        {50 + 370, 45, 0, -1},    {50 + 369, 40 + 415, 0, 19}, {50 + 369, 40 + 416, 0, -1},
        {55, 45, 5, 5},           {55, 45, 29, 29},         {50 + 74 + 5, 45, 29, -1},
    };
    for (const Case& c : cases) {
        // The top is an item position and need not start a row: from 5 the first cell shows item
        // 5, and from 29 it shows the last item, with nothing in the cell beside it.
        list->SetDspTop(uint32_t(c.top));
        const POINT p {c.x, c.y};
        EXPECT_EQ(list->GetItemIDbyPos(&p), c.id) << c.x << ", " << c.y << " from " << c.top;
    }
    list->SetDspTop(100);
    EXPECT_EQ(list->dwDspTop, 29u) << "past the end: the last item in the first cell";
}

TEST_F(ItemListTest, ClicksWheelAndHoverReachTheForm)
{
    AddCards(Range(0, 30));
    stepper->Step(2);
    forms->Take();
    // Column 1 and row 1, so 1 * 5 + 1 = 6.
    stepper->Click(50 + 74 + 20, 40 + 104 + 20);
    EXPECT_EQ(list->m_iClickID, 6);
    stepper->RightClick(50 + 20, 40 + 20);
    EXPECT_EQ(list->m_iClickID, 0);
    std::vector<int> codes;
    for (const FormEvent& e : forms->Take())
        if (e.sender == "Form_list_LIST_cards") codes.push_back(e.code);
    // The hover event comes before the click, once for each item the mouse moved to.
    EXPECT_EQ(codes, (std::vector<int> {BCBMSG_ITEM_MOUSERIDE, BCBMSG_ITEM_LCLICK, BCBMSG_ITEM_MOUSERIDE,
                                        BCBMSG_ITEM_RCLICK}));
    EXPECT_EQ(list->GetMouseRideID(), 0);

    InputDevSetWheel(INPUT_WHEELREQ_DOWN);
    stepper->Step();
    EXPECT_EQ(bar->m_iPos, 1) << "a wheel step moves the bar by one";
    // One row is 5 items.
    EXPECT_EQ(list->dwDspTop, 5u) << "and the page by a row";
    InputDevSetWheel(INPUT_WHEELREQ_UP);
    stepper->Step();
    EXPECT_EQ(list->dwDspTop, 0u);
}

TEST_F(ItemListTest, AFilterWithFewerRowsPullsTheBarAndThePageBack)
{
    AddCards(Range(0, 40));
    EXPECT_EQ(bar->GetMax(), 8);
    bar->SetPos(5);
    // Position 5 times 5 columns.
    EXPECT_EQ(list->dwDspTop, 25u);
    stepper->Step(2);
    // The result goes out through keep; the return value is not what decides it.
    list->SetFilter([](CBcbItem* item, int* keep, int) {
        *keep = item->GetId() < 12;
        return 1;
    });
    EXPECT_EQ(list->GetFilterItemNum(), 12);
    EXPECT_EQ(bar->GetMax(), 2);
    EXPECT_EQ(bar->m_iPos, 0) << "two rows fit one page";
    EXPECT_EQ(list->dwDspTop, 0u);
    stepper->Step(2);
    ExpectOnlyThePageHoldsTextures("filtered");

    // Set directly on the list, so Invalidate has to follow before the order is read. Sorting
    // downwards puts 11, the highest ID the filter let through, first.
    list->m_pfnCompItem = [](CBcbItem* a, CBcbItem* b) { return a->GetId() > b->GetId(); };
    list->Invalidate();
    EXPECT_EQ(list->GetFilterItem(0)->GetId(), 11) << "the comparator orders the shown items";
    int index = 0;
    // Item 30 is in the list but filtered out, and that counts as not found.
    EXPECT_EQ(list->GetFilterItemOrder(30, &index), 0);
    EXPECT_EQ(index, -1) << "not shown";
}

// Runs 60 random changes and checks after each that items off the page hold nothing. The fixed
// seed gives the same sequence on every run, so a failing step can be repeated; its name is in the
// message.
TEST_F(ItemListTest, OnlyThePageHoldsTexturesThroughAddsFiltersScrollsAndDeletes)
{
    std::mt19937 random(13);
    // The IDs that are not in the list at the moment. Additions are drawn from here, so an ID is
    // not added twice.
    std::vector<int> absent = Range(0, kCards);
    for (int step = 0; step < 60; ++step) {
        const int op = int(random() % 5);
        std::string what;
        // With all cards in the list an add is not possible, and the step moves the top instead.
        if (op == 0 && !absent.empty()) {
            const size_t at = random() % absent.size();
            AddCards({absent[at]});
            what = "add " + std::to_string(absent[at]);
            absent.erase(absent.begin() + std::ptrdiff_t(at));
        } else if (op == 1) {
            const int id = int(random() % kCards);
            // Asked before the delete. Deleting an ID that is not there is part of the test and
            // must not put it into absent a second time.
            if (list->HasItem(id)) absent.push_back(id);
            list->DelItem(id);
            what = "delete " + std::to_string(id);
        } else if (op == 2) {
            // Static, because a filter is a plain function pointer and its lambda can capture
            // nothing. The value 2 keeps the IDs that divide by 3, and 0 takes the filter away.
            static int s_mod;
            s_mod = int(random() % 4);
            list->SetFilter(s_mod == 0 ? nullptr : +[](CBcbItem* item, int* keep, int) {
                *keep = item->GetId() % (s_mod + 1) == 0;
                return 1;
            });
            what = "filter " + std::to_string(s_mod);
        } else if (op == 3) {
            // Positions up to 9 and, below, tops up to 44 go past the end of 40 items on purpose.
            bar->SetPos(int(random() % 10));
            what = "scroll";
        } else {
            list->SetDspTop(uint32_t(random() % 45));
            what = "top";
        }
        ExpectOnlyThePageHoldsTextures(what + " (before a frame)", false);
        stepper->Step(2);
        ExpectOnlyThePageHoldsTextures(what);
        const std::set<CBcbItem*> page = Page();
        EXPECT_EQ(CardsDrawn(), size_t(std::count_if(page.begin(), page.end(), [](CBcbItem* i) { return i->IsTextureReady(); })))
            << what;
    }
    // Gives all textures back at once, without a frame in between.
    list->DelAllItem();
    EXPECT_EQ(g_LiveCardTextures, 0);
    EXPECT_EQ(list->m_iClickID, -1);
}

// A picture that failed must not be tried again in each frame, only when its item comes back to
// the page. The log entries count the tries.
TEST_F(ItemListTest, AMissingPictureIsTriedOnceAPageAndTheOthersStillDraw)
{
    AddCards(Range(0, 30));
    stepper->Step(10);
    EXPECT_EQ(LoggedMissing(), 1) << "not once a frame";
    // The page has 20 cells and item 6 is one of them.
    EXPECT_EQ(CardsDrawn(), 19u) << "all but the missing one";
    EXPECT_FALSE(list->GetItem(kMissing - 1)->IsTextureReady());

    // A page that starts at the missing card still opens, and draws.
    ASSERT_EQ(list->SetDspTop(kMissing - 1), 1);
    EXPECT_EQ(list->dwDspTop, uint32_t(kMissing - 1));
    stepper->Step(10);
    EXPECT_EQ(LoggedMissing(), 1) << "still on the page";
    ExpectOnlyThePageHoldsTextures("from the missing card");

    // Position 2 shows items 10 to 29, which takes item 6 off the page; position 0 brings it back,
    // and that causes the second try.
    bar->SetPos(2);
    stepper->Step(2);
    bar->SetPos(0);
    stepper->Step(2);
    EXPECT_EQ(LoggedMissing(), 2) << "tried again once it came back";
    ExpectOnlyThePageHoldsTextures("back at the top");
}

TEST_F(ItemListTest, AListWithoutAColumnShowsAnEmptyPage)
{
    // A width of 60 is less than one cell of 74, so no column fits.
    list->SetWindowPos(50, 40, 60, 416);
    AddCards(Range(0, 10));
    EXPECT_EQ(list->GetPageColumnNum(), 0);
    EXPECT_EQ(list->GetAllLineNum(), -1);
    const POINT p {55, 45};
    EXPECT_EQ(list->GetItemIDbyPos(&p), -1);
    stepper->Step(3);
    EXPECT_EQ(g_LiveCardTextures, 0) << "nothing on the page";

    // All that is asked of a width of zero is that a frame can run with it.
    list->m_sizeItem = {0, 100};
    list->Invalidate();
    stepper->Step();
    list->m_sizeItem = {70, 100};
    list->SetWindowPos(50, 40, 370, 416);
    // Size and rectangle are both back before this call, so the page is worked out from the final
    // values.
    list->Invalidate();
    stepper->Step(2);
    ExpectOnlyThePageHoldsTextures("wide again");
}

// Uses items outside a list to follow their reference to the cached picture, then puts an icon
// item into the list to see it drawn.
TEST_F(ItemListTest, CardAndIconItemsHoldOneReferenceAndGiveItBackOnce)
{
    auto* card = new CBcbCardItem;
    card->Create("item", "item", 0, 0, 70, 100, 0, 0);
    card->SetID(2);
    ASSERT_EQ(card->ReadyTexture(), 1);
    ASSERT_EQ(card->ReadyTexture(), 1) << "no second reference";
    // Item ID 2 is card 3. This adds a reference of the test's own, so the picture outlives the
    // item's Clear and the release below can report what is left.
    CCardTexture* held = GlobalGetCardTex(3, 1, 1);
    ASSERT_NE(held, nullptr);
    card->Clear();
    // The second Clear has nothing to give back and must not take away the test's reference.
    card->Clear();
    EXPECT_EQ(GlobalReleaseCardTex(3, 1, 1), 0) << "two Clears released once: ours is the last reference";
    EXPECT_EQ(g_LiveCardTextures, 0);
    delete card;

    CBcbCardItem past;
    past.Create("item", "item", 0, 0, 70, 100, 0, 0);
    // The last valid position is 39, so 40 is the first one past the table.
    past.SetID(kCards);
    EXPECT_EQ(past.ReadyTexture(), 0) << "past the end of the card table";
    EXPECT_FALSE(past.IsTextureReady());

    auto* icon = new CBcbIconItem;
    icon->Create("item", "item", 0, 0, 70, 100, 0, 0);
    // An icon item draws the picture it is given by name, so its ID need not be a position in the
    // card table.
    icon->SetID(500);
    icon->SetTexName("icon_a.bmp");
    list->AddItem(icon);
    stepper->Step(2);
    const std::vector<DrawRecord> sprites = RecordsOfKind(stepper->Records(), DRAWCMD_SPRITE);
    ASSERT_FALSE(sprites.empty());
    // The list's corner at (50, 40) plus the spaces of 4.
    EXPECT_EQ(sprites[0].sprite.x, 54);
    EXPECT_EQ(sprites[0].sprite.y, 44);
    // The queued sprite points at the item's own record, which shows that it is the icon and not a
    // part of the bar.
    EXPECT_EQ(sprites[0].source, &icon->GetRecord());
}
