// The computer's turns in tests of the human's, installed through the
// battle's CPU table. It does no thinking: its turn hands back at once, or
// carries out the attack the test names (one power card paid, then the
// attack on the human with a rule stack); it declines every guard unless the
// test names one; it records the guard planning, the reaction resets and the
// faces the battle asks for.
#pragma once
#include <string>
#include <utility>
#include <vector>

struct CpuStandIn {
    // One entry per CPU turn, in order: the rule index that attacks, or -1
    // to hand back at once. Turns past the list hand back at once; an
    // attacker without a stack or a power card hands back too.
    std::vector<int> attacks;
    // One entry per guard question (message 7): the rule index that guards,
    // or -1 for no guard. Questions past the list are declined.
    std::vector<int> guards;

    int turns = 0;  // CPU turns begun
    int guardQuestions = 0;
    std::vector<std::string> plans;  // the labels of the guard planning, Shift-JIS
    int resets = 0;                  // per-turn reaction resets
    std::vector<std::pair<int, int>> faces;  // (npc, face)
};

// Installs the stand-in (its records cleared) and answers it; Remove puts
// back an empty table.
CpuStandIn& CpuStandInInstall();
void CpuStandInRemove();
