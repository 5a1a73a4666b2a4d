/*
 * Turns the blocks of a form file into a tree of interface objects and then runs that tree: hit
 * testing, ids, drawing, focus, dragging and messages. CreateByStrC hands a block to the loader,
 * while the SetNotCommonByStrC methods pick a class's own properties out as text lines and
 * SetMemberDataByStrC checks and stores them. Readers that fail leave a cause in one shared
 * pointer for BcbTakeLoadFail. LinkRelation looks names up within a form, so it has to run after
 * that form's objects exist. Events travel upward: NotifyForm finds the enclosing form, whose
 * GetMsg picks the callback.
 */
#include "BcbDfm.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BcbDfmDesktop.h"
#include "bcbLoader.h"
#include "log.h"
#include "plat_text.h"

namespace {

// Holds only the pointer, so a text must outlive the report. A later failure replaces an earlier
// one.
const char* g_pszLoadFail = nullptr;

// Pre-order over this node, its subtree and its following siblings; fn
// answering false ends the walk. Siblings are walked in a loop, so only the
// nesting depth (bounded by the loader) costs stack.
template <class F>
bool Walk(CBcbWin* first, F& fn)
{
    for (CBcbWin* n = first; n; n = n->Next()) {
        if (!fn(n)) return false;
        if (n->Child() && !Walk(n->Child(), fn)) return false;
    }
    return true;
}

// The hit test visits a chain from its end; the chains of every level in
// progress share this stack, which only grows past its first size.
std::vector<CBcbWin*>& HitChainStack()
{
    // Reserving once keeps ordinary hit tests free of allocation; a deeper or wider tree still
    // works, since push_back can grow the vector.
    static std::vector<CBcbWin*> stack = [] {
        std::vector<CBcbWin*> v;
        v.reserve(4096);
        return v;
    }();
    return stack;
}

// Refuses a name of 64 or more bytes instead of cutting it, and leaves dst untouched then. 63
// bytes plus the terminator just fit.
int CopyName(char* dst, const char* src)
{
    const size_t n = strlen(src);
    if (n >= size_t(CBCWIN_NAME_SIZE)) return 0;
    memcpy(dst, src, n + 1);
    return 1;
}

}  // namespace

void BcbSetLoadFail(const char* text) { g_pszLoadFail = text; }

// Taking the cause also clears it, so an old failure is not reported again for a later form.
// Answers null when nothing failed since the last call.
const char* BcbTakeLoadFail()
{
    const char* text = g_pszLoadFail;
    g_pszLoadFail = nullptr;
    return text;
}

// The digits are checked by hand because strtol alone would also accept leading blanks, a plus
// sign and trailing text such as "12px". *out is written on success only, so callers can preset a
// default.
int BcbParseInt(const char* text, long lo, long hi, int* out)
{
    if (!text || !*text) return 0;
    const char* p = text;
    if (*p == '-') ++p;
    if (!*p) return 0;
    for (const char* q = p; *q; ++q)
        if (*q < '0' || *q > '9') return 0;
    // strtol reports overflow through errno but never clears it, so a value left by an earlier
    // call would look like a failure here.
    errno = 0;
    const long v = strtol(text, nullptr, 10);
    if (errno || v < lo || v > hi) return 0;
    *out = int(v);
    return 1;
}

int FontSizeByName(const char* text)
{
    if (text && strcmp(text, "s12") == 0) return 12;
    if (text && strcmp(text, "s15") == 0) return 15;
    return 20;
}

// Goes by way of UTF-8, the input form of the conversion used. Code 0 succeeds with an empty text.
int W1CharToSz(uint16_t code, char* out)
{
    memset(out, 0, 3);
    if (code == 0) return 1;
    // Half of a surrogate pair is no character by itself, and a single code unit cannot bring the
    // other half.
    if (code >= 0xD800 && code <= 0xDFFF) return 0;
    char utf8[4];
    size_t n = 0;
    if (code < 0x80) {
        utf8[n++] = char(code);
    } else if (code < 0x800) {
        utf8[n++] = char(0xC0 | code >> 6);
        utf8[n++] = char(0x80 | (code & 0x3F));
    } else {
        // For example 0x3042 gives the bytes E3 81 82, which convert to the two Shift-JIS bytes 82
        // A0.
        utf8[n++] = char(0xE0 | code >> 12);
        utf8[n++] = char(0x80 | (code >> 6 & 0x3F));
        utf8[n++] = char(0x80 | (code & 0x3F));
    }
    const std::string sjis = PlatUtf8ToSjis(std::string_view(utf8, n));
    // The conversion marks what it cannot convert with '?'.
    if (sjis.empty() || sjis.size() > 2 || (sjis == "?" && code != '?')) return 0;
    memcpy(out, sjis.data(), sjis.size());
    return 1;
}

