// main() of every test executable: runs the one area named first on the command
// line, with the rest of the command line as Qt Test's own options.
//
//   tests_core core_tst_presets -v2 importIntoChosenPositions
//
// Without an area it lists the areas it holds.
#include "test_main.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

std::map<std::string, BrevaneTests::AreaMain> &areas()
{
    static std::map<std::string, BrevaneTests::AreaMain> registered;
    return registered;
}

// "…/tests/core/tst_presets.cpp" -> "core_tst_presets"
std::string areaName(const char *sourcePath)
{
    std::string path(sourcePath);
    for (char &c : path) {
        if (c == '\\')
            c = '/';
    }
    const auto fileStart = path.rfind('/');
    const std::string file = path.substr(fileStart == std::string::npos ? 0 : fileStart + 1);
    const std::string stem = file.substr(0, file.rfind('.'));
    if (fileStart == std::string::npos || fileStart == 0)
        return stem;
    const auto layerStart = path.rfind('/', fileStart - 1);
    const std::string layer =
        path.substr(layerStart == std::string::npos ? 0 : layerStart + 1,
                    fileStart - (layerStart == std::string::npos ? 0 : layerStart + 1));
    return layer + '_' + stem;
}

} // namespace

bool BrevaneTests::registerArea(const char *sourcePath, AreaMain areaMain)
{
    const bool fresh = areas().emplace(areaName(sourcePath), areaMain).second;
    if (!fresh) {
        std::fprintf(stderr, "two test areas are named %s\n", areaName(sourcePath).c_str());
        std::abort();
    }
    return true;
}

int main(int argc, char *argv[])
{
    const auto found = argc > 1 ? areas().find(argv[1]) : areas().end();
    if (found == areas().end()) {
        std::fprintf(stderr, "usage: %s AREA [Qt Test options]\nareas:\n", argv[0]);
        for (const auto &area : areas())
            std::fprintf(stderr, "  %s\n", area.first.c_str());
        return argc > 1 && std::strcmp(argv[1], "--list-areas") == 0 ? 0 : 2;
    }
    // The area's name stands where the program's would: QCoreApplication names the
    // program after it, as when each area was a program of that name, and Qt Test
    // reads the rest of the line as its own.
    return found->second(argc - 1, argv + 1);
}
