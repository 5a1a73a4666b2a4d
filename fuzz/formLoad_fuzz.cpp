// Any bytes as a form file: loaded the game's way into a desktop, given ids,
// dispatched and lit once, then removed again.
#include <cstdint>
#include <cstdlib>

#include "BcbDfmDesktop.h"
#include "bcbLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CBcbWin* root = nullptr;
    BCBLOADREPORT report;
    const int ok = BcbLoadDFMText(reinterpret_cast<const char*>(data), size, &root, &report);
    if (ok != (root != nullptr)) abort();
    if (!ok) {
        // A failed load must not report objects, as the caller gets no root through which to free
        // them.
        if (!report.vObjects.empty()) abort();
        return 0;
    }
    CBcbDesktopDraw desktop;
    desktop.Create("_desktop_", "_desktop_", 0, 0, 800, 600, 0, 0);
    CBcbForm* form = root->AsForm();
    if (!form) {
        // This root was not added to the desktop, so it has to be deleted here.
        delete root;
        return 0;
    }
    desktop.AddChild(form, nullptr, nullptr, 1);
    if (form->Child()) form->Child()->LinkRelation();
    // Ids are handed out from 1 in the order in which the desktop lists its windows.
    int next = 1;
    desktop.EnumObjByCB(
        [](CBcbWin* w, void* counter, void*) {
            w->SetId((*static_cast<int*>(counter))++);
            return 1;
        },
        &next, nullptr);
    g_pDesktop = &desktop;
    ProcDesktopInput(&desktop, 0, 1);
    PreDrawDesktop(&desktop);
    if (!desktop.RemoveForm(form) || desktop.Child()) abort();
    // The desktop is a local, so the global pointer must be cleared before it goes out of scope.
    g_pDesktop = nullptr;
    return 0;
}
