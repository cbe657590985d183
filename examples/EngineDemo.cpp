// The engine's file-to-file entry on the command line: kalvio-engine-demo OUTDIR FILE...
#include "Kalviolib.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER FILE...\n", argv[0]);
        return 2;
    }
    int failures = 0;
    for (int i = 2; i < argc; ++i) {
        char* result = optimizeImageFileDefault(argv[i], 0, argv[1]);
        struct stat before {
        };
        struct stat after {
        };
        if (isEngineError(result)) {
            std::fprintf(stderr, "%s: %s\n", argv[i], result);
            ++failures;
        } else if (::stat(argv[i], &before) == 0 && ::stat(result, &after) == 0) {
            std::printf("%s -> %s (%lld -> %lld bytes)\n", argv[i], result,
                        static_cast<long long>(before.st_size),
                        static_cast<long long>(after.st_size));
        }
        std::free(result);
    }
    return failures == 0 ? 0 : 1;
}
