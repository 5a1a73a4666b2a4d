// orvtool event-run DIR NPC: runs one event of the story the way the game
// does and prints what it shows, without writing into DIR.
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "EvScript.h"
#include "evsRun.h"
#include "plat_file.h"
#include "toolCommon.h"
#include "verbs.h"

namespace {

// Runs one event on the global script with a recorder as its presenter, then prints the records
// and the flags that are set afterwards. The options are taken out first, so that the folder and
// the NPC number are what remains. The script is loaded next, the requested flags are set on it
// and the event is run inside a scratch folder. A script that fails to load ends up as an ERROR
// record, so it is printed in the same way as a failure during the run.
const char kScriptPath[] = "dat\\event.csv";

int EventRun(int argc, char** argv)
{
    ToolArgs args(argv, argv + argc);
    bool bad = false;
    std::string set, scriptFile;
    const bool hasSet = ToolTakeOption(args, "--set", set, bad);
    const bool hasScript = ToolTakeOption(args, "--script", scriptFile, bad);
    uint32_t npc = 0;
    if (bad || args.size() != 2 || !ToolParseNumber(args[1], 999, npc))
        return ToolUsage("usage: orvtool event-run %s", g_EventRunVerb.usage);
    std::vector<uint32_t> flags;
    if (hasSet) {
        std::stringstream list(set);
        std::string item;
        // The list 100,205 gives the flags 100 and 205; one bad item rejects the whole command
        // before the folder is opened.
        while (std::getline(list, item, ',')) {
            uint32_t n;
            if (!ToolParseNumber(item, EVFLAG_NUM - 1, n)) return ToolUsage("--set: '%s' is no flag number", item.c_str());
            flags.push_back(n);
        }
    }
    if (!ToolOpenProgramFolder(args[0])) return ToolFail("%s is no folder", args[0].c_str());

    int loaded;
    if (hasScript) {
        std::vector<uint8_t> bytes;
        if (!ToolReadFile(scriptFile, bytes)) return ToolFail("cannot read %s", scriptFile.c_str());
        loaded = g_EvScript.LoadFromMem(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()), 1);
    } else {
        if (!PlatFileExists(kScriptPath)) {
            // Written in the form of an error record, with 0:0 because no cell is involved.
            printf("error 0:0 %s cannot be read\n", kScriptPath);
            return 1;
        }
        loaded = g_EvScript.LoadFromFile(kScriptPath, 1);
    }
    CEvsRecorder recorder(g_EvScript);
    if (!loaded) {
        recorder.records.push_back(
            {EvsRecord::ERROR, g_EvScript.GetLastError(), g_EvScript.GetErrorLine(), g_EvScript.GetErrorColumn()});
    } else {
        // The flags go in after loading and before the event starts, so that its first JUDGE
        // already sees them.
        for (uint32_t n : flags) g_EvScript.SetFlag(n, 1);
        EvsScratchFolder scratch;
        EvsRunEvent(g_EvScript, int(npc), recorder);
    }
    for (const EvsRecord& r : recorder.records) printf("%s\n", EvsFormatRecord(r).c_str());
    printf("flags:");
    for (uint32_t n = 0; n < EVFLAG_NUM; n++)
        if (g_EvScript.CheckFlag(n)) printf(" %u", n);
    printf("\n");
    // A failure stops the run at once, so an ERROR can only be the last record and looking there
    // decides the exit code.
    return !recorder.records.empty() && recorder.records.back().kind == EvsRecord::ERROR ? 1 : 0;
}

}  // namespace

const OrvVerb g_EventRunVerb = {
    "event-run", "DIR NPC [--set N,...] [--script FILE]\n"
                 "    runs the event of NPC (1 to 999) from DIR's dat\\event.csv, or from FILE, the way\n"
                 "    the game does, with the flags N set before, and prints what it shows: talk SSS FF,\n"
                 "    voice N, se N, effect A B, mes L:C text, end L:C, then flags: and every flag set\n"
                 "    after it. A failure prints error L:C text and exits with 1. Nothing is written.",
    EventRun};
