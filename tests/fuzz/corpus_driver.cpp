// A main for the fuzz targets where libFuzzer is not linked (GCC, or a clang
// build without -DVELSIFT_FUZZ=ON): runs every file of the given folders (or
// the given files) through LLVMFuzzerTestOneInput once, in name order, so
// that the corpus is a regression test in every build, sanitized ones
// included. A violated property aborts inside the target; a run that finds
// no input at all fails too, so that a missing corpus cannot pass.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

std::vector<uint8_t> readFile(const std::filesystem::path &path, bool &ok)
{
    std::ifstream file(path, std::ios::binary);
    ok = static_cast<bool>(file);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char **argv)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const fs::path given(argv[i]);
        std::error_code error;
        if (fs::is_directory(given, error)) {
            for (const auto &entry : fs::directory_iterator(given)) {
                if (entry.is_regular_file()) inputs.push_back(entry.path());
            }
        } else if (fs::is_regular_file(given, error)) {
            inputs.push_back(given);
        } else {
            std::fprintf(stderr, "corpus driver: no such file or folder: %s\n", argv[i]);
            return 1;
        }
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        std::fprintf(stderr, "corpus driver: no inputs given\n");
        return 1;
    }
    for (const fs::path &path : inputs) {
        bool ok = false;
        std::vector<uint8_t> bytes = readFile(path, ok);
        if (!ok) {
            std::fprintf(stderr, "corpus driver: cannot read %s\n", path.c_str());
            return 1;
        }
        // A copy of exactly the file's size, so that a read past its end is
        // seen by the address sanitizer as it would be under libFuzzer.
        uint8_t *data = new uint8_t[bytes.empty() ? 1 : bytes.size()];
        std::copy(bytes.begin(), bytes.end(), data);
        LLVMFuzzerTestOneInput(data, bytes.size());
        delete[] data;
    }
    std::printf("corpus driver: %zu inputs ran\n", inputs.size());
    return 0;
}
