// What the sentence and frame parsers (korvid_nmea_sentences) ask of the
// NMEA task and of the navigation above them. The task hands its calls in
// from its handovers object (nmea_handovers.cpp); a program without the
// task (a fuzz target) gets the answers of a unit whose task never runs:
// nothing is set up, sent or logged, and no chart view is shown.
#pragma once

#include "nmea/task/t_nmea.h"

typedef struct {
    // A receiver was heard on the port.
    void (*pfGPSDetected)(NMEA_PORT_INFO* pPort);
    // The receiver on the port is set up again.
    void (*pfInitializeGPS)(NMEA_RESET eReset, NMEA_PORT_INFO* pPort);
    // A SiRF receiver sending binary frames is switched back to text.
    void (*pfNavmanSwitchToNMEA)(NMEA_SERIAL_INFO* pSerial);
    // The first heading-compass sentence: its menus.
    void (*pfSetupCompassMenus)(void);
    // The first AIS sentence: the navigation's AIS menu entries.
    void (*pfSetupAISMenuItems)(void);
    // A sentence of the wireless remote's dongle.
    void (*pfHandleDongleSentence)(char* pSentence, NMEA_PORT_INFO* pPort);
    // A sentence of a local source goes on to the network's listeners.
    BOOLEAN (*pfSendToNetworkDestinations)(const char* pSentence, GPS_SOURCE_ID eSourceID);
    // A chart or bird's-eye view of this unit is on the screen.
    BOOLEAN (*pfPositionViewShown)(void);
    // A frame dropped (why: a static text) or, with why NULL, a stray byte.
    void (*pfLogDrop)(NMEA_PORT_INFO* pPort, const char* why);
} NMEA_SENTENCE_CALLS;

// Held, not copied (see core/runtime/handed_calls.h).
void nmea_sentences_hand_in(const NMEA_SENTENCE_CALLS* pCalls);
const NMEA_SENTENCE_CALLS& nmea_sentence_calls(void);
