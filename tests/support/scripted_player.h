// The scripted player: plays the human's side of a match through the input
// devices, deciding each frame from what a player sees: the battle's step,
// the board, the newest message window (its kind, rectangle and greyed
// rows) and the cards the game left selectable. It only reads; it never asks
// a marking query (those mark even when nothing is shown).
//
// A press and its release fall on separate frames. With the mouse it clicks
// the centres of sprites and of menu rows; with the keys it keeps the pointer
// still and moves the game's own cursors. It picks who goes first and clicks
// through the waits and the pages of cards won.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "plat_input.h"

enum class PlayerPolicy {
    Script,     // the intents in order, then every phase ended
    Random,     // seeded random moves among those the menus offer, a few per phase
    // Attacks no guard makes costly first, then the strongest character that
    // is not aggressive, then breaks; power cards where a character comes
    // nearest the rule area; a guard only where it pays.
    Greedy,
    EndPhases,  // ends every phase at once
};

enum class PlayerIntent {
    SetChara,
    SetBreak,
    Attack,         // the opponent
    AttackOwnArea,  // a character of one's own influence area
    Power,
    EndPhase,
    Leave,  // the board's leave button, in the main or the power-card phase
};

struct PlayerOptions {
    PlayerPolicy policy = PlayerPolicy::EndPhases;
    uint32_t seed = 1;
    bool keys = false;    // key navigation instead of the mouse
    bool guards = true;   // guard whenever the game allows it
    int movesPerPhase = 4;
    int pause = 0;        // frames it waits after each press, as a player looks before acting
    std::vector<PlayerIntent> script;
};

class ScriptedPlayer {
public:
    explicit ScriptedPlayer(const PlayerOptions& options);

    // This frame's devices, written over the last frame's.
    void Decide(PlatInputSnapshot& io);
    // As the process-wide input hook, for a game on its own frame loop.
    void InstallHook();
    static void RemoveHook();

    int Presses() const { return m_nPresses; }
    // What it did, one line a decision, for dumps.
    const std::vector<std::string>& Log() const { return m_Log; }

private:
    struct Menu;
    void Click(PlatInputSnapshot& io, int x, int y);
    void RightClick(PlatInputSnapshot& io, int x, int y);
    void Key(PlatInputSnapshot& io, PlatKey key);
    // The cancel and menu press: the secondary button, or X with the keys.
    void Secondary(PlatInputSnapshot& io, const char* what);
    void Note(const std::string& text);
    int Pick(int n);

    bool ActOnWindow(PlatInputSnapshot& io);
    void ChooseRow(PlatInputSnapshot& io, const Menu& menu, int row);
    int MainRow(const Menu& menu);
    int PowerRow(const Menu& menu);
    void ActOnStep(PlatInputSnapshot& io, int step);
    void ChooseHand(PlatInputSnapshot& io, int step);
    void ChooseField(PlatInputSnapshot& io, int step);
    bool ScrollToRule(PlatInputSnapshot& io, bool cpu);
    bool OpenRingOf(PlatInputSnapshot& io);
    void PageBreakRing(PlatInputSnapshot& io);
    void Idle(PlatInputSnapshot& io, bool mainPhase);

    PlayerOptions m_Options;
    std::mt19937 m_Rng;
    int m_nPause;
    bool m_bRelease = false;
    int m_nPresses = 0;
    int m_nLastStep = -1;
    int m_nTries = 0;      // decisions taken at the same step
    int m_nMoves = 0;      // moves begun in this phase
    int m_nPhaseStep = -1;
    int m_nGuardCancels = 0;
    int m_nCpuFrames = 0;
    const void* m_pMenu = nullptr;  // the menu whose row is chosen, while it is open
    int m_nMenuStep = 0;
    int m_nMenuRow = 0;
    size_t m_nNextIntent = 0;
    PlayerIntent m_Current = PlayerIntent::EndPhase;
    std::vector<std::string> m_Log;
};