// A small scanner with two states, inside and outside quotes. 'AB'#67'D' gives ABCD: the quoted
// bytes are copied as they stand and 67 goes through W1CharToSz. A quote left open at the end is
// accepted, which the items of ReadStringsParam need because most lose their closing quote. On
// failure out is emptied and the cause kept for the loader.
int CBcbWin::ConvDFMStrToSJIS(const char* literal, char* out, size_t size)
{
    try {
        if (!literal || !out || size == 0) ORV_THROW("!literal");
        size_t n = 0;
        bool quoted = false;
        bool pending = false;
        uint32_t code = 0;
        auto put = [&](const char* bytes, size_t len) {
            // The comparison is >= so that one byte always remains for the terminator written at
            // the end.
            if (n + len >= size) ORV_THROW("too long");
            memcpy(out + n, bytes, len);
            n += len;
        };
        // Ends a "#" code. It has to run at every character that can follow the digits and once
        // more after the loop, or the last code of the literal would be lost. Code 0 and a "#"
        // without digits add nothing.
        auto flush = [&] {
            if (pending && code != 0) {
                char sz[3];
                if (!W1CharToSz(uint16_t(code), sz)) ORV_THROW("convert error");
                put(sz, strlen(sz));
            }
            pending = false;
            code = 0;
        };
        for (const char* p = literal; *p; ++p) {
            const char c = *p;
            if (c == '\'') {
                flush();
                quoted = !quoted;
            } else if (quoted) {
                put(p, 1);
            } else if (c == '#') {
                flush();
                pending = true;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                flush();
            } else if (c >= '0' && c <= '9' && pending) {
                code = code * 10 + uint32_t(c - '0');
                // Checked after each digit, so code is at most 65535 before the next
                // multiplication and cannot overflow, however many digits follow.
                if (code > 0xFFFF) ORV_THROW("code above 65535");
            } else {
                ORV_THROW("stray character");
            }
        }
        flush();
        out[n] = '\0';
        return 1;
    } catch (const char* e) {
        BcbSetLoadFail(e);
        ORV_TRACE_CATCH(e);
        if (out && size) out[0] = '\0';
        return 0;
    }
}

// Finds the line whose first word is the name plus ".Strings" and takes the lines after it up to
// the one ending in ")". A block without that line is no error: the answer is 1 with an empty
// list, which makes such lists optional.
int CBcbWin::ReadStringsParam(const char* name, const StrControl& block, StrControl& out)
{
    try {
        out.Clear();
        if (!name) ORV_THROW("NULL == property name");
        if (strlen(name) >= 252) ORV_THROW("too long name");
        const std::string key = std::string(name) + ".Strings";
        const int num = block.GetStringNum();
        int i = 0;
        StrControl words;
        for (; i < num; ++i) {
            BcbLoaderExtractWords(block.GetLine(i), words);
            if (words.GetStringNum() > 0 && strcmp(words.GetLine(0), key.c_str()) == 0) break;
        }
        // The first step skips the heading line itself. When no heading was found, i is already
        // num and the loop does not run.
        for (++i; i < num; ++i) {
            const char* line = block.GetLine(i);
            while (*line == ' ' || *line == '\t') ++line;
            std::string rest(line);
            // Only a ")" at the very end closes the list. An item such as 'a)' ends in a quote, so
            // it does not.
            if (rest.size() >= 2 && rest.back() == ')') {
                rest.pop_back();
                if (out.GetStringNum() >= BCB_LIST_ITEM_MAX) ORV_THROW("too many items");
                out.Add(rest.c_str());
                return 1;
            }
            // An inner item loses its closing quote here, while the last item above keeps it;
            // ConvDFMStrToSJIS reads 'abc and 'abc' alike.
            if (!rest.empty() && rest.back() == '\'') rest.pop_back();
            if (out.GetStringNum() >= BCB_LIST_ITEM_MAX) ORV_THROW("too many items");
            out.Add(rest.c_str());
        }
        return 1;
    } catch (const char* e) {
        BcbSetLoadFail(e);
        ORV_TRACE_CATCH(e);
        return 0;
    }
}

// ---------------------------------------------------------------- CBcbWin

int CBcbWin::Create(const char* name, const char* fullName, int left, int top, int right, int bottom,
                    uint32_t style, uint32_t number)
{
    // Fails for right < left or bottom < top, and also for a class that keeps the base
    // ProcSetWindowPos, which answers 0.
    if (!SetWindowPos(left, top, right - left, bottom - top)) {
        DebugPrintf("%s:%s\n", "CBcbWin::Create", "!SetWindowPos");
        return 0;
    }
    m_iId = -1;
    // Stored before Show and Enable, which then change single bits of it: a new object starts
    // visible and enabled whatever style says.
    m_dwStyle = style;
    Show(true);
    Enable(true);
    return CTree::Create(name, fullName, number);
}

// The visibility hook runs only when bits is exactly the visible bit, not when that bit is part of
// a larger mask. If the hook refuses, the answer is 0 but the style word stays changed.
int CBcbWin::SetStyle(uint32_t bits, bool on)
{
    if (on)
        m_dwStyle |= bits;
    else
        m_dwStyle &= ~bits;
    if (bits == CBCWIN_STYLE_VISIBLE && !OnChangeVisible(on)) {
        DebugPrintf("%s:%s\n", "CBcbWin::SetStyle", "!OnChangeVisible");
        return 0;
    }
    return 1;
}

// OnShow runs before the style bit changes, so IsVisible still gives the old state inside it,
// whereas OnChangeVisible already sees the new one.
void CBcbWin::Show(bool shown)
{
    OnShow(shown);
    SetStyle(CBCWIN_STYLE_VISIBLE, shown);
}

void CBcbWin::Enable(bool enabled) { SetStyle(CBCWIN_STYLE_DISABLED, !enabled); }

// The position is relative to the parent. The rectangle is stored before ProcSetWindowPos so that
// an override can read it; if that override fails, the new rectangle stays. A negative size is
// refused and changes nothing.
int CBcbWin::SetWindowPos(int x, int y, int width, int height)
{
    if (width < 0 || height < 0) return 0;
    m_Rect = {x, y, x + width, y + height};
    return ProcSetWindowPos();
}

// Adds up the offsets from this object to the root. With reset false they are added to what out
// already holds, which turns a point local to this object into an absolute one.
int CBcbWin::GetAbsolutePos(POINT* out, bool reset)
{
    if (!out) return 0;
    if (reset) *out = {0, 0};
    for (CBcbWin* n = this; n; n = n->Parent()) {
        out->x += n->m_Rect.left;
        out->y += n->m_Rect.top;
    }
    return 1;
}

