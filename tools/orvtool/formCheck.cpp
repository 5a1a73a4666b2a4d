/*
 * Lints the form files of a program folder and hands each finding to the caller's callback.
 * CheckForms lists the files and makes one FormLint for each, whose Form undoes the key, loads the
 * object tree and checks the objects one by one, then compares the object-id table with what was
 * found. Most checks ask the loaded objects; Edit goes back to the text, because a value the
 * loader refused is visible only there. The map of form names is shared by all files, which is how
 * a name used twice is noticed. Picture checks look names up in the packs, so these must be read
 * before.
 */
#include "formCheck.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "BcbDfmScrollBar.h"
#include "bcbDrawObj.h"
#include "bcbGameObj.h"
#include "bcbLoader.h"
#include "dataKey.h"
#include "objIdTable.h"
#include "pack.h"
#include "packImage.h"
#include "plat_text.h"

namespace fs = std::filesystem;

namespace {

bool SameNoCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first because this form of std::equal reads as many characters from b
    // as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return tolower(x) == tolower(y); });
}

bool EndsNoCase(const std::string& s, const char* tail)
{
    const size_t n = strlen(tail);
    // The length test also guards the unsigned subtraction: "x.DFD" has 5 characters and the tail
    // 4, so the last 4 are compared, while a name of 2 stops here.
    return s.size() >= n && SameNoCase(s.substr(s.size() - n), tail);
}

// The form files of the program folder's data folder, by name.
std::vector<fs::path> FormFiles(const std::string& dir)
{
    std::vector<fs::path> out;
    std::error_code ec;
    // With ec given, a folder that cannot be opened is an empty range and not an exception, so the
    // result is then an empty list.
    for (const fs::directory_entry& d : fs::directory_iterator(dir, ec)) {
        if (!d.is_directory() || !SameNoCase(d.path().filename().string(), "DAT")) continue;
        for (const fs::directory_entry& f : fs::directory_iterator(d.path(), ec))
            if (f.is_regular_file() && EndsNoCase(f.path().filename().string(), ".dfd")) out.push_back(f.path());
    }
    // Directory order is unspecified. Sorting keeps the reports in a stable order, and with them
    // which of two files with the same form name counts as the first.
    std::sort(out.begin(), out.end());
    return out;
}

// The size of a picture found by name; false when there is none.
bool PictureSize(const char* name, uint32_t& w, uint32_t& h)
{
    int pack = 0;
    const int entry = ResIxFind(name, &pack);
    if (entry < 0) return false;
    std::vector<uint8_t> block(PackGetEntrySize(entry, pack));
    PackImageInfo info;
    // w and h are written only on success, so a caller that set them to 0 still has 0 after a
    // false return.
    if (block.empty() || !PackReadEntry(entry, block.data(), nullptr, pack) ||
        !PackImageParse(block.data(), block.size(), info))
        return false;
    w = info.width;
    h = info.height;
    return true;
}

// The checks for one file. report and formFiles are references, so their owners must outlive the
// lint; lines is empty until Form fills it, which has to happen before Object reaches an edit.
struct FormLint {
    const FormReportProc& report;
    std::string file;
    std::map<std::string, std::string>& formFiles;  // form name -> file
    StrControl lines;                               // the form text, for what a loaded object no longer says

    void Say(int line, const std::string& text) const { report(file, line, text); }

    void Picture(int line, const char* member, const char* name) const
    {
        uint32_t w = 0, h = 0;
        if (!name || !*name)
            Say(line, std::string(member) + " is missing");
        else if (!PictureSize(name, w, h))
            Say(line, std::string("picture ") + PlatSjisToUtf8(name) + " (" + member + ") is not found");
    }

