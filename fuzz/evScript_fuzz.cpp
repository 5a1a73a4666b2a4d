// The event script over any table and any flag condition: loading, starting
// and running events either fails or stops, and never reads out of bounds.
#include <cstdint>
#include <cstring>
#include <string>

#include "EvScript.h"
#include "plat_file.h"
#include "scriptBool.h"

namespace {

class Silent : public CEvsPresenter {
public:
    int SetBackground(const char*) override { return 1; }
    int ShowChara(const char* chara, const char* face) override { return strlen(chara) <= 3 && strlen(face) <= 2; }
    int PlayVoice(int) override { return 1; }
    int PlaySE(int) override { return 1; }
    int ShowEffect(const char*, const char*) override { return 1; }
    int IsFadeBusy() override { return 0; }
    void EndEvent() override {}
    void ReleaseSound() override {}
};

bool SetUpOnce()
{
    // No save file can be found or made there, so EVENTEND writes nothing.
    PlatSetProgramFolder("/nonexistent/orv-fuzz");
    static Silent presenter;
    EvsSetPresenter(&presenter);
    return true;
}

}  // namespace

// The first line is a flag condition, the rest a script.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = SetUpOnce();
    (void)ready;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\n');
    ScriptJudgeString(input.substr(0, split).c_str());
    if (split == std::string::npos) return 0;
    const std::string script = input.substr(split + 1);
    static CEvScript ev;
    if (!ev.LoadFromMem(script.data(), int(script.size()), 1)) return 0;
    for (const char* npc : {"001", "002"}) {
        if (!ev.StartNPC(npc)) continue;
        for (int i = 0; i < 8 && ev.Execute() && !ev.IsEnded(); i++)
            ev.GetMesText(ev.GetCellStr(ev.GetCursorLine(), ev.GetCursorColumn()));
    }
    return 0;
}
