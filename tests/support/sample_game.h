// The game started on the built sample data, in a program folder of its own
// that reads the data through links, as a player's fresh folder would: its
// save file and settings are made there. Start() runs the start-up the way
// the program does (system, window, game); the end shuts it down.
// Screen tests step it with the shared frame stepper.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "frame_stepper.h"

class SampleGame {
public:
    SampleGame();
    ~SampleGame();
    SampleGame(const SampleGame&) = delete;
    SampleGame& operator=(const SampleGame&) = delete;

    // False when this build has no sample data (the test is then skipped).
    static bool Available();
    // 1 when every start-up step succeeded.
    int Start();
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
    void StartStepped(int x, int y);

    std::unique_ptr<SampleGame> game;
    std::unique_ptr<FrameStepper> stepper;
};
