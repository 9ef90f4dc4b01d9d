// Replays a fuzz target's corpus without libFuzzer: every file named on
// the command line (or found in a folder named there) is passed once.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Optional, as with libFuzzer.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {
int RunFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    int n = 0;
    for (int i = 1; i < argc; ++i) {
        struct stat st;
        if (stat(argv[i], &st) != 0) return 2;
        if (!S_ISDIR(st.st_mode)) {
            n += RunFile(argv[i]);
            continue;
        }
        DIR* d = opendir(argv[i]);
        while (struct dirent* e = d ? readdir(d) : nullptr)
            if (e->d_name[0] != '.') n += RunFile(std::string(argv[i]) + "/" + e->d_name);
        if (d) closedir(d);
    }
    std::printf("replayed %d inputs\n", n);
    return n > 0 ? 0 : 1;
}
