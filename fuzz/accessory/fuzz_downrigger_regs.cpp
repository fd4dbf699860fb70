// A downrigger link unit's reply bytes through the checks and decoders the
// driver uses: the first byte chooses the registers asked. A reply that is
// taken carries exactly those registers, and a status taken never names
// more than six downriggers or probes.
#include "accessory/frame/t_downrigger_regs.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int asked = data[0] % 20;
    std::vector<U8> reply(data + 1, data + size);
    const U8* regs = dl_reply_registers(reply.data(), static_cast<U32>(reply.size()), asked);
    if (!regs) return 0;
    if (reply[2] != 2 * asked || reply.size() < 3 + 2u * asked) __builtin_trap();
    DlStatus s;
    if (dl_decode_status(regs, asked, &s) &&
        (s.u8Downriggers > DL_MAX_DOWNRIGGERS || s.u8Probes > DL_MAX_VTPS))
        __builtin_trap();
    if (asked >= DL_COUNT_REGISTERS) {
        U8 a = 0, b = 0;
        if (dl_decode_counts(regs, &a, &b) && (a > DL_MAX_DOWNRIGGERS || b > DL_MAX_VTPS))
            __builtin_trap();
    }
    if (asked >= DL_PROBE_REGISTERS && dl_decode_probe(regs).u16Light > 99) __builtin_trap();
    if (asked >= DL_RELAYED_CONFIG_REGISTERS) {
        DOWNRIGGER_CONTROL d{};
        dl_decode_relayed_config(regs, &d);
        if (d.u8LinkNo > DL_MAX_LINKS) __builtin_trap();
        (void)dl_block_matches(&d, regs);
    }
    return 0;
}
