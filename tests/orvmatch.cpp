// orvmatch: one match on the sample data in a window of its own, for looking
// at the battle as a player does. The save's current deck plays opponent 2's
// deck, whose turns the stand-in hands straight back. With --auto SEED the
// scripted player plays the human's side (--keys: with the keys; --policy
// random|greedy|end); otherwise the player does. The program ends when the
// match hands over, or with a dump when nothing moved for 3,000 frames.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app.h"
#include "match_fixture.h"
#include "plat_window.h"
#include "scripted_player.h"
#include "taskList.h"

namespace {

MatchSession* g_pMatch = nullptr;
int g_nExit = 0;

void Quit(int code)
{
    if (g_nExit >= 0 && code) g_nExit = code;
    PlatPostMessage(g_hWnd, WM_COMMAND, APP_CMD_QUIT, APPMSG_NORMAL_END);
}

// Runs after every other task of a frame.
int Watcher(TASKDESC* task)
{
    if (!g_pMatch || task->progno) return kTaskKeep;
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
    fprintf(stderr, "usage: orvmatch [--auto SEED [--keys] [--policy random|greedy|end]]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("ORV_BUILD_DIR", ORV_MATCH_BUILD_DIR, 0);
    PlayerOptions options;
    options.policy = PlayerPolicy::Greedy;
    bool automatic = false;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--auto") && i + 1 < argc) {
            automatic = true;
            options.seed = uint32_t(strtoul(argv[++i], nullptr, 10));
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
            else
                return Usage();
        } else {
            return Usage();
        }
    }
    MatchSession match;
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
        player = std::make_unique<ScriptedPlayer>(options);
        player->InstallHook();
    }
    AppRunLoop();
    if (player) ScriptedPlayer::RemoveHook();
    printf("orvmatch: frames %d, result %d\n", match.Frames(), match.Result());
    g_pMatch = nullptr;
    return g_nExit;
}
