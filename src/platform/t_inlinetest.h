// The factory inline test task INLINETESTTASK (task 26): a '?' on serial
// channel 0 puts the unit into the test state, then a test station drives
// it with '#'-framed commands: settings items, hardware checks, shell
// commands and wipes.
#pragma once

#include "core/types.h"

typedef enum : S32 { PENDING = 1, PASS = 2, FAIL = 3 } TEST_RESULT;

void T_INLINETEST_vMain(void);

// One character through the command state machine; the reply (if any) goes
// to channel 0. FALSE once a command asked to end the test state.
BOOLEAN inlinetest_feed(U8 c);

// The single checks.
TEST_RESULT H_INLINETEST_eTestMMC(U32 slot);
TEST_RESULT H_INLINETEST_eTestMMCCardPresent(U32 slot);
TEST_RESULT H_INLINETEST_eTestSpeed(S32* pDisplay, S32 min, S32 max);
TEST_RESULT H_INLINETEST_eBatteryVoltage(S32* pDisplay, S32 max, S32 min);
TEST_RESULT H_INLINETEST_eTestTransducerWaterTemperatue(S32* pDisplay, S32 min, S32 max);
TEST_RESULT H_INLINETEST_eTestSpeedWaterTemperatue(S32* pDisplay, S32 min, S32 max);
TEST_RESULT H_INLINETEST_eAccessoryPort(void);
// pAddress holds the address; on failure it receives the ping's status.
TEST_RESULT H_INLINETEST_eEthernetTest(char* pAddress, size_t size);
TEST_RESULT H_INLINETEST_eCheckNand(const char* pFile1, const char* pFile2, BOOLEAN bBoth);
BOOLEAN H_INLINETEST_bVerifyMapChecksums(const char* pChecksumFile);
