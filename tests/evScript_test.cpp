/*
 * Runs event scripts without a screen and compares what they did with what was expected. CSV text
 * goes into g_EvScript, a recorder takes the place of the talk screen, and talk, messages, sounds,
 * ends and errors become lines of text to compare, next to the flags left set. Flags are bits in
 * that one global object and survive loading another script, so the fixtures clear them before and
 * after a test. The flag tests also carry the bits through save.dat in a temporary folder and
 * back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "EvScript.h"
#include "Gloabel.h"
#include "card_fixture.h"
#include "evsRun.h"
#include "plat_text.h"

namespace {

void ClearAllFlags()
{
    const std::vector<uint8_t> zeros(SAVE_EVDT_SIZE);
    g_EvScript.SetFlagBytes(zeros.data());
}

// The "EVDT" payload of a save file's bytes; empty when absent.
std::vector<uint8_t> EvdtOf(const std::vector<uint8_t>& run)
{
    const uint8_t* payload;
    uint32_t size;
    if (!ChunkGetChunkStartAndSize(run, GLOBAL_SAVEID_EVDT, &payload, &size)) return {};
    return std::vector<uint8_t>(payload, payload + size);
}

class EvFlagTest : public testing::Test {
protected:
    void SetUp() override
    {
        ClearAllFlags();
        InstallStarterCardTable();
        // Ties the flags to the general save: SaveData then writes them out and UserDataInit
        // brings them back. TearDown removes the tie so that it does not reach into later tests.
        GlobalSetEvFlagProcs(EvsGetFlagBytes, EvsSetFlagBytes);
        g_UserData = USERDATA();
    }
    void TearDown() override
    {
        GlobalSetEvFlagProcs(nullptr, nullptr);
        CardTableRelease();
        ClearAllFlags();
    }
    TempProgramFolder folder{"evflag"};
};

}  // namespace

TEST_F(EvFlagTest, EachSetterKeepsToItsArea)
{
    // Numbers 0 to 99 are the system area and 100 to 65535 the script area. SetFlag reaches both;
    // the other two setters answer 0 outside their own area and change nothing, so 99 and 100 are
    // tried from each side.
    struct Case {
        const char* what;
        int (CEvScript::*set)(uint32_t, int);
        uint32_t n;
        int answer;
        int isSet;
    } cases[] = {
        {"plain, system", &CEvScript::SetFlag, 5, 1, 1},
        {"plain, last", &CEvScript::SetFlag, 65535, 1, 1},
        {"plain, past the end", &CEvScript::SetFlag, 65536, 0, 0},
        {"script, script area", &CEvScript::SetScriptFlag, 100, 1, 1},
        {"script, system area", &CEvScript::SetScriptFlag, 99, 0, 0},
        {"system, system area", &CEvScript::SetSysFlag, 99, 1, 1},
        {"system, script area", &CEvScript::SetSysFlag, 100, 0, 0},
    };
    for (const Case& c : cases) {
        ClearAllFlags();
        EXPECT_EQ((g_EvScript.*c.set)(c.n, 1), c.answer) << c.what;
        EXPECT_EQ(g_EvScript.CheckFlag(c.n), c.isSet) << c.what;
        if (c.isSet) {
            // Clearing answers 1 as well: the answer tells whether the number was accepted, not
            // the flag's new state.
            EXPECT_EQ((g_EvScript.*c.set)(c.n, 0), 1) << c.what;
            EXPECT_EQ(g_EvScript.CheckFlag(c.n), 0) << c.what;
        }
    }
    EXPECT_EQ(g_EvScript.CheckFlag(0xFFFFFFFFu), 0);
}

TEST_F(EvFlagTest, ChunkBytesAndTheWayBackThroughStartUp)
{
    g_EvScript.SetFlag(0, 1);
    g_EvScript.SetFlag(100, 1);
    ASSERT_EQ(SaveData(), 1);
    std::vector<uint8_t> want(SAVE_EVDT_SIZE);
    // Flag n is bit n % 8 of byte n / 8, lowest bit first: 100 gives byte 12 and bit 4, which is
    // 0x10.
    want[0] = 0x01;
    want[12] = 0x10;
    EXPECT_EQ(EvdtOf(ReadBytes(folder.File("save.dat"))), want);

    ClearAllFlags();
    UserDataInit();
    EXPECT_EQ(g_EvScript.CheckFlag(0), 1);
    EXPECT_EQ(g_EvScript.CheckFlag(100), 1);
    // The neighbours of the two set flags must stay clear, or a bit too many could come back
    // unnoticed.
    EXPECT_EQ(g_EvScript.CheckFlag(1), 0);
    EXPECT_EQ(g_EvScript.CheckFlag(101), 0);

    // The script's own save replaces only its chunk.
    g_EvScript.SetFlag(65535, 1);
    ASSERT_EQ(g_EvScript.SaveData(), 1);
    // 65535 / 8 = 8191 and 65535 % 8 = 7, so the last flag is the highest bit of that byte.
    want[8191] = 0x80;
    EXPECT_EQ(EvdtOf(ReadBytes(folder.File("save.dat"))), want);
    ClearAllFlags();
    ASSERT_EQ(g_EvScript.LoadData(), 1);
    EXPECT_EQ(g_EvScript.CheckFlag(65535), 1);
}

TEST_F(EvFlagTest, ChunkSaveNeedsAFileAndAMissingChunkLeavesTheFlags)
{
    g_EvScript.SetFlag(300, 1);
    // There is no save.dat in the fresh folder. The script's save replaces a chunk in an existing
    // file and does not create one, and a load that fails must not touch the flags in memory.
    EXPECT_EQ(g_EvScript.SaveData(), 0);
    EXPECT_EQ(g_EvScript.LoadData(), 0);
    EXPECT_EQ(g_EvScript.CheckFlag(300), 1);
}

namespace {

// Lists the set flags in ascending order, so a list compared with the result has to be sorted too.
std::vector<uint32_t> SetFlags()
{
    std::vector<uint32_t> set;
    for (uint32_t n = 0; n < EVFLAG_NUM; n++)
        if (g_EvScript.CheckFlag(n)) set.push_back(n);
    return set;
}

// SetFlag is used because it takes both areas; the script's own setter would refuse the system
// flags that some cases start with.
void SetOnly(const std::vector<uint32_t>& flags)
{
    ClearAllFlags();
    for (uint32_t n : flags) g_EvScript.SetFlag(n, 1);
}

int Load(CEvScript& script, const std::string& csv)
{
    return script.LoadFromMem(csv.data(), int(csv.size()), 1);
}

// A record is written as its kind, place and text, as in "mes 3:2 Hello". The place is line and
// column counted from 1, while GetCellStr and GetCursorLine count from 0. An event whose label is
// not found is reported at 0:0.
std::vector<std::string> RunEvent(CEvScript& script, int npc)
{
    CEvsRecorder recorder(script);
    EvsRunEvent(script, npc, recorder);
    std::vector<std::string> lines;
    for (const EvsRecord& r : recorder.records) lines.push_back(EvsFormatRecord(r));
    return lines;
}

class EvScriptTest : public testing::Test {
protected:
    void SetUp() override { ClearAllFlags(); }
    void TearDown() override
    {
        g_EvScript.Clear();
        ClearAllFlags();
    }
    TempProgramFolder folder{"evscript"};
};

}  // namespace

TEST_F(EvScriptTest, LoadingNeedsNpcEntriesLabelsAndInstructionsInTwoWordCells)
{
    // The two notes differ only in their number of words: a cell of two is taken for an
    // instruction and must be a known one, while a cell of three passes.
    struct Case {
        const char* what;
        std::string csv;
        int loads;
        std::vector<std::string> labels;
    } cases[] = {
        {"smallest script", "NPCID 001\nEVT001,EVENTEND\n", 1, {"EVT001"}},
        {"a two-word note", "NPCID 001\nEVT001,EVENTEND\nsee below,\n", 0, {}},
        {"a three-word note", "NPCID 001\nEVT001,EVENTEND\nsee me here,\n", 1, {"EVT001"}},
        {"no NPCID", "EVT001,EVENTEND\n", 0, {}},
        {"no label", "NPCID 001\n,EVENTEND\n", 0, {}},
        {"labels in table order", "NPCID 001\nEVT7,EVENTEND\nEVT007,EVENTEND,EVT1\n", 1, {"EVT7", "EVT007", "EVT1"}},
        {"messages and marks are no labels", "NPCID 001\nEVT001,\"\"\"EVT\"\"\"\n@EVT,TALK END\n", 1, {"EVT001"}},
        {"tripled quotes make a message", "NPCID 001\nEVT001,\"\"\"a, b\"\"\"\n", 1, {"EVT001"}},
        {"a label in the last column", "NPCID 001\n,EVENTEND,EVT001\n", 1, {"EVT001"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Load(g_EvScript, c.csv), c.loads) << c.what;
        // One object takes all the cases in turn, so an empty list after a failed load also shows
        // that the labels of the script before it are gone.
        std::vector<std::string> labels;
        for (const EvsPickupCell& l : g_EvScript.GetLabels()) labels.push_back(l.text);
        EXPECT_EQ(labels, c.labels) << c.what;
    }

    // A message with a comma is one cell, its quotes kept for the interpreter.
    ASSERT_EQ(Load(g_EvScript, "NPCID 001\nEVT001,TALK START 00 x 001\n,\"\"\"a, b\"\"\"\n"), 1);
    // In CSV the outer quotes enclose the cell and a doubled quote inside stands for one, which
    // leaves the text with a single pair around it.
    EXPECT_STREQ(g_EvScript.GetCellStr(2, 1), "\"a, b\"");
    // NPC 7's event is found only under the label of three digits.
    ASSERT_EQ(Load(g_EvScript, "NPCID 007\nEVT7,EVENTEND\n"), 1);
    EXPECT_EQ(RunEvent(g_EvScript, 7), std::vector<std::string>({"error 0:0 no label EVT007"}));
    // The last column has no cell to jump to.
    ASSERT_EQ(Load(g_EvScript, "NPCID 001\n,EVENTEND,EVT001\n"), 1);
    EXPECT_EQ(RunEvent(g_EvScript, 1), std::vector<std::string>({"error 0:0 no label EVT001"}));
}

namespace {

// One event per NPC number; the labels from EVT900 on are jump targets.
const char kFixture[] = R"(NPCID 001,,
EVT001,TALK START 01 anyword 003,
,"""Hello""",
,TALK END,
,EVENTEND,
EVT002,TALK START 01 003,
EVT003,TALK START 00 x 001,
,"""one""",
,TALK START 02 x 002,
,EVENTEND,
EVT004,JUDGE,
,FLAG ON 300,
,TRUE EVT904,
,FALSE NONE,
,FLAG ON 301,
,EVENTEND,
EVT005,FLAG ON 50,
,JUDGE,
,FLAG ON 50,
,TRUE EVT905,
,FALSE NONE,
,EVENTEND,
EVT006,JUDGE,
,FLAG ON 4294967596,
,TRUE EVT904,
,FALSE EVT905,
EVT008,FLAG ON 308,
,"""stray""",
EVT009,FLAG OFF 100,
,FLAG ON 101,
,EVENTEND ,
EVT011,GOTO EVT011,
EVT012,GOTO,
EVT013,TALK START 00 x 0001,
EVT014,TALK START 000 x 001,
EVT015,FLAG ON,
EVT016,FLAG START 300,
EVT017,FLAG UP 300,
EVT018,VOICE,
,SE,
,EFFECT 001,
,VOICE 1001,
,SE 9,
,EFFECT 001 01,
,TALK START 00 x 001,
,VOICE 1002,
EVT019,TALK START 00 x 001,
,"""abc",
,"""ab"" """,
,TALK END,
,EVENTEND,
EVT020,TALK START 00 x 001,
,"""@SKIPMSG@""",
,"""shown""",
,"""@SKIPMSG@""",
,TALK END,
,EVENTEND,
EVT021,CHOICE START,
@,"""first""",
@,"""second""",
,SELECTED 1 EVT904,
,CHOICE END,
,EVENTEND,
EVT022,CHOICE START,
,"""unmarked""",
EVT023,JUDGE,
,TRUE,
EVT024,JUDGE,
,FLAG ON 300,
,TRUE NONE,
,FALSE EVT905,
EVT904,FLAG ON 302,
,EVENTEND,
EVT905,FLAG ON 305,
,EVENTEND,
EVT025,GOTO EVT026,
EVT026,FLAG ON 399,
)";

}  // namespace

TEST_F(EvScriptTest, EventsStopAtMessagesAndEndWithTheirFlags)
{
    using L = std::vector<std::string>;
    struct Case {
        const char* what;
        int npc;
        std::vector<uint32_t> before;
        L stops;
        std::vector<uint32_t> after;
    } cases[] = {
        {"fourth talk word unread", 1, {}, {"talk 003 01", "mes 3:2 Hello", "end 5:2"}, {}},
        {"four-word talk line", 2, {}, {"error 6:2 Syntax Error"}, {}},
        {"a second TALK START only closes", 3, {}, {"talk 001 00", "mes 8:2 one", "end 10:2"}, {}},
        {"false condition: TRUE waits, FALSE NONE closes", 4, {}, {"end 16:2"}, {301}},
        {"true condition jumps", 4, {300}, {"end 73:2"}, {300, 302}},
        {"FLAG ON in none leaves the system area", 5, {}, {"end 22:2"}, {}},
        {"judge tests system flags", 5, {50}, {"end 75:2"}, {305}},
        {"a huge number is out of range, never a small flag", 6, {300}, {"end 75:2"}, {300, 305}},
        {"message outside a talk block", 8, {}, {"error 28:2 a message is not allowed in no block"}, {308}},
        {"EVENTEND clears the system area only", 9, {0, 1, 99, 100, 65535}, {"end 31:2"}, {101, 65535}},
        {"a jump cycle gives up", 11, {}, {"error 32:2 the event never stops (a jump cycle)"}, {}},
        {"GOTO without a label", 12, {}, {"error 33:2 Syntax Error"}, {}},
        {"speaker word of four bytes", 13, {}, {"error 34:2 Syntax Error"}, {}},
        {"face word of three bytes", 14, {}, {"error 35:2 Syntax Error"}, {}},
        {"FLAG of two words", 15, {}, {"error 36:2 SCRIPT_WORD_NUM_FLAG != string num"}, {}},
        {"FLAG START", 16, {}, {"error 37:2 Syntax Error at flag"}, {}},
        {"unknown FLAG sub-word", 17, {}, {"error 38:2 ClassifySubWord was fail"}, {}},
        {"sounds without numbers count as done; none inside a talk block",
         18,
         {},
         {"voice 1001", "se 9", "effect 001 01", "talk 001 00", "error 46:2 VOICE is not allowed in a TALK block"},
         {}},
        {"only a closing quote is cut",
         19,
         {},
         {"talk 001 00", "mes 48:2 abc", "mes 49:2 ab\" ", "end 51:2"},
         {}},
        {"every skip message is passed over", 20, {}, {"talk 001 00", "mes 54:2 shown", "end 57:2"}, {}},
        {"a choice block checks its marks and never jumps", 21, {}, {"end 63:2"}, {}},
        {"a choice message needs its mark", 22, {}, {"error 65:2 Syntax Error"}, {}},
        {"TRUE without a label", 23, {}, {"error 67:2 Syntax Error"}, {}},
        {"TRUE NONE leaves the block to FALSE", 24, {300}, {"end 73:2"}, {300, 302}},
        {"walking below the last line", 25, {}, {"error 77:2 the event runs off the end of the table"}, {399}},
    };
    // Loaded for every event, as the intermission does.
    for (const Case& c : cases) {
        ASSERT_EQ(Load(g_EvScript, kFixture), 1);
        SetOnly(c.before);
        EXPECT_EQ(RunEvent(g_EvScript, c.npc), c.stops) << c.what;
        // EVENTEND empties flags 0 to 99: NPC 9 starts with 0, 1, 99, 100 and 65535, turns 100 off
        // and 101 on, and is left with 101 and 65535. An event that stops on an error keeps the
        // script flags it has set, such as 308 for NPC 8.
        EXPECT_EQ(SetFlags(), c.after) << c.what;
    }
}

TEST_F(EvScriptTest, MessageTextLosesOnlyItsQuotes)
{
    // The opening quote is dropped, the closing one only if it is there. A text of 997 bytes is
    // accepted; one byte more gives null, not a shortened text.
    struct Case {
        std::string cell;
        const char* want;  // null: too long
    } cases[] = {
        {"\"abc\"", "abc"},
        {"\"abc", "abc"},
        {"\"ア\"", "ア"},
        {"\"ア", "ア"},  // the trail byte of the last character stays
        {"\"", ""},
        {"\"\"", ""},
        {"\"" + std::string(998, 'x') + "\"", nullptr},
        {"\"" + std::string(997, 'x') + "\"", "*"},
    };
    for (const Case& c : cases) {
        const char* got = g_EvScript.GetMesText(c.cell.c_str());
        if (!c.want) {
            EXPECT_EQ(got, nullptr) << c.cell.size();
        } else if (!strcmp(c.want, "*")) {
            ASSERT_NE(got, nullptr);
            // The star in the table stands for the long text, of which only the length is
            // compared.
            EXPECT_EQ(strlen(got), 997u);
        } else {
            ASSERT_NE(got, nullptr) << c.cell;
            EXPECT_STREQ(got, c.want) << c.cell;
        }
    }
}

namespace {

// Counts what the script asks of the talk screen beyond the recording.
class BusyRecorder : public CEvsRecorder {
public:
    using CEvsRecorder::CEvsRecorder;
    // While this is nonzero, Execute answers 1 but leaves the cursor where it is.
    int IsFadeBusy() override { return busy; }
    void EndEvent() override { ++ends; }
    void ReleaseSound() override { ++releases; }
    int busy = 0;
    int ends = 0;
    int releases = 0;
};

}  // namespace

TEST_F(EvScriptTest, EventEndSavesTheFlagsAndAClickDuringAFadeDoesNothing)
{
    InstallStarterCardTable();
    GlobalSetEvFlagProcs(EvsGetFlagBytes, EvsSetFlagBytes);
    // A save file must exist first, because the script's save at EVENTEND only replaces its chunk
    // in one.
    ASSERT_EQ(SaveData(), 1);
    ASSERT_EQ(Load(g_EvScript, "NPCID 001\nEVT001,TALK START 00 x 001\n,\"\"\"hi\"\"\"\n,TALK END\n,FLAG ON 150\n"
                               ",EVENTEND\n"),
              1);
    BusyRecorder rec(g_EvScript);
    // Execute is called directly here, one call for each click, so the recorder is installed by
    // hand. It is a local object, and the usual presenter is put back before it goes out of scope.
    EvsSetPresenter(&rec);
    // A system flag set before the event: evdt[0] must be 0 further down, which shows that
    // EVENTEND clears that area before it writes the file.
    g_EvScript.SetFlag(1, 1);
    ASSERT_EQ(g_EvScript.StartNPC("001"), 1);
    EXPECT_EQ(rec.background, "bg001.bmp");
    // Runs up to the first message and waits there; index 2 is the third row.
    ASSERT_EQ(g_EvScript.Execute(), 1);
    EXPECT_EQ(g_EvScript.GetCursorLine(), 2);

    rec.busy = 1;
    EXPECT_EQ(g_EvScript.Execute(), 1);
    EXPECT_EQ(g_EvScript.GetCursorLine(), 2);
    EXPECT_EQ(g_EvScript.CheckFlag(150), 0);

    rec.busy = 0;
    // One click goes from the message through TALK END and FLAG ON to EVENTEND, as none of these
    // waits for another.
    ASSERT_EQ(g_EvScript.Execute(), 1);
    EXPECT_TRUE(g_EvScript.IsEnded());
    EXPECT_EQ(rec.ends, 1);
    const int releases = rec.releases;
    EXPECT_GE(releases, 1);
    const std::vector<uint8_t> evdt = EvdtOf(ReadBytes(folder.File("save.dat")));
    ASSERT_EQ(evdt.size(), SAVE_EVDT_SIZE);
    EXPECT_EQ(evdt[0], 0x00);
    // 150 / 8 = 18 and 150 % 8 = 6, so byte 18 holds 0x40.
    EXPECT_EQ(evdt[150 / 8], 1 << (150 % 8));

    // The cursor stays on EVENTEND: the next click runs it again.
    ASSERT_EQ(g_EvScript.Execute(), 1);
    EXPECT_TRUE(g_EvScript.IsEnded());
    EXPECT_EQ(rec.ends, 2);
    EXPECT_EQ(g_EvScript.GetCursorLine(), 5);
    // A new start takes back the ended state, which another click did not.
    ASSERT_EQ(g_EvScript.StartNPC("001"), 1);
    EXPECT_FALSE(g_EvScript.IsEnded());

    EvsSetPresenter(&g_EvsTalk);
    GlobalSetEvFlagProcs(nullptr, nullptr);
    CardTableRelease();
}

namespace {

std::string SampleStory()
{
    const char* source = getenv("ORV_SOURCE_DIR");
    // The story is kept as UTF-8 and the interpreter is given Shift-JIS, so it is converted on the
    // way. Without ORV_SOURCE_DIR the path starts from the current folder.
    const std::vector<uint8_t> utf8 = ReadBytes(std::string(source ? source : ".") + "/data/story/event.csv");
    return PlatUtf8ToSjis(std::string(utf8.begin(), utf8.end()));
}

}  // namespace

// From a new save: the prologue, then every opponent met, lost to and beaten;
// the battle sets flags 1 (and 0 after a win) before the event that follows.
TEST_F(EvScriptTest, TheSampleStoryFromNoFlags)
{
    const std::string story = SampleStory();
    ASSERT_FALSE(story.empty());
    enum { BEFORE = 0, LOSS = 1, WIN = 2 };
    struct Step {
        int npc;
        int match;
        std::vector<uint32_t> after;
    };
    // A step holds the complete flag set expected after it, copied from the growing list.
    std::vector<Step> steps = {{1, BEFORE, {101, 112}}};
    std::vector<uint32_t> flags = {101, 112};
    for (uint32_t n = 2; n <= 5; n++) {
        // Meeting opponent n sets 140 + n. A win adds 120 + n and 111 + n, the latter replaced by
        // EVFLAG_STORY_END for the last opponent. For n = 2 that is 142, then 122 and 113. A loss
        // adds nothing.
        flags.push_back(140 + n);
        steps.push_back({int(n), BEFORE, flags});
        steps.push_back({int(n), BEFORE, flags});  // the rematch
        steps.push_back({int(n), LOSS, flags});
        flags.push_back(120 + n);
        flags.push_back(n < 5 ? 111 + n : EVFLAG_STORY_END);
        std::sort(flags.begin(), flags.end());
        steps.push_back({int(n), WIN, flags});
        steps.push_back({int(n), WIN, flags});  // a later win changes nothing
    }
    // The same end written out by hand, so that a mistake in the loop above does not become the
    // expectation.
    ASSERT_EQ(steps.back().after, (std::vector<uint32_t>{101, 112, 113, 114, 115, 122, 123, 124, 125, 142, 143, 144,
                                                         145, EVFLAG_STORY_END}));
    for (const Step& s : steps) {
        // Flags are not cleared between steps: an event starts from what the one before it left,
        // and loading does not touch them.
        ASSERT_EQ(Load(g_EvScript, story), 1);
        // Both are system flags and gone again after EVENTEND, so they appear in no expected list.
        // A loss sets only the first.
        if (s.match != BEFORE) g_EvScript.SetSysFlag(EVFLAG_SYS_AFTER_BATTLE, 1);
        if (s.match == WIN) g_EvScript.SetSysFlag(EVFLAG_SYS_WIN, 1);
        const std::vector<std::string> stops = RunEvent(g_EvScript, s.npc);
        ASSERT_FALSE(stops.empty());
        EXPECT_EQ(stops.back().rfind("end ", 0), 0u) << "NPC " << s.npc << ": " << stops.back();
        EXPECT_GE(std::count_if(stops.begin(), stops.end(), [](const std::string& l) { return l.rfind("mes ", 0) == 0; }),
                  1);
        EXPECT_EQ(SetFlags(), s.after) << "NPC " << s.npc << " match " << s.match;
    }
}

// Once beaten, the prince makes peace with the town (the ending says so): the
// lines he speaks as its enemy never come back, before a rematch or after it.
TEST_F(EvScriptTest, TheBeatenPrinceNoLongerTalksAsAnEnemy)
{
    const std::string story = SampleStory();
    ASSERT_FALSE(story.empty());
    const std::vector<uint32_t> ended = {101, 112, 113, 114, 115, 122, 123, 124, 125, 142, 143, 144, 145,
                                         EVFLAG_STORY_END};
    std::vector<uint32_t> met;  // the prince met, not yet beaten
    // Works backwards from the finished game: without 125 and the story end the prince is met but
    // not beaten, and without 145 he has not been met either.
    std::copy_if(ended.begin(), ended.end(), std::back_inserter(met),
                 [](uint32_t n) { return n != 125 && n != EVFLAG_STORY_END; });
    std::vector<uint32_t> unmet;
    std::copy_if(met.begin(), met.end(), std::back_inserter(unmet), [](uint32_t n) { return n != 145; });
    enum { BEFORE, LOSS, WIN };
    const auto texts = [&](const std::vector<uint32_t>& flags, int match) {
        SetOnly(flags);
        // This is EXPECT because a failed ASSERT returns without a value, which a lambda that
        // returns a set does not allow.
        EXPECT_EQ(Load(g_EvScript, story), 1);
        if (match != BEFORE) g_EvScript.SetSysFlag(EVFLAG_SYS_AFTER_BATTLE, 1);
        if (match == WIN) g_EvScript.SetSysFlag(EVFLAG_SYS_WIN, 1);
        std::set<std::string> shown;  // "mes L:C text" without its place
        // In "mes 3:2 Hello" the search from index 4 finds the space at 7, so the text starts at
        // 8. Without its place, a line repeated elsewhere in the script still counts as the same
        // words.
        for (const std::string& l : RunEvent(g_EvScript, 5))
            if (l.rfind("mes ", 0) == 0) shown.insert(l.substr(l.find(' ', 4) + 1));
        return shown;
    };
    std::set<std::string> asEnemy;
    // The event after the first win is left out, since it is the one in which he turns from enemy
    // to friend.
    for (const auto& [flags, match] : {std::pair {unmet, BEFORE}, {met, BEFORE}, {met, LOSS}}) {
        const std::set<std::string> t = texts(flags, match);
        asEnemy.insert(t.begin(), t.end());
    }
    for (int match : {BEFORE, LOSS, WIN}) {
        const std::set<std::string> asFriend = texts(ended, match);
        // An empty set would pass the comparison below without proving anything.
        EXPECT_FALSE(asFriend.empty()) << match;
        for (const std::string& t : asFriend) EXPECT_EQ(asEnemy.count(t), 0u) << "match " << match;
    }
}
