// Bytes of a serial port: the fuzzer's input goes through the receive
// framing of the external GPS source (text sentences, UBX and SiRF frames,
// and every parser they reach), and the same bytes, cut at the first NUL, as
// one sentence from the network, which has no framing in front of it.
// (fuzz_nmea_framing takes the framing alone, without the task.)
#include "nmea/t_nmea.h"
#include "nmea/t_nmea_internal.h"

#include "core/h_memory.h"
#include "core/l_mbox.h"
#include "core/l_sema.h"
#include "core/l_utils.h"
#include "core/u_convert.h"
#include "platform/t_uart.h"
#include "../support/work_dir.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

NMEA_PORT_INFO* s_serial = nullptr;
NMEA_PORT_INFO* s_network = nullptr;

void set_up() {
    const std::string root = fuzzwork::make_work_dir("nmea");
    if (!root.empty()) setenv("KORVID_ROOT", root.c_str(), 1);
    opt_nolog = TRUE;
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    for (MBOX m = 1; m <= NUM_MAILBOXES; ++m)
        if (MailboxSemaphores[m] != 0) L_MBOX_DefineSema(m, MailboxSemaphores[m]);
    s_serial = T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
    s_network = T_NMEA_pInitPortInfo(ID_NETWORK_GPS);
}

// What the parsers post to the unit link, freed as the link would.
void drain_link_mails() {
    while (MSGHEADER* h = L_MBOX_Receive(M_GATEWAY)) {
        H_MEMORY_vFree(reinterpret_cast<GATEWAY_DATA_MESSAGE*>(h)->gwdata);
        H_MEMORY_vDumpMail(h);
    }
}

} // namespace

// A SiRF frame makes the port switch its receiver back to text: the frame is
// queued for the serial task, which does not run here, and the sender sleeps
// until the queue drains (up to 5 s a frame; one input a second). The link
// wraps the kernel's sleep (by its mangled name): a sleep here does the
// serial task's part at once, emptying the port's transmit queue.
extern "C" void __wrap__Z13L_CLOCK_Sleepi(S32) {
    if (!s_serial) return;
    const QUEUE q = T_UART_nGetQueue(s_serial->pSerialInfo->u8Port, TRUE);
    U8 element[8]; // wider than the queue's elements
    while (L_QUEUE_Get(q, element) == 0) {
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (set_up(), true);
    (void)ready;
    const QUEUE q = s_serial->pSerialInfo->RxDataQueue;
    for (size_t i = 0; i < size; ++i) {
        const U16 e = data[i];
        if (L_QUEUE_Put(q, &e) != 0) {
            T_NMEA_vHandleReceive(FALSE, s_serial);
            L_QUEUE_Put(q, &e);
        }
    }
    T_NMEA_vHandleReceive(FALSE, s_serial);
    // The framing never stores more than its buffer.
    if (s_serial->pRxParseInfo->nCharCount > NMEA_RX_BUFFER) __builtin_trap();
    std::string text(reinterpret_cast<const char*>(data), size);
    T_NMEA_vParseSentence(text.data(), s_network);
    drain_link_mails();
    return 0;
}
