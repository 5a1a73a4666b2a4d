/*
 * Checks the story by reading each script cell on its own and by running events through their
 * JUDGE outcomes. The cell pass and the map form first collect which flags are set and which are
 * tested, and the map also tells which events can start. Those events are then run with a
 * recorder, and what they show or play is looked up among the packs, sound files and talk form
 * names. Flags tested but never set are reported last, since both sources must be complete by
 * then. Findings about the script and about the map form go to separate callbacks.
 */
#include "eventCheck.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "BcbDfm.h"
#include "EvScript.h"
#include "bcbLoader.h"
#include "dataKey.h"
#include "evsRun.h"
#include "pack.h"
#include "plat_file.h"
#include "plat_text.h"

namespace {

// The event the title starts for a new story.
constexpr int kTitleNpc = 1;
// What fits the balloon: three lines, each at most this many bytes (a
// double-byte character is as wide as two single-byte ones).
constexpr int kMesLineNum = 3;
// 66 bytes hold 33 double-byte characters.
constexpr size_t kMesLineBytes = 66;
// Voice numbers start just above this base and effect sounds stay below it: 1001 is the first
// voice, 999 the last effect.
constexpr uint32_t kVoiceBase = 1000;
const char kTalkFormPath[] = "DAT\\talk2.dfd";
const char kMapFormPath[] = "DAT\\worldselect.dfd";
const char kMapFormFile[] = "DAT/worldselect.dfd";
const char kMapFormPrefix[] = "form_worldselect_";
const char kIconPrefix[] = "BTN_sch_";
const char kPortraitPrefix[] = "BTN_ch_";

// A form read the game's way, kept while it is checked.
struct LoadedForm {
    // Owned by this struct and deleted with it, which is why copying is forbidden: two copies
    // would delete the same window. The object pointers in the report are to be used only while
    // the struct lives.
    CBcbWin* root = nullptr;
    BCBLOADREPORT report;
    LoadedForm() = default;
    LoadedForm(const LoadedForm&) = delete;
    LoadedForm& operator=(const LoadedForm&) = delete;
    ~LoadedForm() { delete root; }
    // False when the file cannot be read or loaded.
    bool Load(const char* path)
    {
        std::vector<uint8_t> data;
        if (!PlatReadWholeFile(path, data)) return false;
        // The key is applied to the buffer in place, so it has to come before the parser reads the
        // bytes as text.
        StrApplyKey(reinterpret_cast<char*>(data.data()), data.size(), DataKeyGet());
        return BcbLoadDFMText(reinterpret_cast<const char*>(data.data()), data.size(), &root, &report) != 0;
    }
};

// The full names of every object of the talk form, read as the game reads it;
// empty when it cannot be read.
std::set<std::string> TalkFormNames()
{
    std::set<std::string> names;
    LoadedForm form;
    if (!form.Load(kTalkFormPath)) return names;
    for (const BCBLOADREPORT::Obj& o : form.report.vObjects)
        if (o.pWin->GetFullName()) names.insert(o.pWin->GetFullName());
    return names;
}

// Only whether the name is found matters here; the pack number that the lookup also gives is
// dropped.
bool HasPicture(const std::string& name)
{
    int pack = 0;
    return ResIxFind(name.c_str(), &pack) >= 0;
}

std::string Utf8(const std::string& sjis) { return PlatSjisToUtf8(sjis); }

std::vector<std::string> WordsOf(const char* cell)
{
    // The characters are read in pairs, each the first and last of a range, so a single character
    // such as the dot stands twice.
    static const std::vector<char> kRange = {'0', '9', 'A', 'Z', '.', '.', '_', '_', 'a', 'z'};
    StrControl words;
    StrControl::ExtractWord(cell, words, kRange);
    std::vector<std::string> out;
    for (int i = 0; i < words.GetStringNum(); i++) out.emplace_back(words.GetLine(i));
    return out;
}

// Leading digits, stopping past the last flag as the script does.
uint32_t Number(const std::string& word)
{
    uint32_t n = 0;
    for (char c : word) {
        if (c < '0' || c > '9') break;
        n = n * 10 + uint32_t(c - '0');
        // Clamping at every digit keeps a long number from wrapping round to a valid flag: 70000
        // becomes 65536, which callers reject as past the last flag. A word without leading digits
        // gives 0.
        if (n > EVFLAG_NUM) n = EVFLAG_NUM;
    }
    return n;
}

class StoryChecker {
public:
    StoryChecker(const EvsReportProc& report, const FormReportProc& formReport)
        : m_Report(report), m_FormReport(formReport)
    {
    }
    void Run();

private:
    void Report(int line, int column, const std::string& text)
    {
        // The same cell is usually reached by several runs of an event, so an identical finding at
        // the same place is passed on only once.
        if (m_Seen.insert({line, column, text}).second) m_Report(line, column, text);
    }
    void CheckCells();
    void CheckMessage(int line, int column, const char* cell);
    void CheckFlagLine(int line, int column, const std::vector<std::string>& words);
    bool IsCondition(int line, int column) const;
    void CheckEvent(int npc);
    void CheckRecord(const EvsRecord& r);
    // The map's opponents (whose events run) and its icons' flags; false
    // when the map cannot be read.
    bool CheckMap(std::set<int>& npcs);
    void CheckIcon(CBcbWin* obj, int line, const std::string& name, const std::set<int>& portraits);

