// orvtool data-check on the built sample data: it passes as built, and each
// kind of fault put into a copy of it is reported with its file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dataKey.h"
#include "memory.h"
#include "pack.h"
#include "packImage.h"
#include "plat_file.h"
#include "toolCommon.h"

namespace fs = std::filesystem;

namespace {

// Without the variable the path is empty and SampleDir() becomes the relative folder "game"; where
// no such folder holds the sample data, the tests skip.
fs::path BuildDir()
{
    const char* build = getenv("ORV_BUILD_DIR");
    return build ? fs::path(build) : fs::path();
}

// The sample data as built; the tests skip when this build made none.
fs::path SampleDir() { return BuildDir() / "game"; }
// The header of pack 00 stands for the whole of the sample data: when it is there, the rest is
// taken to be there too.
bool HaveSampleData() { return fs::exists(SampleDir() / "DAT" / "pack00.hed"); }

// A program folder whose files are hard links to the sample data's, so a case
// replaces only the file it breaks (after unlinking it) and copies nothing.
class FolderCopy {
public:
    // The copy lies under the build folder, next to the sample data, because hard links cannot
    // cross file systems. The name must differ between tests, since two copies of one name would
    // delete each other.
    explicit FolderCopy(const std::string& name) : m_dir(BuildDir() / "tests" / "dataCheck" / name)
    {
        // Clears what a run that was cut short may have left; creating a link over an existing
        // name would throw.
        fs::remove_all(m_dir);
        for (const char* sub : {"DAT", "SND"}) {
            fs::create_directories(m_dir / sub);
            for (const auto& e : fs::directory_iterator(SampleDir() / sub))
                fs::create_hard_link(e.path(), m_dir / sub / e.path().filename());
        }
    }
    // Deleting the copy removes names, not contents: the sample data's own links keep its files
    // alive.
    ~FolderCopy() { fs::remove_all(m_dir); }
    const fs::path& Dir() const { return m_dir; }