// A 30 by 10 panel at (20, 5) on a form at (100, 50), under a root at the origin, gives left 120,
// top 55, right 150, bottom 65.
int CBcbWin::GetClientRect(RECT* out)
{
    if (!out) return 0;
    POINT o {0, 0};
    GetAbsolutePos(&o, true);
    *out = {o.x, o.y, o.x + GetWidth(), o.y + GetHeight()};
    return 1;
}

// Tests one object without its siblings. A hidden or disabled object hides its whole subtree from
// the test, because the children are asked only after this check.
int CBcbWin::HitSelf(POINT p, CBcbWin** out)
{
    if (!IsVisible() || IsDisabled()) return -1;
    const POINT local {p.x - m_Rect.left, p.y - m_Rect.top};
    // The right and bottom edges lie outside: an object 10 wide takes local x from 0 to 9.
    if (local.x < 0 || local.y < 0 || local.x >= GetWidth() || local.y >= GetHeight()) return -1;
    int id = -1;
    if (Child()) id = Child()->GetIDbyPos(local, out);
    // Reached when no child answered an id. A child without id may have set *out already, and this
    // object then takes its place. Because -1 also means a miss, an object without id can end up
    // in *out while the search goes on behind it.
    if (id == -1) {
        if (out) *out = this;
        id = m_iId;
        OnMouseRide(local.x, local.y);
    }
    return id;
}

// Siblings are linked forward only, so the chain is first pushed on the shared stack and then read
// backwards. Draw paints later siblings last, so the one on top is asked first.
int CBcbWin::GetIDbyPos(POINT p, CBcbWin** out)
{
    std::vector<CBcbWin*>& stack = HitChainStack();
    const size_t base = stack.size();
    for (CBcbWin* n = this; n; n = n->Next()) stack.push_back(n);
    int id = -1;
    // Works with indexes, not iterators, because HitSelf comes back here for the children and
    // their pushes may move the vector's storage. With base 3 and two siblings, k takes the values
    // 4 and 3.
    for (size_t k = stack.size(); k-- > base;) {
        id = stack[k]->HitSelf(p, out);
        if (id != -1) break;
    }
    // Drops this level's entries, so the caller's level finds the stack as it left it.
    stack.resize(base);
    return id;
}

int CBcbWin::SetIdByCallBack(OBJIDPROC fn)
{
    if (!fn) return 0;
    int ok = 1;
    auto give = [&](CBcbWin* n) {
        const char* name = n->GetFullName();
        const int id = name ? fn(name) : -1;
        // Any negative answer is stored as -1, since other code compares with exactly -1 to
        // recognise an object without id.
        if (id < 0) {
            n->m_iId = -1;
            char line[400];
            snprintf(line, sizeof line, "[%s] のオブジェクト ID がありません。\n", name ? name : "");
            AppLogWrite(line, 1);
            ok = 0;
        } else {
            n->m_iId = id;
        }
        return true;
    };
    Walk(this, give);
    if (!ok) DebugPrintf("%s:%s\n", "CBcbWin::SetIdByCallBack", "can't find id");
    return ok;
}

// Answers the first match in tree order, starting at this object and taking in its later siblings.
// Asking for -1 finds the first object without id.
CBcbWin* CBcbWin::GetObjByID(int id)
{
    CBcbWin* found = nullptr;
    auto match = [&](CBcbWin* n) {
        if (n->m_iId != id) return true;
        found = n;
        return false;
    };
    Walk(this, match);
    return found;
}

// Answers 1 only if the callback let the whole walk finish. A callback that stops early, even
// because it found what it wanted, makes this 0, so the collecting callbacks gather into a list
// and go on.
int CBcbWin::EnumObjByCB(BCBENUMPROC cb, void* arg1, void* arg2)
{
    if (!cb) return 0;
    auto call = [&](CBcbWin* n) { return cb(n, arg1, arg2) != 0; };
    if (Walk(this, call)) return 1;
    DebugPrintf("%s:%s\n", "CBcbWin::EnumObjByCB", "!pCb");
    return 0;
}

// Reaches hidden and disabled objects too, so one that was hidden while the button was held still
// learns of the release.
void CBcbWin::BroadcastButtonRelease()
{
    auto release = [](CBcbWin* n) {
        n->OnButtonRelease();
        return true;
    };
    Walk(this, release);
}

// The search starts at the object itself, so a form answers itself. Null for an object that has no
// form above it.
CBcbForm* CBcbWin::GetForm()
{
    for (CBcbWin* n = this; n; n = n->Parent())
        if (CBcbForm* f = n->AsForm()) return f;
    return nullptr;
}

// Null unless the form hangs directly below the desktop, so callers have to expect null for a form
// that is not attached.
CBcbDesktop* CBcbWin::GetDesktop()
{
    CBcbForm* form = GetForm();
    return form && form->Parent() ? form->Parent()->AsDesktop() : nullptr;
}

void CBcbWin::NotifyForm(int code)
{
    if (CBcbForm* form = GetForm()) form->GetMsg(this, code);
}

int CBcbWin::GetNameRemoveFormName(char* out, size_t size)
{
    try {
        if (!out || size == 0) ORV_THROW("!out");
        CBcbForm* form = GetForm();
        if (!form || !form->GetName() || !GetFullName()) ORV_THROW("!pForm");
        // The form's own full name is its name, "_" and its name again.
        const char* formFull = form->GetFullName();
        // The form's full name has 2n + 1 characters, and integer division gives n. For a form
        // Main it is Main_Main: 9 / 2 = 4. An object Main_Ok then matches on the 5 characters of
        // "Main_" and leaves "Ok".
        const size_t formLen = formFull ? strlen(formFull) / 2 : 0;
        const char* full = GetFullName();
        if (strlen(full) <= formLen || strncmp(full, formFull, formLen + 1) != 0 || full[formLen] != '_')
            ORV_THROW("full name without form name");
        const char* rest = full + formLen + 1;
        if (strlen(rest) >= size) ORV_THROW("too long name");
        strcpy(out, rest);
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CBcbWin::GetNameRemoveFormName", e);
        if (out && size) out[0] = '\0';
        return 0;
    }
}

