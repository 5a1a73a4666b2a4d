// The verbs of orvtool. Each takes the arguments that follow its name and
// answers the exit status: 0 done, 1 failed, 2 bad arguments.
#pragma once

struct OrvVerb {
    const char* name;
    const char* usage;  // the arguments and what the verb does, shown by --help
    int (*run)(int argc, char** argv);
};

extern const OrvVerb g_CardBuildVerb;
extern const OrvVerb g_CardListVerb;
extern const OrvVerb g_CardPngVerb;
extern const OrvVerb g_SaveDumpVerb;
extern const OrvVerb g_PackBuildVerb;
extern const OrvVerb g_PackListVerb;
extern const OrvVerb g_PackExtractVerb;
extern const OrvVerb g_ImageEncodeVerb;
extern const OrvVerb g_ImageDecodeVerb;
extern const OrvVerb g_KeyedEncodeVerb;
extern const OrvVerb g_KeyedDecodeVerb;
extern const OrvVerb g_DictEncodeVerb;
extern const OrvVerb g_DictDecodeVerb;
extern const OrvVerb g_DataCheckVerb;
extern const OrvVerb g_EventRunVerb;
extern const OrvVerb g_FormShotVerb;
