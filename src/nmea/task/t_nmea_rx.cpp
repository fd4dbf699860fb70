// Receive of the serial sources: the queued bytes through the framing
// (nmea/framing/), the frames it gives to their readers (t_nmea_frames.cpp).
#include "nmea/task/t_nmea.h"

#include "nmea/task/t_nmea_internal.h"
#include "nmea/framing/nmea_framing.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_queue_bulk.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "platform/services/t_uart.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Receive-error flags of a queue element (bits 8 to 11).
constexpr U16 kRxErrorFlags = 0x0F00;

// What each serial source's framing gave since start, for the "nmea-rx"
// dump (read by the control thread).
struct RxTotals {
    std::atomic<U32> frames{0};
    std::atomic<U32> dropped_frames{0};
    std::atomic<U32> stray_bytes{0};
};
RxTotals s_totals[PORT_INDEX_MAX];

void count(std::atomic<U32>& counter) {
    counter.fetch_add(1, std::memory_order_relaxed);
}

// The frames of one source go to their handlers, its drops to the log.
class PortFrames final : public NmeaFrameSink {
  public:
    explicit PortFrames(NMEA_PORT_INFO* p) : p_(p), totals_(totals_of(p)) {}

    void frame(const NmeaFrame& f) override {
        if (totals_) count(totals_->frames);
        nmea_take_frame(p_, f);
    }
    void dropped(const char* why) override {
        if (totals_) count(why ? totals_->dropped_frames : totals_->stray_bytes);
        nmea_log_drop(p_, why);
    }

  private:
    static RxTotals* totals_of(const NMEA_PORT_INFO* p) {
        const PORT_INDEX i = nmea_port_index(p->eSourceID);
        return i == PORT_INDEX_INVALID ? nullptr : &s_totals[i];
    }

    NMEA_PORT_INFO* p_;
    RxTotals* totals_;
};

struct DropCount {
    U32 last_log_ms = 0;
    U32 frames = 0;
    U32 bytes = 0;
    const char* last_why = nullptr;
};
DropCount s_drops[PORT_INDEX_MAX];

// Elements taken from a receive queue at a time.
constexpr U32 kBlock = 256;

// Bytes of a source taken from its queue while a frame was being handled
// (T_NMEA_vHandleReceive re-entered from a pause): a second of a port at
// 38400 baud, beside the queue's own room.
struct Backlog {
    U16 data[4096];
    U32 count = 0;
};
Backlog s_backlog[PORT_INDEX_MAX];
bool s_bInReceive = false;

void feed(RX_PARSE_INFO* rx, U16 element, PortFrames& frames) {
    if (element & kRxErrorFlags)
        nmea_frame_receive_error(rx, frames);
    else
        nmea_frame_byte(rx, static_cast<U8>(element & 0xFF), frames);
}

// Moves what a source's queue holds behind what was kept before. A full
// backlog leaves the rest in the queue, whose overflow the serial task
// counts and logs.
void keep(Backlog& held, QUEUE q) {
    while (held.count < std::size(held.data)) {
        const U32 room = static_cast<U32>(std::size(held.data)) - held.count;
        const U32 n = queue_get_many(q, held.data + held.count, room);
        if (n == 0) return;
        held.count += n;
    }
}

} // namespace

void nmea_log_drop(NMEA_PORT_INFO* pPort, const char* why) {
    const PORT_INDEX i = nmea_port_index(pPort->eSourceID);
    if (i == PORT_INDEX_INVALID) return;
    DropCount& d = s_drops[i];
    if (why) {
        ++d.frames;
        d.last_why = why;
    } else {
        ++d.bytes;
    }
    const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
    // A port full of noise must not fill the log: one line a second at most.
    if (d.last_log_ms != 0 && H_TICK_u32ElapsedTime(d.last_log_ms, now) < 1000) return;
    d.last_log_ms = now ? now : 1;
    log_me("NMEA: source %u dropped %u frame(s) (last: %s) and %u stray byte(s)",
           static_cast<unsigned>(pPort->eSourceID), d.frames, d.last_why ? d.last_why : "none",
           d.bytes);
    d.frames = d.bytes = 0;
    d.last_why = nullptr;
}

void T_NMEA_vHandleReceive(BOOLEAN bIgnoreInput, NMEA_PORT_INFO* pNMEAPortInfo) {
    if (!pNMEAPortInfo || !pNMEAPortInfo->pSerialInfo) return;
    NMEA_PORT_INFO* p = pNMEAPortInfo;
    // A port another task has taken (a factory station's loop-back plug)
    // is that task's to read: taking its bytes here would break its lines.
    const TASK owner = T_UART_GetOwner(p->pSerialInfo->u8Port);
    if (owner != 0 && owner != NMEATASK) return;
    const PORT_INDEX slot = nmea_port_index(p->eSourceID);
    if (slot == PORT_INDEX_INVALID) return;
    Backlog& held = s_backlog[slot];
    const QUEUE q = p->pSerialInfo->RxDataQueue;
    U16 block[kBlock];
    if (bIgnoreInput && s_u32SystemState != STATE_SIMULATION) {
        while (queue_get_many(q, block, kBlock) != 0) {
        }
        held.count = 0;
        return;
    }
    if (s_bInReceive) {
        // A handler of a frame pauses (a receiver's set-up): the frame under
        // way still lies in its source's parse record, so the bytes are only
        // kept, in order, and framed when that receive has finished.
        keep(held, q);
        return;
    }
    if (!p->pRxParseInfo)
        p->pRxParseInfo = static_cast<RX_PARSE_INFO*>(H_MEMORY_pvCalloc(1, sizeof(RX_PARSE_INFO)));
    RX_PARSE_INFO* rx = p->pRxParseInfo;
    p->bDataReceived = TRUE;
    PortFrames frames(p);
    s_bInReceive = true;
    for (;;) {
        // What was kept is older than anything still queued; it may grow
        // while it is framed.
        for (U32 i = 0; i < held.count; ++i)
            feed(rx, held.data[i], frames);
        held.count = 0;
        const U32 n = queue_get_many(q, block, kBlock);
        if (n == 0) break;
        for (U32 i = 0; i < n; ++i)
            feed(rx, block[i], frames);
    }
    s_bInReceive = false;
}

std::string nmea_rx_text(void) {
    std::string out;
    char line[160];
    for (int i = 0; i < PORT_INDEX_MAX; ++i) {
        const NMEA_PORT_INFO* p = s_NMEAPortInfo[i];
        if (!p || !p->pSerialInfo) continue;
        const RxTotals& t = s_totals[i];
        // "search over": the port's rate is kept (a receiver found on it,
        // or the start's search has ended) and the port is not scanned.
        const U8 port = p->pSerialInfo->u8Port;
        snprintf(line, sizeof line,
                 "source %u uart %u frames %u dropped %u stray %u queue-drops %u search %s\n",
                 static_cast<unsigned>(p->eSourceID), static_cast<unsigned>(port), t.frames.load(),
                 t.dropped_frames.load(), t.stray_bytes.load(), uart_receive_drops(port),
                 s_aPortStatusArray[port & 3].bLocked ? "over" : "on");
        out += line;
    }
    return out;
}
