// The autopilot link task's state and steps shared between its modules
// (the connection, and the status reports with the navigation permission).
// Everything here runs in the link task's thread; other threads read the
// flags only through the getters.
#pragma once

#include "autopilot/link/u_quillon_msg.h"
#include "core/runtime/gmsg.h"
#include "core/runtime/h_database.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/slp.h"

#include <atomic>

namespace quillon {

constexpr MBOX kMailbox = M_QUILLON;

extern GMSG_ADDRESS s_sQuillonAddress;
extern std::atomic<bool> s_bUnitFound;
extern bool s_bStartUp;
extern bool s_bNavEnabled;
extern std::atomic<bool> s_bNavAllowed;
extern bool s_bInPropLockout;
extern bool s_bInCmdLockout;
extern U32 s_u32TimeoutCounter;
// An autopilot has been connected to this unit at least once (SIUF).
extern bool s_bPreviouslyFound;

// One step of the task's timer: each whole second, the peer's loss, the
// elapsed time, the local recording and the advertisement, in that order.
void tick();
// Sends to the autopilot's registered address with token 0.
void send_to_autopilot(GMSG_ID_TYPE eMsgId, const G_DATA_TYPE* pDataType, void* pData);
// Answers a received message: to its sender, with its token.
void answer(const GMSG_INFO* pMsgInfo, GMSG_ID_TYPE eMsgId, const G_DATA_TYPE* pDataType,
            void* pData);
void answer_u32(const GMSG_INFO* pMsgInfo, GMSG_ID_TYPE eMsgId, U32 u32Value);
// Writes IPRP or IPPT without the change notification that would send it
// back to the autopilot.
void write_silently(FOURCHARID tFcid, DB_DATA_TYPE value);

} // namespace quillon

void T_QUILLON_vRegisterQuillonService(void);
void T_QUILLON_vSLPRegisterCallback(SLPHandle hSLP, SLPError errCode, void* pvCookie);
void T_QUILLON_vHandleUnitFound(BOOLEAN bFound);
void T_QUILLON_vQuillonConfigSync(void);
void T_QUILLON_vSetDefaults(BOOLEAN bForceFactoryDefaults);
void T_QUILLON_vEraseQuillonData(void);
// The status report's answer word: depth and water temperature.
U32 T_QUILLON_u32StatusWord(void);
void T_QUILLON_vSetConfigItem(FOURCHARID tFcid, U32 u32NewValu);
void T_QUILLON_vSendGmsgCmdOneParam(U32 eCmd, U32 u32OneParam);
void T_QUILLON_vSendGmsgCmdNoParam(U32 eCmd);

// Recomputes whether navigation through the autopilot is allowed; TRUE when
// that changed (IPNE, SNNE and the autopilot told).
BOOLEAN T_QUILLON_bCheckNavAllowed(void);

BOOLEAN T_QUILLON_bGmsgStatusReport(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*);
BOOLEAN T_QUILLON_bGmsgExtStatus(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*);