    // Checks one object: first what holds for every kind, then the branch for its class.
    // checkedInGroup and outside belong to Form and gather over all objects of one form, so they
    // must start empty for each form.
    void Object(const BCBLOADREPORT::Obj& o, std::map<int, int>& checkedInGroup, std::set<CBcbWin*>& outside) const
    {
        CBcbWin* w = o.pWin;
        const int line = o.iLine;
        char onForm[300] = "";
        w->GetNameRemoveFormName(onForm, sizeof onForm);
        const std::string full = PlatSjisToUtf8(w->GetFullName());
        // The lookup takes the name as the object holds it; full is the converted copy, for
        // messages only.
        if (GetObjIdByName(w->GetFullName()) < 0) Say(line, full + " is not in the object-id table");

        RECT rc;
        w->GetClientRect(&rc);
        // Only the outermost object that lies outside is named.
        if ((rc.left < 0 || rc.top < 0 || rc.right > 800 || rc.bottom > 600) && outside.insert(w).second &&
            !outside.count(w->Parent()))
            Say(line, full + " lies outside 800 by 600 (" + std::to_string(rc.left) + ", " + std::to_string(rc.top) +
                          ", " + std::to_string(rc.right) + ", " + std::to_string(rc.bottom) + ")");

        auto* btn = dynamic_cast<CBcbGrSButton*>(w);
        if (strncmp(onForm, "BTN_", 4) == 0 && !btn) Say(line, full + " is named BTN_ but is no two-state button");
        if (btn) {
            Picture(line, "NameNormalGr", btn->GetGrName(0));
            Picture(line, "NameActiveGr", btn->GetGrName(1));
            // Comparing with 2 gives one report for each group: three checked buttons in group 4
            // count 1, 2, 3, and only the second is named. Groups of 0 and below are not counted.
            if (btn->IsChecked() && btn->GetGroupIx() > 0 && ++checkedInGroup[btn->GetGroupIx()] == 2)
                Say(line, "group " + std::to_string(btn->GetGroupIx()) + " has two Checked buttons");
        } else if (auto* anim = dynamic_cast<CBcbGrAnim*>(w)) {
            for (int i = 0; i < anim->GetGrCount(); ++i) Picture(line, "frame", anim->GetFrameName(i));
            if (int(anim->GetFrameTimes().size()) != anim->GetGrCount())
                Say(line, full + " has " + std::to_string(anim->GetFrameTimes().size()) + " TimingAnim items for " +
                              std::to_string(anim->GetGrCount()) + " frames");
        } else if (auto* panel = dynamic_cast<CBcbGrPanel*>(w)) {
            Picture(line, "NameGr", panel->GetGrName(0));
        } else if (auto* num = dynamic_cast<CBcbGrNum*>(w)) {
            if (num->GetDigit() < 1) Say(line, full + " shows no digit (Digit 0)");
            uint32_t width0 = 0;
            for (int i = 0; i < 10; ++i) {
                uint32_t dw = 0, dh = 0;
                Picture(line, "digit", num->GetDigitName(i));
                // Picture has already reported a digit without an image; with no width there is
                // nothing to compare. With digit 0 at 12 pixels and digit 7 at 14, digit 7 is
                // reported.
                if (!PictureSize(num->GetDigitName(i), dw, dh)) continue;
                if (i == 0) width0 = dw;
                else if (dw != width0) Say(line, "digit " + std::to_string(i) + " is not as wide as digit 0");
            }
        } else if (auto* label = dynamic_cast<CBcbSimpleLabel*>(w)) {
            if (label->GetColor() == 0) Say(line, full + " is black, which draws as transparent");
        } else if (auto* bar = dynamic_cast<CBcbScrollBar*>(w)) {
            // The names stand in the order of the BCBBAR_GR_ role numbers, since the loop uses the
            // role as the index. An empty name is passed over, except for the increase image,
            // which is asked for below.
            static const char* const kRoles[BCBBAR_GR_NUM] = {"NameBackGr",  "NameDecreaseGr", "NameIncreaseGr",
                                                              "NameCursor0", "NameCursor1",    "NameCursor2"};
            for (int role = 0; role < BCBBAR_GR_NUM; ++role)
                if (bar->GetGrNameOf(role)[0]) Picture(line, kRoles[role], bar->GetGrNameOf(role));
            if (!bar->GetGrNameOf(BCBBAR_GR_INCREASE)[0])
                Say(line, full + " names no increase image (NameIncreaseGr), so its track is empty");
        } else if (auto* edit = dynamic_cast<CBcbGrEditDraw*>(w)) {
            Edit(edit, line, full);
        }
    }

