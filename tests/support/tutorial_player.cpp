/*
 * Walks the tutorial to its end by clicking wherever the player is led. Run checks that the task
 * is still there before each move, and Move tries a lesson page first, then the highlight frame,
 * then a plain frame. Both count frames in one total, which Run uses for its cap and its watchdog.
 */
#include "tutorial_player.h"

#include "formWindow.h"
#include "taskList.h"
#include "texture.h"
#include "tutorial.h"

TASKNODE* TutorialTask() { return TaskScan(TUTORIAL_TASK_ID); }

int TutorialStep()
{
    const TASKNODE* node = TutorialTask();
    return node ? node->desc.progno : -1;
}

bool TutorialPlayer::FrameCentre(int* x, int* y) const
{
    const SPRITEDRAW* sprites = TutorialGetSprites();
    if (!sprites) return false;
    for (const DrawRecord& r : m_stepper.Records()) {
        // Records are matched by the address of the frame's sprite, and the first match wins.
        if (r.kind != DRAWCMD_SPRITE || r.source != &sprites[TUTSPR_FRAME]) continue;
        const SPRITEDRAW& s = r.sprite;
        uint32_t w = 0, h = 0;
        if (s.pTexture) s.pTexture->GetSize(&w, &h);
        // Scale counts only with the transform flag: x 40, width 100 and scale 1.5 give 40 + 150 /
        // 2 = 115.
        const float scale = (s.flags & SPRFLAG_TRANSFORM) ? s.scale : 1.0f;
        *x = s.x + int(float(w) * scale) / 2;
        *y = s.y + int(float(h) * scale) / 2;
        return true;
    }
    return false;
}

void TutorialPlayer::Move()
{
    const FormWindow* newest = g_FormList;
    int x = 0, y = 0;
    if (newest && newest->nKind == FORMTYPE_PAGE && newest->wOwner == TUTORIAL_TASK_ID) {
        ++m_nPageClicks;
        m_stepper.Click((newest->outer.left + newest->outer.right) / 2, (newest->outer.top + newest->outer.bottom) / 2);
        m_nFrames += 2;
    } else if (FrameCentre(&x, &y)) {
        if (onFrameClick) onFrameClick(TutorialStep(), x, y);
        ++m_nFrameClicks;
        m_stepper.Click(x, y);
        m_nFrames += 2;
    } else {
        m_stepper.Step();
        ++m_nFrames;
    }
}

int TutorialPlayer::Run(int maxFrames, int stuckFrames)
{
    int lastStep = -1, stepSince = 0;
    while (TutorialTask() && m_nFrames < maxFrames) {
        const int step = TutorialStep();
        if (onFrame && !onFrame(step)) return 0;
        if (step != lastStep) stepSince = m_nFrames;
        lastStep = step;
        // The count restarts whenever the step changes, so only a single step that lasts too long
        // stops the run.
        if (m_nFrames - stepSince > stuckFrames) return 0;
        Move();
    }
    return TutorialTask() == nullptr;
}
