/*
 * Builds card sets from CSV tables and picture files by running the orvtool program, then loads
 * the results through the game's own pack and card-table functions, so both sides have to agree on
 * the layout. Each test gets a program folder for the output and a sibling folder for the sources.
 * The reading tests set the program folder, then call PackSetup and after it CardTableSetup. The
 * save test goes the other way: the game code writes a save file and the tool describes it.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Gloabel.h"
#include "card_fixture.h"
#include "memory.h"
#include "pack.h"
#include "packImage.h"
#include "plat_file.h"

namespace fs = std::filesystem;

namespace {

struct ToolResult {
    int status;
    std::string out;
};

// Runs the tool through a shell and returns its exit code with everything it printed; standard
// error is merged in, so refusal messages land in out too. The output is read to its end before
// pclose collects the status. A tool that did not exit normally gives -1, which matches none of
// the expected codes. args is pasted into a command line, so paths in it must hold no spaces.
ToolResult RunTool(const std::string& args)
{
    const char* build = getenv("ORV_BUILD_DIR");
    const std::string cmd = std::string(build ? build : "..") + "/tools/orvtool " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, got);
    const int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

std::string Utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// The stream is a temporary that closes at the end of the statement, so the text is on disk before
// the tool is started. Binary mode keeps the line ends as given.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class OrvtoolCardsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(g_Memory.Create(4 * 1024 * 1024), 0u);
        fs::create_directories(src + "/pics");
        // The three files have different lengths (3, 2 and 1 bytes), so an entry's size alone
        // tells which picture it came from. Picture 2 has no small version on purpose of the size
        // 0 check below.
        WriteBytes(src + "/pics/large0001.img", {1, 2, 3});
        WriteBytes(src + "/pics/small0001.img", {4, 5});
        WriteBytes(src + "/pics/large0002.img", {6});
    }
    // Tables and packs go before g_Memory, because pack buffers can live inside that heap.
    void TearDown() override
    {
        CardTableRelease();
        PackRelease();
        g_Memory.Release();
        fs::remove_all(src);
    }
    TempProgramFolder folder{"orvtool_cards"};
    // Must stay declared after folder, whose path its initialiser uses.
    std::string src = folder.Path() + "_src";
};

}  // namespace

TEST_F(OrvtoolCardsTest, CardBuildWritesFilesTheGameReads)
{
    // The byte order mark is a separate literal because a hex escape takes in all hex digits after
    // it, and the "ca" of cardNo would be read as part of \xBF. The quoted name holds a comma,
    // which must not start a new field.
    WriteText(src + "/set0.csv", "\xEF\xBB\xBF" "cardNo,category,kind,attack,faction,flags,iconMask1,name\n" +
                                     Utf8(u8"7,1,1,250,4,1,0x80000000,\"剣, 二\"\n") + "3,1,0,9,0,0,0,Three\n");
    // The columns stand in another order than in set 0, and both cards name picture 1, so a
    // picture may be shared. The last name is empty.
    WriteText(src + "/set1.csv", "category,cardNo,pictIx,name\n1,5,1,Five\n2,1,1,\n");
    ASSERT_EQ(RunTool("card-build " + folder.Path() + " 000 " + src + "/set0.csv " + src + "/pics").status, 0);
    ASSERT_EQ(RunTool("card-build " + folder.Path() + " 001 " + src + "/set1.csv " + src + "/pics").status, 0);

    PlatSetProgramFolder(folder.Path().c_str());
    ASSERT_EQ(PackSetup(), 1);
    ASSERT_EQ(CardTableSetup(), 1);
    ASSERT_EQ(GlobalGetCardNum(), 4);
    const CARDDATA* c = GlobalFindCard(7, 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->kind, 1);
    EXPECT_EQ(c->attack, 250);
    EXPECT_EQ(c->faction, 4);
    EXPECT_EQ(c->flags, 1u);
    EXPECT_EQ(c->iconMask1, 0x80000000u);
    // Set 0 has no pictIx column, so the row order numbers the pictures: card 7 stands first and
    // gets 1, card 3 gets 2.
    EXPECT_EQ(c->pictIx, 1);
    EXPECT_STREQ(c->name, "剣, 二");
    EXPECT_EQ(GlobalFindCard(3, 1)->pictIx, 2);
    EXPECT_STREQ(GlobalFindCard(1, 2)->name, "");
    EXPECT_EQ(GlobalFindCard(1, 2)->pictSet, 1);

    // Picture p of kind k is entry p + k x the set's card count.
    EXPECT_EQ(CardReadSize(0, 1, 0), 3u);
    // With 2 cards in the set, picture 1 is entry 1 (large) and entry 1 + 1 x 2 = 3 (small).
    // Picture 2 small would be entry 4, which stays at size 0.
    EXPECT_EQ(CardReadSize(0, 1, 1), 2u);
    EXPECT_EQ(CardReadSize(0, 2, 0), 1u);
    EXPECT_EQ(CardReadSize(0, 2, 1), 0u);
    uint8_t buf[2];
    ASSERT_EQ(CardReadPtr(0, 1, buf, nullptr, 1), 1);
    EXPECT_EQ(buf[0], 4);

    const ToolResult list = RunTool("card-list " + folder.Path());
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("cards: 4 (set 0: 2, set 1: 2)"), std::string::npos) << list.out;
    // The leading numbers fit an order by category and then card number over both sets: 3, 5, 7,
    // then card 1 of category 2. That puts card 7 at position 2 and card 3 at 0, although card 7
    // comes first in its CSV.
    EXPECT_NE(list.out.find("2\t7\t1\tbreak\t4\t0\t0\t0\t250\t0\t" + Utf8(u8"剣, 二")), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("0\t3\t1\tchara"), std::string::npos) << list.out;
}

TEST_F(OrvtoolCardsTest, CardBuildEncodesPngPictures)
{
    PackPicture picture;
    picture.width = 3;
    picture.height = 2;
    for (int i = 0; i < 3; i++) {
        picture.palette[i * 4 + 0] = uint8_t(10 * i);  // blue
        picture.palette[i * 4 + 2] = uint8_t(200 - i);  // red
    }
    picture.index = {0, 1, 2, 2, 1, 0};
    std::vector<uint8_t> block;
    ASSERT_EQ(PackImageEncode(picture, 128, block), 1);
    WriteBytes(src + "/picture.img", block);
    ASSERT_EQ(RunTool("image-decode " + src + "/picture.img " + src + "/pics/large0001.png").status, 0);
    // With the .img gone, the PNG is the one source left for picture 1, so card-build has to
    // encode it itself.
    fs::remove(src + "/pics/large0001.img");
    WriteText(src + "/set0.csv", "cardNo,category\n1,1\n");
    ASSERT_EQ(RunTool("card-build " + folder.Path() + " 000 " + src + "/set0.csv " + src + "/pics").status, 0);

    PlatSetProgramFolder(folder.Path().c_str());
    ASSERT_EQ(PackSetup(), 1);
    ASSERT_EQ(CardTableSetup(), 1);
    std::vector<uint8_t> entry(CardReadSize(0, 1, 0));
    ASSERT_EQ(CardReadPtr(0, 1, entry.data(), nullptr, 0), 1);
    PackPicture back;
    CDictDecoder decoder;
    ASSERT_EQ(PackImageDecode(entry.data(), entry.size(), back, decoder), 1);
    ASSERT_EQ(back.width, 3u);
    ASSERT_EQ(back.height, 2u);
    EXPECT_TRUE(back.alpha.empty());
    // The way through PNG may renumber the palette, so colours are compared through each picture's
    // own index rather than index by index.
    for (size_t i = 0; i < 6; i++) {
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(back.palette[back.index[i] * 4 + c], picture.palette[picture.index[i] * 4 + c]) << i;
    }
}

TEST_F(OrvtoolCardsTest, CardBuildRefusesBadTables)
{
    const struct {
        const char* what;
        const char* csv;
    } cases[] = {
        {"unknown column", "cardNo,category,power\n1,1,2\n"},
        {"no category column", "cardNo,name\n1,A\n"},
        {"column twice", "cardNo,category,cardNo\n1,1,1\n"},
        {"card number 0", "cardNo,category\n0,1\n"},
        {"category 3", "cardNo,category\n1,3\n"},
        {"faction 5", "cardNo,category,faction\n1,1,5\n"},
        {"attack 256", "cardNo,category,attack\n1,1,256\n"},
        {"negative", "cardNo,category,cost\n1,1,-1\n"},
        {"not a number", "cardNo,category,cost\n1,1,two\n"},
        {"same card twice", "cardNo,category\n4,1\n4,1\n"},
        {"picture index past the cards", "cardNo,category,pictIx\n1,1,2\n"},
        {"another set's pictures", "cardNo,category,pictSet\n1,1,1\n"},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        WriteText(src + "/bad.csv", c.csv);
        const ToolResult r = RunTool("card-build " + folder.Path() + " 000 " + src + "/bad.csv " + src + "/pics");
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.out;
        // Checked in every round, so a refused table must not leave even a partly written data
        // file.
        EXPECT_FALSE(fs::exists(folder.File("DAT/card000.dat"))) << c.what;
    }
    // Exit code 2 stands for a wrong command line (here a set number that is not accepted, then
    // missing arguments), while 1 above stands for input that was refused.
    EXPECT_EQ(RunTool("card-build " + folder.Path() + " 002 x y").status, 2);
    EXPECT_EQ(RunTool("card-build " + folder.Path()).status, 2);
}

TEST_F(OrvtoolCardsTest, SaveDumpShowsTheChunksAndTheirContents)
{
    InstallStarterCardTable();
    g_UserData = USERDATA();
    UserDataInit();
    // Flag n is bit n % 8 of byte n / 8: 0x20 is bit 5 of byte 12, so 12 x 8 + 5 = 101.
    const uint8_t flags[SAVE_EVDT_SIZE] = {0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20};  // flags 0 and 101
    ASSERT_EQ(GlobalSavePart(GLOBAL_SAVEID_EVDT, flags, SAVE_EVDT_SIZE), 1);

    const ToolResult r = RunTool("save-dump " + folder.File("save.dat"));
    EXPECT_EQ(r.status, 0) << r.out;
    // Each chunk has 8 bytes in front of its data, so the next one starts at offset + 8 + size:
    // 16408 + 8 + 21948 = 38364. Four more bytes follow the end at 46564. The tag number is its
    // four letters in little-endian order.
    for (const std::string& want : {
             std::string("save.dat: 46568 bytes"),
             std::string("chunk \"OPT \" (0x2054504F) at 0, size 8"),
             std::string("chunk \"LDEI\" (0x4945444C) at 16, size 16384"),
             std::string("chunk \"DECK\" (0x4B434544) at 16408, size 21948"),
             std::string("chunk \"EVDT\" (0x54445645) at 38364, size 8192"),
             std::string("end at 46564"),
             std::string("OPT : speed factor 1, full screen 1"),
             std::string("DECK: current deck 0, main deck 0"),
             "  deck 0 \"" + Utf8(u8"デッキ") + "\": 29 entries, 40 cards",
             std::string("    card 5 category 1 x2"),
             std::string("  owned: 29 card-table positions owned, 40 copies"),
             std::string("EVDT: 2 flags set\n  0 101\n"),
         })
        EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;

    std::vector<uint8_t> cut = ReadBytes(folder.File("save.dat"));
    // 20000 falls inside the DECK chunk, which runs from 16408 to 38364.
    cut.resize(20000);
    WriteBytes(folder.File("cut.dat"), cut);
    const ToolResult broken = RunTool("save-dump " + folder.File("cut.dat"));
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.out.find("broken: the chunk runs past the end of the data (20000)"), std::string::npos)
        << broken.out;
    EXPECT_EQ(RunTool("save-dump " + folder.File("none.dat")).status, 1);
    // g_UserData outlives the test, so it is put back to an empty state here. TearDown releases
    // the card table a second time, which must therefore be allowed.
    g_UserData = USERDATA();
    CardTableRelease();
}
