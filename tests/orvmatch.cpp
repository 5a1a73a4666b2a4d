// orvmatch: one match on the sample data in a window of its own, for looking
// at the battle as a player does. The save's current deck plays opponent 2's
// deck (--npc N: opponent N's), whose turns the stand-in hands straight back;
// with --cpu the CPU opponent itself plays them, with its guards, face and
// reactions. With --auto SEED the scripted player plays the human's side
// (--keys: with the keys; --policy random|greedy|end|leave); otherwise the
// player does. The program ends when the match hands over, or with a dump when
// nothing moved for 3,000 frames.
// --shots DIR writes the screen as PNG (with ImageMagick's import, under X)
// a little after the battle first reaches each step worth looking at.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "app.h"
#include "match_fixture.h"
#include "plat_window.h"
#include "scripted_player.h"
#include "taskList.h"

namespace {

MatchSession* g_pMatch = nullptr;
int g_nExit = 0;
std::string g_strShots;

// Who goes first, the deal, a draw, the menus, the card cursor, the dust
// box, the guard question, the end pictures, the pages of cards won, the fade;
// the CPU's draw, influence, main, power-card and discard phases.
const std::set<int> kShotSteps = {4,    6,    15,   1003, 1205, 1222, 1225, 1290, 1305, 1322, 1326, 1390, 1407,
                                  1410, 1601, 1621, 902,  930,  932,  2005, 2105, 2201, 2301, 2406};
constexpr int kShotDelay = 12;
constexpr int kLookFrames = 15;
std::set<int> g_Shot;
int g_nShotStep = -1, g_nShotWait = 0, g_nShotCount = 0;

// What the player sees: the screen of the display the window is on.
void WriteShot(const std::string& path)
{
    const std::string command = "import -window root '" + path + "'";
    if (system(command.c_str()) != 0) fprintf(stderr, "orvmatch: cannot write %s\n", path.c_str());
}

void Shots(int step)
{
    if (g_strShots.empty()) return;
    if (g_nShotStep < 0 && kShotSteps.count(step) && (!g_Shot.count(step) || step == 902)) {
        g_nShotStep = step;
        g_nShotWait = kShotDelay;
    }
    if (g_nShotStep < 0 || --g_nShotWait > 0) return;
    char name[64];
    snprintf(name, sizeof name, "/%03d_step%04d.png", ++g_nShotCount, g_nShotStep);
    WriteShot(g_strShots + name);
    g_Shot.insert(g_nShotStep);
    g_nShotStep = -1;
}

void Quit(int code)
{
    if (g_nExit >= 0 && code) g_nExit = code;
    PlatPostMessage(g_hWnd, WM_COMMAND, APP_CMD_QUIT, APPMSG_NORMAL_END);
}

// Runs after every other task of a frame.
int Watcher(TASKDESC* task)
{
    if (!g_pMatch || task->progno) return kTaskKeep;
    if (g_pMatch->Battle()) Shots(g_pMatch->Battle()->progno);
    if (!g_pMatch->Battle()) {
        task->progno = 1;
        Quit(0);
    } else if (!g_pMatch->Watch()) {
        fprintf(stderr, "orvmatch: nothing changed for 3000 frames\n%s", g_pMatch->Dump().c_str());
        task->progno = 1;
        Quit(3);
    }
    return kTaskKeep;
}

int Usage()
{
    fprintf(stderr,
            "usage: orvmatch [--auto SEED [--keys] [--policy random|greedy|end|leave]] [--shots DIR] [--npc N] [--cpu]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("ORV_BUILD_DIR", ORV_MATCH_BUILD_DIR, 0);
    PlayerOptions options;
    options.policy = PlayerPolicy::Greedy;
    bool automatic = false;
    MatchOptions matchOptions;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--auto") && i + 1 < argc) {
            automatic = true;
            options.seed = uint32_t(strtoul(argv[++i], nullptr, 10));
        } else if (!strcmp(argv[i], "--shots") && i + 1 < argc) {
            g_strShots = argv[++i];
        } else if (!strcmp(argv[i], "--npc") && i + 1 < argc) {
            matchOptions.npc = atoi(argv[++i]);
        } else if (!strcmp(argv[i], "--cpu")) {
            matchOptions.cpu = true;
        } else if (!strcmp(argv[i], "--keys")) {
            options.keys = true;
        } else if (!strcmp(argv[i], "--policy") && i + 1 < argc) {
            const std::string name = argv[++i];
            if (name == "random")
                options.policy = PlayerPolicy::Random;
            else if (name == "greedy")
                options.policy = PlayerPolicy::Greedy;
            else if (name == "end")
                options.policy = PlayerPolicy::EndPhases;
            else if (name == "leave")
                options = {PlayerPolicy::Script, options.seed, options.keys, true, 4, 0, {PlayerIntent::Leave}};
            else
                return Usage();
        } else {
            return Usage();
        }
    }
    MatchSession match(matchOptions);
    std::string why;
    if (!match.Start(&why)) {
        fprintf(stderr, "orvmatch: %s\n", why.c_str());
        return 1;
    }
    g_pMatch = &match;
    TASKDESC desc;
    TaskInitDesc(&desc);
    strcpy(desc.name, "orvmatch");
    desc.priority = 0xFFFF;
    desc.exec = Watcher;
    TaskCreate(&desc);
    std::unique_ptr<ScriptedPlayer> player;
    if (automatic) {
        // Slow enough to follow on the screen.
        options.pause = kLookFrames;
        player = std::make_unique<ScriptedPlayer>(options);
        player->InstallHook();
    }
    AppRunLoop();
    if (player) ScriptedPlayer::RemoveHook();
    printf("orvmatch: frames %d, result %d\n", match.Frames(), match.Result());
    g_pMatch = nullptr;
    return g_nExit;
}
