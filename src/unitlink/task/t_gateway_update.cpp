// The gateway's announcement: the firmware gate and download with its
// message over the views, the start of the handshake, and the removal of
// the link when the unit is on an Ethernet network.
#include "accessory/bus/reprogram_banner.h"
#include "accessory/bus/u_accessory.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/model_features.h"
#include "core/runtime/u_convert.h"
#include "lang/dialogs.h"
#include "lang/unitlink.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_fonts.h"
#include "unitlink/task/t_gateway_private.h"
#include "unitlink/client/t_gateway_nav_msg.h"

#include <cstdio>
#include <string>

namespace gwtask {

// --- Removal, reset and the firmware ---------------------------------------

void stop_timer() {
    if (s_pTimer) L_TIMER_Stop(s_pTimer);
    L_SEMA_SetPending(SEMA_TIMER_GATEWAY);
}

void start_timer(S32 first) {
    if (s_pTimer) L_TIMER_Start(s_pTimer, first, kTickMs, SEMA_TIMER_GATEWAY);
}

void T_GATEWAY_vRestartAfterReset() {
    stop_timer();
    mail_unit_reset(M_ACCESSORY, GATEWAY_ADDRESS);
    s_eStatus = GW_ACCESSORY_NOT_FOUND;
    s_bFound = false;
    put_bool(kNLUF, false);
}

void T_GATEWAY_vTransmitReset() {
    gw_write_one(RESPONSE_RESETING, GW_REG_RESET, GW_RESET_VALUE);
}

void T_GATEWAY_vRemovePeerweave(bool sendStatusChange) {
    if (!s_bFound) return;
    stop_timer();
    s_eStatus = GW_ACCESSORY_NOT_FOUND;
    s_bFound = false;
    s_bFirstReset = true;
    reset_remote_status();
    s_bLockedOut = false;
    H_DATABASE_vUnregisterMailbox(kGPSG, M_GATEWAY);
    put_bool(kGPSG, false);
    s_u32GPS_Sources &= ~SRC_GATEWAY;
    H_DATABASE_vUnregisterMailbox(kCNLC, M_GATEWAY);
    s_u16LocalStatus = kStatusReset;
    if (sendStatusChange) write_host_status(RESPONSE_SEND_HOSTSTATUS_DATAREQ);
    put_bool(kNLUF, false);
    for (FOURCHARID k : kWatchedChanges)
        H_DATABASE_vUnregisterMailbox(k, M_GATEWAY);
    for (FOURCHARID k : {kGPSE, kSGPP, kSSEN, kIDEP, kCMNU, kCVEW, kNLSS})
        H_DATABASE_vUnregisterMailbox(k, M_GATEWAY);
    gw_acc_watch(false);
    T_GATEWAY_NAV_vSetGatewayAlarm(lang::Gateway_On_Ethernet[nCurrentLanguage]);
    log_me("GATEWAY: the link is removed (the unit is on an Ethernet network)");
}

void start_code_update() {
    s_eStatus = GW_ACCESSORY_PROGRAMMING;
    U_VIEW_bRegisterLayer(T_GATEWAY_vDrawMessage, GATEWAY_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE,
                          nullptr, nullptr, nullptr);
    // The download only reads the image.
    U8* image = const_cast<U8*>(s_u8gateway_code.data()) + GATEWAY_CODE_SKIP;
    const U32 size = GATEWAY_CODE_SIZE - GATEWAY_CODE_SKIP;
    log_me("GATEWAY: gateway software %u needs new firmware", s_u16Version);
    s_pvDownload = U_ACCESSORY_pvStartCodeDownload(GATEWAY_ADDRESS, image, size, M_GATEWAY,
                                                   U_ACCESSORY_u32CalculateLRC(image, size),
                                                   RESPONSE_PROGRAMMING, DESTINATION_LITTLE_ENDIAN);
    if (s_pvDownload) s_eStatus = GW_ACCESSORY_PROGRAMMING;
}

void write_identity() {
    U16 id[GW_IDENTIFY_REGISTERS] = {};
    U32 v = 0;
    H_DATABASE_bFetchU32(kSENU, &v, nullptr, nullptr);
    id[0] = static_cast<U16>(v);
    v = 0;
    H_DATABASE_bFetchU32(kSEIU, &v, nullptr, nullptr);
    id[1] = static_cast<U16>(v);
    v = 0;
    H_DATABASE_bFetchU32(kSEDU, &v, nullptr, nullptr);
    gw_put_u32(id, 2, v);
    v = 0;
    H_DATABASE_bFetchU32(kSMDL, &v, nullptr, nullptr);
    gw_put_u32(id, 4, v);
    id[6] = 3;
    id[7] = 3;
    id[8] = 2950;
    id[9] = 50;
    id[11] = 3; // bit 1: this unit's software is compatible
    gw_write(RESPONSE_STARTUP_SEQUENCE__IDENTIFY_SELF, 0, GW_REG_IDENTIFY, id,
             GW_IDENTIFY_REGISTERS);
}

void T_GATEWAY_vHandleUnitFound(bool state, U16 unittype, U16 version) {
    BOOLEAN sfef = FALSE;
    if (db_read_valid_bool(kSFEF, &sfef) && sfef) {
        T_GATEWAY_vRemovePeerweave(true);
        return;
    }
    if (!state) {
        stop_timer();
        s_bFirstReset = true;
        s_eStatus = GW_ACCESSORY_NOT_FOUND;
        s_bFound = false;
        reset_remote_status();
        s_bLockedOut = false;
        put_bool(kNLUF, false);
        log_me("GATEWAY: gateway lost");
        return;
    }
    s_eStatus = GW_ACCESSORY_FOUND;
    s_u16Version = version;
    if (!s_bRunSystem) {
        put_bool(kNLUF, s_bFound);
        return;
    }
    put_bool(kSNLF, true);
    if (unittype == 0 && version != kCurrentVersion) {
        start_code_update();
    } else if (version > kOldestVersion) {
        s_bFound = true;
        log_me("GATEWAY: gateway software %u, starting the handshake", version);
        write_identity();
        watch(kSFEF, true, false, false);
    } else {
        U32 model = 0;
        H_DATABASE_bFetchU32(kSMDL, &model, nullptr, nullptr);
        std::string text = lang::Gateway_Firmware_Incompatible[nCurrentLanguage];
        const size_t at = text.find('#');
        const char* name = MODEL_pcFetchModelText(model);
        if (at != std::string::npos) text.replace(at, 1, name ? name : "");
        char* buffer = T_GATEWAY_NAV_vGetGatewayMsgBuffer();
        snprintf(buffer, GATEWAY_MSG_BUFFER_SIZE, "%s", text.c_str());
        T_GATEWAY_NAV_vSetGatewayAlarm(buffer);
        log_me("GATEWAY: gateway software %u refused", version);
    }
    put_bool(kNLUF, s_bFound);
}

void handle_programming(MSG_SEND_2_ACCESSORY* m) {
    if (!s_pvDownload) {
        free_reply(m);
        return;
    }
    switch (U_ACCESSORY_eProcessProgramming(s_pvDownload, m)) {
    case DOWNLOAD_RUNNING:
        break;
    case DOWNLOAD_FAIL:
        s_pvDownload = nullptr;
        s_au32Retries[C_GATEWAY] = 0;
        log_me("GATEWAY: firmware download failed");
        T_GATEWAY_vTransmitReset();
        s_eStatus = GW_ACCESSORY_FATAL_ERROR_REPROGRAMMING;
        break;
    case DOWNLOAD_SUCCESS:
        s_pvDownload = nullptr;
        s_au32Retries[C_GATEWAY] = 0;
        s_bFirstReset = true;
        log_me("GATEWAY: firmware download done");
        T_GATEWAY_vTransmitReset();
        s_eStatus = GW_ACCESSORY_PROGRAMMING_SUCCESSFUL;
        break;
    }
}

} // namespace gwtask

