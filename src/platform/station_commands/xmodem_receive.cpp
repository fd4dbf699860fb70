// XMODEM-1K receiving: the sender's SOH and STX blocks, numbered from 1,
// each acknowledged, and the end of transmission answered NAK then ACK.
#include "platform/station_commands/xmodem_receive.h"

#include "core/runtime/byte_cursor.h"
#include "core/runtime/u_crc16.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr U8 SOH = 0x01, STX = 0x02, EOT = 0x04, ACK = 0x06, NAK = 0x15, CAN = 0x18, CRC_C = 'C';
constexpr size_t kBlock = 1024;
constexpr size_t kShortBlock = 128;
constexpr U32 kSecond = 1000;
constexpr U32 kStartLimit = 120000;
constexpr U32 kHeaderWait = 5000;
constexpr int kAttempts = 10;
constexpr int kMaxErrors = 10;

// Outcome of reading one block after its header.
enum class Block { Good, Repeat, Bad };

struct Line {
    const XmodemLine& l;
    bool get(U8* c, U32 ms) const { return l.pfGet(l.pContext, c, ms); }
    bool put(U8 c) const { return l.pfPut(l.pContext, c); }
    bool drain() const { return l.pfDrain(l.pContext); }
    void abort() const { l.pfAbort(l.pContext); }
    U32 since(U32 start) const { return l.pfNow(l.pContext) - start; }
    U32 now() const { return l.pfNow(l.pContext); }
};

// Reads the rest of a block after its header into dst; checks number,
// complement and CRC.
Block read_block(const Line& line, U8 expected, size_t length, U8* dst, U8* scratch) {
    U8 number, complement;
    if (!line.get(&number, kSecond) || !line.get(&complement, kSecond)) return Block::Bad;
    if (complement != static_cast<U8>(255 - number)) return Block::Bad;
    for (size_t i = 0; i < length; ++i)
        if (!line.get(&scratch[i], kSecond)) return Block::Bad;
    U8 crc[2];
    if (!line.get(&crc[0], kSecond) || !line.get(&crc[1], kSecond)) return Block::Bad;
    if (ByteReader(crc, sizeof crc).u16be() != xmodem_crc(scratch, length)) return Block::Bad;
    // A sender that missed our ACK sends the last block again: it is
    // acknowledged and dropped.
    if (number == static_cast<U8>(expected - 1)) return Block::Repeat;
    if (number != expected) return Block::Bad;
    if (dst != scratch) memcpy(dst, scratch, length);
    return Block::Good;
}

} // namespace

U16 xmodem_crc(const U8* p, size_t n) {
    U16 crc = 0;
    for (size_t i = 0; i < n; ++i)
        crc = U_CRC16_u16CrcByte(p[i], crc);
    crc = U_CRC16_u16CrcByte(0, crc);
    return U_CRC16_u16CrcByte(0, crc);
}

BOOLEAN xmodem_receive(const XmodemLine& xline, U8* pcBuffer, S32* ps32SizeOfBufferBytes,
                       RECEIVE_BLOCK_FUNCTION pfnBlock, void* pParam, RECEIVE_END_FUNCTION pfnEnd) {
    if (!pcBuffer || !ps32SizeOfBufferBytes) return FALSE;
    const Line line{xline};
    const S32 room = *ps32SizeOfBufferBytes;
    S32 bytes = 0;
    U8 scratch[kBlock];

    bool flushed = false;
    auto flush = [&] {
        if (flushed) return;
        flushed = true;
        *ps32SizeOfBufferBytes = bytes;
        if (pfnBlock) pfnBlock(0, nullptr, pParam);
    };
    auto finish = [&](BOOLEAN r) {
        flush();
        return r;
    };

    // Start phase: 'C' until the sender answers.
    size_t length = 0;
    bool eot = false;
    for (const U32 start = line.now(); length == 0 && !eot;) {
        if (line.since(start) > kStartLimit - 1) return finish(FALSE);
        if (!line.put(CRC_C)) return finish(FALSE);
        U8 c;
        if (!line.get(&c, kSecond)) continue;
        if (c == SOH) length = kShortBlock;
        if (c == STX) length = kBlock;
        if (c == EOT) eot = true;
        if (c == CAN && line.get(&c, kSecond) && c == CAN) return finish(FALSE);
    }

    U8 expected = 1;
    int errors = 0;
    int received = 0;
    // A block was refused and not yet sent again whole: an EOT now means
    // the sender gave that block up.
    bool missing = false;
    while (!eot) {
        const S32 stored = pfnBlock ? 0 : bytes;
        if (room - stored < static_cast<S32>(length)) {
            line.abort();
            return finish(FALSE);
        }
        const Block b = read_block(line, expected, length, pfnBlock ? pcBuffer : pcBuffer + bytes,
                                   pfnBlock ? pcBuffer : scratch);
        if (b == Block::Good) {
            if (pfnBlock) {
                pfnBlock(static_cast<U32>(length), pcBuffer, pParam);
                bytes = static_cast<S32>(length);
            } else {
                bytes += static_cast<S32>(length);
            }
            ++expected;
            ++received;
            errors = 0;
            missing = false;
            line.put(ACK);
        } else if (b == Block::Repeat) {
            missing = false;
            line.put(ACK);
        } else {
            line.drain();
            line.put(NAK);
            missing = true;
            if (++errors > kMaxErrors) {
                line.abort();
                return finish(FALSE);
            }
        }
        // The next header, within 5 s of our answer: characters that are no
        // header are skipped but do not lengthen the wait, so a noisy line
        // cannot keep the transfer (and the store it writes) for ever.
        length = 0;
        for (const U32 start = line.now(); length == 0 && !eot;) {
            const U32 gone = line.since(start);
            if (gone > kHeaderWait - 1) return finish(FALSE);
            U8 c;
            if (!line.get(&c, std::min(kSecond, kHeaderWait - gone))) continue;
            if (c == SOH)
                length = kShortBlock;
            else if (c == STX)
                length = kBlock;
            else if (c == EOT)
                eot = true;
            else if (c == CAN && line.get(&c, kHeaderWait) && c == CAN)
                return finish(FALSE);
        }
    }
    flush();

    // End handshake: NAK the first EOT, ACK the second. A transfer that
    // brought no block, or lost one, or whose data the caller refuses,
    // answers every EOT with NAK until the sender gives up.
    bool whole = received > 0 && !missing;
    line.put(NAK);
    bool acked = false;
    for (int tries = 0, eots = 0; tries < kAttempts && !acked && eots < 2 * kAttempts; ++tries) {
        U8 c;
        if (!line.get(&c, kSecond)) {
            if (!whole && eots > 0) break; // the sender stopped offering its end
            continue;
        }
        if (c == CAN) break;
        if (c != EOT) continue;
        ++eots;
        tries = 0;
        if (whole && pfnEnd && !pfnEnd(pParam)) whole = false;
        pfnEnd = nullptr; // asked once
        if (whole) {
            line.put(ACK);
            acked = true;
        } else {
            line.put(NAK);
        }
    }
    if (!acked && whole) line.abort();
    return acked ? TRUE : FALSE;
}
