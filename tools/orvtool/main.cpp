// orvtool: builds, lists and checks the files of a program folder.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 2 || !strcmp(argv[1], "--help")) {
        printf("usage: orvtool VERB ARGS...\n");
        return argc < 2 ? 2 : 0;
    }
    fprintf(stderr, "orvtool: unknown verb '%s'\n", argv[1]);
    return 2;
}