    // The edit takes what it cannot read as its defaults without a word, and
    // lines that do not fit its height are drawn below it.
    void Edit(CBcbGrEditDraw* edit, int line, const std::string& full) const
    {
        static const char* const kNames[] = {"FontSize", "FontType", "LineNum", nullptr};
        StrControl block, values, words;
        for (int i = line; i < lines.GetStringNum(); ++i) {
            BcbLoaderExtractWords(lines.GetLine(i), words);
            const char* first = words.GetStringNum() > 0 ? words.GetLine(0) : "";
            if (strcmp(first, "object") == 0 || strcmp(first, "end") == 0) break;
            block.Add(lines.GetLine(i));
        }
        for (int j = 0; kNames[j]; ++j) values.Add("");
        edit->ReadProperties(block, kNames, values, nullptr);
        const std::string size = values.GetLine(0), type = values.GetLine(1), count = values.GetLine(2);
        // An empty value counts as not given and is not reported.
        if (!size.empty() && size != "s12" && size != "s15" && size != "s20")
            Say(line, full + " has FontSize " + size + ", none of s12, s15 and s20, so it draws at 20");
        if (!type.empty() && type != "FNormal" && type != "FChrMsg")
            Say(line, full + " has FontType " + type + ", neither FNormal nor FChrMsg, which is not taken");
        int n = 0;
        if (!count.empty() && !BcbParseInt(count.c_str(), 1, GREDIT_LINE_NUM_MAX, &n))
            Say(line, full + " has LineNum " + count + ", not one of 1 to 5, which is not taken");
        // From here the loaded object is asked and not the text, so defaults are measured too: 3
        // lines at size 20 need 60 pixels, and a height of 50 is reported. The least width is half
        // the font size, 10 pixels at size 20.
        const int fontSize = edit->GetFontSize();
        if (edit->GetLineNum() * fontSize > edit->GetHeight())
            Say(line, full + " takes " + std::to_string(edit->GetLineNum()) + " lines of " + std::to_string(fontSize) +
                          " pixels but is " + std::to_string(edit->GetHeight()) + " high");
        if (edit->GetWidth() < fontSize / 2)
            Say(line, full + " is narrower than one character of its font");
    }

    // The balloon's frame pieces, PNL_frame_<prefix>_<n>: each prefix has the
    // pieces the layout needs, and the pieces of one column are as wide, of
    // one row as high, or the fill and the edges leave gaps.
    void Frames(const BCBLOADREPORT& rep) const
    {
        // sized stays false for an object that is no panel or whose picture is not found. Such a
        // piece counts as present but takes no part in the size comparisons.
        struct Piece {
            int line;
            uint32_t w, h;
            bool sized;
        };
        std::map<std::string, std::map<int, Piece>> prefixes;
        for (const BCBLOADREPORT::Obj& o : rep.vObjects) {
            char onForm[300] = "";
            o.pWin->GetNameRemoveFormName(onForm, sizeof onForm);
            const std::string name = onForm;
            const size_t cut = name.rfind('_');
            // In "PNL_frame_A_3" the last underscore is at 11 and the length is 13, so exactly one
            // character follows it. The prefix is what lies between position 10 and the cut, "A",
            // and the piece number is 3. Digits above 8 are not pieces.
            if (name.rfind("PNL_frame_", 0) != 0 || cut == std::string::npos || cut + 2 != name.size() ||
                name[cut + 1] < '0' || name[cut + 1] > '8')
                continue;
            auto* panel = dynamic_cast<CBcbGrPanel*>(o.pWin);
            Piece p {o.iLine, 0, 0, false};
            if (panel) p.sized = PictureSize(panel->GetGrName(0), p.w, p.h);
            prefixes[name.substr(10, cut - 10)][name[cut + 1] - '0'] = p;
        }
        for (const auto& [prefix, pieces] : prefixes) {
            const std::string what = "frame " + PlatSjisToUtf8(prefix.c_str());
            // Only the top and bottom rows are required; 3 and 5 are compared when they are there,
            // and 4 is in none of the groups below.
            for (int n : {0, 1, 2, 6, 7, 8})
                if (!pieces.count(n)) Say(0, what + " has no piece " + std::to_string(n) + ", so it draws nothing");
            // The first piece of the group with a known size is the measure for the rest. If 0, 3
            // and 6 are 16, 16 and 18 wide, piece 6 is reported against piece 0; if 0 has no
            // picture, 3 takes its place.
            auto same = [&](std::initializer_list<int> group, bool width, const char* along) {
                const Piece* first = nullptr;
                int firstN = 0;
                for (int n : group) {
                    auto it = pieces.find(n);
                    if (it == pieces.end() || !it->second.sized) continue;
                    if (!first) {
                        first = &it->second;
                        firstN = n;
                        continue;
                    }
                    const uint32_t a = width ? first->w : first->h, b = width ? it->second.w : it->second.h;
                    if (a != b)
                        Say(it->second.line, what + ": piece " + std::to_string(n) + " is " + std::to_string(b) + " " +
                                                 along + ", piece " + std::to_string(firstN) + " " + std::to_string(a));
                }
            };
            same({0, 3, 6}, true, "wide");
            same({2, 5, 8}, true, "wide");
            same({0, 1, 2}, false, "high");
            same({6, 7, 8}, false, "high");
        }
    }

