// The payloads of the sonar service come from other units: the fuzzer's
// bytes are one payload, read by each of the service's five payload
// descriptors as a received message is. A ping descriptor that reads is
// written again and must read back the same, samples and all.
//
// Input: a selector byte (byte % 5 picks the descriptor), then the payload.
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "sonar/wire/t_n_ping_share.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const G_DATA_TYPE* const kPayloads[] = {&DT_SONAR_REQUEST_DATA, &DT_CONTROL_CHANGE,
                                        &DT_SONAR_PING_DEPTH, &DT_SONAR_TRANSDUCER_CHANGE,
                                        &DT_PING_DESCRIPTOR};

void* read(const G_DATA_TYPE* t, const U8* data, size_t size, int* used) {
    void* value = nullptr;
    int remaining = static_cast<int>(size), count = 0;
    if (t->pfDeserialize(&value, const_cast<U8*>(data), &remaining, &count, t) < 0) {
        if (value != nullptr) t->pfDeallocate(value, TRUE, t);
        return nullptr;
    }
    if (remaining < 0 || count < 0 || static_cast<size_t>(count) > size) abort();
    *used = count;
    return value;
}

std::vector<U8> write(const G_DATA_TYPE* t, void* value) {
    void* wire = nullptr;
    int remaining = 0, written = 0;
    if (t->pfSerialize(value, &wire, &remaining, &written, t) < 0) abort();
    const U8* p = static_cast<const U8*>(wire);
    std::vector<U8> out(p, p + written);
    H_MEMORY_vFree(wire);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    H_DATABASE_vInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 70000) return 0;
    const G_DATA_TYPE* t = kPayloads[data[0] % 5];
    std::vector<U8> payload(data + 1, data + size); // exactly as long as it claims
    int used = 0;
    void* value = read(t, payload.data(), payload.size(), &used);
    if (value == nullptr) return 0;
    if (t == &DT_PING_DESCRIPTOR) {
        const auto* d = static_cast<const PING_DESCRIPTOR*>(value);
        if (d->u32NumberOfSamples > PING_MAX_SAMPLES) abort();
        // Written again it is as long as what was read (flags come back as
        // 0 or 1), and reads back to the very same bytes.
        std::vector<U8> once = write(t, value), twice;
        if (once.size() != static_cast<size_t>(used)) abort();
        int again = 0;
        void* copy = read(t, once.data(), once.size(), &again);
        if (copy == nullptr) abort();
        twice = write(t, copy);
        t->pfDeallocate(copy, TRUE, t);
        if (once != twice) abort();
    }
    t->pfDeallocate(value, TRUE, t);
    return 0;
}
