// The replay of a fuzz target for the ordinary build: every file of the folders
// named on the command line goes through LLVMFuzzerTestOneInput once. A folder
// that is missing or empty fails the run (a corpus that went missing would
// otherwise pass silently); "--if-present DIR" names a folder that may be absent
// (the saved crashes of a target that never had one).

#include "fuzz_check.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

int replayFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.string().c_str());
        return 1;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    return 0;
}

// The number of files replayed; -1 when the folder cannot be read.
int replayFolder(const fs::path &folder)
{
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return -1;
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(folder, error)) {
        if (entry.is_regular_file() && entry.path().filename().string().front() != '.')
            files.push_back(entry.path());
    }
    if (error)
        return -1;
    std::sort(files.begin(), files.end());
    for (const fs::path &file : files) {
        std::fprintf(stderr, "replaying %s\n", file.string().c_str());
        if (replayFile(file) != 0)
            return -1;
    }
    return int(files.size());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR... [--if-present DIR]...\n", argv[0]);
        return 2;
    }
    int total = 0;
    for (int i = 1; i < argc; ++i) {
        const bool optional = std::string(argv[i]) == "--if-present";
        if (optional && ++i >= argc) {
            std::fprintf(stderr, "--if-present needs a folder\n");
            return 2;
        }
        const fs::path folder = argv[i];
        std::error_code error;
        if (optional && !fs::exists(folder, error))
            continue;
        const int count = replayFolder(folder);
        if (count < 0 || (count == 0 && !optional)) {
            std::fprintf(stderr, "%s: missing, unreadable or empty\n", folder.string().c_str());
            return 1;
        }
        total += count;
    }
    std::printf("%d inputs replayed without a finding\n", total);
    return 0;
}
