// The radar image task: queues the sweeps of each image packet while a radar
// view is shown, rebuilds the picture every 500 ms, blanks the sector,
// forgets the picture when the radar stops, and records image packets.
#include "radar/tasks/t_radar_data.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/log_limit.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_pages.h"
#include "radar/image/radar_image.h"
#include "radar/tasks/t_radar_server.h"
#include "ui/client/u_view.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr U32 kRebuildMs = 500;
// Recording numbers are tried up to this one before a packet goes unrecorded.
constexpr U32 kMaxRecordingNumber = 100000;

// Mapped, so that a unit without a radar keeps them unmapped and a stopped
// radar's pictures are given back when they are cleared.
RADAR_RAW_DATA_STRUCT& s_RadarRawData = *static_cast<RADAR_RAW_DATA_STRUCT*>(
    pages_map(sizeof(RADAR_RAW_DATA_STRUCT), "the radar spokes"));
RADAR_IMAGE_DATA_STRUCT& s_RadarImage = *static_cast<RADAR_IMAGE_DATA_STRUCT*>(
    pages_map(sizeof(RADAR_IMAGE_DATA_STRUCT), "the radar picture"));
// No picture has been made since the last clear (under RES_RADAR_DATA).
BOOLEAN s_bPictureEmpty = TRUE;

U32 s_u32SectorBlankStart = 0;
U32 s_u32SectorBlankEnd = 0;
U32 s_eRadarState = RADAR_STATE_NOT_PRESENT;
BOOLEAN s_bTimedTransmissionOn = FALSE;
BOOLEAN s_bCurrentlyInRadarView = FALSE;
TIMER_INFO* s_pRadarDataTimer = nullptr;
BOOLEAN s_bRadarDataReadyToggle = FALSE;
BOOLEAN s_bRadarRecordingOn = FALSE;
int s_pRecordingFile = -1;
U32 s_u32NextRadarRecordingNumber = 1;

void T_RADAR_DATA_vCancelTimer() {
    if (s_pRadarDataTimer == nullptr) return;
    L_TIMER_Stop(s_pRadarDataTimer);
    L_TIMER_Release(s_pRadarDataTimer);
    s_pRadarDataTimer = nullptr;
}

void T_RADAR_DATA_vStartTimer(U32 first, U32 period, SEMA sema) {
    if (s_pRadarDataTimer != nullptr) return;
    s_pRadarDataTimer = L_TIMER_Allocate();
    if (s_pRadarDataTimer == nullptr) {
        ERROR_error(__FILE__, __LINE__,
                    "T_RADAR_DATA_vStart_Timer Data Display Timer- Out of timers");
        U_RESET_vReset(FALSE, FALSE);
    }
    L_TIMER_Start(s_pRadarDataTimer, static_cast<S32>(first), static_cast<S32>(period), sema);
}

void T_RADAR_DATA_vToggleDataReadyFlag() {
    s_bRadarDataReadyToggle = s_bRadarDataReadyToggle ? FALSE : TRUE;
    H_DATABASE_bUpdateValueBoolean(FCID("CRDR"), s_bRadarDataReadyToggle, P_NORMAL);
}

BOOLEAN T_RADAR_DATA_bInitData() {
    MutexHold hold(RES_RADAR_DATA);
    pages_zero(&s_RadarRawData, sizeof s_RadarRawData);
    pages_zero(&s_RadarImage, sizeof s_RadarImage);
    s_bPictureEmpty = TRUE;
    radar_blank_sector(&s_RadarRawData, s_u32SectorBlankStart, s_u32SectorBlankEnd);
    return TRUE;
}

void close_recording() {
    if (s_pRecordingFile < 0) return;
    close(s_pRecordingFile);
    s_pRecordingFile = -1;
}

// A new file with the next free number: an existing recording (of this run
// or an earlier one) is never overwritten.
void open_recording() {
    while (s_u32NextRadarRecordingNumber <= kMaxRecordingNumber) {
        const std::string path = std::string(L_UTILS_cpGetPathnamePtr()) + "/RadarRecording" +
                                 std::to_string(s_u32NextRadarRecordingNumber);
        ++s_u32NextRadarRecordingNumber;
        s_pRecordingFile = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (s_pRecordingFile >= 0) {
            log_me("T_RADAR_DATA_vRadarRecord Recording File opened");
            return;
        }
        if (errno != EEXIST) {
            log_me("T_RADAR_DATA_vRadarRecord %s: %s", path.c_str(), std::strerror(errno));
            return; // tried again, with the next number, at the next packet
        }
    }
}

void T_RADAR_DATA_vRadarRecord(const MSG_RADAR_DATA* pMsg) {
    if (!s_bRadarRecordingOn) return;
    if (s_pRecordingFile < 0) open_recording();
    if (s_pRecordingFile < 0) return;
    U8 record[RADAR_RECORD_SIZE];
    radar_record_encode(pMsg, record);
    const ssize_t n = write(s_pRecordingFile, record, sizeof record);
    if (n != static_cast<ssize_t>(sizeof record))
        log_me("T_RADAR_DATA_vRadarRecord MSG_RADAR_DATA write error");
}

void T_RADAR_DATA_vProcessRadarData(const MSG_RADAR_DATA* pMsg) {
    T_RADAR_DATA_vStartTimer(kRebuildMs, kRebuildMs, SEMA_TIMER_RADAR_DATA);
    RadarQueueResult r;
    {
        MutexHold hold(RES_RADAR_DATA);
        r = radar_queue_packet(&s_RadarRawData, pMsg);
    }
    // Frames come from the network at the sensor's rate: a run of bad ones
    // is counted, not logged each.
    static LOG_LIMIT s_refusedLog = {"radar data refused", 0, 0, 0};
    if (r == RadarQueueResult::Refused)
        log_limited(&s_refusedLog, "WARNING: radar data of %u bytes refused", pMsg->u32DataLen);
    else if (r == RadarQueueResult::Partly)
        log_limited(&s_refusedLog, "WARNING: Control buffer full, discarding data");
    T_RADAR_DATA_vRadarRecord(pMsg);
}

