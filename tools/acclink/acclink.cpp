// acclink: the accessory link, its register helpers and the firmware
// download, run in a small kernel against a serial device, for tests and
// benchmarks against emulated bus units.
//
//   acclink DEVICE read UNIT REG COUNT
//   acclink DEVICE write UNIT REG V...
//   acclink DEVICE download UNIT IMAGE [--big-endian]
//   acclink DEVICE repeat N UNIT REG COUNT   (N reads; prints the last)
//
// Before DEVICE, `--silence MS` makes the link wait MS ms of silence for a
// reply instead of 40 (and up to 25 times that for one exchange), for a
// peer on a loaded machine that answers late.
//
// Prints "ok V..." (registers in decimal; nothing more for a write),
// "exception CODE", "error NAME" or "download success|fail". Exit status 0
// for ok and success, 1 otherwise, 2 for a usage error.
#include "accessory/bus/t_acc_comm.h"
#include "accessory/bus/u_accessory.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_task.h"
#include "core/runtime/lsvc.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr MBOX kReply = M_ACC_REPLY;
constexpr S32 kReplyWaitSeconds = 60;

int g_fd = -1;
AccLinkTiming g_timing;

// The device read and written directly, as the bus's UART would be.
class DevicePort final : public AccLinkPort {
  public:
    void send(const U8* bytes, size_t count) override {
        size_t done = 0;
        while (done < count) {
            const ssize_t n = write(g_fd, bytes + done, count - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }
    size_t receive(U8* out, size_t capacity, U32 ms) override {
        pollfd p{g_fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(ms)) <= 0) return 0;
        const ssize_t n = read(g_fd, out, capacity);
        return n > 0 ? static_cast<size_t>(n) : 0;
    }
};

void link_task() {
    db_publish_task_mailbox(FCID("TACC"), M_ACC_COMM, "Accessory Communications Task Maibox");
    static DevicePort port;
    acc_link_serve(port, g_timing);
}

MSG_SEND_2_ACCESSORY* wait_reply() {
    MSGHEADER* h = L_MBOX_ReceiveWaitSeconds(kReply, kReplyWaitSeconds);
    return reinterpret_cast<MSG_SEND_2_ACCESSORY*>(h);
}

void release(MSG_SEND_2_ACCESSORY* m) {
    H_MEMORY_vFree(m->pu8Transmit);
    H_MEMORY_vFree(m);
}

// Prints the outcome of one exchange; true for "ok".
bool report(MSG_SEND_2_ACCESSORY* m, bool read, int count) {
    if (!m) {
        printf("error no-reply\n");
        return false;
    }
    bool ok = false;
    if (m->error != ERROR_NO_ERROR) {
        printf("error %s\n", acc_comm_error_name(m->error));
    } else if (!U_ACCESSORY_bTransmitGood(m)) {
        printf("exception %u\n", static_cast<unsigned>(m->pu8Receive[2]));
    } else {
        printf("ok");
        for (int i = 0; read && i < count; ++i)
            printf(" %u", static_cast<unsigned>(U_ACCESSORY_vExtractRegister(m->pu8Receive, i)));
        printf("\n");
        ok = true;
    }
    release(m);
    return ok;
}

bool read_registers(MBOX link, int unit, int reg, int count) {
    U_ACCESSORY_vSendReceiveMessage(0, 0, link, kReply, static_cast<U16>(reg), count,
                                    static_cast<U8>(unit));
    return report(wait_reply(), true, count);
}

bool write_registers(MBOX link, int unit, int reg, const std::vector<U16>& values) {
    U8* b =
        U_ACCESSORY_pu8GetTxMessageBuffer(static_cast<int>(values.size()), static_cast<MBOX>(unit));
    if (!b) {
        printf("error too-many-registers\n");
        return false;
    }
    b[2] = static_cast<U8>(reg >> 8);
    b[3] = static_cast<U8>(reg);
    for (size_t i = 0; i < values.size(); ++i)
        U_ACCESSORY_vInsertRegister(b, static_cast<int>(i), values[i]);
    U_ACCESSORY_vSendTransmitMessage(b, 0, 0, link, kReply);
    return report(wait_reply(), false, 0);
}

bool download(int unit, const char* path, bool big) {
    std::ifstream f(path, std::ios::binary);
    std::vector<U8> image((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (!f && !f.eof()) {
        printf("download fail\n");
        return false;
    }
    constexpr U32 kTag = 0xD0;
    void* c = U_ACCESSORY_pvStartCodeDownload(
        static_cast<U8>(unit), image.data(), static_cast<U32>(image.size()), kReply,
        U_ACCESSORY_u32CalculateLRC(image.data(), static_cast<U32>(image.size())), kTag,
        big ? DESTINATION_BIG_ENDIAN : DESTINATION_LITTLE_ENDIAN);
    E_STATUS s = c ? DOWNLOAD_RUNNING : DOWNLOAD_FAIL;
    while (s == DOWNLOAD_RUNNING) {
        MSG_SEND_2_ACCESSORY* m = wait_reply();
        if (!m) {
            s = DOWNLOAD_FAIL;
            break;
        }
        s = U_ACCESSORY_eProcessProgramming(c, m);
    }
    printf("download %s\n", s == DOWNLOAD_SUCCESS ? "success" : "fail");
    return s == DOWNLOAD_SUCCESS;
}

int usage() {
    fprintf(stderr, "usage: acclink DEVICE read UNIT REG COUNT | write UNIT REG V... | "
                    "download UNIT IMAGE [--big-endian] | repeat N UNIT REG COUNT\n");
    return 2;
}

bool number(const char* s, long lo, long hi, long& out) {
    char* end = nullptr;
    errno = 0;
    out = strtol(s, &end, 0);
    return errno == 0 && end != s && *end == 0 && out >= lo && out <= hi;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "--silence") {
        long ms = 0;
        if (!number(argv[2], 1, 60000, ms)) return usage();
        g_timing.silenceMs = static_cast<U32>(ms);
        g_timing.limitMs = std::max<U32>(g_timing.limitMs, 25 * g_timing.silenceMs);
        argc -= 2;
        argv += 2;
    }
    if (argc < 4) return usage();
    g_fd = open(argv[1], O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (g_fd < 0) {
        fprintf(stderr, "acclink: cannot open %s: %s\n", argv[1], strerror(errno));
        return 2;
    }
    termios t{};
    if (tcgetattr(g_fd, &t) == 0) {
        cfmakeraw(&t);
        cfsetispeed(&t, B115200);
        cfsetospeed(&t, B115200);
        tcsetattr(g_fd, TCSANOW, &t);
    }
    // What an earlier run left unread is no answer to this one's requests.
    tcflush(g_fd, TCIFLUSH);
    H_DATABASE_vInit();
    L_MBOX_DefineSema(M_ACC_COMM, SEMA_MBOX_ACC_COMM);
    L_MBOX_DefineSema(kReply, SEMA_ACC_REPLY);
    L_TASK_vSetStartFunction(ACCCOMM, link_task);
    L_TASK_Start(ACCCOMM);
    const MBOX link = U_ACCESSORY_mboxFetchAccessoryTaskMailbox();

    const std::string op = argv[2];
    long unit = 0, reg = 0, count = 0, n = 0;
    bool ok = false;
    if (op == "read" && argc == 6 && number(argv[3], 0, 255, unit) &&
        number(argv[4], 0, 65535, reg) && number(argv[5], 0, 125, count)) {
        ok = read_registers(link, static_cast<int>(unit), static_cast<int>(reg),
                            static_cast<int>(count));
    } else if (op == "repeat" && argc == 7 && number(argv[3], 1, 100000000, n) &&
               number(argv[4], 0, 255, unit) && number(argv[5], 0, 65535, reg) &&
               number(argv[6], 0, 125, count)) {
        // Only the last outcome is printed: the others would cost the
        // terminal's time, not the bus's.
        for (long i = 0; i < n; ++i) {
            U_ACCESSORY_vSendReceiveMessage(0, 0, link, kReply, static_cast<U16>(reg),
                                            static_cast<int>(count), static_cast<U8>(unit));
            MSG_SEND_2_ACCESSORY* m = wait_reply();
            if (i + 1 < n && m && U_ACCESSORY_bTransmitGood(m)) {
                release(m);
                continue;
            }
            ok = report(m, true, static_cast<int>(count));
            if (!ok) break;
        }
    } else if (op == "write" && argc >= 6 && number(argv[3], 0, 255, unit) &&
               number(argv[4], 0, 65535, reg)) {
        std::vector<U16> values;
        for (int i = 5; i < argc; ++i) {
            long v = 0;
            if (!number(argv[i], 0, 65535, v)) return usage();
            values.push_back(static_cast<U16>(v));
        }
        ok = write_registers(link, static_cast<int>(unit), static_cast<int>(reg), values);
    } else if (op == "download" && (argc == 5 || argc == 6) && number(argv[3], 0, 255, unit)) {
        const bool big = argc == 6 && std::string(argv[5]) == "--big-endian";
        if (argc == 6 && !big) return usage();
        ok = download(static_cast<int>(unit), argv[4], big);
    } else {
        return usage();
    }
    fflush(stdout);
    // The link task waits for ever; the process ends without it.
    _exit(ok ? 0 : 1);
}