// Looks at this object's own flags only, not at those of its parents. Without a modal form,
// objects of every form on the desktop pass the modal test.
int CBcbWin::CheckEnableMsgProc()
{
    CBcbForm* form = GetForm();
    if (!form || !form->Parent()) return 0;
    CBcbDesktop* desktop = form->Parent()->AsDesktop();
    if (!desktop) return 0;
    CBcbForm* modal = desktop->GetModalForm();
    if (modal && modal != form) return 0;
    return IsVisible() && !IsDisabled();
}

// Lets a ProcDraw end with one return statement that both records the cause and reports the
// failure. Only the pointer is kept, so the text must last until Draw has logged it.
int CBcbWin::DrawFailed(const char* cause)
{
    m_pszDrawFail = cause;
    return 0;
}

// Logs once per object, since a lasting failure would otherwise add a line at every drawing pass.
// Later causes of the same object are therefore not written.
void CBcbWin::LogDrawFailure()
{
    if (m_bDrawFailLogged) return;
    m_bDrawFailLogged = true;
    char line[400];
    snprintf(line, sizeof line, "[%s] を描けません: %s\n", GetFullName() ? GetFullName() : "",
             m_pszDrawFail ? m_pszDrawFail : "ProcDraw");
    AppLogWrite(line, 1);
}

// Paints an object before its children and siblings in chain order, so later siblings cover
// earlier ones, the reverse of the order the hit test asks them in. Hiding an object leaves out
// its subtree. The answer is 1 even when objects failed.
int CBcbWin::Draw()
{
    // A failing object is left out with its subtree; the rest still draws.
    for (CBcbWin* n = this; n; n = n->Next()) {
        if (!n->IsVisible()) continue;
        // Cleared before each ProcDraw, so a failure without a cause of its own is not logged with
        // an old one.
        n->m_pszDrawFail = nullptr;
        if (!n->ProcDraw()) {
            n->LogDrawFailure();
            continue;
        }
        if (n->Child()) n->Child()->Draw();
    }
    return 1;
}

// Turns relation names into pointers for this object, its subtree and its later siblings. The
// first name that cannot be found ends the walk with 0, and links made before it stay.
int CBcbWin::LinkRelation()
{
    int ok = 1;
    auto link = [&](CBcbWin* n) {
        if (!n->m_szRelation[0]) return true;
        // The search starts at the form's first child, so the form itself is no candidate. If
        // several objects carry the name, the first in tree order is taken, and EchoRelation tells
        // it who refers to it.
        CBcbForm* form = n->GetForm();
        BCBWINLIST list;
        if (!form || !form->Child() || !form->Child()->EnumObjByCB(LinkRelationCB, n->m_szRelation, &list) ||
            list.empty()) {
            DebugPrintf("%s:%s\n", "CBcbWin::LinkRelation", "relation not found");
            BcbSetLoadFail("relation not found");
            ok = 0;
            return false;
        }
        n->m_pRelation = list.front();
        list.front()->EchoRelation(n);
        return true;
    };
    Walk(this, link);
    return ok;
}

// Climbs to the root instead of using GetDesktop, so it does not depend on a form in between. Null
// is also the answer when the root is no desktop, and then the focus has not moved.
CBcbWin* CBcbWin::SetFocus()
{
    CBcbWin* root = this;
    while (root->Parent()) root = root->Parent();
    CBcbDesktop* desktop = root->AsDesktop();
    if (!desktop) {
        DebugPrintf("%s:%s\n", "CBcbWin::SetFocus", "!pDesktop");
        return nullptr;
    }
    return desktop->SetFocusObj(this);
}

int CBcbWin::CreateByStrC(const StrControl& lines, int& i, const char* name, const char* fullName, uint32_t style)
{
    // IsCreating answers true while the loader works on this object, and the flag is cleared on
    // failure as well.
    m_bCreating = 1;
    const int ok = BcbLoaderCreateObject(this, lines, i, name, fullName, style);
    m_bCreating = 0;
    if (ok) Enable(true);
    return ok;
}

// ---------------------------------------------------------------- enumeration

int EnumPrefixObjCB(CBcbWin* obj, void* text, void* list)
{
    // Compares whole full names, so the prefix has to include the form's name, as in "Main_Btn".
    // An empty prefix ends the enumeration as a failure, while an object without a name is just
    // passed over.
    const char* prefix = static_cast<const char*>(text);
    if (!obj || !prefix || !*prefix || !list) return 0;
    const char* full = obj->GetFullName();
    if (!full) return 1;
    if (strlen(full) > 260) return 0;
    if (strncmp(full, prefix, strlen(prefix)) == 0) static_cast<BCBWINLIST*>(list)->push_back(obj);
    return 1;
}

// Compares names without the form's part, so one prefix serves any form. Unlike EnumPrefixObjCB it
// accepts an empty prefix, which collects everything. A name that cannot be stripped ends the
// walk.
int EnumPrefixObjOnFormCB(CBcbWin* obj, void* text, void* list)
{
    const char* prefix = static_cast<const char*>(text);
    if (!obj || !prefix || !list) return 0;
    char name[300];
    if (!obj->GetNameRemoveFormName(name, sizeof name)) return 0;
    if (strncmp(name, prefix, strlen(prefix)) == 0) static_cast<BCBWINLIST*>(list)->push_back(obj);
    return 1;
}