    void Write(const std::string& rel, const std::string& bytes) const
    {
        // The old name goes first. Opening the file in place would empty the contents it shares
        // with the sample data and spoil the tests that follow. Removing a name that does not
        // exist is no error, so new files can be written the same way.
        fs::remove(m_dir / rel);
        std::ofstream(m_dir / rel, std::ios::binary) << bytes;
    }
    // Writes text the way the game's keyed data files are stored: byte i is combined by exclusive
    // or with key byte i modulo the key's length. Doing the same again restores the text, which
    // EditForm relies on. The key must not be empty, as its length is the divisor.
    void WriteKeyed(const std::string& rel, std::string text) const
    {
        const std::string key = DataKeyGet();
        for (size_t i = 0; i < text.size(); i++) text[i] = static_cast<char>(text[i] ^ key[i % key.size()]);
        Write(rel, text);
    }
    void Remove(const std::string& rel) const { fs::remove(m_dir / rel); }
    // Entry e of pack 00 becomes a plain picture of w by h (opaque, or with alpha 0 everywhere).
    void ReplacePicture(int e, uint32_t w, uint32_t h, bool opaque) const
    {
        PackPicture picture;
        picture.width = w;
        picture.height = h;
        // One colour index for the whole picture; what the cases vary is the size and the alpha.
        picture.index.assign(size_t(w) * h, 1);
        picture.alpha.assign(size_t(w) * h, opaque ? 255 : 0);
        std::vector<uint8_t> bytes;
        ASSERT_EQ(PackImageEncode(picture, 128, bytes), 1);
        std::string hed = Read("DAT/pack00.hed"), dat = Read("DAT/pack00.dat");
        // A header row is 12 bytes and starts with the offset and the size of the entry's block.
        // The new block goes to the end of the data file, so the offset is the file's present
        // length and the other entries stay where they are.
        const uint32_t row[2] = {uint32_t(dat.size()), uint32_t(bytes.size())};
        // Guards the copy below against an entry past the end of the header. Entry 376, for
        // example, has its row at bytes 4512 to 4523, so the header must be at least 4524 bytes
        // long.
        ASSERT_LE(size_t(e + 1) * 12, hed.size());
        // Replaces the first 8 bytes of the row and leaves its last 4 as they were.
        memcpy(&hed[size_t(e) * 12], row, sizeof row);
        dat.append(bytes.begin(), bytes.end());
        Write("DAT/pack00.hed", hed);
        Write("DAT/pack00.dat", dat);
    }
    // The whole file as bytes. A file that cannot be opened gives an empty string, not an error,
    // so callers that need its contents must check for them.
    std::string Read(const std::string& rel) const
    {
        std::ifstream in(m_dir / rel, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    fs::path m_dir;
};

struct ToolRun {
    // The tool's exit code, or -1 when it could not be started or did not exit normally.
    int status;
    std::string output;
};

// Runs the tool through the shell and collects its standard output. Error output is not caught
// unless the arguments redirect it with 2>&1, and paths in the arguments must come quoted.
ToolRun RunOrvtool(const std::string& args)
{
    const std::string cmd = "'" + (BuildDir() / "tools" / "orvtool").string() + "' " + args;
    ToolRun run{0, ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {-1, ""};
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) run.output.append(buf, n);
    const int rc = pclose(p);
    // The value from pclose is a wait status, not an exit code. A tool killed by a signal becomes
    // -1, so a crash cannot pass for the exit code 1 that the fault tests expect.
    run.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return run;
}

ToolRun DataCheck(const fs::path& dir) { return RunOrvtool("data-check '" + dir.string() + "'"); }

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

fs::path RenderedCards() { return BuildDir() / "data" / "cards" / "001"; }

// The picture file in pack image layout encoded again in tiles of tileSize,
// written into the copy.
fs::path Retiled(const FolderCopy& f, const fs::path& picture, uint32_t tileSize)
{
    // Decodes the picture to pixels and encodes those again, so the size stays and the tile grid
    // alone changes: 280x400 takes 3x4 tiles of 128 but 5x7 tiles of 64.
    std::ifstream in(picture, std::ios::binary);
    const std::vector<uint8_t> block((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PackPicture decoded;
    const auto decoder = std::make_unique<CDictDecoder>();
    std::vector<uint8_t> retiled;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns one.
    EXPECT_TRUE(PackImageDecode(block.data(), block.size(), decoded, *decoder)) << picture;
    EXPECT_TRUE(PackImageEncode(decoded, tileSize, retiled));
    const fs::path out = f.Dir() / ("retiled_" + picture.filename().string());
    std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(retiled.data()), retiled.size());
    return out;
}

// Card set 001 built again into the copy, its picture file `replaced` taken from `by`.
void RebuildCardSet001(const FolderCopy& f, const std::string& replaced, const fs::path& by)
{
    // The tool takes a folder of pictures, so a folder of symbolic links is made that equals the
    // rendered one except for a single name.
    const fs::path pictures = f.Dir() / "pictures";
    fs::create_directories(pictures);
    for (const auto& e : fs::directory_iterator(RenderedCards())) {
        const std::string name = e.path().filename().string();
        // The link keeps the expected file name while its target may be another picture; this is
        // how a small picture gets into a large one's place. A relative target would be looked up
        // from the link's own folder, so the build folder must be given as an absolute path.
        fs::create_symlink(name == replaced ? by : e.path(), pictures / name);
    }
    const char* source = getenv("ORV_SOURCE_DIR");
    // Checked before the variable is made into a path, which must not be built from a null
    // pointer.
    ASSERT_NE(source, nullptr);
    const ToolRun run = RunOrvtool("card-build " + Quoted(f.Dir()) + " 001 " +
                                   Quoted(fs::path(source) / "data" / "cards" / "card001.csv") + " " + Quoted(pictures) + " 2>&1");
    // Ends this helper alone when it fails: the calling test goes on to its data check, but is
    // already marked as failed with the tool's message.
    ASSERT_EQ(run.status, 0) << run.output;
}

// The source file of pack 00's entry in the sample's entry list.
fs::path Pack00Source(size_t entry)
{
    std::ifstream list(BuildDir() / "data" / "pack00" / "pack.list");
    std::string line;
    // Line n of the list, counted from 0, describes entry n. Entry 1 therefore reads two lines and
    // keeps the second.
    for (size_t i = 0; i <= entry; ++i) std::getline(list, line);
    // What follows the tab is the path of the picture.
    return line.substr(line.find('\t') + 1);
}

// Pack 00 built again into the copy, its entry `entry` taken from `by`.
void RebuildPack00(const FolderCopy& f, size_t entry, const fs::path& by)
{
    std::ifstream list(BuildDir() / "data" / "pack00" / "pack.list");
    std::string text, line;
    // The replaced line keeps its part up to and including the tab, and with it the entry's name;
    // the path alone changes. The other lines are copied as they are, since an entry's number is
    // its position in the list.
    for (size_t i = 0; std::getline(list, line); ++i)
        text += (i == entry ? line.substr(0, line.find('\t') + 1) + by.string() : line) + "\n";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the tool reads it.
    std::ofstream(f.Dir() / "pack.list") << text;
    const ToolRun run = RunOrvtool("pack-build " + Quoted(f.Dir()) + " 00 " + Quoted(f.Dir() / "pack.list") + " 2>&1");
    ASSERT_EQ(run.status, 0) << run.output;
}

// A deck file of the sample's shape: the cards, the ace rows, the faction.
std::string Deck(const std::vector<std::string>& cardRows, const std::string& ace, const std::string& faction)
{
    std::string text;
    for (const std::string& row : cardRows) text += row + "\r\n";
    return text + "0,0,0\r\nエースブレイク\r\n" + ace + "\r\n0,0\r\nメイン勢力," + faction + "\r\n";
}

// A yes/no form of one's own: the id table's five objects on pack 00's pictures.
std::string YesNoForm(const std::string& extraBack = "", const std::string& noName = "BTN_no",
                      const std::string& noActive = "win_next_on.bmp", int left = 220)
{
    return "object Form_yesnowindow: TForm\r\n  Left = " + std::to_string(left) +
           "\r\n  Top = 200\r\n  Width = 360\r\n  Height = 200\r\n  Position = poScreenCenter\r\n"
           "  object PNL_yesnoback: TGrPanel\r\n    Left = 0\r\n    Top = 0\r\n    Width = 360\r\n    Height = 200\r\n"
           "    NameGr = 'cardbgsmall.bmp'\r\n" + extraBack + "  end\r\n"
           "  object TXT_yesnoq: TSimpleLabel\r\n    Left = 20\r\n    Top = 24\r\n    Width = 320\r\n    Height = 100\r\n"
           "    Caption = 'デッキを保存しますか？'\r\n  end\r\n"
           "  object BTN_yes: TGrSButton\r\n    Left = 40\r\n    Top = 144\r\n    Width = 64\r\n    Height = 24\r\n"
           "    NameNormalGr = 'win_ok.bmp'\r\n    NameActiveGr = 'win_ok_on.bmp'\r\n  end\r\n"
           "  object " + noName + ": TGrSButton\r\n    Left = 200\r\n    Top = 144\r\n    Width = 64\r\n    Height = 24\r\n"
           "    NameNormalGr = 'win_next.bmp'\r\n    NameActiveGr = '" + noActive + "'\r\n  end\r\nend\r\n";
}

// A deck name edit of one's own, its own lines given.
std::string DeckNameForm(const std::string& editLines, int height = 20)
{
    return "object Form_deckchoice: TForm\r\n  Left = 0\r\n  Top = 0\r\n  Width = 800\r\n  Height = 600\r\n"
           "  Position = poDesigned\r\n"
           "  object EDT_name: TGrEdit\r\n    Left = 300\r\n    Top = 100\r\n    Width = 160\r\n    Height = " +
           std::to_string(height) + "\r\n" + editLines + "  end\r\nend\r\n";
}

// The sample's balloon form with one change: from marks the text replaced.
// The keyed form file with its first from replaced by to.
void EditForm(const FolderCopy& f, const std::string& file, const std::string& from, const std::string& to)
{
    std::string text = f.Read(file);
    const std::string key = DataKeyGet();
    // Undoes the key: the same operation that WriteKeyed applies, with the key starting at the
    // file's first byte.
    for (size_t i = 0; i < text.size(); i++) text[i] = static_cast<char>(text[i] ^ key[i % key.size()]);
    const size_t at = text.find(from);
    // Stops here if the sample's form no longer contains the text. Without the check, replace
    // would throw on a position that does not exist, and the report would not say which text was
    // missing.
    ASSERT_NE(at, std::string::npos) << from;
    f.WriteKeyed(file, text.replace(at, from.size(), to));
}

void EditBalloon(const FolderCopy& f, const std::string& from, const std::string& to)
{
    EditForm(f, "DAT/chrMsg.dfd", from, to);
}

void EditMap(const FolderCopy& f, const std::string& from, const std::string& to)
{
    // The first match is the one replaced, so a value that may occur more than once is given with
    // its neighbour on the next line. Such a text must match the form's line breaks and
    // indentation exactly.
    EditForm(f, "DAT/worldselect.dfd", from, to);
}

TEST(DataCheck, TheSampleDataPasses)
{
    if (!HaveSampleData()) GTEST_SKIP() << "no sample data in this build";
    const ToolRun run = DataCheck(SampleDir());
    // The tool's output is the message of the first check, so a failure shows which report came
    // up. The second check demands silence as well as exit code 0.
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");
}

// Ten cards of 4 copies from the first opponent's faction: 40 cards.
std::vector<std::string> FortyCards()
{
    std::vector<std::string> rows;
    // A row is card number, category and number of copies. Cards 3 and 14 are left out, and the
    // cases below use that: 3 as an ace outside the deck, 14 as the card too many.
    for (int no : {2, 4, 5, 6, 8, 9, 10, 11, 12, 13}) rows.push_back(std::to_string(no) + ",1,4");
    return rows;
}

// One fault and the report it must lead to. The name also becomes the test's name and the
// folder's, so it must be unique and made of letters and digits. The function is a plain pointer,
// so the lambdas cannot capture anything.
struct FaultCase {
    const char* name;
    void (*breakIt)(const FolderCopy& folder);
    const char* expected;
};

const FaultCase kFaults[] = {
    {"deck41",
     [](const FolderCopy& f) {
         std::vector<std::string> rows = FortyCards();
         // One copy more: 10 times 4 plus 1 makes 41. The ace and the faction are valid, so the
         // count is what is wrong.
         rows.push_back("14,1,1");
         f.WriteKeyed("DAT/cpudeck01.dat", Deck(rows, "2,1", "V.R.X."));
     },
     "DAT/cpudeck01.dat: the deck holds 41 cards, not 40"},
    {"aceOutside", [](const FolderCopy& f) { f.WriteKeyed("DAT/cpudeck01.dat", Deck(FortyCards(), "3,1", "V.R.X.")); },
     "DAT/cpudeck01.dat:13: ace 3 is not one of the deck's cards"},
    {"noFaction", [](const FolderCopy& f) { f.WriteKeyed("DAT/cpudeck01.dat", Deck(FortyCards(), "2,1", "Nowhere")); },
     "DAT/cpudeck01.dat:15: no main faction"},
    {"unkeyed", [](const FolderCopy& f) { f.Write("DAT/cpudeck02.dat", "2,1,4\r\n"); },
     "DAT/cpudeck02.dat: does not decode to text with the data-file key"},
    {"unknownCard", [](const FolderCopy& f) { f.Write("DAT/cardget.csv", "x,0c,0c,0c,0c,0c,LB999\r\n"); },
     "DAT/cardget.csv:1: 'LB999' is not a card of the card table"},
    {"missingKey", [](const FolderCopy& f) { f.Write("DAT/cpuThWeight.csv", "CPUINFL_EXIST_GUARD,95\r\n"); },
     "DAT/cpuThWeight.csv: key CPUMAIN_AGGLATK_RANDOM_TO_ATK is missing"},
    {"badPercent", [](const FolderCopy& f) { f.Write("DAT/cpuThWeight.csv", "CPUINFL_EXIST_GUARD,lots\r\n"); },
     "DAT/cpuThWeight.csv:1: percent 'lots' is not 0 to 100"},
    {"staffPicture", [](const FolderCopy& f) { f.Write("DAT/staff.dat", "5\r\n10\r\n15\r\n20\r\n25\r\n30\r\n35\r\n"); },
     "DAT/staff.dat:7: image staff_06.bmp is in no pack"},
    {"illustrator", [](const FolderCopy& f) { f.Write("DAT/iln001.csv", "1,5,someone\r\n"); },
     "DAT/iln001.csv:1: card 5 has its pictures in set 0"},
    {"formName", [](const FolderCopy& f) { f.WriteKeyed("DAT/yesnowindow.dfd", YesNoForm("", "BTN_nope")); },
     "DAT/yesnowindow.dfd:29: Form_yesnowindow_BTN_nope is not in the object-id table"},
    {"formRowMissing", [](const FolderCopy& f) { f.WriteKeyed("DAT/yesnowindow.dfd", YesNoForm("", "BTN_nope")); },
     "DAT/yesnowindow.dfd: object-id row Form_yesnowindow_BTN_no has no object in the form"},
    {"formPicture", [](const FolderCopy& f) { f.WriteKeyed("DAT/yesnowindow.dfd", YesNoForm("", "BTN_no", "win_nxt.bmp")); },
     "DAT/yesnowindow.dfd:29: picture win_nxt.bmp (NameActiveGr) is not found"},
    {"formOutside", [](const FolderCopy& f) { f.WriteKeyed("DAT/yesnowindow.dfd", YesNoForm("", "BTN_no", "win_next_on.bmp", 600)); },
     "DAT/yesnowindow.dfd:1: Form_yesnowindow_Form_yesnowindow lies outside 800 by 600 (600, 200, 960, 400)"},
    {"formLoad", [](const FolderCopy& f) { f.WriteKeyed("DAT/yesnowindow.dfd", YesNoForm("    NameGr = 'x.bmp'\r\n")); },
     "DAT/yesnowindow.dfd:7: does not load: PROPERTYNUM"},
    {"formTwice",
     [](const FolderCopy& f) {
         // Two files, each a good form by itself, with one form name between them.
         f.WriteKeyed("DAT/yesnowindow.dfd", YesNoForm());
         f.WriteKeyed("DAT/yesno2.dfd", YesNoForm());
     },
     "DAT/yesnowindow.dfd:1: form Form_yesnowindow is also in DAT/yesno2.dfd"},
    {"formLostLine",
     [](const FolderCopy& f) {
         std::string text = YesNoForm();
         text.insert(text.find("    Top = 0"), "    Caption = 'lost'\r\n");
         f.WriteKeyed("DAT/yesnowindow.dfd", text);
     },
     "DAT/yesnowindow.dfd:9: line before the fourth common property is not read"},
    {"formNotAButton",
     [](const FolderCopy& f) {
         std::string text = YesNoForm();
         // The first match is the object line, and both names are 13 characters long. The type
         // stays TGrPanel, so the name alone claims a button.
         text.replace(text.find("PNL_yesnoback"), 13, "BTN_yesnoback");
         f.WriteKeyed("DAT/yesnowindow.dfd", text);
     },
     "DAT/yesnowindow.dfd:7: Form_yesnowindow_BTN_yesnoback is named BTN_ but is no two-state button"},
    {"formTwoChecked",
     [](const FolderCopy& f) {
         std::string text = YesNoForm();
         for (size_t at = 0; (at = text.find("    NameNormalGr", at)) != std::string::npos; at += 40)
             text.insert(at, "    GroupIx = 1\r\n    Checked = True\r\n");
         f.WriteKeyed("DAT/yesnowindow.dfd", text);
     },
     "DAT/yesnowindow.dfd:31: group 1 has two Checked buttons"},
    {"formBlackLabel",
     [](const FolderCopy& f) {
         std::string text = YesNoForm();
         text.insert(text.find("    Caption"), "    CRed = 0\r\n    CGreen = 0\r\n    CBlue = 0\r\n");
         f.WriteKeyed("DAT/yesnowindow.dfd", text);
     },
     "DAT/yesnowindow.dfd:14: Form_yesnowindow_TXT_yesnoq is black, which draws as transparent"},
    {"editFontSize", [](const FolderCopy& f) { f.WriteKeyed("DAT/deckname.dfd", DeckNameForm("    FontSize = s16\r\n")); },
     "DAT/deckname.dfd:7: Form_deckchoice_EDT_name has FontSize s16, none of s12, s15 and s20, so it draws at 20"},
    {"editFontType", [](const FolderCopy& f) { f.WriteKeyed("DAT/deckname.dfd", DeckNameForm("    FontType = FBold\r\n")); },
     "DAT/deckname.dfd:7: Form_deckchoice_EDT_name has FontType FBold, neither FNormal nor FChrMsg, which is not taken"},
    {"editLineNum", [](const FolderCopy& f) { f.WriteKeyed("DAT/deckname.dfd", DeckNameForm("    LineNum = 6\r\n", 200)); },
     "DAT/deckname.dfd:7: Form_deckchoice_EDT_name has LineNum 6, not one of 1 to 5, which is not taken"},
    {"editLinesBelow", [](const FolderCopy& f) { f.WriteKeyed("DAT/deckname.dfd", DeckNameForm("    LineNum = 2\r\n")); },
     "DAT/deckname.dfd:7: Form_deckchoice_EDT_name takes 2 lines of 20 pixels but is 20 high"},
    {"balloonPieceMissing",
     [](const FolderCopy& f) { EditBalloon(f, "PNL_frame_blu_7: TGrPanel", "PNL_frame_blu_4: TGrPanel"); },
     "DAT/chrMsg.dfd: frame blu has no piece 7, so it draws nothing"},
    {"balloonCornerWidth",
     [](const FolderCopy& f) { EditBalloon(f, "'frm_gld_6.bmp'", "'msgcard00.bmp'"); },
     "frame gld: piece 6 is 20 wide, piece 0 16"},
    {"barWithoutIncrease",
     [](const FolderCopy& f) {
         std::string text = YesNoForm();
         // The last "end" closes the form itself; inserting before it makes the bar the form's
         // last child.
         text.insert(text.rfind("end"), "  object BAR_x: TGrScrollBar\r\n    Left = 0\r\n    Top = 0\r\n    Width = 16\r\n"
                                        "    Height = 100\r\n    NameCursor1 = 'sbar_cur1.bmp'\r\n  end\r\n");
         f.WriteKeyed("DAT/yesnowindow.dfd", text);
     },
     "Form_yesnowindow_BAR_x names no increase image (NameIncreaseGr), so its track is empty"},
    {"smallPictureAsLarge",
     [](const FolderCopy& f) { RebuildCardSet001(f, "large0001.img", RenderedCards() / "small0001.img"); },
     "DAT/card001.dat: entry 1 (card 231, picture 0) is 70x100, the large picture is 280x400"},
    {"outlineOffGrid", [](const FolderCopy& f) { RebuildPack00(f, 1, Retiled(f, Pack00Source(1), 64)); },
     "DAT/pack00: entry 1 (outline of card picture 1) is 70x100 in tiles of 64 (2x2), none of its 260 pictures is: "
     "the first, DAT/card000.dat entry 231, is 70x100 in tiles of 128 (1x1)"},
    {"pictureOffGrid",
     [](const FolderCopy& f) { RebuildCardSet001(f, "large0002.img", Retiled(f, RenderedCards() / "large0002.img", 64)); },
     "DAT/card001.dat: entry 2 (card 232, picture 0) is 280x400 in tiles of 64 (5x7), its outline (DAT/pack00 entry 0) "
     "280x400 in tiles of 128 (3x4)"},
    {"effect", [](const FolderCopy& f) { f.Remove("SND/orv_003.wav"); }, "SND/orv_003.wav: is missing"},
    {"eventLabel",
     [](const FolderCopy& f) { f.Write("DAT/event.csv", "NPCID 001\r\nEVT001,GOTO EVT009\r\n"); },
     "DAT/event.csv:2: column 2: no label EVT009"},
    {"eventMode",
     [](const FolderCopy& f) {
         f.Write("DAT/event.csv", "NPCID 001\r\nEVT001,TALK START 00 x 001\r\n,VOICE 1001\r\n");
     },
     "DAT/event.csv:3: column 2: VOICE is not allowed in a TALK block"},
    {"eventFalseWay",
     [](const FolderCopy& f) {
         f.Write("DAT/event.csv", "NPCID 001,,EVT900,FLAG ON 300\r\n,,,EVENTEND\r\nEVT001,JUDGE\r\n,FLAG ON 300\r\n"
                                  ",TRUE EVT900\r\n,FALSE NONE\r\n,FLAG ON 301\r\n");
     },
     "DAT/event.csv:7: column 2: the event runs off the end of the table"},
    {"eventNeverSet",
     [](const FolderCopy& f) {
         // The FLAG ON 300 below JUDGE is the condition being tested and sets nothing, so the
         // table has no cell that could make it true.
         f.Write("DAT/event.csv", "NPCID 001\r\nEVT001,JUDGE\r\n,FLAG ON 300\r\n,TRUE NONE\r\n,FALSE NONE\r\n"
                                  ",EVENTEND\r\n");
     },
     "DAT/event.csv:3: column 2: flag 300 is tested but no FLAG ON sets it"},
    {"eventSound",
     [](const FolderCopy& f) { f.Write("DAT/event.csv", "NPCID 001\r\nEVT001,VOICE 1077\r\n,SE 3\r\n,EVENTEND\r\n"); },
     "DAT/event.csv:2: column 2: voice 1077: SND/jin_77.wav is missing"},
    {"eventLongMessage",
     [](const FolderCopy& f) {
         // Three $n marks break the message into four lines. In the file the quotation marks are
         // tripled, because a quoted cell writes a quotation mark of its own as two.
         f.Write("DAT/event.csv", "NPCID 001\r\nEVT001,TALK START 00 x 001\r\n,\"\"\"a$nb$nc$nd\"\"\"\r\n,TALK END\r\n"
                                  ",EVENTEND \r\n");
     },
     "DAT/event.csv:3: column 2: the message has 4 lines, the balloon shows 3"},
    {"eventFace",
     [](const FolderCopy& f) {
         // The picture's name is made from speaker and face: speaker 001 with face 09 asks for
         // PNL_001_09.bmp.
         f.Write("DAT/event.csv", "NPCID 001\r\nEVT001,TALK START 09 x 001\r\n,\"\"\"hi\"\"\"\r\n,TALK END\r\n"
                                  ",EVENTEND\r\n");
     },
     "DAT/event.csv:2: column 2: face 09 of speaker 001: PNL_001_09.bmp is in no pack"},
    {"eventSpeaker",
     [](const FolderCopy& f) {
         // The face number is the 00 that the other cases use without a report, so what stands out
         // here is the speaker.
         f.Write("DAT/event.csv", "NPCID 001\r\nEVT001,TALK START 00 x 006\r\n,\"\"\"hi\"\"\"\r\n,TALK END\r\n"
                                  ",EVENTEND\r\n");
     },
     "DAT/event.csv:2: column 2: speaker 006 has no picture panel or name plate on the talk form"},
    {"eventEffect",
     [](const FolderCopy& f) { f.Write("DAT/event.csv", "NPCID 001\r\nEVT001,EFFECT 003 01\r\n,EVENTEND\r\n"); },
     "DAT/event.csv:2: column 2: effect 003 01 names no animation of the talk form"},
    {"eventTalkForm", [](const FolderCopy& f) { f.Remove("DAT/talk2.dfd"); },
     "DAT/event.csv: the talk form DAT/talk2.dfd cannot be read"},
    {"eventDeck", [](const FolderCopy& f) { f.Remove("DAT/cpudeck03.dat"); },
     "DAT/event.csv: NPC 3: its deck DAT/cpudeck03.dat is missing"},
    {"eventMissing", [](const FolderCopy& f) { f.Remove("DAT/event.csv"); }, "DAT/event.csv: cannot be read"},
    {"mapSeenFlag", [](const FolderCopy& f) { EditMap(f, "'112'\n      '132')", "'112'\n      '32')"); },
     "DAT/worldselect.dfd:21: BTN_sch_character1's seen flag 32 is no story flag (100 to 65535)"},
    {"mapNoSeenFlag", [](const FolderCopy& f) { EditMap(f, "'112'\n      '132')", "'112')"); },
     "DAT/worldselect.dfd:21: BTN_sch_character1 has no seen flag (GameParam item 2): the map hides it"},
    {"mapConditionNeverSet", [](const FolderCopy& f) { EditMap(f, "'113'", "'199'"); },
     "DAT/worldselect.dfd:40: the icon's condition tests flag 199, which no FLAG ON sets: the icon never shows"},
    {"mapIconForNobody", [](const FolderCopy& f) { EditMap(f, "'4'\n      '114'", "'9'\n      '114'"); },
     "DAT/worldselect.dfd:59: BTN_sch_character3 is NPC 9, whom no portrait shows: its click shows nothing"},
    {"mapPortraitWithoutNpc", [](const FolderCopy& f) { EditMap(f, "'2')", "'0')"); },
     "DAT/event.csv:2: column 1: NPC 2 has no portrait on the map, so its event never runs"},
    {"mapPortraitWithoutPictures", [](const FolderCopy& f) { EditMap(f, "'5')", "'6')"); },
     "DAT/event.csv: NPC 6: its picture chimei006.bmp is in no pack"},
    {"mapMissing", [](const FolderCopy& f) { f.Remove("DAT/worldselect.dfd"); },
     "DAT/worldselect.dfd: the map cannot be read; every NPCID's event is checked instead"},
    {"tallArrow", [](const FolderCopy& f) { f.ReplacePicture(376, 24, 48, true); },
     "DAT/pack00: entry 376 (arrow) is 24x48, the screen draws it at 24x24"},
    {"narrowPanel", [](const FolderCopy& f) { f.ReplacePicture(210, 132, 242, true); },
     "DAT/pack00: entry 210 (phase panel (its half is the click rectangle of the panel out)) is 132x242"},
    {"opaquePiece", [](const FolderCopy& f) { f.ReplacePicture(518, 8, 8, true); },
     "DAT/pack00: entry 518 (window frame piece) is not clear inside: alpha 255 at (0, 7)"},
    {"brokenWave",
     [](const FolderCopy& f) { f.Write("SND/jin_02.wav", std::string("RIFF\x40\0\0\0WAVEdata\x40\0\0\0", 20)); },
     "SND/jin_02.wav: chunk at 12 runs past the end"},
};

// GoogleTest finds this by the parameter's type, so it must stay in the same namespace as
// FaultCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class DataCheckFault : public testing::TestWithParam<FaultCase> {};

TEST_P(DataCheckFault, IsReportedWithItsFile)
{
    if (!HaveSampleData()) GTEST_SKIP() << "no sample data in this build";
    const FaultCase& c = GetParam();
    const FolderCopy folder(c.name);
    // A fatal assertion inside the function does not stop this test; the check then runs on a
    // folder whose fault may not be in place, but the test is already marked as failed.
    c.breakIt(folder);
    const ToolRun run = DataCheck(folder.Dir());
    EXPECT_EQ(run.status, 1);
    // Searches for the report instead of comparing the whole output, since one fault can lead to
    // several: a misspelt button name gives both an unknown object and a table row without an
    // object, and two cases look for one each.
    EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Faults, DataCheckFault, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// What a new user does with the README: a form of one's own keyed into a
// copy of the game, checked, then looked at with the pointer on a button.
TEST(DataCheck, AFormOfOnesOwnPassesAndShowsAsLaidOut)
{
    if (!HaveSampleData()) GTEST_SKIP() << "no sample data in this build";
    const FolderCopy folder("ownForm");
    folder.WriteKeyed("DAT/yesnowindow.dfd", YesNoForm());
    const ToolRun run = DataCheck(folder.Dir());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");

    // The command ends inside an open quotation mark: each call below adds its picture's path and
    // the closing mark.
    const std::string tool = "'" + (BuildDir() / "tools" / "orvtool").string() + "' form-shot '" +
                             folder.Dir().string() + "' yesnowindow '";
    const fs::path plain = folder.Dir() / "plain.png", lit = folder.Dir() / "lit.png";
    ASSERT_EQ(std::system((tool + plain.string() + "'").c_str()), 0);
    // The pointer is inside the "no" button, whose corner is at 220 + 200 = 420 and 200 + 144 =
    // 344 on the screen.
    ASSERT_EQ(std::system((tool + lit.string() + "' --pointer 470,364 --frames 4").c_str()), 0);
    struct Shot {
        uint32_t w = 0, h = 0;
        std::vector<uint8_t> rgba;
        // Pixels are four bytes each, red first, in rows from the top: (426, 348) at a width of
        // 800 starts at byte (348 * 800 + 426) * 4 = 1115304. The coordinates are not checked, so
        // the picture's size must be asserted first.
        int Red(int x, int y) const { return rgba[(size_t(y) * w + size_t(x)) * 4]; }
        // Looks for one bright pixel in the rectangle, whose right and lower edges are excluded.
        // Red and blue above 220 together rule out colours that are strong in just one of them.
        bool AnyWhite(int x0, int y0, int x1, int y1) const
        {
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    if (rgba[(size_t(y) * w + size_t(x)) * 4] > 220 && rgba[(size_t(y) * w + size_t(x)) * 4 + 2] > 220)
                        return true;
            return false;
        }
    } a, b;
    std::vector<uint8_t> bytes;
    // The file must be read before its bytes are decoded, which the left-to-right order of &&
    // ensures. The second picture uses the same buffer again.
    ASSERT_TRUE(ToolReadFile(plain.string(), bytes) && ToolReadPng(bytes, a.w, a.h, a.rgba));
    ASSERT_TRUE(ToolReadFile(lit.string(), bytes) && ToolReadPng(bytes, b.w, b.h, b.rgba));
    ASSERT_EQ(a.w, 800u);
    ASSERT_EQ(a.h, 600u);
    EXPECT_EQ(a.Red(100, 100), 0) << "nothing outside the form";
    // The label starts at 220 + 20 = 240 and 200 + 24 = 224 and is 320 wide, to 560; the rows
    // searched are the top 22 of its 100.
    EXPECT_TRUE(a.AnyWhite(240, 224, 560, 246)) << "the question in white";
    // Inside the "no" button (420, 344 to 484, 368), near its top edge.
    EXPECT_LT(a.Red(426, 348), 140) << "the button at rest";
    EXPECT_GT(b.Red(426, 348), 200) << "the button lit under the pointer";
    // The same place inside the "yes" button, which starts at 220 + 40 = 260: 6 pixels in and 4
    // down.
    EXPECT_LT(b.Red(266, 348), 140) << "the other button stays at rest";
}

TEST(DataCheck, KeepsTheTutorialsScriptedPlaysPossible)
{
    if (!HaveSampleData()) GTEST_SKIP() << "no sample data in this build";
    const char* source = getenv("ORV_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const struct {
        const char* name;
        // The comma belongs to the match: "26," at the start of a line fits card 26 but neither
        // 260 nor 126.
        const char* row;  // the card's row, by its leading "number,"
        bool recategorise;  // the row moves to category 2; else its endurance becomes 6
        const char* report;
    } cases[] = {
        // Card 26, the guard that card 209 must destroy, made too tough for it.
        {"guard", "26,", false, "tutorial: card 209 destroys the guard 26 and survives it"},
        // Card 145 lies only in the CPU's fixed deck, which reads category 1.
        {"deck", "145,", true, "the tutorial's card 145 is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ifstream in(fs::path(source) / "data" / "cards" / "card000.csv");
        std::string csv, line;
        while (std::getline(in, line)) {
            if (line.rfind(c.row, 0) == 0 && c.recategorise) {
                // Replaces everything before the second comma, that is the number and the
                // category: "145,1" becomes "145,2" and the rest of the row stays.
                line.replace(0, line.find(',', line.find(',') + 1), std::string(c.row) + "2");
            } else if (line.rfind(c.row, 0) == 0) {
                // cardNo,category,pictSet,pictIx,kind,mental,attack,endurance,...
                size_t at = 0;
                // Each round moves to the start of the next field, so after seven commas the
                // position is at the eighth, the endurance.
                for (int comma = 0; comma < 7; ++comma) at = line.find(',', at) + 1;
                line.replace(at, line.find(',', at) - at, "6");
            }
            // getline drops the line feed, which is put back here. Rows that match no case go
            // through unchanged.
            csv += line + "\n";
        }
        const FolderCopy folder(std::string("tutorial_") + c.name);
        folder.Write("card000.csv", csv);
        const std::string build = "'" + (BuildDir() / "tools" / "orvtool").string() + "' card-build '" +
                                  folder.Dir().string() + "' 000 '" + (folder.Dir() / "card000.csv").string() + "' '" +
                                  (BuildDir() / "data" / "cards" / "000").string() + "' >/dev/null";
        // The set must build without an error: the changed card is well formed by itself, and the
        // fault shows only when the data check holds it against the tutorial's plays.
        ASSERT_EQ(std::system(build.c_str()), 0);
        const ToolRun run = DataCheck(folder.Dir());
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find(c.report), std::string::npos) << run.output;
    }
}

TEST(SampleData, CardPngWritesBothPicturesWithTheirOutlinesAlpha)
{
    if (!HaveSampleData()) GTEST_SKIP() << "no sample data in this build";
    const fs::path out = BuildDir() / "tests" / "dataCheck" / "cardpng";
    fs::remove_all(out);
    fs::create_directories(out);
    // Card 209 lies in set 0, card 232 in set 1.
    for (const char* card : {"209", "232"}) {
        // The last argument is the beginning of the file names, to which the tool adds the
        // picture's number and kind, as in 209_0_large.png.
        const ToolRun run = RunOrvtool("card-png " + Quoted(SampleDir()) + " " + card + " " + Quoted(out / card) + " 2>&1");
        ASSERT_EQ(run.status, 0) << run.output;
        const struct {
            const char* file;
            uint32_t width, height;
        } pictures[] = {{"_0_large.png", 280, 400}, {"_1_small.png", 70, 100}};
        for (const auto& p : pictures) {
            const fs::path png = out / (std::string(card) + p.file), img = out / "again.img";
            // The picture is encoded back into the pack format so that the decoder used for the
            // game's data can show its size and alpha. One image file serves for each round and is
            // overwritten.
            ASSERT_EQ(RunOrvtool("image-encode " + Quoted(png) + " " + Quoted(img)).status, 0) << png;
            std::ifstream in(img, std::ios::binary);
            const std::vector<uint8_t> block((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            PackPicture picture;
            const auto decoder = std::make_unique<CDictDecoder>();
            ASSERT_TRUE(PackImageDecode(block.data(), block.size(), picture, *decoder)) << png;
            EXPECT_EQ(picture.width, p.width) << png;
            EXPECT_EQ(picture.height, p.height) << png;
            // A picture without transparency may come back with no alpha at all, so the length is
            // asserted before the two pixels below are read.
            ASSERT_EQ(picture.alpha.size(), size_t(p.width) * p.height) << png << ": the corners are cut";
            EXPECT_EQ(picture.alpha[0], 0) << png;
            // The pixel in the middle: for 70x100 that is index 70 * 50 + 35 = 3535.
            EXPECT_EQ(picture.alpha[p.width * (p.height / 2) + p.width / 2], 255) << png;
        }
    }
    // A card number that does not exist ends the tool with exit code 1; its message is thrown
    // away.
    EXPECT_EQ(RunOrvtool("card-png " + Quoted(SampleDir()) + " 9999 " + Quoted(out / "none") + " 2>/dev/null").status, 1);
    fs::remove_all(out);
}

TEST(SampleData, CardOutlinesAreAlphaByColourIndex)
{
    if (!HaveSampleData()) GTEST_SKIP() << "no sample data in this build";
    // The card textures take each outline pixel's colour index as alpha: the
    // rounded corners must be 0 and the inside 255.
    PlatSetProgramFolder(SampleDir().c_str());
    // The game's memory is set up before the packs are loaded, and the two are released in the
    // opposite order at the end.
    ASSERT_TRUE(g_Memory.Create(32 * 1024 * 1024));
    ASSERT_TRUE(PackLoadHeaders());
    // Entry 0 is the outline of the large card picture, entry 1 that of the small one.
    for (int entry : {0, 1}) {
        uint8_t* block = nullptr;
        uint32_t size = 0;
        ASSERT_TRUE(PackLoadEntry(entry, &block, &size, 0));
        PackPicture picture;
        CDictDecoder decoder;
        ASSERT_TRUE(PackImageDecode(block, size, picture, decoder));
        // The loaded block belongs to the caller. The decoded picture has buffers of its own, so
        // the block can go before the pixels are checked.
        free(block);
        // An outline has no alpha plane: its shape lies in the colour indices themselves, which
        // the next checks read at the first corner, the last corner and the middle.
        EXPECT_TRUE(picture.alpha.empty());
        EXPECT_EQ(picture.index[0], 0);
        EXPECT_EQ(picture.index[picture.width * picture.height - 1], 0);
        EXPECT_EQ(picture.index[picture.width * (picture.height / 2) + picture.width / 2], 255);
    }
    PackRelease();
    g_Memory.Release();
}

// The three cards a player picks from to decide who goes first each show
// their symbol in its colour, between the frame and the label; a path that
// encloses nothing leaves a blank card that looks like a missing picture.
TEST(SampleData, FirstMoveChoicesShowTheirSymbols)
{
    if (!HaveSampleData()) GTEST_SKIP() << "no sample data in this build";
    PlatSetProgramFolder(SampleDir().c_str());
    ASSERT_TRUE(g_Memory.Create(32 * 1024 * 1024));
    ASSERT_TRUE(PackLoadHeaders());
    const struct {
        const char* name;
        uint8_t red, green, blue;
    } choices[] = {{"vs_choice0.bmp", 0xff, 0xd3, 0x7a}, {"vs_choice1.bmp", 0xc7, 0xa6, 0xff}, {"vs_choice2.bmp", 0x7f, 0xd3, 0xff}};
    for (const auto& c : choices) {
        int pack = 0;
        // The search gives the entry's number and also which pack it is in; both are needed to
        // load it. A negative number means that no pack has the name.
        const int ix = ResIxFind(c.name, &pack);
        ASSERT_GE(ix, 0) << c.name;
        uint8_t* block = nullptr;
        uint32_t size = 0;
        ASSERT_TRUE(PackLoadEntry(ix, &block, &size, pack)) << c.name;
        PackPicture picture;
        CDictDecoder decoder;
        // The result is kept so that the block is freed before the assertion, which leaves the
        // test when it fails.
        const int decoded = PackImageDecode(block, size, picture, decoder);
        free(block);
        ASSERT_TRUE(decoded) << c.name;
        ASSERT_EQ(picture.width, 140u) << c.name;
        ASSERT_EQ(picture.height, 100u) << c.name;
        int symbol = 0;
        for (uint32_t y = 10; y < 76; y++)
            for (uint32_t x = 10; x < 130; x++) {
                // A pixel is an index into a palette of four bytes per colour, stored blue, green,
                // red.
                const uint8_t* bgr = &picture.palette[picture.index[y * picture.width + x] * 4];
                // Each channel may differ by up to 39, which allows for smoothed edges: a wanted
                // 0xd3, or 211, accepts 172 to 250. The bytes are widened to int before the
                // subtraction, so a negative difference is no problem.
                if (std::abs(bgr[2] - c.red) < 40 && std::abs(bgr[1] - c.green) < 40 && std::abs(bgr[0] - c.blue) < 40)
                    symbol++;
            }
        // The area searched is 120 by 66 pixels, 7920 in all, so a symbol has to fill about one
        // twenty-fifth of it to pass.
        EXPECT_GT(symbol, 300) << c.name << ": no symbol inside the frame";
    }
    PackRelease();
    g_Memory.Release();
}

// The board's counters lie on the corner of a pile's top card, where the card
// shows a number of its own: each digit brings a dark plate of its own to
// read on.
TEST(SampleData, CounterDigitsStandOnAPlate)
{
    if (!HaveSampleData()) GTEST_SKIP() << "no sample data in this build";
    PlatSetProgramFolder(SampleDir().c_str());
    ASSERT_TRUE(g_Memory.Create(32 * 1024 * 1024));
    ASSERT_TRUE(PackLoadHeaders());
    for (int entry : {2, 4, 5, 6, 7, 8, 9, 10, 11, 13}) {
        uint8_t* block = nullptr;
        uint32_t size = 0;
        ASSERT_TRUE(PackLoadEntry(entry, &block, &size, 0)) << entry;
        PackPicture picture;
        CDictDecoder decoder;
        ASSERT_TRUE(PackImageDecode(block, size, picture, decoder)) << entry;
        free(block);
        // Makes sure that there is an alpha value for each pixel before the loop reads them.
        ASSERT_EQ(picture.alpha.size(), size_t(picture.width) * picture.height) << entry;
        int seeThrough = 0;
        // Leaves out the outermost ring of pixels, where the plate may fade. Writing y + 1 <
        // height instead of y < height - 1 keeps the unsigned value from wrapping round at a
        // height of 0.
        for (uint32_t y = 1; y + 1 < picture.height; ++y)
            for (uint32_t x = 1; x + 1 < picture.width; ++x) seeThrough += picture.alpha[y * picture.width + x] < 200;
        EXPECT_EQ(seeThrough, 0) << "digit picture " << entry;
    }
    PackRelease();
    g_Memory.Release();
}

}  // namespace

// event-run plays the events of the sample story as the game would, and
// leaves the program folder as it was.
TEST(EventRun, PlaysTheSampleStoryWithoutWritingIntoTheFolder)
{
    if (!HaveSampleData()) GTEST_SKIP() << "no sample data in this build";
    const FolderCopy folder("eventRun");
    const std::string save = "save-bytes";
    // Known bytes in place of a saved game; comparing them at the end shows whether the run wrote
    // to the file.
    folder.Write("save.dat", save);
    const std::string dir = "'" + folder.Dir().string() + "' ";

    ToolRun run = RunOrvtool("event-run " + dir + "1");
    EXPECT_EQ(run.status, 0) << run.output;
    // A search that may match at position 0 alone, so the output has to begin with these lines.
    EXPECT_EQ(run.output.rfind("voice 1001\ntalk 001 00\nmes 9:2 ", 0), 0u) << run.output;
    EXPECT_NE(run.output.find("\nend 25:2\nflags: 101 112\n"), std::string::npos) << run.output;

    // The flags given are set before the event starts. Flag 145 is still in the final list next to
    // those the event sets, while 0 and 1 are not listed.
    run = RunOrvtool("event-run " + dir + "5 --set 0,1,145");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("\nse 12\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("flags: 125 145 205\n"), std::string::npos) << run.output;

    std::ifstream kept(folder.Dir() / "save.dat", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), save);
}

TEST(EventRun, ReportsTheFailingCellAndExitsWithOne)
{
    if (!HaveSampleData()) GTEST_SKIP() << "no sample data in this build";
    const FolderCopy folder("eventRunBroken");
    const fs::path script = folder.Dir() / "broken.csv";
    std::ofstream(script, std::ios::binary) << "NPCID 002\r\nEVT002,FLAG ON 300\r\n,\"\"\"hi\"\"\"\r\n";
    const std::string dir = "'" + folder.Dir().string() + "' ";
    // Exit code 1 means that the event failed, with the cell as line:column on standard output.
    // Code 2 means that the arguments were refused, such as a flag above 65535 or one that is no
    // number, and then nothing is printed there.
    struct Case {
        std::string args;
        int status;
        std::string output;
    } cases[] = {
        {"2 --script '" + script.string() + "'", 1, "error 3:2 a message is not allowed in no block\nflags: 300\n"},
        {"9", 1, "error 0:0 no label EVT009\nflags:\n"},
        {"2 --set 65536", 2, ""},
        {"2 --set 1,x", 2, ""},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunOrvtool("event-run " + dir + c.args + " 2>/dev/null");
        EXPECT_EQ(run.status, c.status) << c.args;
        EXPECT_EQ(run.output, c.output) << c.args;
    }
    // Removed after the loop, because the cases above that give no script of their own still read
    // the copy's event table.
    folder.Remove("DAT/event.csv");
    const ToolRun run = RunOrvtool("event-run " + dir + "2");
    EXPECT_EQ(run.status, 1);
    // With no table there is no cell to name, so the place is 0:0. The file appears under the
    // game's own spelling of the path, with a backslash.
    EXPECT_EQ(run.output, "error 0:0 dat\\event.csv cannot be read\n");
}
