// The form-definition files: the text form of the game's form files read
// into a tree of form objects, and the load of one file into the desktop.
// Every count, size and value read is checked; a load that fails builds
// nothing and says at which line and why.
#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "BcbDfm.h"

class CBcbDesktop;

constexpr size_t BCBLOADER_FILE_MAX = 1024 * 1024;
constexpr int BCBLOADER_OBJECT_MAX = 2048;
constexpr int BCBLOADER_NEST_MAX = 16;
constexpr int BCBLOADER_COMMON_MAX = 32767;

enum {
    BCBCLASS_FORM,
    BCBCLASS_GRPANEL,
    BCBCLASS_GRANIM,
    BCBCLASS_GRBUTTON,
    BCBCLASS_GAMELABEL,
    BCBCLASS_GRNUM,
    BCBCLASS_SIMPLELABEL,
    BCBCLASS_GRSBUTTON,
    BCBCLASS_SCROLLBAR,
    BCBCLASS_LIST,
    BCBCLASS_EDIT,
    BCBCLASS_DRAGPANEL,
    BCBCLASS_FORM_CHRMSG,
    BCBCLASS_FORM_CHAT,
    BCBCLASS_UNKNOWN,
};

// What a load found, by line (1-based), for the report and the form lint.
struct BCBLOADREPORT {
    int iFailLine = 0;  // 0: no line to blame
    std::string reason;
    // Lines before an object's fourth common property that are none.
    std::vector<int> vLostLines;
    // Every object built, with the line of its object line and its class.
    struct Obj {
        CBcbWin* pWin;
        int iLine;
        int iClass;
    };
    std::vector<Obj> vObjects;
};

class CBcbLoader {
public:
    int LoadDFM(const StrControl& lines, CBcbWin** root, BCBLOADREPORT* report = nullptr);
    // The class index of an object line's words; an unknown class is a form
    // on the file's first line and a failure anywhere else.
    int GetBcbObjType(const StrControl& words, int* index, int lineIndex);
};

// The words of a form-file line: runs of 0-9, -, A-Z, ., _ and a-z.
void BcbLoaderExtractWords(const char* line, StrControl& words);
// True for the item lines of a ".Strings" list; inList follows the list.
bool BcbLoaderListLine(const char* line, bool& inList);
// The common properties and class properties of one object's block.
int BcbLoaderCreateObject(CBcbWin* obj, const StrControl& lines, int& i, const char* name, const char* fullName,
                          uint32_t style);
// A new object of the class, or null for a class this build does not have.
CBcbWin* BcbLoaderNewObject(int classIndex);
const char* BcbLoaderClassName(int classIndex);

// Form text as the game reads it (Shift-JIS, not keyed).
int BcbLoadDFMText(const char* text, size_t size, CBcbWin** root, BCBLOADREPORT* report);
// "DAT\<name>.dfd", keyed, attached as the desktop's last child with its
// relations linked and its message callback set. A failure is written to
// the log with the path, the line and the cause, and leaves nothing attached.
int LoadDFMFile(const char* name, BCBMSGPROC cb, CBcbDesktop* desktop);
