// The serial driver.
#include "platform/services/dd_uart.h"

#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "host/devices/host_dev.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct UART_INFO_STD {
    const char* dev_name;
    std::atomic<int> dev_handle{0};
    SEMA receive_sema;
    std::atomic<BOOLEAN> xmit_enable{TRUE};
    std::atomic<bool> uart_read_thread{false};
    // A kill tells the reader to leave, wherever it waits: on the port
    // (through the pipe) or for room in the ring (through `stop`).
    std::atomic<bool> stop{false};
    int wake[2] = {-1, -1};
    // The ring holds at most 255 bytes so that full and empty differ; the
    // reader alone moves putidx, the task alone getidx (and wakes a reader
    // that waits on a full ring), but for a kill, which empties the ring
    // once the reader is gone.
    std::atomic<U32> getidx{0};
    std::atomic<U32> putidx{0};
    U8 qbuffer[256] = {};
};

// Ports closed, transmit enabled, no reader, empty rings.
UART_INFO_STD uart_info[4] = {
    {.dev_name = "/dev/ttyS0", .receive_sema = SEMA_RECEIVE_RDY_UART0},
    {.dev_name = "/dev/ttyS1", .receive_sema = SEMA_RECEIVE_RDY_UART1},
    {.dev_name = "/dev/ttySC0", .receive_sema = SEMA_RECEIVE_RDY_UART2},
    {.dev_name = "/dev/ttySC1", .receive_sema = SEMA_RECEIVE_RDY_UART3},
};

struct XLAT_BAUD_STD {
    int baudrate;
    speed_t baudbits;
};
constexpr XLAT_BAUD_STD xbtable[9] = {{300, B300},     {1200, B1200},   {2400, B2400},
                                      {4800, B4800},   {9600, B9600},   {19200, B19200},
                                      {38400, B38400}, {57600, B57600}, {115200, B115200}};

UART_INFO_STD* port_of(U8 p) {
    return p < 4 ? &uart_info[p] : nullptr;
}

