/*
 * Runs forms on a process-wide desktop: form text is keyed, written to the scratch folder, loaded
 * through the normal loader and then hooked up so that its events land in one shared list. Tests
 * read that list with Take or Senders and look objects up by full name. For screen tests, the
 * desktop can also run as a task, which takes input in its exec step and draws in its draw step.
 * The destructor takes these globals down again, so a fixture has to be gone before the next one
 * is made.
 */
#include "form_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "bcbGameObj.h"
#include "bcbLoader.h"
#include "dataKey.h"
#include "log.h"
#include "pack.h"
#include "plat_file.h"
#include "taskList.h"
#include "texMng.h"

namespace {

// Record is a plain function without a context argument, so it finds the current fixture's hook
// through this pointer.
FormFixture* g_pFixture = nullptr;
std::vector<FormEvent> g_Events;

void Record(CBcbWin* sender, int code)
{
    // A missing sender or name is recorded as an empty string. The event is stored before the hook
    // runs, so a hook that calls Take receives it too.
    g_Events.push_back({sender && sender->GetFullName() ? sender->GetFullName() : "", code});
    if (g_pFixture && g_pFixture->m_pfnOnEvent) g_pFixture->m_pfnOnEvent(sender, code);
}

}  // namespace

std::string SourceForm(const char* name)
{
    const char* root = getenv("ORV_SOURCE_DIR");
    std::ifstream in(std::string(root ? root : ".") + "/data/forms/" + name + ".dfd");
    std::stringstream s;
    // A file that can't be opened yields an empty string, not an error.
    s << in.rdbuf();
    return s.str();
}

std::string DfmObject(const std::string& name, const char* cls, int l, int t, int w, int h, const std::string& body,
                      const std::string& children)
{
    // Children are placed after the object's own properties and before its "end", which is what
    // nests them.
    return "object " + name + ": " + cls + "\n Left = " + std::to_string(l) + "\n Top = " + std::to_string(t) +
           "\n Width = " + std::to_string(w) + "\n Height = " + std::to_string(h) + "\n" + body + children + "end\n";
}

std::string DfmForm(const std::string& name, int left, int top, int width, int height, const std::string& children)
{
    return DfmObject(name, "TForm", left, top, width, height, " Position = poDesigned\n", children);
}

FormFixture::FormFixture(const char* tag) : m_Folder(tag)
{
    g_pFixture = this;
    g_Events.clear();
    PlatSetProgramFolder(m_Folder.Path().c_str());
    std::filesystem::create_directories(m_Folder.File("DAT"));
    DataKeyReset();
    g_Log.Reset();
    g_pDesktop = new CBcbDesktopDraw;
    g_pDesktop->Create("_desktop_", "_desktop_", 0, 0, 800, 600, 0, 0);
    g_pDesktop->SetId(0);
}

FormFixture::~FormFixture()
{
    // The task goes first because its exec and draw functions use g_pDesktop, which is deleted
    // next.
    if (m_pTask) TaskDelete(m_pTask);
    delete g_pDesktop;
    g_pDesktop = nullptr;
    if (m_bOwnTexMng) {
        g_pTexMng->Clear();
        delete g_pTexMng;
        g_pTexMng = nullptr;
        PackRelease();
    }
    g_Log.Reset();
    g_pFixture = nullptr;
}

void FormFixture::WriteForm(const char* name, std::string text) const
{
    // The key is applied in place, which is why text is taken by value: the caller's string stays
    // readable.
    StrApplyKey(text.data(), text.size(), DataKeyGet());
    const std::string path = std::string("DAT\\") + name + ".dfd";
    PlatWriteWholeFile(path.c_str(), text.data(), text.size());
}

int FormFixture::Id(const char* fullName)
{
    // The map is static and outlives the fixture, so a name keeps its number for the whole
    // process. The first name outside the object table gets 1000, the second 1001.
    static std::map<std::string, int> own;
    const int id = GetObjIdByName(fullName);
    if (id >= 0) return id;
    auto it = own.find(fullName);
    if (it == own.end()) it = own.emplace(fullName, 1000 + int(own.size())).first;
    return it->second;
}

