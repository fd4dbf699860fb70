// The factory inline test task INLINETESTTASK (task 26): a '?' on serial
// channel 0 puts the unit into the test state, then a test station drives
// it with '#'-framed commands: settings items, hardware checks, shell
// commands and wipes.
#pragma once

#include "core/runtime/types.h"
#include "ui/client/u_view.h"

typedef enum : S32 { PENDING = 1, PASS = 2, FAIL = 3 } TEST_RESULT;

void T_INLINETEST_vMain(void);
// The test screen (IN_LINE_TEST_LAYER): the banner and the current test.
void T_INLINETEST_vDrawTestLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
// One sonar test ping of a beam (a row of the beam order) into the test's
// sample buffers; *pu32Wait receives the pause before the next one (ms).
void T_INLINETEST_vPingForSonarTestData(U32 u32Beam, U32* pu32Wait);
// Pieces of the test screen.
void U_INLINETEST_vDrawStatusMessage(BITMAP* pBitmap, const char* pText);
void U_INLINETEST_vDrawKeyMessage(BITMAP* pBitmap, const char* pPrompt, const char* pLast,
                                  const char* pPrevious);
void U_INLINETEST_vDrawSonarData(BITMAP* pBitmap, const char* pText, U32 u32Line);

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
