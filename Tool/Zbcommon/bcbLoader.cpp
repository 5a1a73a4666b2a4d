/*
 * Turns the text of a form file into a tree of window objects and hangs it under the desktop.
 * LoadDFMFile reads and decodes the file, BcbLoadDFMText splits it into lines, and LoadDFM walks
 * them, making an object at each object line and going back to the parent at an end line. The line
 * index is passed by reference to the object's own reader, which must leave it on the last line it
 * used. Failures travel as thrown strings and end as a 0 result. The report pointer and fail line
 * are file-wide, so loads must not overlap.
 */
#include "bcbLoader.h"

#include <cstdio>
#include <cstring>

#include "BcbDfmDesktop.h"
#include "bcbDrawObj.h"
#include "bcbGameObj.h"
#include "dataKey.h"
#include "log.h"
#include "plat_file.h"

namespace {

// Pairs of first and last character of a range. As '=' and ':' are outside them, "Left = -5"
// splits into Left and -5, while a dotted name such as Items.Strings stays one word.
const std::vector<char> kDfmWordChars = {'0', '9', '-', '-', 'A', 'Z', '.', '.', '_', '_', 'a', 'z'};

// Indexed by the BCBCLASS_ values, so the order must follow them; GetBcbObjType hands the position
// back as the class.
const char* const kClassNames[BCBCLASS_UNKNOWN] = {
    "TForm",        "TGrPanel",   "TGrAnim",      "TGrButton",    "TGameLabel",   "TGrNum",      "TSimpleLabel",
    "TGrSButton",   "TGrScrollBar", "TGrList",    "TGrEdit",      "TGrDragPanel", "TForm_chrMsg", "TForm_Chat",
};

const char* const kCommonNames[CBCWIN_PAR_TAG_NUM] = {"Left", "Top", "Width", "Height"};

// The load in progress: where to note lost lines and the line to blame.
BCBLOADREPORT* g_pReport = nullptr;
// Counted from 1; at 0 a failed create is blamed on its object line instead.
int g_iFailLine = 0;

bool IsObjectLine(const StrControl& words)
{
    return words.GetStringNum() == 3 && strcmp(words.GetLine(0), "object") == 0;
}

bool IsEndLine(const StrControl& words) { return words.GetStringNum() == 1 && strcmp(words.GetLine(0), "end") == 0; }

bool IsFormClass(int cls) { return cls == BCBCLASS_FORM || cls == BCBCLASS_FORM_CHRMSG || cls == BCBCLASS_FORM_CHAT; }

[[noreturn]] void FailAt(int line, const char* text)
{
    g_iFailLine = line;
    ORV_THROW(text);
}

}  // namespace

void BcbLoaderExtractWords(const char* line, StrControl& words)
{
    StrControl::ExtractWord(line ? line : "", words, kDfmWordChars);
}

// inList carries the state from line to line and must start false. For the lines "Items.Strings =
// (", "'end'" and "'b')" the answers are false, true and true: the header only opens the list, and
// the closing line still belongs to it. An item like 'a)' ends in a quote and so leaves the list
// open.
bool BcbLoaderListLine(const char* line, bool& inList)
{
    if (!line) return false;
    if (inList) {
        size_t n = strlen(line);
        while (n && (line[n - 1] == ' ' || line[n - 1] == '\t')) --n;
        if (n >= 1 && line[n - 1] == ')') inList = false;
        return true;
    }
    StrControl words;
    BcbLoaderExtractWords(line, words);
    if (words.GetStringNum() > 0) {
        const char* first = words.GetLine(0);
        const size_t n = strlen(first);
        if (n > 8 && strcmp(first + n - 8, ".Strings") == 0) inList = true;
    }
    return false;
}

const char* BcbLoaderClassName(int classIndex)
{
    return classIndex >= 0 && classIndex < BCBCLASS_UNKNOWN ? kClassNames[classIndex] : "unknown";
}

CBcbWin* BcbLoaderNewObject(int classIndex)
{
    switch (classIndex) {
    case BCBCLASS_FORM: return new CBcbFormDraw;
    case BCBCLASS_GRPANEL: return new CBcbGrPanelDraw;
    case BCBCLASS_GRANIM: return new CBcbGrAnimDraw;
    case BCBCLASS_GRBUTTON:
    case BCBCLASS_GRSBUTTON: return new CBcbGrSButtonDraw;
    case BCBCLASS_GAMELABEL: return new CBcbGameLabel;
    case BCBCLASS_GRNUM: return new CBcbGrNumDraw;
    case BCBCLASS_SIMPLELABEL: return new CBcbSimpleLabelDraw;
    case BCBCLASS_DRAGPANEL: return new CBcbGrDragPanelDraw;
    case BCBCLASS_SCROLLBAR: return new CBcbScrollBarDraw;
    case BCBCLASS_LIST: return new CBcbItemList;
    case BCBCLASS_EDIT: return new CBcbGrEditDraw;
    case BCBCLASS_FORM_CHRMSG: return new CBcbChrMsgForm;
    case BCBCLASS_FORM_CHAT: return new CBcbChatForm;
    default: return nullptr;
    }
}

