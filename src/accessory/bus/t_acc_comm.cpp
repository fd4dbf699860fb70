// The accessory link task.
#include "accessory/bus/t_acc_comm.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/mail_payload.h"
#include "host/devices/host_dev.h"
#include "platform/services/dd_uart.h"
#include "platform/services/t_uart.h"

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>

namespace {

constexpr U8 kChannel = 1;
// The pause after a returned reply, before the next request.
constexpr S32 kRxTxDelayMs = 5;
// The board's request that puts the bus transceiver into the bus's mode.
constexpr unsigned long kBoardRequest = 0x5462;

AccReplyParser s_parser;

// Serial port 1 as the unit has it: written through the link's own
// descriptor, read from the serial task's receive queue.
class UartPort final : public AccLinkPort {
  public:
    explicit UartPort(int fd) : fd_(fd) {}
    void send(const U8* bytes, size_t count) override {
        size_t done = 0;
        while (done < count) {
            const ssize_t n = host_write(fd_, bytes + done, count - done);
            if (n <= 0) return; // a line that takes nothing ends in a time-out
            done += static_cast<size_t>(n);
        }
    }
    size_t receive(U8* out, size_t capacity, U32 ms) override {
        const U64 end = L_CLOCK_qwGetTimeInMillis() + ms;
        while (L_QUEUE_Inquire(Q_RECEIVE_UART1) <= 0) {
            // A signal left by characters an earlier read already took
            // wakes the wait with nothing queued: wait on for the rest.
            const U64 now = L_CLOCK_qwGetTimeInMillis();
            if (now >= end || L_SEMA_WaitTicks(SEMA_QUEUE_RX1, static_cast<S32>(end - now)) != 0)
                return 0;
        }
        size_t n = 0;
        U16 c = 0;
        while (n < capacity && L_QUEUE_Get(Q_RECEIVE_UART1, &c) == 0)
            out[n++] = static_cast<U8>(c);
        return n;
    }
    void discard() override {
        U16 c = 0;
        while (L_QUEUE_Get(Q_RECEIVE_UART1, &c) == 0) {
        }
    }
    // Characters in the tty that the serial driver has not read yet, or in
    // its ring that the serial task has not moved to the queue yet: on a
    // busy unit a reply can wait there past the link's silence.
    bool arriving() override {
        int held = 0;
        return DD_UART_bRxCharAvail(kChannel) ||
               (host_ioctl(fd_, FIONREAD, &held) == 0 && held > 0);
    }

  private:
    int fd_;
};

[[noreturn]] void fatal(U32 line, const char* text) {
    ERROR_error("./Working/SOURCE/t_acc_comm", line, text);
    U_RESET_vReset(FALSE, FALSE);
}

int open_port() {
    char name[] = "/dev/ttyS0";
    name[sizeof name - 2] = static_cast<char>(name[sizeof name - 2] + kChannel);
    const int fd = host_open(name, O_WRONLY | O_NOCTTY);
    if (fd < 0) fatal(__LINE__, "No Accessory port");
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
        t.c_iflag = 0;
        t.c_oflag = 0;
        t.c_lflag = 0;
        t.c_cflag &= CBAUD;
        t.c_cflag |= CS8 | CREAD | CLOCAL;
        cfsetispeed(&t, B115200);
        cfsetospeed(&t, B115200);
        tcsetattr(fd, TCSANOW, &t);
    }
    if (host_ioctl(fd, kBoardRequest, reinterpret_cast<void*>(std::uintptr_t{1})) != 0)
        fatal(__LINE__, "t_acc_comm error on ioctl");
    return fd;
}

// Drops what the line holds before a request, waiting up to `ms` for what
// is still on its way up: the units speak only when asked, so all of it is
// a reply that came after its exchange gave up, and taken as the next
// request's reply it would answer the wrong request.
void drop_late_replies(AccLinkPort& port, U32 ms) {
    const U64 end = L_CLOCK_qwGetTimeInMillis() + ms;
    U8 chars[ACC_FRAME_BUFFER];
    while (port.arriving()) {
        const U64 now = L_CLOCK_qwGetTimeInMillis();
        if (now >= end) break;
        port.receive(chars, sizeof chars, static_cast<U32>(end - now));
    }
    port.discard();
}

