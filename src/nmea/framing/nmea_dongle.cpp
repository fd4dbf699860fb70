// The wireless remote dongle's sentences read into records.
#include "nmea/framing/nmea_dongle.h"

#include <cstdlib>
#include <cstring>

U8 dongle_hex_byte(const char* p) {
    auto digit = [](char c) { return c <= '9' ? c - '0' : c - 55; };
    return static_cast<U8>(digit(p[0]) * 16 + digit(p[1]));
}

BOOLEAN nmea_dongle_parse(const char* pSentence, DongleSentence* pOut) {
    *pOut = DongleSentence{};
    if (!pSentence) return FALSE;
    char copy[DONGLE_SENTENCE_MAX + 1];
    const size_t n = strnlen(pSentence, DONGLE_SENTENCE_MAX);
    memcpy(copy, pSentence, n);
    copy[n] = 0;
    const char* id_end = strchr(copy, ',');
    if (!id_end || id_end - copy != 7) return FALSE;
    const int number = atoi(copy + 4);
    const char* f = id_end + 1;
    const char* star = strchr(f, '*');
    auto acknowledge = [&] {
        pOut->bAcknowledge = true;
        pOut->acAck[0] = star[1] ? star[1] : '0';
        pOut->acAck[1] = star[1] && star[2] ? star[2] : '0';
    };
    switch (number) {
    case 100: { // key byte, state byte, a third field, '*'
        const char* c1 = strchr(f, ',');
        const char* c2 = c1 ? strchr(c1 + 1, ',') : nullptr;
        if (!c1 || !c2 || !star || c1 - f < 2 || c2 - c1 < 3 || star < c2) return FALSE;
        pOut->kind = DongleKind::Button;
        pOut->u8Key = static_cast<U8>(dongle_hex_byte(f) - 0x39);
        pOut->u8State = dongle_hex_byte(c1 + 1);
        return TRUE;
    }
    case 101: { // status type byte, status characters up to '*'
        const char* c1 = strchr(f, ',');
        if (!c1 || !star || c1 - f < 2 || star < c1) return FALSE;
        acknowledge();
        pOut->kind = DongleKind::Status;
        pOut->u8Value = dongle_hex_byte(f);
        const size_t count = static_cast<size_t>(star - (c1 + 1));
        memcpy(pOut->au8Status, c1 + 1,
               count < sizeof pOut->au8Status ? count : sizeof pOut->au8Status);
        return TRUE;
    }
    case 102:
        if (!star) return FALSE;
        acknowledge();
        pOut->kind = DongleKind::Hello;
        return TRUE;
    case 103:
    case 125:
        if (!star || star - f < 2) return FALSE;
        pOut->kind = number == 103 ? DongleKind::Heartbeat : DongleKind::Ack;
        pOut->u8Value = dongle_hex_byte(f);
        return TRUE;
    default:
        return FALSE;
    }
}