CBcbForm* FormFixture::Load(const char* name, const std::string& text)
{
    WriteForm(name, text);
    // The last child is noted before loading so that the new form can be found afterwards as its
    // next sibling, or as the first child if the desktop was empty. This relies on the loader
    // adding forms at the end.
    CBcbWin* last = g_pDesktop->Child();
    while (last && last->Next()) last = last->Next();
    if (!LoadDFMFile(name, Record, g_pDesktop)) return nullptr;
    CBcbWin* added = last ? last->Next() : g_pDesktop->Child();
    CBcbForm* form = added ? added->AsForm() : nullptr;
    if (!form) return nullptr;
    form->SetMouseRideCB(Record);
    form->SetEditEnterCB(Record);
    form->SetEditKillFocusCB(Record);
    g_pDesktop->SetIdByCallBack([](const char* full) -> int32_t { return FormFixture::Id(full); });
    return form;
}

void FormFixture::UsePictures(const std::vector<PackFixtureEntry>& entries)
{
    WriteFixturePack(m_Folder.Path(), 0, entries);
    PackLoadHeaders();
    // A manager that already exists is kept and is not marked as owned, so the destructor leaves
    // it alone.
    if (!g_pTexMng) {
        g_pTexMng = new CTexMng;
        m_bOwnTexMng = true;
    }
}

void FormFixture::RunDesktopTask()
{
    TASKDESC desc;
    TaskInitDesc(&desc);
    snprintf(desc.name, sizeof desc.name, "FormFixture");
    desc.id = 0x7F10;
    desc.priority = 32;
    desc.skipNextExec = 0;
    desc.exec = [](TASKDESC*) {
        ProcDesktopInput(g_pDesktop, 1, 1);
        return kTaskKeep;
    };
    desc.draw = [](TASKDESC*) {
        PreDrawDesktop(g_pDesktop);
        g_pDesktop->Draw();
        return kTaskKeep;
    };
    // Only one node is remembered for the destructor to delete, so call this once per fixture.
    m_pTask = TaskCreate(&desc);
}

CBcbWin* FormFixture::Obj(const char* fullName) const
{
    CBcbWin* found = nullptr;
    g_pDesktop->EnumObjByCB(
        [](CBcbWin* w, void* name, void* out) {
            if (w->GetFullName() && strcmp(w->GetFullName(), static_cast<const char*>(name)) == 0) {
                *static_cast<CBcbWin**>(out) = w;
                return 0;
            }
            // The callback answers 0 on a match and 1 otherwise. If no name matches, found stays
            // null and that is returned.
            return 1;
        },
        const_cast<char*>(fullName), &found);
    return found;
}

std::vector<FormEvent> FormFixture::Take()
{
    std::vector<FormEvent> out;
    out.swap(g_Events);
    return out;
}

std::vector<std::string> FormFixture::Senders(int code) const
{
    std::vector<std::string> out;
    for (const FormEvent& e : g_Events)
        if (e.code == code) out.push_back(e.sender);
    return out;
}

std::string TakeAttentionMessage(FrameStepper& stepper)
{
    CBcbWin* box = g_pDesktop ? g_pDesktop->GetObjByID(BCBMSGBOX_ID_ATTENTION) : nullptr;
    CBcbWin* ok = g_pDesktop ? g_pDesktop->GetObjByID(BCBMSGBOX_ID_ATTENTION_OK) : nullptr;
    if (!box || !box->IsVisible() || !ok) return "";
    // One frame has to run first so that the records hold the box's text. They are read before the
    // click below, whose frames replace them.
    stepper.Step();
    POINT at = {};
    box->GetAbsolutePos(&at, true);
    std::string text;
    for (const DrawRecord& r : RecordsOfKind(stepper.Records(), DRAWCMD_TEXT))
        if (r.text.x >= at.x && r.text.x < at.x + box->GetWidth() && r.text.y >= at.y && r.text.y < at.y + box->GetHeight())
            text += r.text.text;
    ok->GetAbsolutePos(&at, true);
    stepper.Click(at.x + ok->GetWidth() / 2, at.y + ok->GetHeight() / 2);
    return text;
}
