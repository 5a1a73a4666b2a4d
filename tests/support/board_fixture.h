// A match board on the headless display: a program folder with a small pack
// 00 (plain pictures, one colour each, at the sizes the board and the message
// windows draw), the board test cards, counted faces, the card back, and the
// message window task and the board task running under the shared frame
// stepper. Also the stand-in battle task (id 259) that answers the battle's
// questions from a script.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "boardBuilder.h"
#include "card_fixture.h"
#include "display_fixture.h"
#include "frame_stepper.h"
#include "texture.h"



// One picture of the fixture pack: its entry, size and colour (0xRRGGBB).
struct FixturePicture {
    int entry;
    int width, height;
    uint32_t colour;
};
const std::vector<FixturePicture>& BoardFixturePictures();
uint32_t BoardFixtureColour(int entry);

class BoardFixture : public DisplayTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The message windows' task, then the board task (with or without the leave button).
    void StartBoard(int withLeaveButton = 1);
    // The card table the sides are built from.
    virtual std::vector<TestCard> Cards() const;

    TempProgramFolder folder{"board"};
    std::unique_ptr<FrameStepper> stepper;
    FaceCounter* faces = nullptr;
    std::unique_ptr<CPackTexture> back;
    std::vector<uint8_t> backPicture;
};

// The stand-in battle task: each question (codes 6 to 9) is logged and
// answered with the next row of the script; a row with answer 0 leaves the
// question unanswered (the human's choice arriving on a later frame is then
// written by the test itself).
struct GuardAnswer {
    int code;    // the question this row answers
    int answer;  // ACT_ANSWER_*
    int area;    // the guard area written with a guard choice
    int index;
};
void StandInBattleTaskCreate(const std::vector<GuardAnswer>& script);
std::vector<int>& StandInBattleQuestions();
