// The factory test's keypad sequence, backlight steps, sonar ping judgement
// and stored parameters.
#include "platform/services/h_inlinetest.h"

#include "core/runtime/byte_cursor.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/message.h"

#include <array>
#include <cstring>

namespace {

// One key of the sequence: its mask bit and, for the cursor key, the
// direction its press must carry.
struct KEY_STEP {
    U32 u32Key;
    CURSOR_POSITION eDirection;
    const char* pName; // as the prompt names it
};

constexpr std::array<KEY_STEP, KEYPAD_TEST_DONE / 2> kKeyOrder = {{
    {KEY_MASK_VIEW, CURSOR_ILLEGAL, "VIEW"},
    {KEY_MASK_MENU, CURSOR_ILLEGAL, "MENU"},
    {KEY_MASK_EXIT, CURSOR_ILLEGAL, "EXIT"},
    {KEY_MASK_SOFT_KEY_1, CURSOR_ILLEGAL, "Right Soft Key"},
    {KEY_MASK_SOFT_KEY_2, CURSOR_ILLEGAL, "Center Soft Key"},
    {KEY_MASK_SOFT_KEY_3, CURSOR_ILLEGAL, "Left Soft Key"},
    {KEY_MASK_POWER, CURSOR_ILLEGAL, "POWER"},
    {KEY_MASK_GOTO, CURSOR_ILLEGAL, "GOTO"},
    {KEY_MASK_MARK, CURSOR_ILLEGAL, "MARK"},
    {KEY_MASK_INFO, CURSOR_ILLEGAL, "INFO"},
    {KEY_MASK_ZOOM_OUT, CURSOR_ILLEGAL, "ZOOM OUT"},
    {KEY_MASK_ZOOM_IN, CURSOR_ILLEGAL, "ZOOM IN"},
    {KEY_MASK_CURSOR, CURSOR_NORTH, "Cursor North"},
    {KEY_MASK_CURSOR, CURSOR_SOUTH, "Cursor South"},
    {KEY_MASK_CURSOR, CURSOR_EAST, "Cursor East"},
    {KEY_MASK_CURSOR, CURSOR_WEST, "Cursor West"},
}};

struct KEY_NAME {
    U32 u32Key;
    const char* pText;
};

constexpr KEY_NAME kKeyNames[] = {
    {KEY_MASK_POWER, "Power Key--"},
    {KEY_MASK_VIEW, "View Key--"},
    {KEY_MASK_MENU, "Menu Key--"},
    {KEY_MASK_EXIT, "Exit Key--"},
    {KEY_MASK_ZOOM_IN, "Zoom in Key--"},
    {KEY_MASK_ZOOM_OUT, "Zoom out Key--"},
    {KEY_MASK_MARK, "Mark Key--"},
    {KEY_MASK_GOTO, "Goto Key--"},
    {KEY_MASK_INFO, "Info Key--"},
    {KEY_MASK_SOFT_KEY_1, "Right Soft Key--"},
    {KEY_MASK_SOFT_KEY_2, "Center Soft Key--"},
    {KEY_MASK_SOFT_KEY_3, "Left Soft Key--"},
};

const char* key_name(const MSG_KEY_CHANGE* k) {
    if (k->key == KEY_MASK_CURSOR) {
        switch (k->cursor) {
        case CURSOR_NORTH:
            return "Cursor North Key--";
        case CURSOR_EAST:
            return "Cursor East Key--";
        case CURSOR_SOUTH:
            return "Cursor South Key--";
        case CURSOR_WEST:
            return "Cursor West Key--";
        default:
            return "Cursor Key--";
        }
    }
    for (const KEY_NAME& n : kKeyNames)
        if (n.u32Key == k->key) return n.pText;
    return "Key--";
}

// The key mail is the one the step waits for (a cursor key is released
// with the release code, not its direction).
bool is_expected(const MSG_KEY_CHANGE* k, U32 step) {
    const KEY_STEP& e = kKeyOrder[step / 2];
    if (k->key != e.u32Key) return false;
    if (e.u32Key != KEY_MASK_CURSOR) return true;
    return step % 2 == 0 ? k->cursor == e.eDirection : k->cursor == CURSOR_UP;
}

constexpr std::array<U32, 3> u32BackLightTestSequence = {3, 6, 10};
size_t s_backlightStep = 0; // survives between tests, as on the unit

} // namespace

void H_INLINETEST_vResetCurrentKeyTest(U32* pu32CurrentKey) {
    *pu32CurrentKey = *pu32CurrentKey > LAST_KEY ? FIRST_KEY : *pu32CurrentKey & ~1u;
}

