// Conditions over the event flags: "120", "!5 and 7", "(5 and 7) or 9". The
// first operator used at a level fixes it (no precedence), "!" negates only
// the next number, and a missing closing parenthesis is accepted.
#pragma once
#include <cstdint>

#include "TreeClass.h"

class CScriptBool : public CTree {
public:
    enum {
        TYPE_NONE = 0,  // a group or the root: its first child's value
        TYPE_AND = 1,
        TYPE_OR = 2,
        TYPE_FLAG = 3,
        TYPE_NOT_FLAG = 4,
    };
    ~CScriptBool() override = default;
    // Types a node once; a flag type needs a flag number of 0 or more.
    int SetType(int32_t type, int32_t flag);
    // Evaluates the node and its later siblings; answers the node's value.
    int CalcNodeVal();
    int32_t GetType() const { return m_Type; }
    int32_t GetFlagNo() const { return m_iFlag; }

private:
    int CalcOwnVal();
    int32_t m_Type = TYPE_NONE;
    int32_t m_iVal = 0;
    int32_t m_iFlag = -1;
};

// The index of the token the text begins with: 0 "(", 1 ")", 2 "!", 3 "and",
// 4 "or"; -1 for none. length gets the token's length.
int ScriptBoolMatchToken(const char* text, int* length);
int ScriptBoolCheckFlag(int32_t flag);
// 1 when the condition holds; 0 when it does not or cannot be read.
int ScriptJudgeString(const char* condition);
