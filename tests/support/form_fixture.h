// Forms for tests: a desktop as g_pDesktop, forms given as text (Shift-JIS
// literals, as the tests are compiled) written keyed into a program folder
// and loaded the game's way, ids for every object, and every event that
// reaches a form's callbacks recorded in order.
//
// One fixture lives at a time (the desktop and the callbacks are
// process-wide). Screen tests step frames with the shared frame stepper.
#pragma once
#include <string>
#include <vector>

#include "BcbDfmDesktop.h"
#include "card_fixture.h"
#include "frame_stepper.h"
#include "pack_fixture.h"

// A form file as the sample data holds it: data/forms/<name>.dfd of the
// source tree, UTF-8 (turn it into Shift-JIS before loading).
std::string SourceForm(const char* name);

struct FormEvent {
    std::string sender;  // full name
    int code;
};

// One object block of form text: the four common properties, the body's
// lines (each ending in a line feed) and the children's blocks.
std::string DfmObject(const std::string& name, const char* cls, int l, int t, int w, int h,
                      const std::string& body = "", const std::string& children = "");
// A "TForm" block with "Position" around the children's blocks.
std::string DfmForm(const std::string& name, int left, int top, int width, int height, const std::string& children);

// The common attention box, as a player meets it: the text drawn inside it
// on the next frame, then the box closed with its OK; "" when it is not shown.
std::string TakeAttentionMessage(FrameStepper& stepper);

class FormFixture {
public:
    explicit FormFixture(const char* tag = "forms");
    ~FormFixture();
    FormFixture(const FormFixture&) = delete;
    FormFixture& operator=(const FormFixture&) = delete;

    const std::string& Dir() const { return m_Folder.Path(); }
    // DAT\<name>.dfd, keyed with the data-file key in use.
    void WriteForm(const char* name, std::string text) const;
    // Writes the form, loads it with LoadDFMFile, gives every object of the
    // desktop an id (those of the object-id table, else one of their own
    // from 1000 up, the same for a name each time) and records its events.
    // Null when the load failed.
    CBcbForm* Load(const char* name, const std::string& text);
    // Pictures into pack 00, then the packs read again, and a texture manager.
    void UsePictures(const std::vector<PackFixtureEntry>& entries);

    CBcbWin* Obj(const char* fullName) const;
    static int Id(const char* fullName);

    // The events recorded since the last Take, and the record emptied.
    std::vector<FormEvent> Take();
    // Only the events of one code, in order; the record is kept.
    std::vector<std::string> Senders(int code) const;
    // Called inside the recorder after an event was recorded, when set.
    void (*m_pfnOnEvent)(CBcbWin* sender, int code) = nullptr;

    // A task that runs the desktop as a screen does, for the frame stepper:
    // its exec dispatches the frame's input, its draw lights the buttons and
    // draws the desktop. It goes with the fixture.
    void RunDesktopTask();

private:
    TempProgramFolder m_Folder;
    bool m_bOwnTexMng = false;
    struct TASKNODE* m_pTask = nullptr;
};
