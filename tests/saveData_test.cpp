#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "Gloabel.h"
#include "card_fixture.h"

namespace fs = std::filesystem;

namespace {

struct Chunk {
    const char* id;
    std::vector<uint8_t> payload;
};

// Lays out id, little-endian size and payload for each chunk, then four 0xFF bytes as the end id.
// {"AAAA", {1}} gives 41 41 41 41, 01 00 00 00, 01, FF FF FF FF, 13 bytes in all. Passing end as
// false leaves the run open, for the files that lack an end id.
std::vector<uint8_t> ChunkRun(const std::vector<Chunk>& chunks, bool end = true)
{
    std::vector<uint8_t> out;
    for (const Chunk& c : chunks) {
        // Four characters are copied without the terminator, so an id must hold at least four.
        // That is why "OPT " carries a trailing space.
        out.insert(out.end(), c.id, c.id + 4);
        const uint32_t size = uint32_t(c.payload.size());
        // The low byte goes first: a size of 100 becomes 64 00 00 00.
        for (int i = 0; i < 4; i++) out.push_back(uint8_t(size >> (8 * i)));
        out.insert(out.end(), c.payload.begin(), c.payload.end());
    }
    if (end) out.insert(out.end(), 4, 0xFF);
    return out;
}

std::vector<uint8_t> OptBytes(float speed, int32_t fullScreen)
{
    std::vector<uint8_t> b(SAVE_OPT_SIZE);
    OptDataToBytes({speed, fullScreen}, b.data());
    return b;
}

// Comparing these bytes compares a whole USERDATA at once, which the round-trip tests rely on.
std::vector<uint8_t> DeckBytes(const USERDATA& user)
{
    std::vector<uint8_t> b(SAVE_DECK_SIZE);
    UserDataToBytes(user, b.data());
    return b;
}

// The ids of a run's chunks in file order, up to the end id.
std::vector<std::string> ChunkIds(const std::vector<uint8_t>& run)
{
    std::vector<std::string> ids;
    size_t pos = 0;
    // A header takes 8 bytes, so the bound keeps both header reads inside the run. It also ends
    // the walk when just the 4-byte end id is left.
    while (pos + 8 <= run.size() && memcmp(&run[pos], "\xFF\xFF\xFF\xFF", 4) != 0) {
        ids.emplace_back(reinterpret_cast<const char*>(&run[pos]), 4);
        uint32_t size;
        // The size field may be misaligned, so it is copied out. The copy takes host byte order,
        // which agrees with ChunkRun on a little-endian machine.
        memcpy(&size, &run[pos + 4], 4);
        pos += 8 + size;
    }
    return ids;
}

// Stand-ins for the modules that own the event flags, the speed and the screen mode.
struct Links {
    // The lambdas passed below capture nothing, so the state they reach has to be static. It
    // therefore outlives a single test and must be reset by Install.
    static inline uint8_t flags[SAVE_EVDT_SIZE];
    static inline float speed = 1.0f;
    static inline int fullScreen = 0;
    // Resets the state as well as registering the procs, so a test can call it again midway to
    // drop what an earlier load left behind.
    static void Install()
    {
        memset(flags, 0, sizeof flags);
        speed = 1.0f;
        fullScreen = 0;
        GlobalSetEvFlagProcs([](uint8_t* out) { memcpy(out, flags, SAVE_EVDT_SIZE); },
                             [](const uint8_t* in) { memcpy(flags, in, SAVE_EVDT_SIZE); });
        GlobalSetSpeedProcs([] { return speed; }, [](float s) { speed = s; });
        GlobalSetFullScreenProc([] { return fullScreen; });
    }
    // Leaves the save code with null procs. The repair test calls this early to start up without
    // event flags, and TearDown then repeats it.
    static void Remove()
    {
        GlobalSetEvFlagProcs(nullptr, nullptr);
        GlobalSetSpeedProcs(nullptr, nullptr);
        GlobalSetFullScreenProc(nullptr);
    }
};

class SaveDataTest : public testing::Test {
protected:
    void SetUp() override
    {
        InstallStarterCardTable();
        Links::Install();
        // g_UserData is global, so it is reset on both sides of a test to keep one test's decks
        // out of the next.
        g_UserData = USERDATA();
    }
    void TearDown() override
    {
        Links::Remove();
        CardTableRelease();
        g_UserData = USERDATA();
    }
    std::string SavePath() const { return folder.File("save.dat"); }
    std::vector<uint8_t> Saved() const { return ReadBytes(SavePath()); }
    // As a member, the folder exists before SetUp runs and is destroyed after TearDown, so paths
    // stay valid throughout a test.
    TempProgramFolder folder{"save"};
};

}  // namespace