// On entry i is the line behind the object line; on success it is the last line used, so the
// caller's ++i lands on the nested object or end line. On failure obj is still the caller's to
// delete.
int BcbLoaderCreateObject(CBcbWin* obj, const StrControl& lines, int& i, const char* name, const char* fullName,
                          uint32_t style)
{
    try {
        const int num = lines.GetStringNum();
        int values[CBCWIN_PAR_TAG_NUM] = {};
        int count = 0;
        bool inList = false;
        StrControl words;
        for (; i < num; ++i) {
            const char* line = lines.GetLine(i);
            // Asked before the words are looked at, so that list text reading "end" is not taken
            // for the object's end.
            if (BcbLoaderListLine(line, inList)) {
                if (g_pReport) g_pReport->vLostLines.push_back(i + 1);
                continue;
            }
            BcbLoaderExtractWords(line, words);
            if (words.GetStringNum() == 0) continue;
            if (IsObjectLine(words) || IsEndLine(words)) FailAt(i + 1, "object or end before Left, Top, Width and Height");
            int j = 0;
            while (j < CBCWIN_PAR_TAG_NUM && strcmp(words.GetLine(0), kCommonNames[j]) != 0) ++j;
            if (j == CBCWIN_PAR_TAG_NUM) {
                if (g_pReport) g_pReport->vLostLines.push_back(i + 1);
                continue;
            }
            if (words.GetStringNum() < 2) FailAt(i + 1, "common property without value");
            if (!BcbParseInt(words.GetLine(1), -BCBLOADER_COMMON_MAX, BCBLOADER_COMMON_MAX, &values[j]))
                FailAt(i + 1, "common value outside -32767..32767");
            if (++count == CBCWIN_PAR_TAG_NUM) break;
        }
        if (count < CBCWIN_PAR_TAG_NUM) FailAt(num, "iSetParamCt != CBCWIN_PAR_TAG_NUM");
        const int left = values[0], top = values[1];
        // Create takes edges, not sizes: Left 10 and Width 30 give a right edge of 40. The limit
        // on the values keeps the sums within int.
        if (!obj->Create(name, fullName, left, top, left + values[2], top + values[3], style, 0))
            FailAt(i + 1, "Create fail");

        // i still stands on the line of the fourth common property, so that line opens the block.
        StrControl block;
        inList = false;
        for (; i < num; ++i) {
            const char* line = lines.GetLine(i);
            if (!BcbLoaderListLine(line, inList)) {
                BcbLoaderExtractWords(line, words);
                if (IsObjectLine(words) || IsEndLine(words)) break;
            }
            block.Add(line);
        }
        if (i < num && !obj->SetNotCommonByStrC(block)) {
            const char* cause = BcbTakeLoadFail();
            ORV_THROW(cause ? cause : "!SetNotCommonByStrC");
        }
        i -= 1;
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s\n", fullName ? fullName : "");
        DebugPrintf("CBcbWin::CreateByStrC %s\n", e);
        BcbSetLoadFail(e);
        return 0;
    }
}

int CBcbLoader::GetBcbObjType(const StrControl& words, int* index, int lineIndex)
{
    *index = BCBCLASS_UNKNOWN;
    if (!IsObjectLine(words)) return 0;
    const char* cls = words.GetLine(2);
    for (int k = 0; k < BCBCLASS_UNKNOWN; ++k) {
        if (strcmp(cls, kClassNames[k]) == 0) {
            *index = k;
            return 1;
        }
    }
    // A form may carry a class name of its own, as in "object Form2: TForm2", so an unknown class
    // on the first line counts as a plain form. Further down it is an error.
    if (lineIndex == 0) {
        *index = BCBCLASS_FORM;
        return 1;
    }
    DebugPrintf("CBcbLoader::GetBcbObjType %s\n", cls);
    return 0;
}

