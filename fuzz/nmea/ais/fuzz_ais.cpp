// AIS sentences as a receiver's port delivers them: the fuzzer's bytes are
// cut into lines, each line is checked as a whole sentence and decoded into
// one pool that lives across inputs (so reassembly state and a full pool are
// reached), and the pool must keep its order and limit after every line.
// The first byte picks the source port, so fragments of several sources mix.
#include "core/runtime/l_utils.h"
#include "nmea/ais/AISReader.h"
#include "nmea/ais/ais_types.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

void check_pool(const AISPOOL& pool) {
    if (pool.NumOfTargets > AIS_MAX_TARGETS) __builtin_trap();
    for (UINT i = 0; i < AIS_MAX_TARGETS; ++i) {
        const bool held = i < pool.NumOfTargets;
        if ((pool.TargetStruct[i].aisInfo.validTarget != FALSE) != held) __builtin_trap();
        if (held && i > 0 &&
            pool.TargetStruct[i - 1].aisInfo.MMSI >= pool.TargetStruct[i].aisInfo.MMSI)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static AISPOOL pool;
    static bool ready = false;
    static U32 time = 0;
    if (!ready) {
        opt_nolog = TRUE; // every refused line is logged; the log is not under test
        ais_InitStruct(&pool);
        ready = true;
    }
    if (size == 0) return 0;
    const U32 source = data[0] % 3;
    const std::string all(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(start, end - start);
        start = end + 1;

        std::string whole = line + "\n";
        ais_manager::enCode_ais code = ais_manager::AIS_CODE_NONE;
        (void)ais_MsgCheck(whole.data(), &code);

        // The decoder gets the text after the '!', as the NMEA task hands it.
        const size_t bang = line.find('!');
        char* sentence = line.data() + (bang == std::string::npos ? 0 : bang + 1);
        U32 total = 0, number = 0;
        time += 7;
        (void)ais_DecodeVDM(&pool, &total, &number, sentence, &time, source);
        check_pool(pool);

        // The reader alone, on the line taken as a payload.
        (void)AISReader().ReadAISBlob(line.c_str(), static_cast<int>(line.size() % 7));
    }
    return 0;
}
