// The game started on the built sample data, in a program folder of its own
// that reads the data through links, as a player's fresh folder would: its
// save file and settings are made there. Start() runs the start-up the way
// the program does (system, window, game); the end shuts it down.
// Screen tests step it with the shared frame stepper.
//
// A test of another screen starts it without the title: with two screens
// each drawing the desktop in one frame, a panel's draw hook runs twice.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "frame_stepper.h"

// How the game is left once started.
struct SampleStart {
    // The title as start-up opens it; false ends it, and its white fade-in,
    // before the first frame, so that no screen runs.
    bool title = true;
    // Switched to a window, as the option window's button does: the frames
    // read back are then the player's 800 by 600 window.
    bool windowed = false;
};

class SampleGame {
public:
    SampleGame();
    ~SampleGame();
    SampleGame(const SampleGame&) = delete;
    SampleGame& operator=(const SampleGame&) = delete;

    // False when this build has no sample data (the test is then skipped).
    static bool Available();
    // 1 when every start-up step succeeded.
    int Start(SampleStart how = {});
    // Shuts the game down; Start may run again in the same folder.
    void End();
    const std::filesystem::path& Dir() const { return m_Root; }

private:
    std::filesystem::path m_Root;
    bool m_bStarted = false;
};

// A test on the sample game: skipped in a build without sample data. The
// stepper is made once the game has started; both go at the test's end.
class SampleGameTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts the game and makes the stepper, the pointer resting at (x, y).
    void StartStepped(int x, int y, SampleStart how = {});

    std::unique_ptr<SampleGame> game;
    std::unique_ptr<FrameStepper> stepper;
};