int CBcbLoader::LoadDFM(const StrControl& lines, CBcbWin** root, BCBLOADREPORT* report)
{
    *root = nullptr;
    CBcbWin* top = nullptr;
    g_pReport = report;
    g_iFailLine = 0;
    // Drops a reason left over from an earlier load, which could otherwise be reported for this
    // one.
    BcbTakeLoadFail();
    try {
        CBcbWin* cur = nullptr;
        int depth = 0;
        int objects = 0;
        std::string formName;
        StrControl words;
        const int num = lines.GetStringNum();
        for (int i = 0; i < num; ++i) {
            BcbLoaderExtractWords(lines.GetLine(i), words);
            if (IsObjectLine(words)) {
                const int objLine = i + 1;
                int cls = BCBCLASS_UNKNOWN;
                if (!GetBcbObjType(words, &cls, i)) FailAt(objLine, "unknown class");
                if (++objects > BCBLOADER_OBJECT_MAX) FailAt(objLine, "more than 2048 objects");
                if (top && depth >= BCBLOADER_NEST_MAX) FailAt(objLine, "nested deeper than 16");
                // Set before the full name is built, so the form itself becomes Form2_Form2 and
                // its panel Panel1 becomes Form2_Panel1.
                if (IsFormClass(cls)) formName = words.GetLine(1);
                const std::string fullName = formName + "_" + words.GetLine(1);
                CBcbWin* obj = BcbLoaderNewObject(cls);
                if (!obj) FailAt(objLine, "unknown class");
                ++i;
                if (!obj->CreateByStrC(lines, i, words.GetLine(2), fullName.c_str(), CBCWIN_STYLE_VISIBLE)) {
                    // Not yet in the tree, so deleting top in the handler would miss it.
                    delete obj;
                    const char* cause = BcbTakeLoadFail();
                    FailAt(g_iFailLine ? g_iFailLine : objLine, cause ? cause : "pBcbWin->CreateByStrC fail");
                }
                if (!top) {
                    top = obj;
                    depth = 1;
                } else {
                    // Added as the last child, so children keep the order of the text; an end line
                    // later follows the parent link back.
                    cur->AddChild(obj, nullptr, nullptr, 1);
                    ++depth;
                }
                cur = obj;
                if (report) report->vObjects.push_back({obj, objLine, cls});
            } else if (IsEndLine(words)) {
                if (!cur) FailAt(i + 1, "end before any object");
                // The top object's end finishes the load; lines behind it are not read.
                if (cur == top) break;
                cur = cur->Parent();
                --depth;
            }
        }
        if (!top) FailAt(0, "no object");
        *root = top;
        g_pReport = nullptr;
        return 1;
    } catch (const char* e) {
        DebugPrintf("CBcbLoader::LoadDFM %s\n", e);
        // Frees the attached objects too, so the report's pointers to them are cleared below.
        delete top;
        if (report) {
            report->iFailLine = g_iFailLine;
            report->reason = e;
            report->vObjects.clear();
        }
        g_pReport = nullptr;
        return 0;
    }
}

int BcbLoadDFMText(const char* text, size_t size, CBcbWin** root, BCBLOADREPORT* report)
{
    *root = nullptr;
    if (size > BCBLOADER_FILE_MAX) {
        if (report) report->reason = "file larger than 1 MiB";
        return 0;
    }
    // The line splitter reads up to a zero byte.
    std::string copy(text, size);
    StrControl lines;
    if (!lines.LoadFromMem(copy.c_str(), int(copy.size()), 1)) {
        if (report) report->reason = "!LoadFromMem";
        return 0;
    }
    CBcbLoader loader;
    return loader.LoadDFM(lines, root, report);
}

int LoadDFMFile(const char* name, BCBMSGPROC cb, CBcbDesktop* desktop)
{
    char path[300];
    snprintf(path, sizeof path, "DAT\\%s.dfd", name ? name : "");
    // Declared outside the try because the thrown text may point into its reason, which the
    // handler still prints.
    BCBLOADREPORT report;
    CBcbForm* form = nullptr;
    try {
        if (!desktop) ORV_THROW("!g_pDesktop");
        std::vector<uint8_t> data;
        if (!PlatReadWholeFile(path, data)) ORV_THROW("load error");
        if (data.size() > BCBLOADER_FILE_MAX) ORV_THROW("file larger than 1 MiB");
        StrApplyKey(reinterpret_cast<char*>(data.data()), data.size(), DataKeyGet());
        CBcbWin* root = nullptr;
        if (!BcbLoadDFMText(reinterpret_cast<const char*>(data.data()), data.size(), &root, &report))
            throw report.reason.empty() ? "!bcbloader.LoadDFM" : report.reason.c_str();
        form = root->AsForm();
        if (!form) {
            // Nothing owns the tree yet, and form is null here, so the handler would not free it.
            delete root;
            ORV_THROW("!pFm");
        }
        // Once added, the form is taken back through RemoveForm on failure. If adding itself
        // fails, it is deleted and nulled here, so the handler does not touch a freed form.
        if (!desktop->AddChild(form, nullptr, nullptr, 1)) {
            delete form;
            form = nullptr;
            ORV_THROW("add to desktop fail");
        }
        // A form without children counts as a failed load. The callback is set only after both
        // checks have passed.
        if (!form->Child()) ORV_THROW("!pChild");
        if (!form->Child()->LinkRelation()) ORV_THROW("relation not found");
        form->SetMsgCB(cb);
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s\n", path);
        DebugPrintf("%s:%s\n", "LoadDFMFile", e);
        char line[512];
        // Only parse failures can carry a line; an unreadable file or an unresolved relation is
        // logged with the path alone.
        if (report.iFailLine > 0)
            snprintf(line, sizeof line, "[%s] %d 行目: %s\n", path, report.iFailLine, e);
        else
            snprintf(line, sizeof line, "[%s] を読めません: %s\n", path, e);
        AppLogWrite(line, 1);
        // Nothing of a failed load stays on the desktop.
        if (form && desktop) desktop->RemoveForm(form);
        return 0;
    }
}
