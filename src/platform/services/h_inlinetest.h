// The single checks of the factory inline test that keep no task state:
// the key-by-key keypad sequence, the backlight steps, the judgement of a
// sonar test ping and the stored test parameters.
#pragma once

#include "core/runtime/t_nvram.h"
#include "platform/services/t_inlinetest.h"
#include "ui/client/u_keyboard.h"

#include <string>

// Two steps per key, an even "down" step and the following "up" step;
// KEYPAD_TEST_DONE once every key went down and up in order.
constexpr U32 FIRST_KEY = 0;
constexpr U32 LAST_KEY = 31;
constexpr U32 KEYPAD_TEST_DONE = 32;

constexpr U32 SONAR_TEST_SAMPLES = 4096;
constexpr U32 SONAR_TEST_NOISE_SAMPLES = 50;
constexpr U32 SONAR_TEST_SAMPLE_PERIOD_US = 26;
// The first signal sample that counts: the ones before it hold the
// transmit pulse's ring-down.
constexpr U32 SONAR_TEST_FIRST_SIGNAL = 50;
constexpr int SONAR_TEST_BEAMS = 8;

typedef struct {
    S16 s16TransmitFrequency;
    S16 s16RecieverNumber;
    S16 s16Bandwidth;
    S16 s16MinSignalLevel;
    S16 s16MaxSignalLevel;
    S16 s16MinDepth;
    S16 s16MaxDepth;
    S16 s16NoiseFloor;
    S16 s16BeamReserve[6];
} V3_BEAM_DATA;

typedef struct {
    U32 u32Version_X10;
    S16 s16MaxSpeed;
    S16 s16MinSpeed;
    S16 s16MaxTransducerTemp;
    S16 s16MinTransducerTemp;
    S16 s16MaxPaddleWheelTemp;
    S16 s16MinPaddleWheelTemp;
    S16 s16MaxVoltage;
    S16 s16MinVoltage;
    S16 s16SatelliteNo;
    S16 s16MinCNOvalue;
    S16 s16MaxCNOvalue;
    U8 u8NumberMMC_Slots;
    U8 u8NumberSonarBeams; // beams reported in the run
    S16 s16Reserve[6];
    V3_BEAM_DATA aBeamData[SONAR_TEST_BEAMS];
} V3_TEST_PARAMETERS;

// Bytes of the stored form at the start of the sonar data block.
constexpr size_t V3_TEST_PARAMETERS_BYTES = 264;

// The last sonar test ping as judged against the beam's limits.
typedef struct {
    U16 u16Depth;
    BOOLEAN bDepthPass;
    U16 u16Signal;
    BOOLEAN bSignalPass;
    U16 u16Noise;
    BOOLEAN bNoisePass;
} SONAR_DISPLAY_DATA;

// Advances or resets the keypad sequence for one key mail; the action texts
// name the key and whether it went down or up.
void H_INLINETEST_vHandleKeypadTest(const MSG_KEY_CHANGE* pKey, U32* pu32CurrentKey,
                                    std::string* pLastAction, std::string* pPreviousAction);
// Back to the down step of the key the step belongs to (0 past the last).
void H_INLINETEST_vResetCurrentKeyTest(U32* pu32CurrentKey);
// What the screen asks for at a step ("Press MENU" ...).
std::string inlinetest_key_prompt(U32 u32CurrentKey);
// Writes the next backlight test level (3, 6, 10, then 3 again) to CBAK.
TEST_RESULT H_INLINETEST_eTestBackLight(void);
// The strongest signal sample from SONAR_TEST_FIRST_SIGNAL on (the first
// of equal ones), its depth, the mean noise, each judged against the beam.
SONAR_DISPLAY_DATA inlinetest_judge_ping(const U8* pau8Signal, const U8* pau8Noise,
                                         const V3_BEAM_DATA* pBeam);
// The parameters in their stored form (little-endian, field by field) at
// the start of a zeroed block.
void inlinetest_store_parameters(const V3_TEST_PARAMETERS* pParams, SONAR_DATA_BLOCK* pBlock);
// Writes the block through the NVRAM task and waits for its answer; FALSE
// without the task or when the write failed.
BOOLEAN U_INLINETEST_bWriteSonarData(SONAR_DATA_BLOCK* pBlock);
