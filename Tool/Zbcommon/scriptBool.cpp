/*
 * Reads a condition text into a tree, values the tree and frees it again. A cursor follows the
 * text: an opening parenthesis or a number adds a child and moves onto it, while a closing
 * parenthesis, "and" or "or" climbs to the parent, where an operator sets the type. The finished
 * tree is valued from the leaves up, and a condition that fails to parse gives 0 just like one
 * that does not hold.
 */
#include "scriptBool.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "EvScript.h"
#include "log.h"
#include "strControl.h"

namespace {

// The position in this list is the token number, so it must keep the order of the enum below. No
// entry begins another, so the first match is the one possible match.
const char* const kTokens[] = {"(", ")", "!", "and", "or"};
enum { TOKEN_OPEN, TOKEN_CLOSE, TOKEN_NOT, TOKEN_AND, TOKEN_OR };

}  // namespace

int CScriptBool::SetType(int32_t type, int32_t flag)
{
    try {
        if (m_Type != TYPE_NONE) ORV_THROW("TYPE_NONE != m_Type");
        m_Type = type;
        if (type == TYPE_FLAG || type == TYPE_NOT_FLAG) {
            if (flag < 0) ORV_THROW("0 > val");
            m_iFlag = flag;
        }
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CScriptBool::SetType", e);
        return 0;
    }
}

int CScriptBool::CalcOwnVal()
{
    const auto* child = static_cast<const CScriptBool*>(GetChild());
    switch (m_Type) {
    // A group with one operand and no operator stays untyped and passes that operand's value on,
    // as in "(5)". An empty condition leaves the root without children and gives 0.
    case TYPE_NONE:
        DebugPrintf("warning: TYPE_NONE exist\n");
        return child ? child->m_iVal : 0;
    case TYPE_AND:
        for (; child; child = static_cast<const CScriptBool*>(child->GetNext()))
            if (child->m_iVal != 1) return 0;
        return 1;
    case TYPE_OR:
        for (; child; child = static_cast<const CScriptBool*>(child->GetNext()))
            if (child->m_iVal == 1) return 1;
        return 0;
    case TYPE_FLAG: return ScriptBoolCheckFlag(m_iFlag);
    case TYPE_NOT_FLAG: return 1 - ScriptBoolCheckFlag(m_iFlag);
    default: return 0;
    }
}

// Without recursion, so a condition nested as deep as its text is long is
// safe: the nodes are listed parents first, then valued in reverse, so every
// child has its value before its parent needs it.
int CScriptBool::CalcNodeVal()
{
    std::vector<CScriptBool*> order;
    std::vector<CScriptBool*> pending;
    // The later siblings of the starting node are valued too; children are reached through their
    // parents in the loop below.
    for (CTree* n = this; n; n = n->GetNext()) pending.push_back(static_cast<CScriptBool*>(n));
    while (!pending.empty()) {
        CScriptBool* n = pending.back();
        pending.pop_back();
        order.push_back(n);
        for (CTree* c = n->GetChild(); c; c = c->GetNext()) pending.push_back(static_cast<CScriptBool*>(c));
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) (*it)->m_iVal = (*it)->CalcOwnVal();
    return m_iVal;
}

int ScriptBoolMatchToken(const char* text, int* length)
{
    for (int i = 0; i < int(std::size(kTokens)); i++) {
        const size_t len = strlen(kTokens[i]);
        if (!strncmp(text, kTokens[i], len)) {
            if (length) *length = int(len);
            return i;
        }
    }
    return -1;
}

int ScriptBoolCheckFlag(int32_t flag) { return g_EvScript.CheckFlag(uint32_t(flag)); }

int ScriptJudgeString(const char* condition)
{
    CScriptBool* root = nullptr;
    try {
        if (!condition) ORV_THROW("!szStr");
        root = new CScriptBool;
        if (!root->Create("root", "root", 0)) ORV_THROW("!pRoot->Create");
        CScriptBool* cur = root;
        bool negate = false;
        for (const char* p = condition; *p;) {
            int len = 0;
            const int token = ScriptBoolMatchToken(p, &len);
            if (token == TOKEN_OPEN) {
                auto* group = new CScriptBool;
                char fullName[32];
                // The byte offset of the parenthesis makes each group's full name different: "((5"
                // gives open0 and open1.
                snprintf(fullName, sizeof fullName, "open%d", int(p - condition));
                if (!group->Create("open", fullName, 0)) {
                    // Until AddChild succeeds the node is not part of the tree, so deleting the
                    // root would not reach it and it must be freed here.
                    delete group;
                    ORV_THROW("!pScBool->Create open");
                }
                if (!cur->AddChild(group, nullptr, nullptr, 0)) {
                    delete group;
                    ORV_THROW("!pCur->AddChild open");
                }
                cur = group;
            } else if (token == TOKEN_CLOSE || token == TOKEN_AND || token == TOKEN_OR) {
                // In "(5 and 7) or 9" the "and" climbs from 5 to the group, the ")" climbs from 7
                // to the group, and the "or" climbs from the group to the root. A condition that
                // starts with an operator has no parent to climb to and fails.
                if (!cur->GetParent()) ORV_THROW("!pCur close");
                cur = static_cast<CScriptBool*>(cur->GetParent());
                // An operator already set is kept: in "5 and 7 or 9" all three numbers become
                // operands of the "and".
                if (token != TOKEN_CLOSE && cur->GetType() == CScriptBool::TYPE_NONE)
                    cur->SetType(token == TOKEN_AND ? CScriptBool::TYPE_AND : CScriptBool::TYPE_OR, 0);
            } else if (token == TOKEN_NOT) {
                // The mark stays set across parentheses until a number uses it up, so "!(5 and 7)"
                // reads as not 5, and 7.
                negate = true;
            } else if (*p >= '1' && *p <= '9') {
                // Numbers stop growing past the last flag, so a long one reads as out of range.
                int32_t n = 0;
                for (len = 0; p[len] >= '0' && p[len] <= '9'; len++) {
                    n = n * 10 + (p[len] - '0');
                    if (n > int32_t(EVFLAG_NUM)) n = int32_t(EVFLAG_NUM);
                }
                auto* flag = new CScriptBool;
                if (!flag->Create("node flag", "flag", 0) ||
                    !flag->SetType(negate ? CScriptBool::TYPE_NOT_FLAG : CScriptBool::TYPE_FLAG, n) ||
                    !cur->AddChild(flag, nullptr, nullptr, 0)) {
                    delete flag;
                    ORV_THROW("!pCur->AddChild flag");
                }
                negate = false;
                // The number becomes the current node so that the next operator or closing
                // parenthesis finds its group by one climb.
                cur = flag;
            } else {
                // Spaces and unknown characters are skipped whole, since the second byte of a
                // two-byte character could be the "a" or "o" that starts an operator.
                len = StrControl::CharLen(p);
            }
            p += len;
        }
        const int value = root->CalcNodeVal();
        delete root;
        return value;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "ScriptJudgeString", e);
    } catch (const std::bad_alloc&) {
        DebugPrintf("%s:%s\n", "ScriptJudgeString", "alloc error");
    }
    delete root;
    return 0;
}