// Takes what the tty holds in one read and moves it into the ring's free
// runs, signalling once for each: at 38400 baud a byte-at-a-time reader woke
// the serial task for every byte. While the ring is full the reader stalls
// with the block it read, and the tty keeps what follows. It reads only
// what has arrived, so that a kill finds it waiting and it leaves at once:
// a reader still blocked in a read of its closed port would take the next
// bytes of whoever opens the port after it.
void* reader(void* arg) {
    UART_INFO_STD* u = static_cast<UART_INFO_STD*>(arg);
    U8 block[4096];
    while (!u->stop) {
        int fd = u->dev_handle;
        if (fd <= 0) break;
        pollfd p[2] = {{fd, POLLIN, 0}, {u->wake[0], POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (p[1].revents != 0) break;
        ssize_t n = read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (U32 done = 0; done < static_cast<U32>(n) && !u->stop;) {
            const U32 put = u->putidx;
            const U32 get = u->getidx;
            // Free places up to the ring's end or to the one before getidx.
            const U32 room = get > put ? get - put - 1 : 256 - put - (get == 0 ? 1 : 0);
            if (room == 0) {
                u->getidx.wait(get);
                continue;
            }
            const U32 run = std::min(room, static_cast<U32>(n) - done);
            memcpy(&u->qbuffer[put], block + done, run);
            u->putidx = (put + run) % 256;
            L_SEMA_Signal(u->receive_sema);
            done += run;
        }
    }
    u->uart_read_thread = false;
    u->uart_read_thread.notify_all();
    return nullptr;
}

} // namespace

void DD_UART_vInit(U8 u8Port) {
    UART_INFO_STD* u = port_of(u8Port);
    if (!u) return;
    if (u->dev_handle == 0) {
        // The accessory port is read here only; its link writes on a handle
        // of its own.
        int fd = host_open(u->dev_name, (u8Port == 1 ? O_RDONLY : O_RDWR) | O_NOCTTY);
        if (fd <= 0) return;
        u->dev_handle = fd;
    }
    termios t;
    if (tcgetattr(u->dev_handle, &t) == 0) {
        t.c_iflag = 0;
        t.c_oflag = 0;
        t.c_lflag = 0;
        t.c_cflag = (t.c_cflag & 0x100F) | 0x8B0; // speed kept; CS8 | CREAD | CLOCAL
        tcsetattr(u->dev_handle, TCSANOW, &t);
    }
    if (u->wake[0] < 0 && pipe2(u->wake, O_CLOEXEC | O_NONBLOCK) != 0) return; // no reader
    bool expected = false;
    if (u->uart_read_thread.compare_exchange_strong(expected, true)) {
        if (!L_UTILS_threadCreateSimpleThread("uart", reader, u)) u->uart_read_thread = false;
    }
}

void DD_UART_vChangeBaudRate(U8 u8Port, U32 u32Baud) {
    UART_INFO_STD* u = port_of(u8Port);
    if (!u || u->dev_handle == 0) return;
    for (const auto& x : xbtable) {
        if (static_cast<U32>(x.baudrate) != u32Baud) continue;
        termios t;
        if (tcgetattr(u->dev_handle, &t) != 0) return;
        cfsetispeed(&t, x.baudbits);
        cfsetospeed(&t, x.baudbits);
        tcsetattr(u->dev_handle, TCSANOW, &t);
        host_serial_set_baud(u->dev_name, u32Baud);
        return;
    }
}

void DD_UART_vTxRxEnable(U8 u8Port, BOOLEAN bTransmit, BOOLEAN bReceive) {
    UART_INFO_STD* u = port_of(u8Port);
    if (!u) return;
    u->xmit_enable = bTransmit;
    if (u->dev_handle == 0) return;
    termios t;
    if (tcgetattr(u->dev_handle, &t) != 0) return;
    if (bReceive)
        t.c_cflag |= CREAD;
    else
        t.c_cflag &= ~static_cast<tcflag_t>(CREAD);
    tcsetattr(u->dev_handle, TCSANOW, &t);
}

void DD_UART_vSendByte(U8 u8Port, U8 u8Byte) {
    UART_INFO_STD* u = port_of(u8Port);
    if (!u || !u->xmit_enable || u->dev_handle == 0) return;
    ssize_t n = write(u->dev_handle, &u8Byte, 1);
    (void)n;
}

U8 DD_UART_u8Getch(U8 u8Port) {
    UART_INFO_STD* u = port_of(u8Port);
    if (!u) return 255;
    U32 get = u->getidx;
    if (get == u->putidx) return 255;
    U8 b = u->qbuffer[get];
    u->getidx = (get + 1) % 256;
    u->getidx.notify_one();
    return b;
}

U32 dd_uart_read(U8 u8Port, U8* pBuffer, U32 nMax) {
    UART_INFO_STD* u = port_of(u8Port);
    if (!u || !pBuffer) return 0;
    U32 get = u->getidx;
    const U32 put = u->putidx;
    U32 n = 0;
    while (n < nMax && get != put) {
        // The run up to putidx or the ring's end, whichever comes first.
        const U32 run = std::min(nMax - n, (put > get ? put : 256) - get);
        memcpy(pBuffer + n, &u->qbuffer[get], run);
        n += run;
        get = (get + run) % 256;
    }
    if (n == 0) return 0;
    u->getidx = get;
    u->getidx.notify_one();
    return n;
}

BOOLEAN DD_UART_bRxCharAvail(U8 u8Port) {
    UART_INFO_STD* u = port_of(u8Port);
    return u && u->dev_handle != 0 && u->getidx != u->putidx;
}

U32 DD_UART_u32FetchTxCount(U8 u8Port) {
    UART_INFO_STD* u = port_of(u8Port);
    if (!u || u->dev_handle == 0) return 0;
    int n = 0;
    if (ioctl(u->dev_handle, TIOCOUTQ, &n) != 0 || n < 0) return 0;
    return static_cast<U32>(n);
}

BOOLEAN DD_UART_bTxComplete(U8 u8Port) {
    return DD_UART_u32FetchTxCount(u8Port) == 0;
}
BOOLEAN DD_UART_bIsTxShifterEmpty(U8 u8Port) {
    return DD_UART_u32FetchTxCount(u8Port) == 0;
}

// The port is closed with its reader gone and its ring empty, as before
// its first set-up: nothing reads it any more, and a set-up starts afresh.
void DD_UART_vKill(U8 u8Port) {
    UART_INFO_STD* u = port_of(u8Port);
    if (!u) return;
    int fd = u->dev_handle.exchange(0);
    if (fd <= 0) return;
    u->stop = true;
    if (u->wake[1] >= 0) {
        const U8 one = 1;
        ssize_t w = write(u->wake[1], &one, 1);
        (void)w;
    }
    // A reader waiting for room in a full ring (getidx one past putidx)
    // wakes when getidx moves.
    u->getidx = u->putidx.load();
    u->getidx.notify_all();
    while (u->uart_read_thread)
        u->uart_read_thread.wait(true);
    U8 drain[16];
    while (u->wake[0] >= 0 && read(u->wake[0], drain, sizeof drain) > 0) {
    }
    host_close(fd);
    u->getidx = 0;
    u->putidx = 0;
    u->stop = false;
}

U8 DD_UART_u8GetRxStatus(U8) {
    return 0;
}
U32 DD_UART_u32ReadReceiveError(U8) {
    return 0;
}
BOOLEAN DD_UART_bTxBufferEmpty(U8) {
    return TRUE;
}
BOOLEAN DD_UART_bIsRxIntEnabled(U8) {
    return TRUE;
}
