// What the files of the human's turn share among themselves.
#pragma once
#include <cstdint>

#include "input.h"
#include "taskList.h"

struct BattleCard;

namespace plydeck {

constexpr int kCardW = 70, kCardH = 100;
constexpr int kButtonSize = 24;
// The key cursor lies this far right of and below its card's corner.
constexpr int kKeyCursorDx = 11, kKeyCursorDy = 26;
constexpr uint16_t kBackKeys = INPUT_UP | INPUT_LEFT | INPUT_WHEELUP;
constexpr uint16_t kForwardKeys = INPUT_DOWN | INPUT_RIGHT | INPUT_WHEELDOWN;
constexpr uint16_t kZoomKeys = INPUT_LCLICK | INPUT_RCLICK | INPUT_CENTER;

inline int Pushed(const INPUTSTATE* in, uint16_t bits) { return (in->wPush & bits) != 0; }
// A press of the primary button itself, not of a key that stands for it:
// the pointer may rest on a button while the keys choose elsewhere.
inline int MouseClicked(const INPUTSTATE* in) { return Pushed(in, INPUT_LCLICK) && !Pushed(in, INPUT_KEYDECIDE); }
inline int InRect(const INPUTSTATE* in, int x, int y, int w, int h)
{
    return in->nX >= x && in->nX < x + w && in->nY >= y && in->nY < y + h;
}
int OnCard(const INPUTSTATE* in, const BattleCard* card);
int Selectable(const BattleCard* card);
// The key cursor at a card (hidden for none).
void ShowKeyCursorAt(const BattleCard* card);
void HideKeyCursor();
// The card of a field cell (null when the cell is empty).
BattleCard* FieldCard(int user, int deck, int index);

inline void SetStep(TASKDESC* task, int step) { task->progno = uint16_t(step); }
// A phase lamp in steps base to base + 3 (on, wait, off, wait), then next.
void LampSteps(TASKDESC* task, int base, int phase, int next);
// Once the hand is open, the hand choice starts with its guide and the step moves on.
void StartHandChoice(TASKDESC* task, int guide, int next);
// The hand choice's answer; with an answer the guide goes and the hand closes.
int HandChoice(const INPUTSTATE* in);
// The CPU opponent's planning of its guards and its per-turn reset.
void PlanGuards(const char* label);
void ResetReactions();

}  // namespace plydeck