void H_INLINETEST_vHandleKeypadTest(const MSG_KEY_CHANGE* pKey, U32* pu32CurrentKey,
                                    std::string* pLastAction, std::string* pPreviousAction) {
    if (!pLastAction->empty()) {
        *pPreviousAction = *pLastAction;
        pLastAction->clear();
    }
    *pLastAction += key_name(pKey);
    const bool down = pKey->state == KEY_DOWN;
    if (*pu32CurrentKey <= LAST_KEY && is_expected(pKey, *pu32CurrentKey)) {
        const bool downStep = *pu32CurrentKey % 2 == 0;
        if (downStep && down) {
            ++*pu32CurrentKey;
            L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
        } else if (!downStep && !down) {
            ++*pu32CurrentKey;
        }
    } else {
        H_INLINETEST_vResetCurrentKeyTest(pu32CurrentKey);
        if (down) L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    }
    *pLastAction += down ? "Pressed" : "Released";
}

std::string inlinetest_key_prompt(U32 u32CurrentKey) {
    if (u32CurrentKey > LAST_KEY) return "Keypad Test Complete";
    return std::string(u32CurrentKey % 2 == 0 ? "Press " : "Release ") +
           kKeyOrder[u32CurrentKey / 2].pName;
}

TEST_RESULT H_INLINETEST_eTestBackLight(void) {
    H_DATABASE_bUpdateValueU32(FCID("CBAK"), u32BackLightTestSequence[s_backlightStep], P_TESTMODE);
    s_backlightStep = (s_backlightStep + 1) % u32BackLightTestSequence.size();
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return PENDING;
}

SONAR_DISPLAY_DATA inlinetest_judge_ping(const U8* pau8Signal, const U8* pau8Noise,
                                         const V3_BEAM_DATA* pBeam) {
    U32 at = SONAR_TEST_FIRST_SIGNAL;
    for (U32 i = SONAR_TEST_FIRST_SIGNAL; i < SONAR_TEST_SAMPLES; ++i)
        if (pau8Signal[i] > pau8Signal[at]) at = i;
    U32 noise = 0;
    for (U32 i = 0; i < SONAR_TEST_NOISE_SAMPLES; ++i)
        noise += pau8Noise[i];
    SONAR_DISPLAY_DATA d{};
    d.u16Signal = pau8Signal[at];
    // 416 microseconds of echo time per unit of depth.
    d.u16Depth = static_cast<U16>(at * SONAR_TEST_SAMPLE_PERIOD_US / 416);
    d.u16Noise = static_cast<U16>((noise / SONAR_TEST_NOISE_SAMPLES) & 0xFF);
    d.bSignalPass =
        d.u16Signal >= pBeam->s16MinSignalLevel && d.u16Signal <= pBeam->s16MaxSignalLevel;
    d.bDepthPass = d.u16Depth >= pBeam->s16MinDepth && d.u16Depth <= pBeam->s16MaxDepth;
    d.bNoisePass = d.u16Noise <= pBeam->s16NoiseFloor;
    return d;
}

void inlinetest_store_parameters(const V3_TEST_PARAMETERS* p, SONAR_DATA_BLOCK* pBlock) {
    U8 raw[sizeof(SONAR_DATA_BLOCK)] = {};
    ByteWriter w(raw, sizeof raw);
    w.u32le(p->u32Version_X10);
    for (S16 v : {p->s16MaxSpeed, p->s16MinSpeed, p->s16MaxTransducerTemp, p->s16MinTransducerTemp,
                  p->s16MaxPaddleWheelTemp, p->s16MinPaddleWheelTemp, p->s16MaxVoltage,
                  p->s16MinVoltage, p->s16SatelliteNo, p->s16MinCNOvalue, p->s16MaxCNOvalue})
        w.u16le(static_cast<U16>(v));
    w.u8(p->u8NumberMMC_Slots);
    w.u8(p->u8NumberSonarBeams);
    for (S16 v : p->s16Reserve)
        w.u16le(static_cast<U16>(v));
    for (const V3_BEAM_DATA& b : p->aBeamData) {
        for (S16 v :
             {b.s16TransmitFrequency, b.s16RecieverNumber, b.s16Bandwidth, b.s16MinSignalLevel,
              b.s16MaxSignalLevel, b.s16MinDepth, b.s16MaxDepth, b.s16NoiseFloor})
            w.u16le(static_cast<U16>(v));
        for (S16 v : b.s16BeamReserve)
            w.u16le(static_cast<U16>(v));
    }
    ByteReader r(raw, sizeof raw);
    for (U16& v : pBlock->au16Data)
        v = r.u16le();
}

BOOLEAN U_INLINETEST_bWriteSonarData(SONAR_DATA_BLOCK* pBlock) {
    const MBOX nv = db_task_mailbox(FCID("TNVR"));
    if (!nv) return FALSE;
    auto* m =
        static_cast<MSG_WRITE_SONAR_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MSG_WRITE_SONAR_DATA)));
    m->header.Cmd = CMD_ID_WRITE_SONAR_DATA;
    m->pSonarData = pBlock;
    if (L_MBOX_SendWait(nv, &m->header.msghdr, MSG_PRIORITY_NORMAL, SEMA_TEST_PARAMS) != 0) {
        H_MEMORY_vFree(m); // never queued
        return FALSE;
    }
    const BOOLEAN ok = m->bSuccess;
    H_MEMORY_vFree(m);
    return ok;
}
