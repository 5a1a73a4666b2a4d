// orvtool form-shot DIR NAME OUT.png: the form DAT\NAME.dfd of a program
// folder drawn offscreen the way the game draws it, after a few frames (the
// controls load their pictures on their first one), saved as PNG.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BcbDfmDesktop.h"
#include "bcbLoader.h"
#include "dataKey.h"
#include "display.h"
#include "drawList.h"
#include "drawText.h"
#include "input.h"
#include "memory.h"
#include "pack.h"
#include "plat_file.h"
#include "plat_font.h"
#include "plat_input.h"
#include "plat_window.h"
#include "setting.h"
#include "texMng.h"
#include "toolCommon.h"
#include "verbs.h"

namespace {

// The pointer state ReadPointer hands to the input code through the hook. FormShot sets it once
// before Shot runs, so it is the same in each frame.
PlatInputSnapshot g_Pointer = {};

void ReadPointer(PlatInputSnapshot& out) { out = g_Pointer; }

LRESULT QuietProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Draws one frame. The list is cleared before the desktop adds to it and flushed after the last
// addition, so a flush holds this frame only. Input is handled first, before the controls are
// drawn.
void DrawOneFrame(bool pointer)
{
    InputDevExec(nullptr);
    TextCacheClearMarks();
    DrawListClear();
    PreDrawDesktop(g_pDesktop);
    g_pDesktop->Draw();
    if (pointer) InputDevDraw(nullptr);
    DrawListFlush(0);
    TextCachePurge();
}

int Shot(const std::string& dir, const std::string& name, const std::string& out, bool pointer, int frames)
{
    // The form is read first on its own, so a broken one is reported here.
    std::vector<uint8_t> bytes;
    // The path is relative to the program folder, so ToolOpenProgramFolder must have succeeded
    // before Shot is called.
    if (!PlatReadWholeFile(("DAT\\" + name + ".dfd").c_str(), bytes)) return ToolFail("DAT/%s.dfd is missing", name.c_str());
    StrApplyKey(reinterpret_cast<char*>(bytes.data()), bytes.size(), DataKeyGet());
    BCBLOADREPORT report;
    CBcbWin* root = nullptr;
    if (!BcbLoadDFMText(reinterpret_cast<const char*>(bytes.data()), bytes.size(), &root, &report))
        return ToolFail("DAT/%s.dfd:%d: %s", name.c_str(), report.iFailLine, report.reason.c_str());
    // This tree served only for the check; LoadDFMFile below builds the one that is drawn, under
    // the desktop.
    delete root;
    if (!PackSetup()) return ToolFail("the packs of %s cannot be read", dir.c_str());

    // A driver the user has chosen in the environment is kept. The variable has to be set before
    // the window system starts, because SDL reads it then.
    if (!getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!PlatWindowSystemInit("Lumbrook")) return ToolFail("no window system");
    HWND hWnd = PlatCreateWindow({"Orvinta", 800, 600, QuietProc});
    const DSPOPTION option = {1, 0, 0, 0, DSP_DEVFLAG_SOFTWARE, 0};
    if (!hWnd || DspInit(hWnd, &option) != 1) return ToolFail("no display");
    g_dwOptFlags |= OPTFLAG_TEX32;
    TextCreateFonts("HGSｺﾞｼｯｸE");
    CreateDibForDrawText();
    g_pTexMng = new CTexMng;
    g_pDesktop = new CBcbDesktopDraw;
    g_pDesktop->Create("_desktop_", "_desktop_", 0, 0, 800, 600, 0, 0);
    InputDevInit(nullptr);
    PlatSetInputHook(ReadPointer);

    int code = 0;
    // From here on a failure only sets code and does not return, so that the teardown below runs
    // in either case.
    if (!LoadDFMFile(name.c_str(), nullptr, g_pDesktop)) {
        code = ToolFail("DAT/%s.dfd does not load (see Lumbrook.log)", name.c_str());
    } else {
        if (!g_pDesktop->SetIdByCallBack(GetObjIdByName))
            fprintf(stderr, "orvtool: some objects have no id (see Lumbrook.log); they are drawn all the same\n");
        for (int i = 0; i < frames; ++i) DrawOneFrame(pointer);
        // The frame is read back while the display still exists, after the last of the frames.
        if (!ToolWriteFramePng(out)) code = ToolFail("the frame cannot be read back or %s written", out.c_str());
    }
    // Taken down roughly in reverse: the hook before the input device, the desktop with its
    // controls before the texture manager, and both before the display they draw with. Keep this
    // order when adding something to the setup.
    PlatSetInputHook(nullptr);
    InputDevRelease(nullptr);
    delete g_pDesktop;
    g_pDesktop = nullptr;
    g_pTexMng->Clear();
    delete g_pTexMng;
    g_pTexMng = nullptr;
    ReleaseDibForDrawText();
    TextReleaseFonts();
    PlatFontShutdown();
    DspRelease(hWnd);
    PlatWindowSystemQuit();
    PackRelease();
    return code;
}

int FormShot(int argc, char** argv)
{
    ToolArgs args(argv, argv + argc);
    bool bad = false;
    std::string at, count;
    // Options are taken out of args wherever they stand, so the count of 3 below covers DIR, NAME
    // and OUT.png alone.
    const bool pointer = ToolTakeOption(args, "--pointer", at, bad);
    const bool framesGiven = ToolTakeOption(args, "--frames", count, bad);
    if (!ToolTakeKey(args)) return 2;
    if (bad || args.size() != 3) return ToolUsage("usage: orvtool form-shot %s", g_FormShotVerb.usage);
    uint32_t frames = 3;
    // ToolParseNumber checks only the upper limit, so 0 is refused here: without a frame there
    // would be nothing to save.
    if (framesGiven && (!ToolParseNumber(count, 1000, frames) || frames == 0))
        return ToolUsage("--frames takes 1 to 1000");
    if (pointer) {
        // "400,300" splits at index 3 into 400 and 300. The limits are the last pixels, so
        // "799,599" is taken and "800,0" is refused.
        const size_t comma = at.find(',');
        uint32_t x = 0, y = 0;
        if (comma == std::string::npos || !ToolParseNumber(at.substr(0, comma), 799, x) ||
            !ToolParseNumber(at.substr(comma + 1), 599, y))
            return ToolUsage("--pointer takes X,Y inside 800 by 600");
        g_Pointer.x = int32_t(x);
        g_Pointer.y = int32_t(y);
    } else {
        // Far outside the window: nothing is under the pointer.
        g_Pointer.x = -1000;
        g_Pointer.y = -1000;
    }
    if (!ToolOpenProgramFolder(args[0])) return ToolFail("cannot use %s as program folder", args[0].c_str());
    const int code = Shot(args[0], args[1], args[2], pointer, int(frames));
    // Runs whether or not Shot succeeded; the returns above it come before anything is drawn.
    g_Memory.Release();
    return code;
}

}  // namespace

const OrvVerb g_FormShotVerb = {
    "form-shot", "DIR NAME OUT.png [--pointer X,Y] [--frames N] [--key K]\n"
                 "    draws the form DAT/NAME.dfd of the program folder DIR offscreen as the game does, after\n"
                 "    N frames (3), with the pointer at X,Y (buttons under it lit), and saves it as PNG.",
    FormShot};