// Needs the complete name to match, not a prefix: "Edit1" must not link to "Edit10".
int LinkRelationCB(CBcbWin* obj, void* text, void* list)
{
    const char* want = static_cast<const char*>(text);
    if (!obj || !want || !list) return 0;
    char name[300];
    if (!obj->GetNameRemoveFormName(name, sizeof name)) return 0;
    if (strcmp(name, want) == 0) static_cast<BCBWINLIST*>(list)->push_back(obj);
    return 1;
}

// ---------------------------------------------------------------- CBcbForm

int CBcbForm::SetNotCommonByStrC(const StrControl& block)
{
    StrControl words;
    for (int i = 0; i < block.GetStringNum(); ++i) {
        BcbLoaderExtractWords(block.GetLine(i), words);
        if (words.GetStringNum() > 0 && strcmp(words.GetLine(0), "Position") == 0) m_bPosition = 1;
    }
    if (m_bPosition) return 1;
    // Without "Position" the form stands at the origin, less its caption bar.
    if (GetHeight() < 27) {
        // Tested here because SetWindowPos would refuse the negative height without leaving a
        // cause. A height of exactly 27 passes and becomes 0.
        BcbSetLoadFail("form without Position lower than 27");
        return 0;
    }
    // Replaces the left and top read from the form file. A form 480 high becomes 453 high.
    return SetWindowPos(0, 0, GetWidth(), GetHeight() - 27);
}

// The three codes with a callback of their own go to that one only; if it is not set, the event is
// dropped and does not fall back to m_pfnMsg. Other codes, such as BCBMSG_CHECK, go to m_pfnMsg.
void CBcbForm::GetMsg(CBcbWin* sender, int code)
{
    BCBMSGPROC cb = code == BCBMSG_EDIT_ENTER       ? m_pfnEditEnter
                    : code == BCBMSG_EDIT_KILLFOCUS ? m_pfnEditKillFocus
                    : code == BCBMSG_MOUSERIDE      ? m_pfnMouseRide
                                                    : m_pfnMsg;
    if (cb) cb(sender, code);
}

// ---------------------------------------------------------------- CBcbPanelBase

int CBcbPanelBase::ReadProperties(const StrControl& block, const char* const* names, StrControl& values,
                                  int* count)
{
    // values must already hold a line for each name, since lines are replaced, not added. The
    // position in names is the index the readers use later, so both orders have to agree.
    if (count) *count = 0;
    StrControl words;
    bool inList = false;
    for (int i = 0; i < block.GetStringNum(); ++i) {
        const char* line = block.GetLine(i);
        // Items of a list are left out, so an item that happens to begin with a property name is
        // not read as that property. inList carries the state from line to line.
        if (BcbLoaderListLine(line, inList)) continue;
        BcbLoaderExtractWords(line, words);
        const int n = words.GetStringNum();
        if (n == 0) continue;
        for (int j = 0; names[j]; ++j) {
            if (strcmp(words.GetLine(0), names[j]) != 0) continue;
            if (!values.ReplaceLine(j, n > 1 ? words.GetLine(n - 1) : "")) return 0;
            // Counts matching lines, not different names: a property given twice counts 2 and the
            // later value wins.
            if (count) ++*count;
        }
    }
    return 1;
}

// Serves classes without properties of their own. The base SetMemberDataByStrC answers 0, so such
// a class must override that method or its loading fails.
int CBcbPanelBase::SetNotCommonByStrC(const StrControl& block)
{
    static const char* const kNames[] = {"dummy", nullptr};
    StrControl values;
    values.Add("");
    if (!ReadProperties(block, kNames, values, nullptr)) return 0;
    return SetMemberDataByStrC(values);
}

namespace {

// The class readers: one value line per name, then the class's own checks.
int ReadValues(CBcbPanelBase* obj, const StrControl& block, const char* const* names, StrControl& values,
               int* count)
{
    // Puts in the empty lines that ReadProperties replaces; a property missing from the block then
    // reads as empty text, never as a null line.
    values.Clear();
    for (int j = 0; names[j]; ++j) values.Add("");
    return obj->ReadProperties(block, names, values, count);
}

// Reads a list of quoted numbers: '100' gives 100. A missing list gives an empty vector and
// success. After a failure out may hold the items read so far.
int ReadIntList(const char* name, const StrControl& block, std::vector<int32_t>& out)
{
    StrControl items;
    if (!CBcbWin::ReadStringsParam(name, block, items)) return 0;
    out.clear();
    int64_t sum = 0;
    for (int i = 0; i < items.GetStringNum(); ++i) {
        const char* item = items.GetLine(i);
        // The literal's length plus one is enough, because no part of a literal grows when
        // converted: a quoted byte stays one byte and a code takes at least as many characters as
        // it gives bytes.
        std::vector<char> text(strlen(item) + 1);
        if (!CBcbWin::ConvDFMStrToSJIS(item, text.data(), text.size())) return 0;
        int v = 0;
        if (!BcbParseInt(text.data(), 0, INT32_MAX, &v)) {
            BcbSetLoadFail("timing item not a number of 0 or more");
            return 0;
        }
        sum += v;
        out.push_back(v);
    }
    (void)sum;
    return 1;
}

}  // namespace

// ---------------------------------------------------------------- panels

int CBcbGrPanel::SetNotCommonByStrC(const StrControl& block)
{
    static const char* const kNames[] = {"NameGr", nullptr};
    StrControl values;
    int count = 0;
    if (!ReadValues(this, block, kNames, values, &count)) return 0;
    // NameGr must occur exactly once; both a missing and a repeated line are refused.
    if (count != 1) {
        BcbSetLoadFail("PROPERTYNUM");
        return 0;
    }
    return SetMemberDataByStrC(values);
}

int CBcbGrPanel::SetMemberDataByStrC(const StrControl& values)
{
    if (!CopyName(m_szNameGr, values.GetLine(0))) {
        BcbSetLoadFail("too long name");
        return 0;
    }
    return 1;
}