    const EvsReportProc& m_Report;
    const FormReportProc& m_FormReport;
    std::string m_Text;
    CEvScript m_Script;
    std::set<std::tuple<int, int, std::string>> m_Seen;
    // Filled from FLAG ON cells and from the seen flags of the map's icons; a tested flag missing
    // here is reported at the end of Run.
    std::set<uint32_t> m_SetFlags;
    std::map<uint32_t, std::pair<int, int>> m_ConditionFlags;  // flag -> its first cell
    std::set<std::string> m_TalkNames;
    std::map<uint32_t, int> m_IconConditionFlags;  // flag -> the line of its icon on the map
};

void StoryChecker::Run()
{
    std::vector<uint8_t> bytes;
    if (!PlatReadWholeFile(EVS_SCRIPT_PATH, bytes)) {
        m_Report(0, 0, "cannot be read");
        return;
    }
    // Kept as a member because CheckEvent loads the script afresh from this text for each run.
    m_Text.assign(bytes.begin(), bytes.end());
    if (!m_Script.LoadFromMem(m_Text.data(), int(m_Text.size()), 1)) {
        // The script counts lines and columns from 0 and the report from 1. Without a loaded
        // script nothing further can be checked, so the run stops here.
        Report(m_Script.GetErrorLine() + 1, m_Script.GetErrorColumn() + 1, Utf8(m_Script.GetLastError()));
        return;
    }
    m_TalkNames = TalkFormNames();
    // An empty set also makes CheckRecord skip its talk form lookups, so this one report stands in
    // for a complaint about every speaker and effect.
    if (m_TalkNames.empty()) Report(0, 0, "the talk form DAT/talk2.dfd cannot be read: no speaker or effect can be shown");
    CheckCells();
    // The events the game starts: the title's, and each portrait's on the map.
    std::set<int> npcs = {kTitleNpc};
    // CheckMap adds the portraits' numbers to the set, so it must come before the loop below
    // compares the script's NPCID cells with it.
    const bool haveMap = CheckMap(npcs);
    for (int line = 0; line < m_Script.GetStringNum(); line++)
        for (int column = 0; column < m_Script.GetColumnNum(); column++) {
            const std::vector<std::string> words = WordsOf(m_Script.GetCellStr(line, column));
            if (words.size() != 2 || words[0] != "NPCID") continue;
            const int npc = int(Number(words[1]));
            // Without a map nobody can tell which events are reachable, so every NPCID is run.
            // With a map, an NPCID outside the set is reported and its event is not run.
            if (!haveMap) {
                npcs.insert(npc);
            } else if (!npcs.count(npc)) {
                Report(line + 1, column + 1, "NPC " + std::to_string(npc) + " has no portrait on the map, so its event never runs");
            }
        }
    for (int npc : npcs) CheckEvent(npc);
    // The two system flags count as set although no script cell sets them.
    const auto isSet = [this](uint32_t flag) {
        return flag == EVFLAG_SYS_WIN || flag == EVFLAG_SYS_AFTER_BATTLE || m_SetFlags.count(flag);
    };
    // This has to wait until CheckCells and CheckMap are both done, because a flag may be set in a
    // later cell than the one that tests it, or by an icon's seen flag.
    for (const auto& [flag, cell] : m_ConditionFlags)
        if (!isSet(flag))
            Report(cell.first + 1, cell.second + 1, "flag " + std::to_string(flag) + " is tested but no FLAG ON sets it");
    for (const auto& [flag, line] : m_IconConditionFlags)
        if (!isSet(flag))
            m_FormReport(kMapFormFile, line, "the icon's condition tests flag " + std::to_string(flag) +
                                                 ", which no FLAG ON sets: the icon never shows");
}

bool StoryChecker::CheckMap(std::set<int>& npcs)
{
    LoadedForm form;
    if (!form.Load(kMapFormPath)) {
        m_FormReport(kMapFormFile, form.report.iFailLine,
                     "the map cannot be read" + (form.report.reason.empty() ? "" : ": " + form.report.reason) +
                         "; every NPCID's event is checked instead");
        return false;
    }
    // Icons are put aside until the loop is over, because a portrait may follow its icon in the
    // form and CheckIcon needs the full set of portraits. The stored pointers stay valid since the
    // report's list is not changed meanwhile.
    std::vector<std::pair<const BCBLOADREPORT::Obj*, std::string>> icons;
    std::set<int> portraits;
    for (const BCBLOADREPORT::Obj& o : form.report.vObjects) {
        const char* full = o.pWin->GetFullName();
        // Only named objects of the map form count. The prefix is cut off, so
        // form_worldselect_BTN_ch_01 is handled as BTN_ch_01.
        if (!full || strncmp(full, kMapFormPrefix, strlen(kMapFormPrefix))) continue;
        const std::string name = full + strlen(kMapFormPrefix);
        if (!name.compare(0, strlen(kIconPrefix), kIconPrefix)) icons.emplace_back(&o, name);
        if (name.compare(0, strlen(kPortraitPrefix), kPortraitPrefix)) continue;
        auto* button = dynamic_cast<CBcbGrButton*>(o.pWin);
        // An object of another class gets -1 as well, and so falls into the same report as a
        // button without a number.
        const int npc = button ? button->GetGameParam(0, -1) : -1;
        if (npc < 1) {
            m_FormReport(kMapFormFile, o.iLine, name + " has no NPC number (GameParam item 0 of 1 or more): its click does nothing");
            continue;
        }
        portraits.insert(npc);
        npcs.insert(npc);
    }
    if (portraits.empty()) m_FormReport(kMapFormFile, 0, "the map has no portrait (" + std::string(kPortraitPrefix) + "): no match can be chosen");
    for (const auto& [o, name] : icons) CheckIcon(o->pWin, o->iLine, name, portraits);
    return true;
}

// The checks the map makes of an icon before it shows it, and the flags it reads.
void StoryChecker::CheckIcon(CBcbWin* obj, int line, const std::string& name, const std::set<int>& portraits)
{
    // Works on one icon after all portraits are known. It records the flags the icon's condition
    // tests and counts its seen flag as set, for the comparison at the end of Run.
    auto* button = dynamic_cast<CBcbGrSButton*>(obj);
    if (!button) return;  // the form lint names it
    const int npc = button->GetGameParam(0, -1);
    if (npc < 1)
        m_FormReport(kMapFormFile, line, name + " has no NPC number (GameParam item 0 of 1 or more): its click shows nothing");
    else if (!portraits.count(npc))
        m_FormReport(kMapFormFile, line, name + " is NPC " + std::to_string(npc) + ", whom no portrait shows: its click shows nothing");
    const char* condition = button->GetGameString(1);
    const char* seen = button->GetGameString(2);
    // The return leaves the condition's flags unrecorded, so an icon already reported as hidden
    // brings no second report about its condition.
    if (!seen || !*seen) {
        m_FormReport(kMapFormFile, line, name + " has no seen flag (GameParam item 2): the map hides it");
        return;
    }
    if (!dynamic_cast<CBcbGrPanel*>(button->Child()))
        m_FormReport(kMapFormFile, line, name + " has no panel as its first child for its first-time light: the map hides it");
    // Words that begin with a digit are taken as flag numbers and others are passed over. When
    // several icons test the same flag, emplace keeps the line of the first.
    for (const std::string& word : WordsOf(condition ? condition : ""))
        if (word[0] >= '0' && word[0] <= '9') m_IconConditionFlags.emplace(Number(word), line);
    const uint32_t flag = Number(seen);
    // Seen text without leading digits reads as 0 and is reported here too.
    if (flag < EVFLAG_SCRIPT_AREA || flag >= EVFLAG_NUM)
        m_FormReport(kMapFormFile, line, name + "'s seen flag " + seen + " is no story flag (100 to 65535)");
    else
        m_SetFlags.insert(flag);
}

void StoryChecker::CheckCells()
{
    for (int line = 0; line < m_Script.GetStringNum(); line++) {
        for (int column = 0; column < m_Script.GetColumnNum(); column++) {
            const char* cell = m_Script.GetCellStr(line, column);
            // A leading quote marks a message, which is checked as a whole and not split into
            // words, so a message that mentions FLAG is not taken for an instruction.
            if (cell[0] == '"') {
                CheckMessage(line, column, cell);
                continue;
            }
            const std::vector<std::string> words = WordsOf(cell);
            if (words.empty()) continue;
            // The comparison is with the raw cell, so even a trailing space after EVENTEND is
            // reported.
            if (words[0] == "EVENTEND" && strcmp(cell, "EVENTEND"))
                Report(line + 1, column + 1, "the EVENTEND cell holds more than the word");
            if (words[0] == "FLAG") CheckFlagLine(line, column, words);
        }
    }
}

void StoryChecker::CheckMessage(int line, int column, const char* cell)
{
    const size_t len = strlen(cell);
    // A cell of one quote would otherwise pass, as that character is both the first and the last.
    if (len < 2 || cell[len - 1] != '"') Report(line + 1, column + 1, "the message has no closing quote");
    const char* text = m_Script.GetMesText(cell);
    if (!text) {
        Report(line + 1, column + 1, "the message is longer than 999 bytes");
        return;
    }
    if (!*text) {
        Report(line + 1, column + 1, "the message is empty");
        return;
    }
    // Starts with one line, and each $n opens another, even at the very end: a$nb$nc$n counts as
    // four lines and is reported.
    std::vector<std::string> lines(1);
    for (const char* p = text; *p;) {
        if (!strncmp(p, "$n", 2)) {
            lines.emplace_back();
            p += 2;
            continue;
        }
        // Steps by whole characters, so a double-byte character adds both its bytes to the line
        // and is never split.
        const int n = StrControl::CharLen(p);
        lines.back().append(p, size_t(n));
        p += n;
    }
    if (lines.size() > size_t(kMesLineNum))
        Report(line + 1, column + 1, "the message has " + std::to_string(lines.size()) + " lines, the balloon shows 3");
    for (const std::string& l : lines)
        if (l.size() > kMesLineBytes)
            Report(line + 1, column + 1, "a message line of " + std::to_string(l.size()) + " bytes wraps in the balloon");
}

// A FLAG line tests a flag when the nearest other instruction above it opens a JUDGE block.
bool StoryChecker::IsCondition(int line, int column) const
{
    // Looks upwards in the same column only, passing blank cells and other FLAG lines, so several
    // FLAG lines in a row below one JUDGE are all conditions. Reaching the top without an
    // instruction means no condition.
    for (int l = line - 1; l >= 0; l--) {
        const std::vector<std::string> words = WordsOf(m_Script.GetCellStr(l, column));
        if (words.empty() || words[0] == "FLAG") continue;
        return words[0] == "JUDGE";
    }
    return false;
}

void StoryChecker::CheckFlagLine(int line, int column, const std::vector<std::string>& words)
{
    if (words.size() != 3) return;  // the runs report it where it runs
    const uint32_t n = Number(words[2]);
    // Number clamps, so anything above 65535 arrives here as 65536; the original word is printed
    // to show what the cell says.
    if (n >= EVFLAG_NUM) {
        Report(line + 1, column + 1, "flag " + words[2] + " is past the last flag 65535");
        return;
    }
    // Conditions are sorted out before the range test below, since testing a flag under 100 is
    // fine while changing one is not. The first cell that tests a flag is the one kept for the
    // report.
    if (IsCondition(line, column)) {
        m_ConditionFlags.emplace(n, std::make_pair(line, column));
    } else if (n < EVFLAG_SCRIPT_AREA) {
        Report(line + 1, column + 1, "FLAG " + words[1] + " " + words[2] + " changes nothing: flags below 100 are the game's");
    } else if (words[1] == "ON") {
        m_SetFlags.insert(n);
    }
}

void StoryChecker::CheckRecord(const EvsRecord& r)
{
    char path[32];
    const uint32_t n = Number(r.text);
    switch (r.kind) {
    case EvsRecord::ERROR: Report(r.line + 1, r.column + 1, Utf8(r.text)); break;
    case EvsRecord::TALK: {
        // The record holds two parts with a space between: 001 00 is speaker 001 with face 00,
        // which needs Form2_PNL_001_01 and Form2_PNL_charactername001 on the form and
        // PNL_001_00.bmp in a pack.
        const std::string chara = r.text.substr(0, r.text.find(' '));
        const std::string face = r.text.substr(r.text.find(' ') + 1);
        if (!m_TalkNames.empty() && (!m_TalkNames.count("Form2_PNL_" + chara + "_01") ||
                                     !m_TalkNames.count("Form2_PNL_charactername" + chara)))
            Report(r.line + 1, r.column + 1, "speaker " + chara + " has no picture panel or name plate on the talk form");
        if (!HasPicture("PNL_" + chara + "_" + face + ".bmp"))
            Report(r.line + 1, r.column + 1, "face " + face + " of speaker " + chara + ": PNL_" + chara + "_" + face +
                                                 ".bmp is in no pack");
        break;
    }
    case EvsRecord::EFFECT: {
        // The effect 001 01 gives Form2_ANM_efc001_01, and any form object whose name begins with
        // that will do.
        const std::string prefix = "Form2_ANM_efc" + r.text.substr(0, r.text.find(' ')) + "_" +
                                   r.text.substr(r.text.find(' ') + 1);
        bool found = false;
        for (const std::string& name : m_TalkNames) found = found || name.rfind(prefix, 0) == 0;
        if (!m_TalkNames.empty() && !found)
            Report(r.line + 1, r.column + 1, "effect " + r.text + " names no animation of the talk form");
        break;
    }
    case EvsRecord::VOICE:
        // The path is built before the range is known, but it is used only when the number is
        // good: 1005 gives SND/jin_05.wav. For a number below 1000 the unsigned difference wraps,
        // and the text still fits the buffer.
        snprintf(path, sizeof path, "SND/jin_%02u.wav", n - kVoiceBase);
        if (n <= kVoiceBase || n - kVoiceBase > 99)
            Report(r.line + 1, r.column + 1, "voice " + r.text + " is no voice number (1001 to 1099)");
        else if (!PlatFileExists(path))
            Report(r.line + 1, r.column + 1, "voice " + r.text + ": " + path + " is missing");
        break;
    case EvsRecord::SE:
        // Effect 12 gives SND/orv_012.wav. A negative number has no leading digit, reads as 0 and
        // is reported as out of range.
        snprintf(path, sizeof path, "SND/orv_%03u.wav", n);
        if (n < 1 || n >= kVoiceBase)
            Report(r.line + 1, r.column + 1, "effect sound " + r.text + " is no effect number (1 to 999)");
        else if (!PlatFileExists(path))
            Report(r.line + 1, r.column + 1, "effect sound " + r.text + ": " + path + " is missing");
        break;
    default: break;
    }
}

void StoryChecker::CheckEvent(int npc)
{
    // Copies of the records are gathered from all runs, because each recorder is gone once its run
    // has been visited.
    std::vector<EvsRecord> records;
    int runs;
    {
        // The scratch folder replaces the program folder only inside this block. The records are
        // checked after it, when the sound and deck files are looked for in the real folder again.
        EvsScratchFolder scratch;
        runs = EvsExploreEvent(m_Text, npc, [&](const CEvsRecorder& rec) {
            records.insert(records.end(), rec.records.begin(), rec.records.end());
        });
    }
    // A negative answer means the limit on runs was passed; the records gathered up to then are
    // still checked.
    if (runs < 0) Report(0, 0, "NPC " + std::to_string(npc) + ": its JUDGE blocks lie in a loop");
    for (const EvsRecord& r : records) CheckRecord(r);
    char picture[32];
    for (const char* kind : {"bg", "chimei"}) {
        // NPC 5 needs bg005.bmp and chimei005.bmp.
        snprintf(picture, sizeof picture, "%s%03d.bmp", kind, npc);
        if (!HasPicture(picture)) Report(0, 0, "NPC " + std::to_string(npc) + ": its picture " + picture + " is in no pack");
    }
    // No deck is looked for in the case of the title's event; any other NPC needs one, such as
    // DAT/cpudeck05.dat for 5.
    if (npc == kTitleNpc) return;
    char deck[32];
    snprintf(deck, sizeof deck, "DAT/cpudeck%02d.dat", npc);
    if (!PlatFileExists(deck)) Report(0, 0, "NPC " + std::to_string(npc) + ": its deck " + deck + " is missing");
}

}  // namespace

void EvsCheckStory(const EvsReportProc& report, const FormReportProc& formReport)
{
    // The checker holds references to both callbacks, not copies, so they must live until Run
    // returns.
    auto checker = std::make_unique<StoryChecker>(report, formReport);
    checker->Run();
}
