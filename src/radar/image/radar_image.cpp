// The radar picture steps: queue, unpack, blank, convert; recording records.
#include "radar/image/radar_image.h"

#include "core/runtime/byte_cursor.h"
#include "radar/proto/u_radar.h"

#include <array>
#include <cmath>
#include <cstring>

namespace {

constexpr U32 kCentre = 511;
constexpr U32 kOuterR2 = 512 * 512; // the disc's edge, radius squared
constexpr U32 kInnerR2 = 4;         // pixels closer to the centre stay unwritten
constexpr U32 kRecordMarker = 4;
constexpr U32 kRecordHeader = 16;
constexpr U32 kPacketHeader = 44;

std::array<float, 512> make_tangent_table() {
    std::array<float, 512> t{};
    t[0] = 2147483648.0f;
    for (size_t k = 1; k < t.size(); ++k)
        t[k] = static_cast<float>(std::floor(65536.0 / std::tan(k * 2.0 * M_PI / 4096.0) + 0.5));
    return t;
}

const std::array<float, 512> s_tangents = make_tangent_table();

const U8* packet_bytes(const MSG_RADAR_DATA* m) {
    return reinterpret_cast<const U8*>(m->u32Data);
}

} // namespace

const float* const fpTangentTable4096 = s_tangents.data();

bool radar_queue_full(const RADAR_RAW_DATA_STRUCT* pRaw) {
    return pRaw->s32Line >= static_cast<S32>(RADAR_SPOKES);
}

RadarQueueResult radar_queue_packet(RADAR_RAW_DATA_STRUCT* pRaw, const MSG_RADAR_DATA* pMsg) {
    if (pMsg->u32SweepsPerPacket == 0) return RadarQueueResult::NoSweeps;
    // The sweeps are read only from the packet's data area, behind its own
    // 44-byte header.
    if (pMsg->u32DataLen < 44 || pMsg->u32DataLen > sizeof pMsg->u32Data)
        return RadarQueueResult::Refused;
    const U32 len = (pMsg->u32DataLen - 44) / pMsg->u32SweepsPerPacket;
    const U32 copied = len > RADAR_LINE_BYTES ? RADAR_LINE_BYTES : len;
    const U32 stride = len & ~3u;
    const U8* data = packet_bytes(pMsg);
    RadarQueueResult result = RadarQueueResult::Queued;
    for (U64 i = 0; i < pMsg->u32SweepsPerPacket; ++i) {
        const U64 spoke = static_cast<U64>(pMsg->u32SweepPosition) + i;
        // The polar picture has no row past spoke 1023, and the queue no room
        // past its 1024 lines: the rest of the packet is dropped.
        if (spoke >= RADAR_SPOKES || radar_queue_full(pRaw)) {
            result = RadarQueueResult::Partly;
            break;
        }
        CONTROL_BUF_LINE& line = pRaw->BufLine[pRaw->s32Line];
        line.u32StepSize = pMsg->u32Step;
        line.u32SweepPosition = static_cast<U32>(spoke);
        line.u32RangeIdx = pMsg->u32RangeIdx;
        line.s32BytesInLine = static_cast<S32>(copied);
        std::memcpy(line.u8Data, data + 44 + i * stride, copied);
        ++pRaw->s32Line;
    }
    return result;
}

void radar_unpack(RADAR_RAW_DATA_STRUCT* pRaw) {
    U8 values[2 * RADAR_LINE_BYTES];
    for (S32 n = 0; n < pRaw->s32Line && n < static_cast<S32>(RADAR_SPOKES); ++n) {
        const CONTROL_BUF_LINE& line = pRaw->BufLine[n];
        if (line.u32SweepPosition >= RADAR_SPOKES) continue;
        U32 bytes = static_cast<U32>(line.s32BytesInLine);
        if (bytes > RADAR_LINE_BYTES) bytes = RADAR_LINE_BYTES;
        for (U32 b = 0; b < bytes; ++b) {
            values[2 * b] = line.u8Data[b] >> 4;
            values[2 * b + 1] = line.u8Data[b] & 0x0F;
        }
        const U32 cells = 2 * bytes > RADAR_CELLS ? RADAR_CELLS : 2 * bytes;
        std::memcpy(pRaw->u8Data[line.u32SweepPosition], values, cells);
    }
    pRaw->s32Line = 0;
}