void handle_mail(MSGHEADER* h, AccLinkPort& port, AccLinkTiming timing) {
    auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
    if (g->Cmd == CMD_ID_SEND_2_ACCESSORY) {
        auto* m = reinterpret_cast<MSG_SEND_2_ACCESSORY*>(h);
        T_ACC_COMM_vTxRx(m, port, timing);
        // Once sent, the mail is its receiver's.
        const bool pause = m->error != ERROR_TIMEOUT;
        L_MBOX_Send(m->replyMailbox, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
        if (pause) L_CLOCK_Sleep(kRxTxDelayMs);
        return;
    }
    if (g->Cmd == CMD_ID_SHUTDOWN) U_UART_bReleaseChannel(kChannel, FALSE);
    mail_dispose(h);
}

} // namespace

void T_ACC_COMM_vTxRx(MSG_SEND_2_ACCESSORY* m, AccLinkPort& port, AccLinkTiming timing) {
    U8 frame[ACC_FRAME_BUFFER];
    const U32 n = T_ACC_COMM_u32FormatTx(m->pu8Transmit, m->u32TxCount, frame);
    if (n == 0) {
        log_me("ACCCOMM: request of %u bytes not sent", static_cast<unsigned>(m->u32TxCount));
        m->error = ERROR_INTERNAL_ERROR;
        return;
    }
    // Saved before anything is decoded: the reply may land in the request's
    // buffer.
    const U8 unit = m->u32TxCount > 0 ? m->pu8Transmit[0] : 0;
    // A late reply to an earlier request, whole or in part, is not this
    // request's.
    drop_late_replies(port, timing.silenceMs);
    s_parser = AccReplyParser{};
    port.send(frame, n);
    // The limit holds even for a line that keeps sending without ever
    // completing a frame: every character restarts the silence, and a bus
    // held for ever would hold every accessory behind it.
    const U64 end = L_CLOCK_qwGetTimeInMillis() + timing.limitMs;
    U8 chars[ACC_FRAME_BUFFER];
    bool done = false;
    while (!done) {
        const U64 now = L_CLOCK_qwGetTimeInMillis();
        const U32 wait =
            now >= end ? 0 : static_cast<U32>(std::min<U64>(timing.silenceMs, end - now));
        const size_t got = wait ? port.receive(chars, sizeof chars, wait) : 0;
        // Characters the port has but has not handed up yet end no
        // silence: the line was not silent, the unit was slow.
        if (got == 0 && wait && port.arriving()) continue;
        if (got == 0) {
            m->error = ERROR_TIMEOUT;
            return;
        }
        // A whole batch runs through the parser; what follows this
        // request's reply is dropped when the next request is sent.
        for (size_t i = 0; i < got; ++i) {
            if (!T_ACC_COMM_bRxChar(s_parser, chars[i]) || done) continue;
            ACC_COMM_ERROR e = s_parser.error;
            if (e == ERROR_NO_ERROR)
                e = T_ACC_COMM_eRxFinish(s_parser, unit, m->pu8Receive, m->u32RxCount);
            if (e == ERROR_BAD_ID) continue; // another unit's reply: wait on
            m->error = e;
            done = true;
        }
    }
}

void acc_link_serve(AccLinkPort& port, AccLinkTiming timing) {
    static constexpr SEMA kWait[] = {SEMA_MBOX_ACC_COMM, 0};
    for (;;) {
        L_SEMA_WaitMultiple(kWait);
        while (MSGHEADER* h = L_MBOX_Receive(M_ACC_COMM))
            handle_mail(h, port, timing);
    }
}

void T_ACC_COMM_vMain(void) {
    s_parser = AccReplyParser{};
    db_publish_task_mailbox(FCID("TACC"), M_ACC_COMM, "Accessory Communications Task Maibox");
    U_UART_bAllocateChannel(kChannel);
    UartPort port(open_port());
    acc_link_serve(port);
}
