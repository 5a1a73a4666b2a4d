/*
 * Evaluates condition strings against the event flags of the global script object and compares
 * each result with 0 or 1. The flags are shared between tests, so a helper clears all of them and
 * sets just the listed ones before a condition is judged. The last test looks at a single node of
 * the condition tree on its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EvScript.h"
#include "Gloabel.h"
#include "scriptBool.h"

namespace {

void SetOnly(const std::vector<uint32_t>& flags)
{
    // SetFlagBytes overwrites the whole flag area, so flags from the previous case can't affect
    // this one.
    const std::vector<uint8_t> zeros(SAVE_EVDT_SIZE);
    g_EvScript.SetFlagBytes(zeros.data());
    for (uint32_t n : flags) g_EvScript.SetFlag(n, 1);
}

}  // namespace

TEST(ScriptBoolTest, ExamplesReadAsTheGrammarSays)
{
    struct Case {
        const char* condition;
        // Flags switched on for the case; all others are off. A number in a condition is true when
        // its flag is on.
        std::vector<uint32_t> set;
        int want;
    } cases[] = {
        {"", {5, 7, 9}, 0},
        {"0", {0}, 0},
        {"flag", {5}, 0},
        {"5", {5}, 1},
        {"5", {}, 0},
        {"!5", {}, 1},
        {"!5", {5}, 0},
        {"5 and 7", {5, 7}, 1},
        {"5 and 7", {5}, 0},
        {"5 or 7", {7}, 1},
        {"5 or 7", {}, 0},
        // The first operator of a level holds for the whole level.
        {"5 and 7 or 9", {9}, 0},
        {"5 and 7 or 9", {5, 7, 9}, 1},
        {"5 or 7 and 9", {5}, 1},
        {"(5 and 7) or 9", {9}, 1},
        {"(5 and 7) or 9", {5, 7}, 1},
        {"(5 and 7) or 9", {5}, 0},
        {"9 or (5 and 7)", {5}, 0},
        {"9 or (5 and 7)", {5, 7}, 1},
        // "!" before a group negates the group's first number only.
        {"!(5 and 7)", {7}, 1},
        {"!(5 and 7)", {}, 0},
        {"05", {5}, 1},
        {"5 7", {5}, 1},
        {"5 7", {7}, 0},
        {"(5)(7)", {7}, 1},
        {"(5)(7)", {5}, 0},
        {"5)", {5}, 1},
        {"5))", {5}, 0},
        {")5", {5}, 0},
        {"and 5", {5}, 0},
        {"(5", {5}, 1},
        {"((5))", {5}, 1},
        {"((5))", {}, 0},
        {"65536", {}, 0},
        {"!65536", {}, 1},
        {"!99999999999999999999", {}, 1},
        {"65535", {65535}, 1},
        // A word beginning with an operator is that operator.
        {"5 andy 7", {5, 7}, 1},
        {"5 andy 7", {5}, 0},
        // Double-byte text is skipped whole, a lone lead byte at the end included.
        {"\x83\x41" "5", {5}, 1},
        {"5 \x83", {5}, 1},
    };
    for (const Case& c : cases) {
        SetOnly(c.set);
        EXPECT_EQ(ScriptJudgeString(c.condition), c.want) << '"' << c.condition << '"';
    }
    // Leaves the global flags clear for whatever runs next.
    SetOnly({});
}

TEST(ScriptBoolTest, DeepNestingIsNoProblem)
{
    SetOnly({5});
    // With 200000 nested groups, one call per level could exhaust the stack, so parsing and
    // clean-up must both cope with the depth.
    const std::string deep = std::string(200000, '(') + "5" + std::string(200000, ')');
    EXPECT_EQ(ScriptJudgeString(deep.c_str()), 1);
    std::string chain = "5";
    // The long chain does the same for width, with 100001 operands on one level.
    for (int i = 0; i < 100000; i++) chain += " and 5";
    EXPECT_EQ(ScriptJudgeString(chain.c_str()), 1);
    SetOnly({});
}

TEST(ScriptBoolTest, SetTypeTypesANodeOnce)
{
    CScriptBool node;
    EXPECT_EQ(node.SetType(CScriptBool::TYPE_FLAG, -1), 0);
    EXPECT_EQ(node.GetType(), CScriptBool::TYPE_FLAG);
    EXPECT_EQ(node.GetFlagNo(), -1);
    // The second call also returns 0, so the return value doesn't reveal that the type was kept.
    EXPECT_EQ(node.SetType(CScriptBool::TYPE_AND, 0), 0);
    EXPECT_EQ(node.GetType(), CScriptBool::TYPE_FLAG);
}
