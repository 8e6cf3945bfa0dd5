// The stand-in's verdict on each .nam file named on the command line, one line
// each: "accepted" or "refused", a tab, and the reason. The comparison with the
// format's reference loader (scripts/compare-nam-reference.py) reads these.

#include "sim_nam.h"

#include <cstdio>

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const sim::NamCheck check = sim::checkNamFile(argv[i]);
        std::printf("%s\t%s\n", check.ok ? "accepted" : "refused", check.reason.c_str());
    }
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
