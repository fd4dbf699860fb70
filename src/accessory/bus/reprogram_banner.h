// The reprogramming banner of a bus unit: what its task shows while it sends
// the unit new firmware, and for a while after the outcome. The task moves
// the status; the view task draws the banner and, once an outcome has stood
// for the hold time, moves the status on with a compare-exchange, so that a
// status the task set meanwhile wins. The restart after a success goes to
// the task as a mail, so its timers and state stay its own.
#pragma once

#include "accessory/bus/t_acc.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/types.h"

#include <atomic>

// A reset mail (CMD_ID_UNIT_RESET) for bus unit unitId: to the accessory
// task, which resets the unit and announces it afresh; to the unit's own
// task, the banner's restart.
inline void mail_unit_reset(MBOX to, U8 unitId) {
    auto* m = static_cast<MSG_UNIT_RESET*>(H_MEMORY_pvCalloc(1, sizeof(MSG_UNIT_RESET)));
    m->header.Cmd = CMD_ID_UNIT_RESET;
    m->unitID = unitId;
    L_MBOX_Send(to, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

// The statuses every bus unit's task numbers alike (each in its own enum).
namespace reprogram_status {
constexpr U32 FOUND = 1;
constexpr U32 PROGRAMMING = 3;
constexpr U32 READY = 4;
constexpr U32 FATAL_ERROR_REPROGRAMMING = 5;
constexpr U32 PROGRAMMING_SUCCESSFUL = 6;
constexpr U32 FATAL_ERROR_RESETING = 7;
} // namespace reprogram_status

enum class BannerText { None, Programming, Failure, Success };

template <typename Status> struct ReprogramBanner {
    std::atomic<Status>& status; // moved by the task
    // The status whose hold is running; a task that settles a status of its
    // own without a hold writes it here too.
    std::atomic<Status>& seen;
    U32 changedAt = 0; // the view task's alone
    // The last frame, and whether it kept the banner hidden; the view
    // task's alone.
    U32 lastFrameAt = 0;
    bool wasHidden = false;

    struct Frame {
        Status status;
        bool held; // the status has stood for the hold time
        BannerText text;
    };

    // Once a frame, in the view task. After the hold a failed download goes
    // back to found and a success (or a failed reset after one) to ready,
    // restart called by the frame whose compare-exchange moved it.
    Frame frame(U32 holdUnits, void (*restart)(void)) {
        namespace rs = reprogram_status;
        const U32 now = H_TICK_u32ReadFreeRunningTimer();
        // The hold counts only the time the banner is shown: a message
        // kept hidden behind another one would otherwise run out unseen.
        if (wasHidden) changedAt += H_TICK_u32ElapsedTime(lastFrameAt, now);
        wasHidden = false;
        lastFrameAt = now;
        const Status s = status.load();
        if (s != seen.load()) {
            seen = s;
            changedAt = now;
        }
        const bool held = H_TICK_u32ElapsedTime(changedAt, now) > holdUnits;
        switch (static_cast<U32>(s)) {
        case rs::PROGRAMMING:
            return {s, held, BannerText::Programming};
        case rs::FATAL_ERROR_REPROGRAMMING:
            if (held) move_on(s, static_cast<Status>(rs::FOUND));
            return {s, held, BannerText::Failure};
        case rs::PROGRAMMING_SUCCESSFUL:
        case rs::FATAL_ERROR_RESETING:
            if (held && move_on(s, static_cast<Status>(rs::READY)) && restart) restart();
            return {s, held, BannerText::Success};
        default:
            return {s, held, BannerText::None};
        }
    }

    // Once a frame in place of frame() while another message stands where
    // the banner would: the status moves on only after it has been seen.
    void hidden() {
        const U32 now = H_TICK_u32ReadFreeRunningTimer();
        if (wasHidden) changedAt += H_TICK_u32ElapsedTime(lastFrameAt, now);
        wasHidden = true;
        lastFrameAt = now;
    }

    // Only if the task has not moved the status on meanwhile.
    bool move_on(Status from, Status to) {
        Status expected = from;
        if (!status.compare_exchange_strong(expected, to)) return false;
        seen = to;
        return true;
    }
};
