// orvtool: builds, lists and checks the files of a program folder.
#include <cstdio>
#include <cstring>

#include "verbs.h"

namespace {

// Both the dispatch and the usage text walk this table in its order; a verb that is not entered
// here cannot be run.
const OrvVerb* const kVerbs[] = {
    &g_CardBuildVerb,
    &g_CardListVerb,
    &g_CardPngVerb,
    &g_SaveDumpVerb,
    &g_DataCheckVerb,
    &g_EventRunVerb,
    &g_FormShotVerb,
    &g_PackBuildVerb,
    &g_PackListVerb,
    &g_PackExtractVerb,
    &g_ImageEncodeVerb,
    &g_ImageDecodeVerb,
    &g_KeyedEncodeVerb,
    &g_KeyedDecodeVerb,
    &g_DictEncodeVerb,
    &g_DictDecodeVerb,
};

void PrintUsage()
{
    printf("usage: orvtool VERB ARGS...\n");
    for (const OrvVerb* verb : kVerbs) printf("\norvtool %s %s\n", verb->name, verb->usage);
}

}  // namespace

int main(int argc, char** argv)
{
    // argc is tested first, as argv[1] is null without arguments. Asking for help exits with 0,
    // giving no verb with 2.
    if (argc < 2 || !strcmp(argv[1], "--help")) {
        PrintUsage();
        return argc < 2 ? 2 : 0;
    }
    for (const OrvVerb* verb : kVerbs)
        if (!strcmp(argv[1], verb->name)) return verb->run(argc - 2, argv + 2);
    fprintf(stderr, "orvtool: unknown verb '%s'\n", argv[1]);
    return 2;
}
