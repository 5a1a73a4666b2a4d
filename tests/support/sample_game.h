// The game started on the built sample data, in a program folder of its own
// that reads the data through links, as a player's fresh folder would: its
// save file and settings are made there. Start() runs the start-up the way
// the program does (system, window, game); the end shuts it down.
// Screen tests step it with the shared frame stepper.
#pragma once
#include <filesystem>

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