// With no file in the folder, start-up has to create one and also fill g_UserData with the starter
// deck.
TEST_F(SaveDataTest, FirstStartWritesTheWholeNewFile)
{
    Links::speed = 2.0f;
    UserDataInit();
    const std::vector<uint8_t> file = Saved();
    // Four 8-byte headers and the 4-byte end id take 36 bytes, leaving 46532 for the payloads. The
    // OPT payload sits at 8 to 15, and the LDEI payload starts at 24, after the 16-byte OPT chunk
    // and its own header.
    ASSERT_EQ(file.size(), 46568u);
    EXPECT_EQ(ChunkIds(file), (std::vector<std::string>{"OPT ", "LDEI", "DECK", "EVDT"}));
    EXPECT_EQ(std::vector<uint8_t>(file.end() - 4, file.end()), std::vector<uint8_t>(4, 0xFF));
    // A new file runs full screen at the board's current speed.
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 8, file.begin() + 16), OptBytes(2.0f, 1));
    // The owned-count snapshot is the default table.
    EXPECT_EQ(0, memcmp(&file[24], g_DefaultOwnCard, DEFAULT_OWNCARD_NUM));

    EXPECT_STREQ(g_UserData.deck[0].szName, "デッキ");
    int copies = 0, owned = 0, ownedPositions = 0;
    for (int i = 0; i < STARTER_DECK_ENTRY_NUM; i++) {
        EXPECT_EQ(g_UserData.deck[0].entry[i].cardNo, g_StarterDeck[i].cardNo);
        EXPECT_EQ(g_UserData.deck[0].entry[i].category, 1);
        copies += g_UserData.deck[0].entry[i].num;
        // The stored owned counts are exactly the starter deck.
        EXPECT_EQ(g_DefaultOwnCard[g_StarterDeck[i].cardNo - 1], g_StarterDeck[i].num) << g_StarterDeck[i].cardNo;
    }
    // The loop above checks just the cards in the starter deck. These totals over the full table
    // prove that no other card is owned: 40 copies spread over 29 positions.
    for (uint8_t n : g_DefaultOwnCard) {
        owned += n;
        ownedPositions += n != 0;
    }
    EXPECT_EQ(copies, 40);
    EXPECT_EQ(owned, 40);
    EXPECT_EQ(ownedPositions, 29);
    // The entry right after the starter cards must be empty, since card number 0 marks an unused
    // slot.
    EXPECT_EQ(g_UserData.deck[0].entry[STARTER_DECK_ENTRY_NUM].cardNo, 0);
    EXPECT_EQ(GlobalCheckDeck(GlobalGetDeck(0)), DECKCHK_OK);
    EXPECT_EQ(GlobalGetMainDeckIx(), 0);
}

TEST_F(SaveDataTest, WholeSaveRoundTrip)
{
    UserDataInit();
    g_UserData.nCurDeck = 3;
    g_UserData.nMainDeck = 0;
    strcpy(g_UserData.deck[3].szName, "Mine");
    g_UserData.deck[3].entry[0] = {7, 1, 3};
    // 16383 is the last owned-count position, so a save that stopped short would lose it.
    g_UserData.byOwnCard[16383] = 9;
    Links::flags[100] = 0x5A;
    Links::speed = 4.0f;
    // Links::fullScreen is still 0, while the file written by the first start holds 1. The final
    // check can thus tell that this save took the value from the proc.
    ASSERT_EQ(SaveData(), 1);
    const std::vector<uint8_t> expected = DeckBytes(g_UserData);

    g_UserData = USERDATA();
    memset(Links::flags, 0, sizeof Links::flags);
    Links::speed = 1.0f;
    ASSERT_EQ(LoadData(), 1);
    EXPECT_EQ(DeckBytes(g_UserData), expected);
    EXPECT_EQ(Links::flags[100], 0x5A);
    EXPECT_EQ(Links::speed, 4.0f);
    // The whole save of an existing file keeps the full-screen choice the player made.
    const std::vector<uint8_t> file = Saved();
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 8, file.begin() + 16), OptBytes(4.0f, 0));
}