    void Form(const std::vector<uint8_t>& bytes)
    {
        std::vector<uint8_t> text = bytes;
        // The key is applied in place on the copy. The loader and lines both read this same text,
        // so their line numbers agree.
        StrApplyKey(reinterpret_cast<char*>(text.data()), text.size(), DataKeyGet());
        BCBLOADREPORT rep;
        CBcbWin* root = nullptr;
        if (!BcbLoadDFMText(reinterpret_cast<const char*>(text.data()), text.size(), &root, &rep)) {
            Say(rep.iFailLine, "does not load: " + rep.reason);
            return;
        }
        // Owns the whole tree until the end of the method. The object pointers in rep are valid
        // only that long.
        std::unique_ptr<CBcbWin> keep(root);
        lines.LoadFromMem(reinterpret_cast<const char*>(text.data()), int(text.size()), 1);
        CBcbForm* form = root->AsForm();
        if (!form) {
            Say(1, "its first object is no form");
            return;
        }
        for (int line : rep.vLostLines) Say(line, "line before the fourth common property is not read");
        // A form's full name is read as its own name twice with one character between: "MAIN_MAIN"
        // has 9 characters, 9 / 2 + 1 is 5, and from there on stands "MAIN".
        const std::string name = form->GetFullName() ? form->GetFullName() + strlen(form->GetFullName()) / 2 + 1 : "";
        // emplace leaves an existing entry alone, so the later file is reported and it->second is
        // still the first one.
        auto [it, fresh] = formFiles.emplace(name, file);
        if (!fresh) Say(1, "form " + PlatSjisToUtf8(name.c_str()) + " is also in " + it->second);
        std::map<int, int> checkedInGroup;
        std::set<std::string> present;
        std::set<CBcbWin*> outside;
        for (const BCBLOADREPORT::Obj& o : rep.vObjects) {
            Object(o, checkedInGroup, outside);
            present.insert(o.pWin->GetFullName());
        }
        if (dynamic_cast<CBcbChrMsgForm*>(form)) Frames(rep);
        // The rows the game looks this form's objects up by.
        const std::string prefix = name + "_";
        for (int i = 0; i < OBJID_NUM; ++i) {
            const char* row = g_ObjIdTable[i].name;
            if (strncmp(row, prefix.c_str(), prefix.size()) == 0 && !present.count(row))
                Say(0, std::string("object-id row ") + PlatSjisToUtf8(row) + " has no object in the form");
        }
    }
};

}  // namespace

void CheckForms(const std::string& dir, const FormReportProc& report)
{
    std::map<std::string, std::string> formFiles;
    for (const fs::path& p : FormFiles(dir)) {
        const std::string file = "DAT/" + p.filename().string();
        FormLint lint {report, file, formFiles, {}};
        std::vector<uint8_t> bytes;
        std::error_code ec;
        const auto size = fs::file_size(p, ec);
        // The size is checked before the buffer is made, so an oversized file costs no memory. ec
        // comes first because size means nothing after an error.
        if (ec || size > BCBLOADER_FILE_MAX) {
            report(file, 0, "cannot be read or is larger than 1 MiB");
            continue;
        }
        bytes.resize(size_t(size));
        if (FILE* f = fopen(p.c_str(), "rb")) {
            if (fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
            fclose(f);
        }
        lint.Form(bytes);
    }
}