using namespace gwtask;

void T_GATEWAY_vDrawMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    static std::atomic<GW_ACCESSORY_STATUS> s_eSeen{GW_ACCESSORY_NOT_FOUND};
    static ReprogramBanner<GW_ACCESSORY_STATUS> s_banner{s_eStatus, s_eSeen};
    // The restart: a lost announcement to the task, as when the gateway
    // goes, and a reset of the gateway, whose announcement starts it again.
    const auto restart = [] {
        auto* m = static_cast<MSG_UNIT_FOUND*>(H_MEMORY_pvCalloc(1, sizeof(MSG_UNIT_FOUND)));
        m->header.Cmd = CMD_ID_UNIT_FOUND;
        m->state = FALSE;
        L_MBOX_Send(M_GATEWAY, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
        mail_unit_reset(M_ACCESSORY, GATEWAY_ADDRESS);
    };
    LANG_TEXT* text = nullptr;
    switch (s_banner.frame(kMessageHoldUnits, restart).text) {
    case BannerText::Programming:
        text = &lang::Reprogramming_Peerweave;
        break;
    case BannerText::Failure:
        text = &lang::Reprogramming_Peerweave_Failure;
        break;
    case BannerText::Success:
        text = &lang::Reprogramming_Peerweave_Success;
        break;
    case BannerText::None:
        U_VIEW_bUnRegisterLayer(GATEWAY_MESSAGE_LAYER);
        return;
    }
    U_DIALOG_vDrawDialog(pBitmap, (*text)[nCurrentLanguage], std_16x17_font_def_ptr, 0,
                         static_cast<U16>(pBitmap->pixels_wide - 190), nullptr, nullptr,
                         JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}
