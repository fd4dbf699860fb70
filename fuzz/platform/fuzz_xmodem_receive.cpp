// A sender's characters through the XMODEM receiver alone, on a line whose
// clock moves only while the receiver waits for a character that does not
// come, so a transfer ends as soon as the input does. Byte 0 chooses the
// receiver's buffer: bit 0 a block call-back (and bit 1 its verdict on the
// whole data), else a buffer of (byte 0 >> 2) * 128 bytes. What is stored
// stays inside the buffer, blocks come whole, the end call comes once, and
// a transfer said to succeed brought at least one block.
#include "platform/station_commands/xmodem_receive.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

struct Wire {
    const uint8_t* data;
    size_t size;
    size_t at;
    U32 clock;
};

struct Taken {
    U32 blocks = 0;
    U32 ends = 0;
    bool verdict = true;
};

bool get(void* p, U8* c, U32 ms) {
    auto* w = static_cast<Wire*>(p);
    if (w->at < w->size) {
        *c = w->data[w->at++];
        return true;
    }
    w->clock += ms;
    return false;
}

void block(U32 length, U8* buffer, void* p) {
    auto* t = static_cast<Taken*>(p);
    if (length == 0 && buffer == nullptr) {
        ++t->ends;
        return;
    }
    if ((length != 128 && length != 1024) || t->ends != 0) __builtin_trap();
    ++t->blocks;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // Near the wrap of the millisecond clock, so the waits are measured
    // across it.
    Wire w{data + 1, size - 1, 0, 0xFFFFF000u};
    const XmodemLine line{get,
                          [](void*, U8) { return true; },
                          [](void*) { return true; },
                          [](void*) {},
                          [](void* p) { return static_cast<Wire*>(p)->clock; },
                          &w};
    Taken taken;
    taken.verdict = (data[0] & 2) != 0;
    const bool withBlocks = (data[0] & 1) != 0;
    const S32 room = withBlocks ? 1024 : (data[0] >> 2) * 128;
    std::vector<U8> buffer(room > 0 ? static_cast<size_t>(room) : 1);
    S32 size32 = room;
    const BOOLEAN ok =
        withBlocks
            ? xmodem_receive(line, buffer.data(), &size32, block, &taken,
                             [](void* p) -> BOOLEAN { return static_cast<Taken*>(p)->verdict; })
            : xmodem_receive(line, buffer.data(), &size32, nullptr, nullptr, nullptr);
    if (size32 < 0 || size32 > room) __builtin_trap();
    if (withBlocks && taken.ends != 1) __builtin_trap();
    if (ok && (withBlocks ? taken.blocks == 0 || !taken.verdict : size32 == 0)) __builtin_trap();
    return 0;
}
