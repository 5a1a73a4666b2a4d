#include "board_fixture.h"

#include <cstring>

#include "boardAction.h"
#include "boardCards.h"
#include "dataKey.h"
#include "deckTask.h"
#include "formWindow.h"
#include "memory.h"
#include "pack.h"
#include "pack_fixture.h"
#include "plat_file.h"
#include "startup.h"
#include "taskList.h"
#include "texture.h"

namespace {

std::vector<GuardAnswer> g_Script;
size_t g_nNext = 0;
std::vector<int> g_Questions;

// Compares the question with the next unused row only. If that row is for another code, the
// question is logged, the battle block stays untouched and the row waits for its own question.
int StandInMessage(TASKDESC*, int32_t code, void* object, int32_t)
{
    // Logged before any test, so the list also holds codes that are not guard questions and
    // questions that got no answer.
    g_Questions.push_back(code);
    if (code < VSMSG_PLY_GUARD || code > VSMSG_CPU_GUARDSEL || g_nNext >= g_Script.size()) return 0;
    const GuardAnswer& row = g_Script[g_nNext];
    if (row.code != code) return 0;
    ++g_nNext;
    auto* b = static_cast<ActBattleBlock*>(object);
    if (code == VSMSG_PLY_GUARDSEL || code == VSMSG_CPU_GUARDSEL) {
        b->nGuardArea = row.area;
        b->nGuardIndex = row.index;
    }
    // A row with answer 0 is used up like any other.
    b->nAnswer = row.answer;
    return 0;
}

}  // namespace

const std::vector<FixturePicture>& BoardFixturePictures()
{
    static const std::vector<FixturePicture> pictures = [] {
        std::vector<FixturePicture> p = {
            {128, 280, 400, 0x204080},  // card back
            {372, 800, 300, 0x103010},  // board background
            {210, 264, 242, 0x606060},  // phase panel
            {479, 80, 24, 0x800000},    // leave button
            {480, 80, 24, 0xFF0000},
            {272, 24, 24, 0x00C000}, {273, 24, 24, 0x006000}, {274, 24, 24, 0x00FF00},
            {376, 24, 24, 0x0000C0}, {377, 24, 24, 0x000060}, {378, 24, 24, 0x0000FF},
            {522, 32, 16, 0xC0C000}, {337, 64, 24, 0x808000}, {339, 64, 24, 0x008080},
            // The tutorial's pointer, highlight frame and battle pictures.
            {109, 32, 32, 0xFFFF00}, {401, 280, 400, 0xFF8000}, {402, 280, 200, 0x8000FF}, {403, 280, 200, 0x00FF80},
            // The battle's key cursor, choices, unused sprite and result pictures.
            {195, 48, 48, 0xFFFFFF}, {211, 140, 100, 0xC00000}, {192, 140, 100, 0x00C000}, {359, 140, 100, 0x0000C0},
            {400, 8, 8, 0x808080}, {275, 96, 40, 0x400040}, {209, 96, 40, 0x404040},
        };
        const int lamps[6] = {527, 533, 529, 531, 525, 523};
        // The red part rises by 0x20 per lamp, so lamp 0 is 0x400000 and lamp 3 is 0xA00000; a
        // single pixel tells which lamp was drawn.
        for (int i = 0; i < 6; ++i) p.push_back({lamps[i], 48, 16, uint32_t(0x400000 + 0x200000 * i)});
        const int digits[10] = {2, 4, 5, 6, 7, 8, 9, 10, 11, 13};
        // The last colour digit is the number shown: the picture for 7 is 0xF0F007.
        for (int i = 0; i < 10; ++i) p.push_back({digits[i], 12, 16, uint32_t(0xF0F000 + i)});
        // The frame: corners and edges, each an 8 by 8 picture.
        for (int e = 513; e <= 521; ++e) p.push_back({e, 8, 8, uint32_t(0xE0E0E0 - (e - 513))});
        return p;
    }();
    return pictures;
}

// Black, 0, stands for an entry that is not listed; no listed picture has that colour.
uint32_t BoardFixtureColour(int entry)
{
    for (const FixturePicture& p : BoardFixturePictures())
        if (p.entry == entry) return p.colour;
    return 0;
}

// The order matters: the card table, the links and the card back have to be there before
// BuildSide, which looks up the numbers, swaps the links for a while and measures the card back.
void BoardFixture::SetUp()
{
    DisplayTest::SetUp();
    PlatSetProgramFolder(folder.Path().c_str());
    DataKeyReset();
    // Every entry has a name, so that each keeps its number; the unused ones are empty.
    std::vector<PackFixtureEntry> entries(541);
    for (size_t i = 0; i < entries.size(); ++i) entries[i].name = "e" + std::to_string(i) + ".bmp";
    for (const FixturePicture& p : BoardFixturePictures()) {
        const uint32_t colour = p.colour;
        entries[size_t(p.entry)] = {"p" + std::to_string(p.entry) + ".bmp",
                                    MakePicture(p.width, p.height, 128, [colour](int, int) { return colour; })};
        if (p.entry == 128) backPicture = entries[128].bytes;
    }
    WriteFixturePack(folder.Path(), 0, entries);
    ASSERT_EQ(PackLoadHeaders(), 1);
    // Cards() is virtual, so a derived fixture can supply its own table; it has to contain every
    // number its sides use.
    TestCardTableSetup(Cards());
    faces = &InstallTestBoardLinks();
    back = std::make_unique<CPackTexture>();
    ASSERT_EQ(back->Create(backPicture.data(), uint32_t(backPicture.size())), 1);
    g_pCardBackTex = back.get();
    DeckSetSpeed(1.0f);
    ActResetDoneFlags();
    BuildSide(0, "");
    BuildSide(1, "");
    stepper = std::make_unique<FrameStepper>();
}

std::vector<TestCard> BoardFixture::Cards() const { return BoardTestCards(); }

void BoardFixture::StartBoard(int withLeaveButton)
{
    ASSERT_NE(CreateFormTask(), nullptr);
    ASSERT_NE(DeckTaskCreate(withLeaveButton), nullptr);
    // New tasks sit out their first exec pass: after this frame both run.
    stepper->Step();
}

// Tasks go first, while the cards and textures they may use still exist. The sides are released
// while the counting links are installed, and the global card back pointer is cleared before its
// texture is destroyed. The tagged memory is counted after all this, so whatever remains was left
// behind.
void BoardFixture::TearDown()
{
    stepper.reset();
    TaskDeleteAll();
    g_Fade.Reset();
    BlReleaseDeck(0);
    BlReleaseDeck(1);
    RemoveTestBoardLinks();
    g_pCardBackTex = nullptr;
    back.reset();
    CardTableRelease();
    PackRelease();
    EXPECT_EQ(g_Memory.CountTagged("ACT "), 0u);
    EXPECT_EQ(g_Memory.CountTagged("FORM"), 0u);
    EXPECT_EQ(g_Memory.CountTagged("KORV"), 0u);
    DisplayTest::TearDown();
}

// Keeps its own copy of the script, so the caller's list need not outlive the call.
void StandInBattleTaskCreate(const std::vector<GuardAnswer>& script)
{
    g_Script = script;
    g_nNext = 0;
    g_Questions.clear();
    TASKDESC desc;
    TaskInitDesc(&desc);
    strcpy(desc.name, "VsMode");
    desc.id = VSMODE_TASK_ID;
    desc.priority = 20;
    desc.message = StandInMessage;
    TaskCreate(&desc);
}

std::vector<int>& StandInBattleQuestions() { return g_Questions; }