TEST_F(SaveDataTest, EverySavePointWritesItsChunkInPlace)
{
    UserDataInit();
    // Chunk sizes are fixed, so rewriting one in place must leave the file length and chunk order
    // as they are here. Both are checked at the end.
    const size_t size = Saved().size();

    g_UserData.deck[1].entry[0] = {9, 1, 2};
    ASSERT_EQ(SaveUserCardDeckData(), 1);
    // Clearing the entry makes the load responsible for bringing back card 9.
    g_UserData.deck[1].entry[0] = {};
    ASSERT_EQ(LoadUserCardDeckData(), 1);
    EXPECT_EQ(g_UserData.deck[1].entry[0].cardNo, 9);
    EXPECT_EQ(g_UserData.deck[1].entry[0].num, 2);

    Links::speed = 2.0f;
    Links::fullScreen = 0;
    ASSERT_EQ(GlobalSaveOption(), 1);
    uint8_t opt[SAVE_OPT_SIZE];
    ASSERT_EQ(GlobalLoadPart(GLOBAL_SAVEID_OPT, opt, SAVE_OPT_SIZE), 1);
    EXPECT_EQ(std::vector<uint8_t>(opt, opt + 8), OptBytes(2.0f, 0));

    g_UserData.byOwnCard[42] = 7;
    ASSERT_EQ(GlobalSaveOwnCardAtDeckEditEnd(), 1);
    std::vector<uint8_t> own(SAVE_LDEI_SIZE);
    ASSERT_EQ(GlobalLoadOwnCardAtDeckEditEnd(own.data()), 1);
    EXPECT_EQ(own[42], 7);
    // A null buffer just asks whether the snapshot is there: 1 here, and 0 in the next test where
    // no file exists.
    EXPECT_EQ(GlobalLoadOwnCardAtDeckEditEnd(nullptr), 1);

    const uint8_t flags[SAVE_EVDT_SIZE] = {1, 2, 3};
    ASSERT_EQ(GlobalSavePart(GLOBAL_SAVEID_EVDT, flags, SAVE_EVDT_SIZE), 1);
    uint8_t back[SAVE_EVDT_SIZE];
    ASSERT_EQ(GlobalLoadPart(GLOBAL_SAVEID_EVDT, back, SAVE_EVDT_SIZE), 1);
    EXPECT_EQ(0, memcmp(flags, back, SAVE_EVDT_SIZE));

    EXPECT_EQ(Saved().size(), size);
    EXPECT_EQ(ChunkIds(Saved()), (std::vector<std::string>{"OPT ", "LDEI", "DECK", "EVDT"}));
}

// A partial save never creates the file, and it refuses a size that differs from the stored chunk.
TEST_F(SaveDataTest, PartialSavesNeedAFileAndTheRightSize)
{
    uint8_t opt[SAVE_OPT_SIZE] = {};
    EXPECT_EQ(GlobalSavePart(GLOBAL_SAVEID_OPT, opt, SAVE_OPT_SIZE), 0);
    EXPECT_FALSE(fs::exists(SavePath()));
    EXPECT_EQ(GlobalLoadOwnCardAtDeckEditEnd(nullptr), 0);

    const std::vector<uint8_t> file = ChunkRun({{"XTRA", {1, 2, 3}}, {"EVDT", std::vector<uint8_t>(SAVE_EVDT_SIZE)}});
    WriteBytes(SavePath(), file);
    // XTRA holds three bytes, so saving or loading four must fail. The file stays byte for byte
    // the same, and the nines in the buffer show that a failed load writes nothing to its first
    // byte.
    const uint8_t four[4] = {};
    EXPECT_EQ(GlobalSavePart(SaveChunkId("XTRA"), four, 4), 0);
    EXPECT_EQ(Saved(), file);
    uint8_t buf[4] = {9, 9, 9, 9};
    EXPECT_EQ(GlobalLoadPart(SaveChunkId("XTRA"), buf, 4), 0);
    EXPECT_EQ(buf[0], 9);

    // A missing chunk is put in front of the others.
    ASSERT_EQ(GlobalSaveOption(), 1);
    // OPT was missing, so it is added at the front, while the unknown XTRA chunk is carried along
    // untouched.
    EXPECT_EQ(ChunkIds(Saved()), (std::vector<std::string>{"OPT ", "XTRA", "EVDT"}));
}

