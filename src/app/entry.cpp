#include "app/entry.h"

#include <cstdio>
#include <cstring>

namespace qrx {

int programMain(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("qrx-eval %s\n", "1.21");
            return 0;
        }
    }
    std::fprintf(stderr, "qrx-eval: not yet assembled\n");
    return 1;
}

}  // namespace qrx