int CBcbGrDragPanel::SetNotCommonByStrC(const StrControl& block)
{
    static const char* const kNames[] = {"NameGr", "Cursor", nullptr};
    StrControl values;
    if (!ReadValues(this, block, kNames, values, nullptr)) return 0;
    return SetMemberDataByStrC(values);
}

// An unknown cursor name is only written to the debug output and does not stop the loading; the
// cursor then keeps its earlier value, at first the arrow.
int CBcbGrDragPanel::SetMemberDataByStrC(const StrControl& values)
{
    if (!CBcbGrPanel::SetMemberDataByStrC(values)) return 0;
    const char* cursor = values.GetLine(1);
    if (strcmp(cursor, "crArrow") == 0)
        m_iCursor = CURSOR_ARROW;
    else if (strcmp(cursor, "crSizeNWSE") == 0)
        m_iCursor = CURSOR_SIZENWSE;
    else if (strcmp(cursor, "crHourGlass") == 0)
        m_iCursor = CURSOR_HOURGLASS;
    else if (*cursor)
        DebugPrintf("%s is not define\n", cursor);
    return 1;
}

// Runs again for as long as the button is held. The first call takes the capture and stores the
// grab point; the following ones find the capture and send BCBMSG_DRAG. The panel moves nothing
// itself here: DragForm or Move has to be called for that.
void CBcbGrDragPanel::OnLButtonDown(const POINT* pt)
{
    try {
        CBcbDesktop* desktop = GetDesktop();
        if (!desktop) ORV_THROW("!pDesktop");
        if (desktop->GetCaptureID() == m_iId && m_iId != -1) {
            NotifyForm(BCBMSG_DRAG);
            return;
        }
        // A form behind a modal one stays put, and an object without id
        // cannot be found again to hold the capture.
        if (m_iId == -1 || !CheckEnableMsgProc()) return;
        RECT rc;
        if (!GetClientRect(&rc)) ORV_THROW("!GetClientRect");
        if (!desktop->MouseCapture(m_iId)) ORV_THROW("!MouseCapture");
        // The grab point is kept relative to the panel. With the panel at 120 and the pointer at
        // 130 it is 10.
        m_iGrabX = pt->x - rc.left;
        m_iGrabY = pt->y - rc.top;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CBcbGrDragPanel::OnLButtonDown", e);
    }
}

// Answers how far to move so that the grabbed point is under pt again. Panel at 120, grab 10,
// pointer at 145: 145 - 120 - 10 = 15. Once the panel stands at 135 the same pointer gives 0, so
// repeated calls do not add up.
int CBcbGrDragPanel::GetMove(const POINT* pt, POINT* out)
{
    RECT rc;
    if (!pt || !out || !GetClientRect(&rc)) {
        DebugPrintf("%s:%s\n", "CBcbGrDragPanel::GetMove", "!GetClientRect");
        return 0;
    }
    out->x = pt->x - rc.left - m_iGrabX;
    out->y = pt->y - rc.top - m_iGrabY;
    return 1;
}

// The distance is measured at the panel but applied to the form. The panel moves along with its
// form, which brings the next distance back to 0.
int CBcbGrDragPanel::DragForm(const POINT* pt)
{
    CBcbForm* form = GetForm();
    POINT d;
    if (!form || !GetMove(pt, &d)) return 0;
    const RECT& r = form->GetRect();
    return form->SetWindowPos(r.left + d.x, r.top + d.y, form->GetWidth(), form->GetHeight());
}

int CBcbGrDragPanel::Move(const POINT* pt)
{
    POINT d;
    if (!GetMove(pt, &d)) return 0;
    return SetWindowPos(m_Rect.left + d.x, m_Rect.top + d.y, GetWidth(), GetHeight());
}

// ---------------------------------------------------------------- animation

int CBcbGrAnim::SetNotCommonByStrC(const StrControl& block)
{
    static const char* const kNames[] = {"NameGr", "GrCount", nullptr};
    StrControl values;
    if (!ReadValues(this, block, kNames, values, nullptr)) return 0;
    if (!SetMemberDataByStrC(values)) return 0;
    // Both lists come after the plain properties, and either may be missing and stay empty. Their
    // lengths are not compared with GrCount.
    if (!ReadIntList("TimingInterval", block, m_vInterval) || !ReadIntList("TimingAnim", block, m_vAnim))
        return 0;
    // Added up in 64 bits, since two entries near 2147483647 would already overflow 32 bits. A
    // total of exactly 2147483647 is still accepted.
    int64_t total = 0;
    for (int32_t v : m_vInterval) total += v;
    for (int32_t v : m_vAnim) total += v;
    if (total >= INT64_C(0x80000000)) {
        BcbSetLoadFail("timing sum of 2^31 or more");
        return 0;
    }
    return 1;
}

int CBcbGrAnim::SetMemberDataByStrC(const StrControl& values)
{
    if (!CBcbGrPanel::SetMemberDataByStrC(values)) return 0;
    // For walk00.bmp the length is 10 and the stem 4, so the frames are walk00.bmp, walk01.bmp and
    // so on. The limit of 100 frames keeps the number at two digits, and each name as long as
    // NameGr.
    const size_t len = strlen(m_szNameGr);
    if (len < 6) {
        BcbSetLoadFail("too short");
        return 0;
    }
    int count = 0;
    // An absent GrCount leaves 0 frames and is no error.
    if (*values.GetLine(1) && !BcbParseInt(values.GetLine(1), 0, GRANIM_FRAME_MAX, &count)) {
        BcbSetLoadFail("GrCount out of 0..100");
        return 0;
    }
    m_iGrCount = count;
    // The stem is NameGr without "00.bmp"; frame names are at most 63 long.
    const int stem = int(len - 6);
    for (int i = 0; i < m_iGrCount; ++i)
        snprintf(m_szFrameName[i], CBCWIN_NAME_SIZE, "%.*s%02d.bmp", stem, m_szNameGr, i);
    return 1;
}