void radar_blank_sector(RADAR_RAW_DATA_STRUCT* pRaw, U32 u32Start, U32 u32End) {
    if (u32Start == u32End) return;
    const U32 count = (u32End - u32Start - 1) & (RADAR_SPOKES - 1);
    for (U32 i = 0; i < count; ++i)
        std::memset(pRaw->u8Data[(u32Start + i) & (RADAR_SPOKES - 1)], RADAR_BLANK_VALUE,
                    RADAR_CELLS);
}

void radar_prepare_image(const RADAR_RAW_DATA_STRUCT* pRaw, RADAR_IMAGE_DATA_STRUCT* pImage) {
    auto& img = pImage->u8ImageLayout;
    const auto& polar = pRaw->u8Data;
    // The eight copies of a pixel come one after the other: one root each.
    U32 lastR2 = 0, r = 0;
    radar_walk_spokes(511, kInnerR2, kOuterR2, [&](S32 dx, S32 dy, U32 spoke, U32 r2) {
        if (r2 != lastR2) {
            lastR2 = r2;
            r = static_cast<U32>(std::sqrt(static_cast<double>(r2)));
            if (r > 511) r = 511;
        }
        img[static_cast<S32>(kCentre) + dx][static_cast<S32>(kCentre) + dy] = polar[spoke][r];
    });
}

void radar_record_encode(const MSG_RADAR_DATA* pMsg, U8 out[RADAR_RECORD_SIZE]) {
    ByteWriter w(out, RADAR_RECORD_SIZE);
    w.write("CRDR", kRecordMarker);
    w.fill(0, kRecordHeader); // the mail header means nothing in a file
    w.u32le(CMD_ID_RADAR_DATA);
    w.u32le(pMsg->u32Step);
    w.u32le(pMsg->u32SweepPosition);
    w.u32le(pMsg->u32DataLen);
    w.u32le(pMsg->u32SweepsPerRevolution);
    w.u32le(pMsg->u32SweepsPerPacket);
    w.u32le(pMsg->u32RangeIdx);
    w.u32le(pMsg->u32Gain);
    w.write(pMsg->u32Data, sizeof pMsg->u32Data);
}

bool radar_record_decode(const U8* pRecord, size_t size, MSG_RADAR_DATA* pMsg) {
    std::memset(pMsg, 0, sizeof *pMsg);
    if (size < RADAR_RECORD_SIZE || std::memcmp(pRecord, "CRDR", kRecordMarker) != 0) return false;
    ByteReader r(pRecord, size);
    r.skip(kRecordMarker + kRecordHeader + 4); // marker, header, Cmd
    pMsg->header.Cmd = CMD_ID_RADAR_DATA;
    pMsg->u32Step = r.u32le();
    pMsg->u32SweepPosition = r.u32le();
    pMsg->u32DataLen = r.u32le();
    pMsg->u32SweepsPerRevolution = r.u32le();
    pMsg->u32SweepsPerPacket = r.u32le();
    pMsg->u32RangeIdx = r.u32le();
    pMsg->u32Gain = r.u32le();
    r.copy(pMsg->u32Data, sizeof pMsg->u32Data);
    return r.ok();
}

bool radar_record_playable(const MSG_RADAR_DATA* pMsg) {
    return pMsg->u32RangeIdx < RADAR_RANGE_COUNT && pMsg->u32DataLen >= kPacketHeader &&
           pMsg->u32DataLen <= sizeof pMsg->u32Data;
}
