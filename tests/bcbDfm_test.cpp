/*
 * Loads forms written as text into a desktop and checks hit tests, ids, radio groups, modal forms,
 * removal and dragging. The builder functions nest object texts into a form, FormFixture loads it,
 * and tests then reach objects by full name, form name first. Events the objects send pile up in
 * the fixture until Take empties it, so a test calls Take before the action it wants to observe.
 * The modal form, the focus and the mouse capture are state of the one desktop g_pDesktop, and
 * several tests check how they affect one another.
 */
#include <gtest/gtest.h>

#include <string>

#include "BcbDfmDesktop.h"
#include "EvScript.h"
#include "bcbDrawObj.h"
#include "form_fixture.h"

namespace {

// Builds the text of one object. Children go in before its "end", which makes them its own, and
// body must bring its own line breaks. Left and Top count from the parent's corner.
std::string Obj(const char* name, const char* cls, int l, int t, int w, int h, const std::string& body = "",
                const std::string& children = "")
{
    return std::string("object ") + name + ": " + cls + "\n Left = " + std::to_string(l) + "\n Top = " +
           std::to_string(t) + "\n Width = " + std::to_string(w) + "\n Height = " + std::to_string(h) + "\n" + body +
           children + "end\n";
}

std::string Btn(const char* name, int l, int t, int w, int h, const std::string& more = "")
{
    // Anything in more follows the two picture names as further properties, such as a group or a
    // check state.
    return Obj(name, "TGrSButton", l, t, w, h, " NameNormalGr = 'b0.bmp'\n NameActiveGr = 'b1.bmp'\n" + more);
}

std::string Pnl(const char* name, int l, int t, int w, int h, const std::string& children = "")
{
    return Obj(name, "TGrPanel", l, t, w, h, " NameGr = 'p.bmp'\n", children);
}

std::string FormText(const char* name, int l, int t, int w, int h, const std::string& children)
{
    // With poDesigned the form stands at the Left and Top given here, on which the expected screen
    // points depend.
    return Obj(name, "TForm", l, t, w, h, " Position = poDesigned\n", children);
}

class BcbDfmTest : public testing::Test {
protected:
    // gtest builds a new fixture object for each test, so no form or event carries over.
    FormFixture forms {"bcbdfm"};
};

}  // namespace