TEST_F(SaveDataTest, BrokenAndPartialFilesLoadAsSpecifiedAndNeverCrash)
{
    USERDATA kept;
    kept.nCurDeck = 2;
    strcpy(kept.deck[2].szName, "Kept");
    kept.byOwnCard[5] = 3;
    const std::vector<uint8_t> ev(SAVE_EVDT_SIZE, 0x11);
    const std::vector<uint8_t> good = ChunkRun({{"OPT ", OptBytes(2.0f, 0)}, {"DECK", DeckBytes(kept)}, {"EVDT", ev}});
    // Removes the 4-byte end id and the last 96 bytes of the EVDT payload.
    std::vector<uint8_t> cutInLastChunk(good.begin(), good.end() - 100);
    std::vector<uint8_t> sizePastEnd = good;
    // Counting back over the end id, the payload and the size field lands on the size's low byte.
    // 8192 is 0x2000, so it becomes 0x207F or 8319, more than the 8196 bytes that follow the
    // header.
    sizePastEnd[good.size() - 4 - SAVE_EVDT_SIZE - 4] = 0x7F;  // EVDT's size

    // loads tells whether the saved decks survive start-up, and backedUp whether the old file is
    // copied to save.dat.bak first. A missing DECK or EVDT gives a new game without a backup,
    // whereas a wrong size or an unreadable run gives a new game with one. A missing or odd OPT
    // costs just the speed.
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        bool loads;
        bool backedUp;
    } cases[] = {
        {"whole", good, true, false},
        {"no OPT", ChunkRun({{"DECK", DeckBytes(kept)}, {"EVDT", ev}}), true, false},
        {"no EVDT", ChunkRun({{"OPT ", OptBytes(2.0f, 0)}, {"DECK", DeckBytes(kept)}}), false, false},
        {"no DECK", ChunkRun({{"OPT ", OptBytes(2.0f, 0)}, {"EVDT", ev}}), false, false},
        {"DECK of another size", ChunkRun({{"DECK", std::vector<uint8_t>(100)}, {"EVDT", ev}}), false, true},
        {"EVDT of another size", ChunkRun({{"DECK", DeckBytes(kept)}, {"EVDT", std::vector<uint8_t>(8191)}}), false, true},
        {"OPT of another size", ChunkRun({{"OPT ", {1}}, {"DECK", DeckBytes(kept)}, {"EVDT", ev}}), true, false},
        {"last chunk cut short", cutInLastChunk, false, true},
        {"size past the end", sizePastEnd, false, true},
        {"no end id", ChunkRun({{"DECK", DeckBytes(kept)}, {"EVDT", ev}}, false), true, false},
        {"cut inside a chunk header", std::vector<uint8_t>(good.begin(), good.begin() + 6), false, true},
        {"empty", {}, false, true},
        {"garbage", std::vector<uint8_t>(5000, 0xA7), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A backup left by an earlier case would make the exists check below pass wrongly.
        fs::remove(folder.File("save.dat.bak"));
        WriteBytes(SavePath(), c.file);
        // Puts the speed back to 1.0, so the 2.0 loaded by the "whole" case can't leak into later
        // ones.
        Links::Install();
        UserDataInit();
        if (c.loads) {
            // Only a whole "OPT " hands its speed to the board.
            EXPECT_EQ(Links::speed, std::string(c.what) == "whole" ? 2.0f : 1.0f);
            EXPECT_EQ(g_UserData.nCurDeck, 2);
            EXPECT_STREQ(g_UserData.deck[2].szName, "Kept");
            EXPECT_EQ(Links::flags[0], 0x11);
        } else {
            EXPECT_STREQ(g_UserData.deck[0].szName, "デッキ");
            // Owned counts are indexed by card number minus one, so position 4 is card 5 with its
            // two starter copies.
            EXPECT_EQ(g_UserData.byOwnCard[4], 2);
        }
        EXPECT_EQ(fs::exists(folder.File("save.dat.bak")), c.backedUp);
        if (c.backedUp) {
            EXPECT_EQ(ReadBytes(folder.File("save.dat.bak")), c.file);
        }

        // Whatever was there, the file the start-up left loads now.
        const std::vector<uint8_t> expected = DeckBytes(g_UserData);
        g_UserData = USERDATA();
        ASSERT_EQ(LoadData(), 1);
        EXPECT_EQ(DeckBytes(g_UserData), expected);
    }
}