// ---------------------------------------------------------------- buttons

int CBcbGrButton::GetGameParam(int index, int def)
{
    if (index < 0 || index >= m_GameParam.GetStringNum()) {
        DebugPrintf("ix:%d, strings num:%d\n", index, m_GameParam.GetStringNum());
        DebugPrintf("%s:%s\n", "CBcbGrButton::GetGameParam", "out of range");
        return def;
    }
    const char* item = m_GameParam.GetLine(index);
    // One digit or minus sign anywhere is enough to hand the text to atoi, so "12a" gives 12, and
    // def is answered for texts like "abc" that have neither.
    bool numeric = false;
    for (const char* p = item; *p; ++p)
        if ((*p >= '0' && *p <= '9') || *p == '-') numeric = true;
    if (!numeric) {
        DebugPrintf("%s:%s\n", "CBcbGrButton::GetGameParam", "not numeric");
        return def;
    }
    return atoi(item);
}

// Answers null for an index out of range and, unlike GetGameParam, writes nothing to the debug
// output.
const char* CBcbGrButton::GetGameString(int index)
{
    if (index < 0 || index >= m_GameParam.GetStringNum()) return nullptr;
    return m_GameParam.GetLine(index);
}

int CBcbGrSButton::SetNotCommonByStrC(const StrControl& block)
{
    // SetMemberDataByStrC picks its values by these positions, 0 to 5, so a name may be added at
    // the end but not in between.
    static const char* const kNames[] = {"NameNormalGr", "NameActiveGr", "GroupIx",
                                         "Checked",      "Relation",     "PushCheck", nullptr};
    StrControl values;
    if (!ReadValues(this, block, kNames, values, nullptr)) return 0;
    if (!SetMemberDataByStrC(values)) return 0;
    StrControl items;
    if (!ReadStringsParam("GameParam", block, items)) return 0;
    m_GameParam.Clear();
    for (int i = 0; i < items.GetStringNum(); ++i) {
        const char* item = items.GetLine(i);
        // An empty line of the list takes no index, but an empty literal '' does: it still holds a
        // quote here, converts to empty text and is added.
        if (!*item) continue;
        std::vector<char> text(strlen(item) + 1);
        if (!ConvDFMStrToSJIS(item, text.data(), text.size())) return 0;
        m_GameParam.Add(text.data());
    }
    return 1;
}

int CBcbGrSButton::SetMemberDataByStrC(const StrControl& values)
{
    if (!CopyName(m_szNormalGr, values.GetLine(0)) || !CopyName(m_szActiveGr, values.GetLine(1)) ||
        !CopyName(m_szRelation, values.GetLine(4))) {
        BcbSetLoadFail("too long name");
        return 0;
    }
    // Set before parsing, so a block without GroupIx makes a push button.
    m_iGroupIx = -1;
    if (*values.GetLine(2) && !BcbParseInt(values.GetLine(2), -1, 32767, &m_iGroupIx)) {
        BcbSetLoadFail("GroupIx not an integer of -1..32767");
        return 0;
    }
    // Must come after GroupIx is read, because SetCheck uses the group to switch the others off.
    // Only the exact word True checks the button.
    if (strcmp(values.GetLine(3), "True") == 0) SetCheck(true);
    m_bKeepChecked = strcmp(values.GetLine(5), "notOFF") == 0;
    return 1;
}

const char* CBcbGrSButton::GetGrName(int index)
{
    if (index == 0) return m_szNormalGr;
    if (index == 1) return m_szActiveGr;
    DebugPrintf("%d\n", index);
    DebugPrintf("%s:%s\n", "CBcbGrSButton::GetGrName", "range");
    return nullptr;
}

// Passes over objects of other classes and goes on, so the enumeration succeeds even when the
// group is empty.
int CollectGroupSButtonCB(CBcbWin* obj, void* groupIx, void* list)
{
    if (!groupIx || !list) return 0;
    if (auto* btn = dynamic_cast<CBcbGrSButton*>(obj))
        if (btn->GetGroupIx() == *static_cast<int*>(groupIx)) static_cast<BCBWINLIST*>(list)->push_back(obj);
    return 1;
}

// Checking a button of a group above 0 unchecks the others of that group on the whole form, not
// just those under the same parent. The inner calls pass false, so they do not search the group
// again. Every call sends BCBMSG_CHECK: checking one of three radio buttons sends three, the two
// others first, even if they were off already.
int CBcbGrSButton::SetCheck(bool checked)
{
    CBcbDesktopBusy busy(GetDesktop());
    try {
        m_bChecked = checked;
        if (checked && Parent() && m_iGroupIx > 0) {
            CBcbForm* form = GetForm();
            BCBWINLIST list;
            if (form && form->Child() && !form->Child()->EnumObjByCB(CollectGroupSButtonCB, &m_iGroupIx, &list))
                ORV_THROW("enum fail");
            for (CBcbWin* w : list) {
                auto* other = dynamic_cast<CBcbGrSButton*>(w);
                if (!other) ORV_THROW("!pSBtn");
                if (other != this) other->SetCheck(false);
            }
        }
        OnChangeCheck(checked);
        NotifyForm(BCBMSG_CHECK);
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CBcbGrSButton::SetCheck", e);
        return 0;
    }
}

// Applies the present state again, so a checked button that joins a group switches the others off.
// The form gets BCBMSG_CHECK even if nothing changed.
void CBcbGrSButton::SetGroupIx(int index)
{
    m_iGroupIx = index;
    SetCheck(m_bChecked != 0);
}

