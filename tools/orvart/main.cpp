// orvart: renders the sample data's pictures from their SVG sources.
#include <cstdio>
#include <cstring>

#include "verbs.h"

namespace {

struct Verb {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* usage;
};

constexpr Verb kVerbs[] = {
    {"pack", art::VerbPack, "pack DESC SRCDIR OUTDIR    pictures of one image pack and its entry list"},
    {"cards", art::VerbCards, "cards SRCDIR OUTDIR CARDS.csv...    both pictures of every card"},
};

}  // namespace

// Under the leak checker: the font configuration that the SVG renderer loads
// lives until the process ends, as the library intends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv)
{
    if (argc >= 2) {
        for (const Verb& v : kVerbs)
            if (!strcmp(argv[1], v.name)) return v.run(argc - 2, argv + 2);
    }
    fprintf(stderr, "usage: orvart VERB ARGS...\n");
    for (const Verb& v : kVerbs) fprintf(stderr, "  orvart %s\n", v.usage);
    return 2;
}
