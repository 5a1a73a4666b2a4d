// Plays the tutorial as a player who follows every hint: each frame it
// clicks the lesson page when the newest window is one of the tutorial's,
// else the centre of the highlight frame as the last frame drew it (from its
// queued sprite record: position, scale and texture size; a turn about the
// centre leaves the centre in place). Clicks go through the frame stepper's
// press and release.
#pragma once
#include <functional>

#include "frame_stepper.h"

struct TASKNODE;

class TutorialPlayer {
public:
    explicit TutorialPlayer(FrameStepper& stepper) : m_stepper(stepper) {}

    // Runs until the tutorial task is gone or a stop condition: answers 1 when
    // it ended by itself. maxFrames caps the run's frames; stuckFrames is the
    // watchdog: the run stops after that many frames without a new step.
    int Run(int maxFrames, int stuckFrames = 900);
    // One move: a click (two frames) or a plain frame.
    void Move();

    // Called before each move with the step now; answer false to stop there.
    std::function<bool(int step)> onFrame;
    // Called just before a click on the highlight frame, with the step and the spot.
    std::function<void(int step, int x, int y)> onFrameClick;

    int FrameClicks() const { return m_nFrameClicks; }
    int PageClicks() const { return m_nPageClicks; }
    int Frames() const { return m_nFrames; }
    // The spot of the highlight frame in the last drawn frame; false when it was not drawn.
    bool FrameCentre(int* x, int* y) const;

private:
    FrameStepper& m_stepper;
    int m_nFrameClicks = 0;
    int m_nPageClicks = 0;
    int m_nFrames = 0;
};

// The tutorial's task, null when none runs; its step.
TASKNODE* TutorialTask();
int TutorialStep();