void CBcbGrSButton::OnLButtonDown(const POINT*)
{
    if (!CheckEnableMsgProc()) return;
    if (m_iGroupIx >= 0) {
        // Without the keep flag even a radio button can be switched off by a second click, leaving
        // its group with none checked. With it, a click on a checked button changes nothing, yet
        // the click is still reported below.
        if (!m_bKeepChecked)
            SetCheck(!m_bChecked);
        else if (!m_bChecked)
            SetCheck(true);
    }
    SetFocus();
    // Sent last, so the form's handler already finds the new check state and the focus moved.
    NotifyForm(BCBMSG_LCLICK);
}

void CBcbGrSButton::OnRButtonDown(const POINT*)
{
    if (CheckEnableMsgProc()) NotifyForm(BCBMSG_RCLICK);
}

// Called from within the hit test, which has already left out hidden and disabled objects.
void CBcbGrSButton::OnMouseRide(int, int) { NotifyForm(BCBMSG_MOUSERIDE); }

// ---------------------------------------------------------------- number display

int CBcbGrNum::SetNotCommonByStrC(const StrControl& block)
{
    static const char* const kNames[] = {"Digit", "Bmp0", nullptr};
    StrControl values;
    if (!ReadValues(this, block, kNames, values, nullptr)) return 0;
    return SetMemberDataByStrC(values);
}

int CBcbGrNum::SetMemberDataByStrC(const StrControl& values)
{
    const char* digit = values.GetLine(0);
    if (*digit) {
        int d = 0;
        if (!BcbParseInt(digit, INT_MIN, INT_MAX, &d)) {
            BcbSetLoadFail("Digit not an integer");
            return 0;
        }
        if (d < 0) {
            BcbSetLoadFail("0 > digit");
            return 0;
        }
        // A Digit above 5 is no failure; it is ignored and the earlier count stays, at first 2. A
        // negative one does fail the loading.
        if (d <= GRNUM_DIGIT_MAX) m_iDigit = d;
    }
    const char* bmp0 = values.GetLine(1);
    if (!*bmp0) {
        BcbSetLoadFail("need name of 0Bmp");
        return 0;
    }
    // The last five characters, as in "0.bmp", are replaced for each digit: num0.bmp has length 8,
    // keeps "num" and gives num0.bmp to num9.bmp. A name of five characters or fewer has no stem,
    // so the names are 0.bmp to 9.bmp.
    const size_t len = strlen(bmp0);
    if (len >= size_t(CBCWIN_NAME_SIZE)) {
        BcbSetLoadFail("too long name");
        return 0;
    }
    for (int i = 0; i < 10; ++i) {
        if (len <= 5)
            snprintf(m_szDigitName[i], CBCWIN_NAME_SIZE, "%d.bmp", i);
        else
            snprintf(m_szDigitName[i], CBCWIN_NAME_SIZE, "%.*s%d.bmp", int(len - 5), bmp0, i);
    }
    return 1;
}

// Stores any number as it is; neither its sign nor its length is checked against the digit count.
int CBcbGrNum::SetDspNum(int number)
{
    m_iNum = number;
    return 1;
}

// Refuses a count outside 0 to 5 and keeps the old one, whereas a Digit property above 5 is passed
// over without a failure.
int CBcbGrNum::SetDigit(int count)
{
    if (count < 0 || count > GRNUM_DIGIT_MAX) return 0;
    m_iDigit = count;
    return 1;
}

// ---------------------------------------------------------------- label

int CBcbSimpleLabel::SetNotCommonByStrC(const StrControl& block)
{
    static const char* const kNames[] = {"CRed", "CGreen", "CBlue", "FontSize", "FontType", nullptr};
    StrControl values;
    if (!ReadValues(this, block, kNames, values, nullptr)) return 0;
    if (!SetMemberDataByStrC(values)) return 0;
    // The caption is what follows the first "=" and one more character.
    StrControl words;
    // Read from the raw line because ReadProperties keeps only the last word of a line, which
    // would cut a caption made of several.
    for (int i = 0; i < block.GetStringNum(); ++i) {
        const char* line = block.GetLine(i);
        BcbLoaderExtractWords(line, words);
        if (words.GetStringNum() == 0 || strcmp(words.GetLine(0), "Caption") != 0) continue;
        const char* eq = strchr(line, '=');
        // eq + 2 is inside the text only if a character follows the "=". A line ending right after
        // "=" is skipped, and one with a single blank after it gives an empty caption.
        if (!eq || !eq[1]) continue;
        const char* literal = eq + 2;
        std::vector<char> text(strlen(literal) + 1);
        if (!ConvDFMStrToSJIS(literal, text.data(), text.size())) return 0;
        if (!SetStr(text.data())) {
            BcbSetLoadFail("!SetStr");
            return 0;
        }
    }
    return 1;
}

int CBcbSimpleLabel::SetMemberDataByStrC(const StrControl& values)
{
    uint8_t* colour[3] = {&m_CRed, &m_CGreen, &m_CBlue};
    for (int j = 0; j < 3; ++j) {
        const char* v = values.GetLine(j);
        // A colour part that is not given keeps its value, 255 at first, so a label without
        // colours is white.
        if (!*v) continue;
        int c = 0;
        if (!BcbParseInt(v, 0, 255, &c)) {
            BcbSetLoadFail("colour out of 0..255");
            return 0;
        }
        *colour[j] = uint8_t(c);
    }
    // The setters are virtual and run even when the block names no font or colour, so a derived
    // class always receives the complete set: size, colour, then type.
    SetFontSize(FontSizeByName(values.GetLine(3)));
    SetColor(m_CRed, m_CGreen, m_CBlue);
    SetFontType(strcmp(values.GetLine(4), "FChrMsg") == 0 ? 1 : 0);
    return 1;
}
