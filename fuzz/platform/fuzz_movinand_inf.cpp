// The flash chart store's control file "movinand.inf" comes from a memory
// card: the fuzzer's bytes are that file, parsed as the card service
// parses it, and each of its lines is read for every key. A parsed file
// names a file, a signature and a method, or nothing at all; every text
// it gives back is the caller's to free.
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "platform/movinand_inf/movinand_inf.h"

#include "../support/work_dir.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string g_path; // the control file, in the work folder

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string dir = fuzzwork::make_work_dir("movinand");
    if (dir.empty()) std::abort();
    setenv("KORVID_ROOT", dir.c_str(), 1);
    H_DATABASE_vInit();
    g_path = dir + "/movinand.inf";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(g_path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);

    MOVINAND_INF_DATA inf{};
    if (U_MOVINAND_bParseMovinandInf(g_path.c_str(), &inf)) {
        if (inf.pFileName == nullptr || inf.pSignature == nullptr ||
            inf.eMethod == MOVINAND_METHOD_UNDEFINED)
            __builtin_trap();
        H_MEMORY_vFree(inf.pFileName);
        H_MEMORY_vFree(inf.pSignature);
    } else if (inf.pFileName != nullptr || inf.pSignature != nullptr) {
        __builtin_trap(); // a refused file leaves nothing to free
    }
    // Each line alone, as the parser reads them, for every key.
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        for (const char* key : {"FILE", "METHOD", "SIGNATURE", ""})
            if (char* v = U_MOVINAND_psParseMovinandInfLine(line.c_str(), key)) H_MEMORY_vFree(v);
        at = end + 1;
    }
    return 0;
}