void T_RADAR_DATA_vProcessSectorBlankData(const MSG_SECTOR_BLANK_DATA* pMsg) {
    s_u32SectorBlankStart = pMsg->u32SectorBlankStart;
    s_u32SectorBlankEnd = pMsg->u32SectorBlankEnd;
    radar_blank_sector(&s_RadarRawData, s_u32SectorBlankStart, s_u32SectorBlankEnd);
}

// Unpacks the queued lines into the polar picture.
void T_RADAR_DATA_vGenerateRadarImageData() {
    MutexHold hold(RES_RADAR_DATA);
    radar_unpack(&s_RadarRawData);
}

void T_RADAR_DATA_vHandleTimer() {
    T_RADAR_DATA_vGenerateRadarImageData();
    if (s_eRadarState == RADAR_STATE_ACTIVE)
        radar_blank_sector(&s_RadarRawData, s_u32SectorBlankStart, s_u32SectorBlankEnd);
    {
        MutexHold hold(RES_RADAR_DATA);
        radar_prepare_image(&s_RadarRawData, &s_RadarImage);
        s_bPictureEmpty = FALSE;
    }
    T_RADAR_DATA_vToggleDataReadyFlag();
}

void state_changed(U32 state) {
    const bool clears = state == RADAR_STATE_NOT_PRESENT || state == RADAR_STATE_WARMING_UP ||
                        state == RADAR_STATE_STANDBY || state == RADAR_STATE_MANUAL_TUNE ||
                        (state == RADAR_STATE_READY && !s_bTimedTransmissionOn);
    if (clears) {
        T_RADAR_DATA_bInitData();
        T_RADAR_DATA_vToggleDataReadyFlag();
        T_RADAR_DATA_vCancelTimer();
    }
    s_eRadarState = state;
}

void T_RADAR_DATA_vHandleNewData(const MESSAGE_NEW_DATA* pMsg) {
    const U32 v = pMsg->dbValue.u32Val;
    if (pMsg->FourCharId == FCID("CVEW")) {
        s_bCurrentlyInRadarView = v == RADAR_VIEW_PRIORITY || v == RADAR_PLUS_CHART_VIEW_PRIORITY;
        if (!s_bCurrentlyInRadarView) T_RADAR_DATA_vCancelTimer();
    } else if (pMsg->FourCharId == FCID("CRSE")) {
        state_changed(v);
    } else if (pMsg->FourCharId == FCID("CRXT")) {
        s_bTimedTransmissionOn = v == 1;
    } else if (pMsg->FourCharId == FCID("CRRD")) {
        s_bRadarRecordingOn = v == 1;
        if (!s_bRadarRecordingOn) close_recording();
    }
}

void handle_mail(MSGHEADER* h) {
    auto* m = reinterpret_cast<GENERIC_MESSAGE*>(h);
    switch (m->Cmd) {
    case CMD_ID_SHUTDOWN:
        close_recording();
        T_RADAR_DATA_vCancelTimer();
        break;
    case CMD_ID_NEW_DATA:
        T_RADAR_DATA_vHandleNewData(reinterpret_cast<MESSAGE_NEW_DATA*>(h));
        break;
    case CMD_ID_RADAR_DATA:
        if (s_bCurrentlyInRadarView)
            T_RADAR_DATA_vProcessRadarData(reinterpret_cast<MSG_RADAR_DATA*>(h));
        break;
    case CMD_ID_SECTOR_BLANK_DATA:
        T_RADAR_DATA_vProcessSectorBlankData(reinterpret_cast<MSG_SECTOR_BLANK_DATA*>(h));
        break;
    default:
        break;
    }
    H_MEMORY_vDumpMail(h);
}

void T_RADAR_DATA_vInit() {
    db_publish_task_mailbox(FCID("TRDD"), M_RADAR_DATA, "Radar Task Maibox");
    for (FOURCHARID id : {FCID("CVEW"), FCID("CRSE"), FCID("CRRD"), FCID("CRXT")})
        H_DATABASE_bRegisterForDataWithConditions(id, M_RADAR_DATA, TRUE, FALSE, FALSE);
    T_RADAR_DATA_bInitData();
    H_DATABASE_bUpdateEverythingBoolean(FCID("CRDR"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, 0);
    H_DATABASE_bUpdateEverythingBoolean(FCID("CRRD"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, 0);
}

} // namespace

BOOLEAN T_RADAR_DATA_bCopyRadarData(RADAR_IMAGE_DATA_STRUCT* pDestination) {
    MutexHold hold(RES_RADAR_DATA);
    if (s_bPictureEmpty)
        pages_zero(pDestination, sizeof *pDestination);
    else
        std::memcpy(pDestination, &s_RadarImage, sizeof s_RadarImage);
    return TRUE;
}

void T_RADAR_DATA_vMain(void) {
    T_RADAR_DATA_vInit();
    static constexpr SEMA kWait[] = {SEMA_MBOX_RADAR_DATA, SEMA_TIMER_RADAR_DATA, 0};
    for (;;) {
        const ERC s = L_SEMA_WaitMultiple(kWait);
        if (s == SEMA_MBOX_RADAR_DATA) {
            while (MSGHEADER* h = L_MBOX_Receive(M_RADAR_DATA))
                handle_mail(h);
        } else if (s == SEMA_TIMER_RADAR_DATA) {
            T_RADAR_DATA_vHandleTimer();
        }
    }
}
