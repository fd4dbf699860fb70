// The main of a fuzz target built without libFuzzer (the sanitizer build of
// the tests): every argument is an input file, or a folder whose regular
// files are run in name order, and each goes once through the target, in a
// buffer of exactly its size so AddressSanitizer sees a read past the end.
// This replays the committed corpus and seeds as a regression test; fuzzing
// itself is done in the libFuzzer build (scripts/fuzz). As with libFuzzer,
// -timeout=N ends the replay with a failure when one input runs longer
// than N seconds (an input whose work is not bounded by its size).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

// The input being run and the limit, for the alarm's report.
char s_current[4096];
unsigned s_timeout = 0;

void report_timeout(int) {
    // Only async-signal-safe calls here.
    const char head[] = "replay: an input ran longer than the time limit (-timeout): ";
    (void)!write(2, head, sizeof head - 1);
    (void)!write(2, s_current, strlen(s_current));
    (void)!write(2, "\n", 1);
    _exit(70);
}

bool read_whole(const std::filesystem::path& file, std::vector<char>& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-timeout=", 9) == 0) {
            s_timeout = static_cast<unsigned>(std::strtoul(argv[i] + 9, nullptr, 10));
            continue;
        }
        const std::filesystem::path arg(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_directory(arg, ec)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(arg, ec))
                if (entry.is_regular_file()) inputs.push_back(entry.path());
            if (ec) {
                fprintf(stderr, "replay: cannot list %s: %s\n", argv[i], ec.message().c_str());
                return 2;
            }
        } else if (std::filesystem::is_regular_file(arg, ec)) {
            inputs.push_back(arg);
        } else {
            fprintf(stderr, "replay: no such input: %s\n", argv[i]);
            return 2;
        }
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        fprintf(stderr, "replay: no inputs given\n");
        return 2;
    }
    if (s_timeout) std::signal(SIGALRM, report_timeout);
    std::vector<char> bytes;
    for (const auto& file : inputs) {
        if (!read_whole(file, bytes)) {
            fprintf(stderr, "replay: cannot read %s\n", file.c_str());
            return 2;
        }
        // A fresh allocation of the exact size, as libFuzzer hands inputs over.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() ? bytes.size() : 1]);
        std::copy(bytes.begin(), bytes.end(), copy.get());
        std::snprintf(s_current, sizeof s_current, "%s", file.c_str());
        alarm(s_timeout);
        LLVMFuzzerTestOneInput(copy.get(), bytes.size());
        alarm(0);
    }
    printf("replay: %zu inputs ran\n", inputs.size());
    return 0;
}
