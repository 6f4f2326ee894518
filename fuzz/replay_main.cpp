// SPDX-License-Identifier: MIT
// A main for a fuzz target built without libFuzzer: feeds it every file named
// on the command line (every file inside a named folder), so that the corpus,
// and each crash file added to it, runs as an ordinary test under any compiler.
#include <dirent.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::string> filesUnder(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        std::fprintf(stderr, "replay: cannot open %s\n", path.c_str());
        return {};
    }
    if (!S_ISDIR(info.st_mode)) {
        return {path};
    }
    std::vector<std::string> files;
    if (DIR* dir = opendir(path.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                for (std::string& file : filesUnder(path + "/" + name)) {
                    files.push_back(std::move(file));
                }
            }
        }
        closedir(dir);
    }
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        for (const std::string& file : filesUnder(argv[i])) {
            std::ifstream in(file, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            ++replayed;
        }
    }
    std::printf("replay: %zu inputs ran\n", replayed);
    return replayed == 0 ? 1 : 0;  // an empty corpus would test nothing
}