TEST_F(SaveDataTest, RepairKeepsTheChunksThatCanBeRead)
{
    const std::vector<uint8_t> extra = {1, 2, 3, 4, 5};
    const std::vector<uint8_t> file =
        ChunkRun({{"XTRA", extra}, {"DECK", std::vector<uint8_t>(12)}, {"EVDT", std::vector<uint8_t>(SAVE_EVDT_SIZE, 0x22)}});
    WriteBytes(SavePath(), file);
    Links::Remove();
    UserDataInit();
    // DECK has the wrong size, so it loses its old place after XTRA. The new DECK goes in front,
    // then the missing OPT goes in front of that. LDEI isn't added by a repair.
    EXPECT_EQ(ChunkIds(Saved()), (std::vector<std::string>{"OPT ", "DECK", "XTRA", "EVDT"}));
    uint8_t ev[SAVE_EVDT_SIZE];
    ASSERT_EQ(GlobalLoadPart(GLOBAL_SAVEID_EVDT, ev, SAVE_EVDT_SIZE), 1);
    // Without the event script's flags at hand the story in the file is kept.
    EXPECT_EQ(ev[0], 0x22);
}

TEST_F(SaveDataTest, LoadedValuesAreChecked)
{
    USERDATA user;
    std::vector<uint8_t> deck = DeckBytes(user);
    const auto putU32 = [&](size_t at, uint32_t v) { memcpy(&deck[at], &v, 4); };
    // There are nine decks, 0 to 8, so 9 is one too high and -1 too low. Both indexes must fall
    // back to 0.
    putU32(0, 9);
    putU32(4, uint32_t(-1));
    // A deck record is 617 bytes: a 17-byte name and 100 entries of 6 bytes. Filling all 17 bytes
    // forces the loader to cut the name to 16 characters and terminate it.
    memset(&deck[8], 'A', 17);                      // deck 0: no terminator
    memcpy(&deck[8 + 617], "AB\x83", 3);            // deck 1: a lead byte without its trail
    memcpy(&deck[8 + 2 * 617], "\x83\x66\x83", 4);  // deck 2: one character, then a dangling lead
    const std::vector<uint8_t> ev(SAVE_EVDT_SIZE);
    for (float speed : {0.0f, 3.0f, -1.0f, 8.0f}) {
        SCOPED_TRACE(speed);
        WriteBytes(SavePath(), ChunkRun({{"OPT ", OptBytes(speed, 1)}, {"DECK", deck}, {"EVDT", ev}}));
        // Starting from 2.0 shows that the load really sets 1.0 for a speed it rejects, rather
        // than leaving the old one alone.
        Links::speed = 2.0f;
        ASSERT_EQ(LoadData(), 1);
        EXPECT_EQ(Links::speed, 1.0f);
    }
    EXPECT_EQ(GlobalGetCurDeckIx(), 0);
    EXPECT_EQ(GlobalGetMainDeckIx(), 0);
    EXPECT_EQ(std::string(g_UserData.deck[0].szName), std::string(16, 'A'));
    EXPECT_STREQ(g_UserData.deck[1].szName, "AB");
    EXPECT_STREQ(g_UserData.deck[2].szName, "\x83\x66");
}

TEST_F(SaveDataTest, ASaveSurvivesACrashBeforeTheRename)
{
    UserDataInit();
    const std::vector<uint8_t> before = Saved();
    // What a crash between the temporary write and the rename leaves behind.
    WriteBytes(folder.File("save.dat.tmp"), std::vector<uint8_t>(before.begin(), before.begin() + 1000));
    g_UserData = USERDATA();
    ASSERT_EQ(LoadData(), 1);
    EXPECT_STREQ(g_UserData.deck[0].szName, "デッキ");
    // Loading must ignore the half-written temporary file and leave the real save as it was.
    EXPECT_EQ(Saved(), before);

    strcpy(g_UserData.deck[0].szName, "After");
    ASSERT_EQ(SaveData(), 1);
    // The next save has to get past the leftover file, and its own temporary must be gone once it
    // succeeds.
    EXPECT_FALSE(fs::exists(folder.File("save.dat.tmp")));
    g_UserData = USERDATA();
    ASSERT_EQ(LoadData(), 1);
    EXPECT_STREQ(g_UserData.deck[0].szName, "After");
}