TEST_F(BcbDfmTest, HitTestFollowsDrawingOrderAndTheBits)
{
    // PNL_back fills the form and comes first, so whatever follows lies over it. It catches each
    // point that the hidden panel, the disabled button and the panel of no size let through.
    ASSERT_NE(forms.Load("f", FormText("F", 0, 0, 400, 300,
                                       Pnl("PNL_back", 0, 0, 400, 300, Btn("BTN_a", 10, 10, 50, 20)) +
                                           Pnl("PNL_hidden", 100, 100, 100, 100, Btn("BTN_in", 10, 10, 20, 20)) +
                                           Btn("BTN_dis", 300, 10, 50, 20) + Pnl("PNL_zero", 200, 200, 0, 0))),
              nullptr);
    ASSERT_NE(forms.Load("g", FormText("G", 350, 250, 100, 100, Btn("BTN_top", 0, 0, 100, 100))), nullptr);
    // Hides the button inside as well: (115, 115) lies on BTN_in, yet PNL_back is hit.
    forms.Obj("F_PNL_hidden")->Show(false);
    forms.Obj("F_BTN_dis")->Enable(false);
    // The edges are half open: BTN_a spans x from 10 to 59, so 9 and 60 fall on the panel behind.
    // G ends at 449, 349 and F at 399, 299, so (450, 350) is bare desktop. At (360, 260) both
    // forms lie under the point and the later one wins.
    struct Case {
        int x, y;
        const char* hit;
    } cases[] = {
        {15, 15, "F_BTN_a"},       {9, 15, "F_PNL_back"},      {59, 15, "F_BTN_a"},
        {60, 15, "F_PNL_back"},    {115, 115, "F_PNL_back"},   {310, 15, "F_PNL_back"},
        {200, 200, "F_PNL_back"},  {360, 260, "G_BTN_top"},    {449, 349, "G_BTN_top"},
        {450, 350, "_desktop_"},   {799, 599, "_desktop_"},
    };
    for (const Case& c : cases) {
        // Empties the list, so that the ride events below belong to this one hit test.
        forms.Take();
        CBcbWin* out = nullptr;
        const int id = g_pDesktop->GetIDbyPos({c.x, c.y}, &out);
        ASSERT_NE(out, nullptr);
        EXPECT_STREQ(out->GetFullName(), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(id, FormFixture::Id(c.hit)) << c.x << "," << c.y;
        const std::vector<std::string> rides = forms.Senders(BCBMSG_MOUSERIDE);
        // Buttons report the pointer over them; panels and the desktop stay silent.
        const bool onButton = std::string(c.hit).find("BTN_") != std::string::npos;
        EXPECT_EQ(rides.size(), onButton ? 1u : 0u) << c.x << "," << c.y;
    }

    forms.Obj("G_G")->Show(false);
    CBcbWin* out = nullptr;
    g_pDesktop->GetIDbyPos({360, 260}, &out);
    EXPECT_STREQ(out->GetFullName(), "F_PNL_back") << "a hidden later form lets the earlier one be hit";

    CBcbWin* a = forms.Obj("F_BTN_a");
    // The negative width is refused as a whole, so the valid height 5 is not taken over either.
    EXPECT_EQ(a->SetWindowPos(10, 10, -1, 5), 0);
    EXPECT_EQ(a->GetWidth(), 50) << "a refused size changes nothing";
}

TEST_F(BcbDfmTest, AnObjectWithoutIdPassesTheHitToItsParent)
{
    ASSERT_NE(forms.Load("f", FormText("F", 0, 0, 400, 300, Pnl("PNL_a", 0, 0, 100, 100, Btn("BTN_b", 0, 0, 50, 50)))),
              nullptr);
    // The button keeps its place and visibility and loses just its number, so the search answers
    // with the nearest parent that has one.
    forms.Obj("F_BTN_b")->SetId(-1);
    forms.Take();
    CBcbWin* out = nullptr;
    EXPECT_EQ(g_pDesktop->GetIDbyPos({10, 10}, &out), FormFixture::Id("F_PNL_a"));
    EXPECT_STREQ(out->GetFullName(), "F_PNL_a");
    EXPECT_EQ(forms.Senders(BCBMSG_MOUSERIDE), std::vector<std::string> {"F_BTN_b"}) << "it was still ridden";
}

TEST_F(BcbDfmTest, ANameWithoutIdKeepsMinusOneAndTheOthersGetTheirs)
{
    ASSERT_NE(forms.Load("f", FormText("F", 0, 0, 400, 300, Pnl("PNL_a", 0, 0, 9, 9) + Pnl("PNL_b", 0, 0, 9, 9))),
              nullptr);
    // One missing id makes the answer 0, yet the walk goes on to the remaining objects instead of
    // stopping at the first failure.
    const int answer = g_pDesktop->SetIdByCallBack([](const char* full) -> int32_t {
        return std::string(full) == "F_PNL_a" ? -1 : FormFixture::Id(full);
    });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(forms.Obj("F_PNL_a")->GetId(), -1);
    EXPECT_EQ(forms.Obj("F_PNL_b")->GetId(), FormFixture::Id("F_PNL_b")) << "a later object still has its id";
    const std::vector<uint8_t> log = ReadBytes(forms.Dir() + "/Lumbrook.log");
    // The log names the object in brackets, so the missing id can be traced.
    EXPECT_NE(std::string(log.begin(), log.end()).find("[F_PNL_a]"), std::string::npos);
}

TEST_F(BcbDfmTest, NamesOnTheFormAndPrefixes)
{
    ASSERT_NE(forms.Load("yn", FormText("Form_yesnowindow", 0, 0, 360, 200,
                                        Pnl("PNL_yesnoback", 0, 0, 9, 9) + Btn("BTN_yes", 0, 0, 9, 9) +
                                            Btn("BTN_no", 0, 0, 9, 9))),
              nullptr);
    char name[64];
    // Removes the form's name and the underscore after it, which leaves the name as written in the
    // form text.
    ASSERT_EQ(forms.Obj("Form_yesnowindow_BTN_yes")->GetNameRemoveFormName(name, sizeof name), 1);
    EXPECT_STREQ(name, "BTN_yes");
    CBcbWin* form = forms.Obj("Form_yesnowindow_Form_yesnowindow");
    // The form itself follows the same rule, since its full name holds its name twice.
    ASSERT_EQ(form->GetNameRemoveFormName(name, sizeof name), 1);
    EXPECT_STREQ(name, "Form_yesnowindow");

    BCBWINLIST list;
    // A writable array rather than a literal, because it is passed on as the callback's argument.
    char prefix[] = "Form_yesnowindow_BTN_";
    ASSERT_EQ(g_pDesktop->EnumObjByCB(EnumPrefixObjCB, prefix, &list), 1);
    // Matches arrive in the order of the form text. PNL_yesnoback does not start with the prefix
    // and is left out.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list[0]->GetFullName(), "Form_yesnowindow_BTN_yes");
    EXPECT_STREQ(list[1]->GetFullName(), "Form_yesnowindow_BTN_no");

    auto* stray = new CBcbWin;
    // Hung below the form under a full name with another prefix, which the form loader would not
    // produce. Nothing can be cut off, so the answer is 0.
    stray->Create("x", "Other_BTN_x", 0, 0, 1, 1, 0, 0);
    form->AddChild(stray, nullptr, nullptr, 1);
    EXPECT_EQ(stray->GetNameRemoveFormName(name, sizeof name), 0) << "a full name that does not start with the form's";
}

TEST_F(BcbDfmTest, RadioGroupsStayOnTheirForm)
{
    const std::string group = " GroupIx = 2\n";
    // Covers four kinds of button: members of group 2, one of group 3 that cannot be unchecked,
    // one of group 0 that toggles alone, and one without a group that never stays checked.
    ASSERT_NE(forms.Load("f", FormText("F", 0, 0, 400, 300,
                                       Btn("BTN_1", 0, 0, 9, 9, group + " Checked = True\n") +
                                           Btn("BTN_2", 0, 0, 9, 9, group) + Btn("BTN_3", 0, 0, 9, 9, group) +
                                           Btn("BTN_keep", 0, 0, 9, 9, " GroupIx = 3\n PushCheck = notOFF\n") +
                                           Btn("BTN_toggle", 0, 0, 9, 9, " GroupIx = 0\n") + Btn("BTN_push", 0, 0, 9, 9))),
              nullptr);
    // Same group number on a second form, already checked, to show that a group ends at its form.
    ASSERT_NE(forms.Load("g", FormText("G", 0, 0, 400, 300, Btn("BTN_other", 0, 0, 9, 9, group + " Checked = True\n"))),
              nullptr);
    auto btn = [&](const char* n) { return static_cast<CBcbGrSButton*>(forms.Obj(n)); };
    forms.Take();
    const POINT pt {0, 0};
    // Each member of the group reports a check event, even F_BTN_2, whose state stays off. The
    // click comes last, so a handler of the click sees the group already settled.
    btn("F_BTN_3")->OnLButtonDown(&pt);
    std::vector<FormEvent> ev = forms.Take();
    const std::vector<std::pair<std::string, int>> want = {
        {"F_BTN_1", BCBMSG_CHECK}, {"F_BTN_2", BCBMSG_CHECK}, {"F_BTN_3", BCBMSG_CHECK}, {"F_BTN_3", BCBMSG_LCLICK}};
    ASSERT_EQ(ev.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(ev[i].sender, want[i].first) << i;
        EXPECT_EQ(ev[i].code, want[i].second) << i;
    }
    EXPECT_EQ(btn("F_BTN_1")->IsChecked(), 0);
    EXPECT_EQ(btn("F_BTN_3")->IsChecked(), 1);
    EXPECT_EQ(btn("G_BTN_other")->IsChecked(), 1) << "another form's group is left alone";
    EXPECT_EQ(g_pDesktop->GetFocusObj(), btn("F_BTN_3"));

    // Clicking the checked button again leaves the group with none checked.
    btn("F_BTN_3")->OnLButtonDown(&pt);
    EXPECT_EQ(btn("F_BTN_3")->IsChecked(), 0) << "without notOFF a click unchecks";

    struct Case {
        const char* name;
        int checkedAfter[2];  // after one click, after two
    } cases[] = {{"F_BTN_keep", {1, 1}}, {"F_BTN_toggle", {1, 0}}, {"F_BTN_push", {0, 0}}};
    // The two clicks run on the same button, so the second starts from the state the first left.
    for (const Case& c : cases) {
        for (int k = 0; k < 2; ++k) {
            forms.Take();
            btn(c.name)->OnLButtonDown(&pt);
            EXPECT_EQ(btn(c.name)->IsChecked(), c.checkedAfter[k]) << c.name << " click " << k + 1;
            EXPECT_EQ(forms.Senders(BCBMSG_LCLICK), std::vector<std::string> {c.name});
        }
    }
    forms.Take();
    btn("F_BTN_keep")->OnLButtonDown(&pt);
    EXPECT_TRUE(forms.Senders(BCBMSG_CHECK).empty()) << "a kept check reports only the click";
}

TEST_F(BcbDfmTest, ModalFormsTakeTheInputAndTheTop)
{
    // The three forms stand at the same place, so their order in the desktop's list alone decides
    // which is on top.
    CBcbForm* a = forms.Load("a", FormText("A", 0, 0, 99, 99, Btn("BTN_a", 0, 0, 9, 9)));
    CBcbForm* b = forms.Load("b", FormText("B", 0, 0, 99, 99, Btn("BTN_b", 0, 0, 9, 9)));
    CBcbForm* c = forms.Load("c", FormText("C", 0, 0, 99, 99, Btn("BTN_c", 0, 0, 9, 9)));
    ASSERT_TRUE(a && b && c);
    // Spells the desktop's children by first letter, from the bottom form to the top one.
    auto order = [] {
        std::string s;
        for (CBcbWin* n = g_pDesktop->Child(); n; n = n->Next()) s += n->GetFullName()[0];
        return s;
    };
    // Hidden first, so that its being visible afterwards is the work of SetTopForm. C is already
    // last, which leaves the order at ABC.
    c->Show(false);
    ASSERT_EQ(g_pDesktop->SetTopForm(c), 1);
    EXPECT_EQ(order(), "ABC");
    EXPECT_TRUE(c->IsVisible()) << "the top form is shown";
    // Becoming modal also moves A to the end of the list, above B and C.
    ASSERT_EQ(g_pDesktop->SetModalForm(a), 1);
    EXPECT_EQ(order(), "BCA");
    EXPECT_EQ(g_pDesktop->SetModalForm(a), 0) << "one modal form at a time";
    EXPECT_EQ(g_pDesktop->SetModalForm(b), 0);

    // Input is allowed for what lies on the modal form. Other forms, their objects and the desktop
    // itself are refused.
    EXPECT_EQ(forms.Obj("A_BTN_a")->CheckEnableMsgProc(), 1);
    EXPECT_EQ(forms.Obj("B_BTN_b")->CheckEnableMsgProc(), 0);
    EXPECT_EQ(b->CheckEnableMsgProc(), 0);
    EXPECT_EQ(g_pDesktop->CheckEnableMsgProc(), 0);
    forms.Take();
    const POINT pt {0, 0};
    static_cast<CBcbGrSButton*>(forms.Obj("B_BTN_b"))->OnLButtonDown(&pt);
    static_cast<CBcbGrSButton*>(forms.Obj("B_BTN_b"))->OnRButtonDown(&pt);
    EXPECT_TRUE(forms.Take().empty()) << "a button behind the modal form ignores clicks";

    // Only the form that is modal can give the role up. Null is accepted two lines on, when no
    // form is modal any more.
    EXPECT_EQ(g_pDesktop->ClearModalForm(b), 0);
    EXPECT_EQ(g_pDesktop->GetModalForm(), a);
    EXPECT_EQ(g_pDesktop->ClearModalForm(a), 1);
    EXPECT_EQ(g_pDesktop->ClearModalForm(nullptr), 1);
    // A is blocked in its turn, so the check follows the current modal form.
    EXPECT_EQ(g_pDesktop->SetModalForm(b), 1);
    EXPECT_EQ(forms.Obj("A_BTN_a")->CheckEnableMsgProc(), 0);
    a->SetId(-1);
    // B has to go first, or the refusal below could come from the rule of one modal form at a
    // time.
    g_pDesktop->ClearModalForm(b);
    EXPECT_EQ(g_pDesktop->SetModalForm(a), 0) << "a form without id cannot be modal";
}

TEST_F(BcbDfmTest, RemovingAFormEndsWhatLiesInItAndWaitsForTheDispatch)
{
    CBcbForm* keep = forms.Load("k", FormText("K", 0, 0, 99, 99, Btn("BTN_k", 0, 0, 9, 9)));
    CBcbForm* gone = forms.Load("g", FormText("G", 0, 0, 99, 99,
                                              Btn("BTN_g", 0, 0, 9, 9) +
                                                  Obj("DRG", "TGrDragPanel", 20, 0, 40, 40, " NameGr = 'd.bmp'\n")));
    ASSERT_TRUE(keep && gone);
    // Gives the form all three roles, modal, focus and mouse capture, so that its removal has each
    // of them to undo.
    ASSERT_EQ(g_pDesktop->SetModalForm(gone), 1);
    forms.Obj("G_BTN_g")->SetFocus();
    // The drag panel covers x from 20 to 59 and y from 0 to 39, so this point lies on it and takes
    // the capture.
    const POINT grab {30, 10};
    forms.Obj("G_DRG")->OnLButtonDown(&grab);
    ASSERT_EQ(g_pDesktop->GetCaptureID(), FormFixture::Id("G_DRG"));

    // While the desktop is busy, RemoveForm answers 1 but merely hides the form. Objects that are
    // still handling a message thus stay in place until LeaveBusy.
    g_pDesktop->EnterBusy();
    ASSERT_EQ(g_pDesktop->RemoveForm(gone), 1);
    EXPECT_FALSE(gone->IsVisible()) << "hidden at once";
    EXPECT_EQ(forms.Obj("G_BTN_g"), gone->Child()) << "still there while the desktop is busy";
    // The removal happens here, so gone must not be used after this call.
    g_pDesktop->LeaveBusy();
    EXPECT_EQ(forms.Obj("G_BTN_g"), nullptr);
    EXPECT_EQ(g_pDesktop->GetModalForm(), nullptr);
    EXPECT_EQ(g_pDesktop->GetCaptureID(), -1);
    EXPECT_EQ(g_pDesktop->GetFocusObj(), nullptr);
    EXPECT_EQ(g_pDesktop->Child(), keep);

    forms.Obj("K_BTN_k")->SetFocus();
    // The desktop is not busy now, so removal by id takes effect within the call. An unknown id
    // removes nothing, but the focus is still dropped.
    DelDFM_Node(12345);
    EXPECT_EQ(g_pDesktop->GetFocusObj(), nullptr) << "the focus goes even for an unknown id";
    EXPECT_EQ(g_pDesktop->Child(), keep);
    DelDFM_Node(FormFixture::Id("K_K"));
    EXPECT_EQ(g_pDesktop->Child(), nullptr);
}

TEST_F(BcbDfmTest, ADragPanelKeepsItsGrabUnderThePointer)
{
    // The panel's corner is at 100 + 20, 50 + 10 on the screen, which puts the grab point 10 right
    // of it and 10 below.
    CBcbForm* form = forms.Load("d", FormText("D", 100, 50, 300, 200,
                                              Obj("DRG", "TGrDragPanel", 20, 10, 40, 40, " NameGr = 'd.bmp'\n")));
    CBcbForm* modal = forms.Load("m", FormText("M", 600, 0, 99, 99, Btn("BTN_m", 0, 0, 9, 9)));
    ASSERT_TRUE(form && modal);
    auto* drag = static_cast<CBcbGrDragPanel*>(forms.Obj("D_DRG"));
    const POINT grab {130, 70};  // 10 right of the panel's left edge
    // With another form modal, pressing the button must not begin a drag.
    ASSERT_EQ(g_pDesktop->SetModalForm(modal), 1);
    drag->OnLButtonDown(&grab);
    EXPECT_EQ(g_pDesktop->GetCaptureID(), -1) << "a form behind a modal one does not move";
    g_pDesktop->ClearModalForm(modal);

    drag->OnLButtonDown(&grab);
    ASSERT_EQ(g_pDesktop->GetCaptureID(), drag->GetId());
    const POINT to {160, 75};
    // The pointer went 30 right and 5 down, so the form moves from 100, 50 to 130, 55.
    ASSERT_EQ(drag->DragForm(&to), 1);
    EXPECT_EQ(form->GetRect().left, 130);
    EXPECT_EQ(form->GetRect().top, 55);
    // The form's place follows from the grab point and the pointer, not from adding up steps;
    // adding would put it at 160.
    ASSERT_EQ(drag->DragForm(&to), 1);
    EXPECT_EQ(form->GetRect().left, 130) << "the same point moves once";
    forms.Take();
    // The panel has moved along to 150, 65, so the same pointer still lies 10 by 10 inside it.
    drag->OnLButtonDown(&to);
    EXPECT_EQ(forms.Senders(BCBMSG_DRAG), std::vector<std::string> {"D_DRG"});

    // Passing -1 releases the capture, so the check below starts without one.
    g_pDesktop->MouseCapture(-1);
    // Since -1 means that nothing holds the capture, an object with that id could not be told from
    // no holder at all.
    drag->SetId(-1);
    drag->OnLButtonDown(&grab);
    EXPECT_EQ(g_pDesktop->GetCaptureID(), -1) << "id -1 never takes the capture";
    // An id that belongs to no object is refused with 0.
    EXPECT_EQ(g_pDesktop->MouseCapture(4242), 0);
}
