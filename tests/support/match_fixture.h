// A whole match on the sample data: the game started in a program folder of
// its own (SampleGame), the title put away, the opponent's deck read as
// character select reads it, and the real battle task created with the
// save's current deck against it, the computer's turns played by the
// stand-in or, when asked, by the CPU opponent itself. Plain C++ (no test
// framework), so that orvmatch shares it.
//
// Besides: a watchdog that reports a match in which nothing changed for a
// number of frames, with a dump of the board (a session never started
// watches a match the game made itself, and leaves the computer's table as
// it is); and the position seam, which
// replaces both sides after the deal with the board builder's and sets the
// battle's step.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "cpu_standin.h"
#include "sample_game.h"

struct TASKDESC;

struct MatchOptions {
    int npc = 2;               // the opponent
    int stuckFrames = 3000;    // the watchdog's limit
    uint32_t seed = 1;         // where the random cursors start, so a match plays the same each time
    // The CPU opponent plays the computer's side with its guards, face and
    // reactions, and each match is created as the intermission creates it.
    bool cpu = false;
};

class MatchSession {
public:
    explicit MatchSession(const MatchOptions& options = {});
    ~MatchSession();
    MatchSession(const MatchSession&) = delete;
    MatchSession& operator=(const MatchSession&) = delete;

    // Starts the game and the match; false with the reason in *why.
    bool Start(std::string* why);
    // Another match in the same game from seed, once the last one has
    // handed over or its battle was deleted; the watchdog starts again.
    bool Next(uint32_t seed, std::string* why);
    // The battle task, null once the match has handed over.
    TASKDESC* Battle() const;
    // The stand-in; not there when the CPU opponent plays.
    CpuStandIn& Cpu() { return *m_pCpu; }
    const SampleGame& Game() const { return *m_pGame; }

    // Call once a frame: records the last end step the battle reached, and
    // answers false once nothing of the match changed for stuckFrames frames.
    bool Watch();
    // The first end step the battle reached (900, 910, 920, or 931 for
    // leaving), 0 before one.
    int Result() const { return m_nResult; }
    int Frames() const { return m_nFrames; }
    // Step, both sides with their marks, the newest window and the guide.
    std::string Dump() const;

    // Both sides as the board builder describes them, laid out where the
    // board shows them at rest with their faces, and the battle's step.
    void SetPosition(const std::string& human, const std::string& cpu, int step);

private:
    bool StartMatch(std::string* why);
    std::string Signature() const;

    MatchOptions m_Options;
    std::unique_ptr<SampleGame> m_pGame;
    CpuStandIn* m_pCpu = nullptr;
    std::string m_strLast;
    int m_nSame = 0;
    int m_nFrames = 0;
    int m_nResult = 0;
};
