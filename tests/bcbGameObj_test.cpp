// The message boxes on the sample data's two box forms, answered with the mouse.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bcbDrawObj.h"
#include "bcbGameObj.h"
#include "display_fixture.h"
#include "form_fixture.h"
#include "frame_stepper.h"

namespace {

// A global because the box calls back through a plain function pointer, which cannot carry the
// test object. SetUp clears it, and so does each case before its click.
std::vector<FormEvent> g_Answers;

void Caller(CBcbWin* sender, int code) { g_Answers.push_back({sender->GetFullName(), code}); }

// Two box forms from the sample data lie over a form with one button that fills the screen. Clicks
// go through the stepper as mouse input. An answer arrives in g_Answers through Caller, while a
// click that fell through the box would show up in the events of the form fixture.
class MessageBoxTest : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        forms = std::make_unique<FormFixture>("msgbox");
        std::vector<PackFixtureEntry> pictures;
        // The character at index 7 is the first after "msgbox_", and a 'b' there means the
        // background: 360 by 200 pixels against 120 by 36 for the buttons.
        for (const char* name : {"msgbox_back.bmp", "msgbox_yes.bmp", "msgbox_yes_on.bmp", "msgbox_no.bmp",
                                 "msgbox_no_on.bmp", "msgbox_ok.bmp", "msgbox_ok_on.bmp"})
            pictures.push_back({name, MakePicture(name[7] == 'b' ? 360 : 120, name[7] == 'b' ? 200 : 36, 128,
                                                  [](int, int) { return 0x404080u; })});
        forms->UsePictures(pictures);
        ASSERT_NE(forms->Load("under", "object Under: TForm\n Left = 0\n Top = 0\n Width = 800\n Height = 600\n"
                                       " Position = poDesigned\n object BTN_under: TGrSButton\n Left = 0\n Top = 0\n"
                                       " Width = 800\n Height = 600\n NameNormalGr = 'msgbox_ok.bmp'\n"
                                       " NameActiveGr = 'msgbox_ok_on.bmp'\n end\nend\n"),
                  nullptr);
        ASSERT_NE(forms->Load("yesnowindow", SourceForm("yesnowindow")), nullptr);
        ASSERT_NE(forms->Load("attension", SourceForm("attension")), nullptr);
        // Both boxes begin closed; BcbMessageBox shows the one it needs.
        for (int id : {BCBMSGBOX_ID_YESNO, BCBMSGBOX_ID_ATTENTION}) g_pDesktop->GetObjByID(id)->Show(false);
        stepper = std::make_unique<FrameStepper>();
        forms->RunDesktopTask();
        g_Answers.clear();
        // The pointer is global and would otherwise carry over from the test before.
        g_pfnMsgBoxCB = nullptr;
    }
    void TearDown() override
    {
        stepper.reset();
        forms.reset();
        DisplayTest::TearDown();
    }
    CBcbWin* Obj(int id) const { return g_pDesktop->GetObjByID(id); }
    std::unique_ptr<FormFixture> forms;
    std::unique_ptr<FrameStepper> stepper;
};

}  // namespace

// For each button the answer must reach the caller once, with the button as its sender and the
// code of the mouse button used. The box then hides, the modal form is cleared and the callback
// forgotten, and that is what lets the next case open its box.
TEST_F(MessageBoxTest, EachButtonAnswersAndClosesItsBox)
{
    struct Case {
        int kind;
        int button;
        bool right;
    } cases[] = {
        {BCBMSGBOX_YESNO, BCBMSGBOX_ID_YESNO_YES, false},
        {BCBMSGBOX_YESNO, BCBMSGBOX_ID_YESNO_NO, false},
        {BCBMSGBOX_YESNO, BCBMSGBOX_ID_YESNO_NO, true},
        {BCBMSGBOX_ATTENTION, BCBMSGBOX_ID_ATTENTION_OK, false},
    };
    for (const Case& c : cases) {
        const int formId = c.kind == BCBMSGBOX_YESNO ? BCBMSGBOX_ID_YESNO : BCBMSGBOX_ID_ATTENTION;
        ASSERT_EQ(BcbMessageBox("デッキを保存しますか？", c.kind, Caller), 1);
        CBcbWin* form = Obj(formId);
        EXPECT_TRUE(form->IsVisible());
        EXPECT_EQ(g_pDesktop->GetModalForm(), form);
        // (800 - 360) / 2 = 220 across and (600 - 200) / 2 = 200 down.
        EXPECT_EQ(form->GetRect().left, 220) << "centred";
        EXPECT_EQ(form->GetRect().top, 200);
        stepper->Step(3);
        EXPECT_EQ(TextsOf(stepper->Records()), std::vector<std::string> {"デッキを保存しますか？"});

        RECT rc;
        // Read after the box is open and centred, so the click is aimed at where the button now
        // is.
        Obj(c.button)->GetClientRect(&rc);
        g_Answers.clear();
        // Drops the events recorded so far, so that the last check of the case sees only what this
        // click caused.
        forms->Take();
        if (c.right)
            stepper->RightClick(rc.left + 5, rc.top + 5);
        else
            stepper->Click(rc.left + 5, rc.top + 5);
        ASSERT_EQ(g_Answers.size(), 1u) << c.button;
        EXPECT_EQ(g_Answers[0].sender, Obj(c.button)->GetFullName());
        EXPECT_EQ(g_Answers[0].code, c.right ? BCBMSG_RCLICK : BCBMSG_LCLICK);
        EXPECT_FALSE(form->IsVisible()) << c.button;
        EXPECT_EQ(g_pDesktop->GetModalForm(), nullptr);
        EXPECT_EQ(g_pfnMsgBoxCB, nullptr);
        EXPECT_TRUE(forms->Senders(BCBMSG_LCLICK).empty()) << "nothing behind the box was clicked";
    }
}

// A refused call returns 0 and must leave no trace: the other box stays hidden, and the text and
// the callback of the first stay as they were, though the refused calls pass a null callback.
TEST_F(MessageBoxTest, ASecondBoxIsRefusedAndTheFirstStays)
{
    ASSERT_EQ(BcbMessageBox("first", BCBMSGBOX_ATTENTION, Caller), 1);
    EXPECT_EQ(BcbMessageBox("second", BCBMSGBOX_YESNO, nullptr), 0);
    EXPECT_EQ(BcbMessageBox("third", BCBMSGBOX_ATTENTION, nullptr), 0);
    EXPECT_EQ(BcbMessageBox("kind 2", 2, nullptr), 0);
    EXPECT_FALSE(Obj(BCBMSGBOX_ID_YESNO)->IsVisible());
    EXPECT_EQ(g_pfnMsgBoxCB, Caller);
    const auto* label = static_cast<CBcbSimpleLabelDraw*>(Obj(BCBMSGBOX_ID_ATTENTION_TXT));
    EXPECT_STREQ(label->GetRecords()[0].text, "first") << "the open box keeps its text";
    RECT rc;
    Obj(BCBMSGBOX_ID_ATTENTION_OK)->GetClientRect(&rc);
    stepper->Click(rc.left + 5, rc.top + 5);
    ASSERT_EQ(g_Answers.size(), 1u) << "the first caller keeps the answer";
    // Once the first box is answered a new one opens, and a null callback is accepted.
    EXPECT_EQ(BcbMessageBox("now", BCBMSGBOX_YESNO, nullptr), 1);
}