// In "cut payload" five bytes go: the end id and one byte of BBBB. Its header then claims two
// bytes where one is left, so the chunk counts as absent. With duplicate ids, the first one wins.
TEST(SaveChunkTest, WalkStopsAtTheEndIdTheDataEndOrASizePastIt)
{
    const std::vector<uint8_t> ab = ChunkRun({{"AAAA", {1}}, {"BBBB", {2, 3}}});
    const struct {
        const char* what;
        std::vector<uint8_t> run;
        const char* id;
        bool found;
        uint32_t size;
    } cases[] = {
        {"first", ab, "AAAA", true, 1},
        {"second", ab, "BBBB", true, 2},
        {"absent", ab, "CCCC", false, 0},
        {"after the end id", ChunkRun({{"AAAA", {1}}}), "BBBB", false, 0},
        {"cut payload", std::vector<uint8_t>(ab.begin(), ab.end() - 5), "BBBB", false, 0},
        {"first of two", ChunkRun({{"AAAA", {1}}, {"AAAA", {2, 2}}}), "AAAA", true, 1},
        {"no end id", ChunkRun({{"AAAA", {1}}}, false), "AAAA", true, 1},
        {"empty", {}, "AAAA", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const uint8_t* payload = nullptr;
        uint32_t size = 0;
        char id[5];
        // Five bytes include the terminator, giving the array the same shape as the string
        // literals passed to SaveChunkId elsewhere.
        memcpy(id, c.id, 5);
        EXPECT_EQ(ChunkGetChunkStartAndSize(c.run, SaveChunkId(id), &payload, &size), c.found ? 1 : 0);
        if (c.found) {
            EXPECT_EQ(size, c.size);
        }
    }
}

TEST(SaveChunkTest, AddPutsTheChunkInFront)
{
    std::vector<uint8_t> run;
    const uint8_t a[] = {1};
    const uint8_t b[] = {2, 3};
    // Adding to an empty run must also write the end id. The second add then goes before AAAA and
    // keeps that single end id.
    ChunkAddChunkToVector(run, SaveChunkId("AAAA"), 1, a);
    EXPECT_EQ(run, ChunkRun({{"AAAA", {1}}}));
    ChunkAddChunkToVector(run, SaveChunkId("BBBB"), 2, b);
    EXPECT_EQ(run, ChunkRun({{"BBBB", {2, 3}}, {"AAAA", {1}}}));
}

TEST(SaveLayoutTest, UserDataBytesSitAtTheirOffsets)
{
    USERDATA user;
    user.nCurDeck = 1;
    user.nMainDeck = 2;
    strcpy(user.deck[8].szName, "Z");
    user.deck[8].entry[99] = {0x1234, 0x0002, 0x0003};
    user.byOwnCard[0] = 4;
    user.byOwnCard[16383] = 5;
    // The 0xEE fill exposes bytes the writer skips. The last three bytes must come out as zero, so
    // they have to be written too.
    std::vector<uint8_t> b(SAVE_DECK_SIZE, 0xEE);
    UserDataToBytes(user, b.data());
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[4], 2);
    // Two 4-byte indexes come before the decks, so deck 8 starts at 8 + 8 * 617 = 4944.
    const size_t deck8 = 8 + 8 * 617;
    EXPECT_EQ(b[deck8], 'Z');
    // 4944 + 17 + 99 * 6 = 5555. The last entry's six bytes end at 5561, exactly where the owned
    // counts begin.
    const size_t last = deck8 + 17 + 99 * 6;
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + last, b.begin() + last + 6), (std::vector<uint8_t>{0x34, 0x12, 2, 0, 3, 0}));
    EXPECT_EQ(b[5561], 4);
    EXPECT_EQ(b[5561 + 16383], 5);
    EXPECT_EQ(std::vector<uint8_t>(b.end() - 3, b.end()), std::vector<uint8_t>(3, 0));

    const uint8_t opt[SAVE_OPT_SIZE] = {0x00, 0x00, 0x80, 0x40, 1, 0, 0, 0};  // 4.0f, full screen
    OPTDATA o;
    OptDataFromBytes(opt, o);
    EXPECT_EQ(o.fSpeed, 4.0f);
    EXPECT_EQ(o.bFullScreen, 1);
}
