// Bytes of a serial port: the fuzzer's input goes through the receive
// framing of an external GPS source (text sentences, UBX and SiRF frames)
// into the sentence table and the frame readers behind it
// (korvid_nmea_sentences), and the same bytes, cut at the first NUL, as one
// sentence from the network, which has no framing in front of it. No task
// runs: what the parsers ask of it gets the answers of a unit without it.
// (fuzz_nmea_framing takes the framing alone.)
#include "nmea/task/t_nmea.h"
#include "nmea/sentences/nmea_sentences.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/u_convert.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

NMEA_SERIAL_INFO s_serialLine;
RX_PARSE_INFO s_framing;
GATEWAY_GPS_DATA s_serialLink, s_networkLink;
NMEA_PORT_INFO s_serial, s_network;

// The two sources as the task makes them: the GPS port at its first rate,
// and the network's GPS, each with its record for the unit link.
void set_up() {
    opt_nolog = TRUE;
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    s_serialLine.nBaudRate = s_serialLine.nNewBaudRate = 38400;
    s_serial.eSourceID = ID_EXTERNAL_GPS;
    s_serial.ePortType = NMEA_PORT_TYPE_SERIAL;
    s_serial.GPSWritePriority = P_EXTERNAL_GPS;
    s_serial.fcidGPSStatus = FCID("GPSE");
    s_serial.pSerialInfo = &s_serialLine;
    s_serial.pRxParseInfo = &s_framing;
    s_serial.pGatewayGPSData = &s_serialLink;
    s_network.eSourceID = ID_NETWORK_GPS;
    s_network.ePortType = NMEA_PORT_TYPE_NETWORK;
    s_network.GPSWritePriority = P_NETWORK_GPS;
    s_network.pGatewayGPSData = &s_networkLink;
    for (NMEA_PORT_INFO* p : {&s_serial, &s_network}) {
        p->eState = NMEA_STATE_OFFLINE;
        p->eGPSType = GPS_TYPE_DISCONNECTED;
        p->eSentenceRate = NMEA_SENTENCE_RATE_UNKNOWN;
    }
}

// The serial source's frames to their readers, as the task's receive gives
// them.
class Frames final : public NmeaFrameSink {
  public:
    void frame(const NmeaFrame& f) override { nmea_take_frame(&s_serial, f); }
    void dropped(const char*) override {}
};

// What the parsers post to the unit link, freed as the link would.
void drain_link_mails() {
    while (MSGHEADER* h = L_MBOX_Receive(M_GATEWAY)) {
        H_MEMORY_vFree(reinterpret_cast<GATEWAY_DATA_MESSAGE*>(h)->gwdata);
        H_MEMORY_vDumpMail(h);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (set_up(), true);
    (void)ready;
    Frames frames;
    for (size_t i = 0; i < size; ++i)
        nmea_frame_byte(&s_framing, data[i], frames);
    // The framing never stores more than its buffer.
    if (s_framing.nCharCount > NMEA_RX_BUFFER) __builtin_trap();
    std::string text(reinterpret_cast<const char*>(data), size);
    T_NMEA_vParseSentence(text.data(), &s_network);
    drain_link_mails();
    return 0;
}
