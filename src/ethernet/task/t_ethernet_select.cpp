// Network source selection: choosing and dropping a tab's source, what the
// choice tells the sonar and GPS code, storing it and rebuilding the lists
// from the stored choices at start, this unit's own sources, and the
// automatic choices after a factory reset.
#include "core/runtime/h_database.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "ethernet/task/t_ethbcast.h"
#include "ethernet/task/t_ethernet_internal.h"
#include "ethernet/task/t_ethernet_sources.h"
#include "ethernet/task/t_slp_client.h"
#include "n2k/gui.h"
#include "n2k/u_nmea_adaptor.h"
#include "nmea/task/t_nmea.h"
#include "sonar/client/s_transducer.h"
#include "sonar/tasks/t_n_ping.h"
#include "sonar/tasks/t_temp.h"
#include "ui/framework/t_startup.h"

#include <cstring>

namespace {

constexpr FOURCHARID kSMAC = FCID("SMAC"), kSGPP = FCID("SGPP"), kSGPD = FCID("SGPD"),
                     kELPM = FCID("ELPM"), kENPM = FCID("ENPM"), kGPSE = FCID("GPSE"),
                     kSSTS = FCID("SSTS"), kSSEN = FCID("SSEN"), kITXD = FCID("ITXD");
constexpr FOURCHARID kTransducerKeys[3] = {FCID("YST1"), FCID("YST2"), FCID("YST3")};
constexpr FOURCHARID kNmea2kNameKeys[16] = {FCID("SNN0"), FCID("SNN1"), FCID("SNN2"), FCID("SNN3"),
                                            FCID("SNN4"), FCID("SNN5"), FCID("SNN6"), FCID("SNN7"),
                                            FCID("SNN8"), FCID("SNN9"), FCID("SNNA"), FCID("SNNB"),
                                            FCID("SNNC"), FCID("SNND"), FCID("SNNF"), FCID("SNNG")};
constexpr U32 kNone = 0xFFFFFFFF;
constexpr U32 kFirstBootDelayMs = 2000;

// GPS priorities of the position code.
constexpr U32 kGpsNetwork = 4, kGpsOwnExternal = 6, kGpsOwnInternal = 7, kGpsNmea2k = 10,
              kGpsNone = 13;

U32 s_u32LocalUniqueID = kNone;
TIMER_INFO* s_pSonarDefaultSettingTimer = nullptr;
bool s_bSonarDetectTimerActive = false;
U32 s_u32SonarSourceTimeout[4] = {};
U32 s_u32GPSSourceTimeout = 0;
bool s_bAssignedTransTemp = false, s_bAssignedAuxTemp = false;

void put(FOURCHARID key, U32 value) {
    H_DATABASE_bUpdateValueU32(key, value, P_NORMAL);
}
bool is_sonar_tab(U8 tab) {
    return tab < 4;
}
U32 kind_bit(U32 kind) {
    return 1U << kind;
}

// Clears the kind's bit of the mask of the entry's origin (own or network).
void clear_ping_bit(U32 kind, bool own) {
    const FOURCHARID key = own ? kELPM : kENPM;
    const U32 mask = db_valid_u32(key, 0);
    if ((mask & kind_bit(kind)) != 0) put(key, mask & ~kind_bit(kind));
}

void set_ping_bit(U32 kind, bool own) {
    const FOURCHARID set = own ? kELPM : kENPM, other = own ? kENPM : kELPM;
    put(set, db_valid_u32(set, 0) | kind_bit(kind));
    const U32 o = db_valid_u32(other, 0);
    if ((o & kind_bit(kind)) != 0) put(other, o & ~kind_bit(kind));
}

void forget_choice(U8 tab) {
    EthTabMenuCtrl* t = eth_tab(tab);
    put(t->fcid, kNone);
    put(t->info, kNone);
    t->u32SelectedValue = kNone;
    t->pSavedItem = nullptr;
}

U32 info_word(const NETSOURCE_ITEM* p) {
    if (p->eModel == ETH_MODEL_NMEA2K) return 0xFF000008u + (p->eCol4Val << 8);
    return (p->eModel << 24) + ((p->eCol3Val & 0xFF) << 16) + ((p->eCol4Val & 0xFF) << 8) +
           (p->eType & 0xFF);
}

NETSOURCE_ITEM* find_in(U8 tab, U32 id, U32 col3) {
    for (NETSOURCE_ITEM* p = eth_list_head(tab); p != nullptr; p = p->pNextItem)
        if ((p->id & 0xFFFFFF) == (id & 0xFFFFFF) &&
            (p->eType <= SONAR_SOURCE_360 || p->eCol3Val == col3))
            return p;
    return nullptr;
}

NETSOURCE_ITEM* own_entry(U8 tab, U32 col3, bool auxBit) {
    const U32 own = db_valid_u32(kSMAC, kNone) & 0xFFFFFF;
    for (NETSOURCE_ITEM* p = eth_list_head(tab); p != nullptr; p = p->pNextItem)
        if ((p->id & 0xFFFFFF) == own && p->eCol3Val == col3 &&
            (!auxBit || (p->id & 0x01000000) != 0))
            return p;
    return nullptr;
}

void grey_own(U32 kind, U32 col3) {
    const U32 own = db_valid_u32(kSMAC, kNone);
    for (U8 tab = 0; tab <= ETH_GPS_TAB; ++tab) {
        if (eth_tab(tab)->typeData != kind) continue;
        for (NETSOURCE_ITEM* p = eth_list_head(tab); p != nullptr; p = p->pNextItem)
            if ((p->id & 0xFFFFFF) == (own & 0xFFFFFF) && p->eCol3Val == col3 && p->eType == kind) {
                p->bGrayed = TRUE;
                break;
            }
    }
    T_ETHERNET_vUpdateNetworkSourceTabs(static_cast<NET_SOURCE_TYPE>(kind));
}

void start_detect_timer() {
    if (s_bSonarDetectTimerActive) return;
    if (s_pSonarDefaultSettingTimer == nullptr) s_pSonarDefaultSettingTimer = L_TIMER_Allocate();
    if (s_pSonarDefaultSettingTimer == nullptr) return;
    L_TIMER_Start(s_pSonarDefaultSettingTimer, 1000, 1000, SEMA_XDUCER_DETECT_FIRSTBOOT);
    s_bSonarDetectTimerActive = true;
}

void stop_detect_timer() {
    if (!s_bSonarDetectTimerActive) return;
    L_TIMER_Stop(s_pSonarDefaultSettingTimer);
    s_bSonarDetectTimerActive = false;
}

} // namespace

BOOLEAN T_ETHERNET_bSelectNetSource(S32 s32Tab, NETSOURCE_ITEM* pSourceToSelect,
                                    BOOLEAN bUserPressed) {
    if (s32Tab < 0 || s32Tab > static_cast<S32>(ETH_GPS_TAB) || pSourceToSelect == nullptr)
        return FALSE;
    const U8 tab = static_cast<U8>(s32Tab);
    const U32 smac = db_valid_u32(kSMAC, kNone);
    bool toLocal = false, toNetwork = false;
    U32 kind = 0, transducer = 0, netId = 0;
    {
        NetDialogLock lock;
        EthTabMenuCtrl* t = eth_tab(tab);
        if (eth_list_head(tab) == nullptr) {
            log_me("[%d]: T_ETHERNET_bSelectNetSource - pItem NULL!!! -- tab = %d, source = %d\n",
                   __LINE__, s32Tab, pSourceToSelect->eType);
            return FALSE;
        }
        if (pSourceToSelect->eType == SONAR_SOURCE_KV || pSourceToSelect->eType == SONAR_SOURCE_FV)
            t->typeData = static_cast<NET_SOURCE_TYPE>(pSourceToSelect->eType);
        kind = t->typeData;
        // The caller's entry may be a copy: the target is found by its data.
        const U32 model = pSourceToSelect->eModel, type = pSourceToSelect->eType,
                  id = pSourceToSelect->id;
        NETSOURCE_ITEM* target = nullptr;
        NETSOURCE_ITEM* deselect = nullptr;
        for (NETSOURCE_ITEM* p = eth_list_head(tab); p != nullptr; p = p->pNextItem) {
            if (p->eModel != model || p->eType != type || p->id != id) {
                p->bSelected = FALSE;
                continue;
            }
            if (!p->bSelected) {
                p->bSelected = TRUE;
                target = p;
                if (is_sonar_tab(tab)) {
                    if ((p->id & 0xFFFFFF) == (smac & 0xFFFFFF)) {
                        toLocal = true;
                    } else if (!p->bGrayed) {
                        toNetwork = true;
                        transducer = p->eCol3Val;
                        netId = p->id;
                    }
                }
            } else if (bUserPressed) {
                deselect = p;
            }
        }
        if (target == nullptr) {
            if (deselect == nullptr) return FALSE;
            eth_dialog_clear(tab);
            if (tab == ETH_GPS_TAB) put(kSGPP, kGpsNone);
            deselect->bSelected = FALSE;
            if (is_sonar_tab(tab)) {
                clear_ping_bit(kind, (deselect->id & 0xFFFFFF) == (smac & 0xFFFFFF));
                if (kind <= SONAR_SOURCE_FV) put(kTransducerKeys[kind], 0);
            }
            forget_choice(tab);
            return TRUE;
        }
        // A transducer the network stream cannot carry is not taken.
        if (toNetwork && transducer == 16) return TRUE;
        eth_dialog_clear(tab);
        T_ETHERNET_vSaveNetSource(tab);
        if (is_sonar_tab(tab) && kind <= SONAR_SOURCE_FV) {
            const NETSOURCE_ITEM* saved = t->pSavedItem;
            put(kTransducerKeys[kind], saved != nullptr && !saved->bGrayed ? saved->eCol3Val : 0);
        }
    }
    if (toLocal && T_STARTUP_bIsSonarTransducerDetected())
        T_N_PING_vSwitchToLocalSonar(static_cast<U16>(kind));
    if (toNetwork) T_N_PING_vSwitchToNetworkSonar(static_cast<U16>(kind), transducer, netId);
    return TRUE;
}

BOOLEAN T_ETHERNET_bToggleNetSource(S32 s32Tab, NETSOURCE_ITEM* pSourceToSelect) {
    if (s32Tab < 0 || s32Tab > static_cast<S32>(ETH_GPS_TAB) || pSourceToSelect == nullptr)
        return FALSE;
    const U8 tab = static_cast<U8>(s32Tab);
    const U32 smac = db_valid_u32(kSMAC, kNone) & 0xFFFFFF;
    NetDialogLock lock;
    const U32 kind = eth_tab(tab)->typeData;
    bool changed = false, originChanged = false;
    for (NETSOURCE_ITEM* p = eth_list_head(tab); p != nullptr; p = p->pNextItem) {
        const bool own = (p->id & 0xFFFFFF) == smac;
        const bool isTarget = p->eModel == pSourceToSelect->eModel &&
                              p->eType == pSourceToSelect->eType && p->id == pSourceToSelect->id;
        if (!isTarget) {
            if (p->bSelected) {
                p->bSelected = FALSE;
                changed = true;
                if (is_sonar_tab(tab)) clear_ping_bit(kind, own);
            }
            continue;
        }
        p->bSelected = p->bSelected ? FALSE : TRUE;
        changed = true;
        if (is_sonar_tab(tab)) {
            if (p->bSelected) {
                originChanged = (db_valid_u32(own ? kELPM : kENPM, 0) & kind_bit(kind)) == 0;
                set_ping_bit(kind, own);
            } else {
                clear_ping_bit(kind, own);
            }
        }
    }
    if (!changed) return FALSE;
    if (!is_sonar_tab(tab) || originChanged) eth_dialog_clear(tab);
    T_ETHERNET_vSaveNetSource(tab);
    return TRUE;
}

bool eth_nmea2k_gps_saved(const char* text) {
    BOOLEAN chosen = FALSE, valid = FALSE;
    if (!H_DATABASE_bFetchBoolean(kSGPD, &chosen, &valid, nullptr) || !valid || !chosen)
        return false;
    for (int k = 0; k < 16; ++k) {
        bool keyValid = false;
        const U32 v = db_valid_u32(kNmea2kNameKeys[k], 0, &keyValid);
        if (!keyValid) return false;
        for (int b = 0; b < 4; ++b)
            if (static_cast<U8>(text[k * 4 + b]) != static_cast<U8>(v >> (8 * b))) return false;
    }
    return true;
}

void eth_choose_nmea2k_gps(NETSOURCE_ITEM* p) {
    for (int k = 0; k < 16; ++k) {
        U32 v = 0;
        for (int b = 0; b < 4; ++b)
            v |= static_cast<U32>(static_cast<U8>(p->nmea2kSourceInfo[k * 4 + b])) << (8 * b);
        put(kNmea2kNameKeys[k], v);
    }
    NMEA2kSource_vSelectNMEA2kGPS(p->nmea2kSourceInfo, TRUE);
    U_NMEA_Adaptor_vUnregisterToNMEA2kView(NMEA0183_GPS_DEVICE);
    T_ETHBCAST_vSwtichGPS();
    H_DATABASE_bUpdateValueBoolean(kSGPD, TRUE, P_NORMAL);
    put(kSGPP, kGpsNmea2k);
}

void T_ETHERNET_vSaveNetSource(U8 tab) {
    if (tab > ETH_GPS_TAB) return;
    NetDialogLock lock;
    EthTabMenuCtrl* t = eth_tab(tab);
    NETSOURCE_ITEM* p = eth_list_head(tab);
    while (p != nullptr && !p->bSelected)
        p = p->pNextItem;
    if (p == nullptr) {
        forget_choice(tab);
        const U32 k = t->fcid;
        log_me("[%d]%s: Updating %c%c%c%c <- 0x%x ", __LINE__, "T_ETHERNET_vSaveNetSource",
               static_cast<char>(k >> 24), static_cast<char>(k >> 16), static_cast<char>(k >> 8),
               static_cast<char>(k), kNone);
        return;
    }
    const bool nmea2k = p->eModel == ETH_MODEL_NMEA2K;
    if (p->eType == GPS_SOURCE) {
        if (nmea2k) {
            eth_choose_nmea2k_gps(p);
        } else {
            put(t->fcid, p->id);
            U_NMEA_Adaptor_vRegisterToNMEA2kView(NMEA0183_GPS_DEVICE, EXTERNAL_NMEA0183_DEVICE);
            H_DATABASE_bUpdateValueBoolean(kSGPD, FALSE, P_NORMAL);
            bool valid = false;
            const U32 own = db_valid_u32(kSMAC, 0, &valid) & 0xFFFFFF;
            U32 priority = kGpsNetwork;
            if (!valid)
                priority = kGpsNone;
            else if (p->id == own)
                priority = kGpsOwnExternal;
            else if (p->id == (own | 0x01000000))
                priority = kGpsOwnInternal;
            put(kSGPP, priority);
            T_ETHBCAST_vSwtichGPS();
        }
    } else {
        put(t->fcid, p->id);
        log_me("T_ETHERNET_vSaveNetSource: tab %u <- 0x%x\n", tab, p->id);
    }
    T_ETHERNET_vSaveUnitName(p->sourceName, P_NORMAL, t->namePrefix);
    put(t->info, info_word(p));
    t->pSavedItem = p;
    t->u32SelectedValue = p->id;
    if (tab == ETH_GPS_TAB && !nmea2k) {
        char own[13];
        T_ETHERNET_vGetUnitName(own, THIS_UNIT_NAME);
        if (std::strncmp(own, p->sourceName, 13) != 0) put(kSGPP, kGpsNetwork);
    }
}

BOOLEAN T_ETHERNET_bSetNetSource(NET_SOURCE_TYPE eType, U32 u32Index, U32 u32UniqueID,
                                 U32 u32Col3) {
    U8 tab = 0;
    if (eType <= SONAR_SOURCE_360)
        tab = static_cast<U8>(eType);
    else if (eType == TEMP_SOURCE && u32Index <= 3)
        tab = static_cast<U8>(4 + u32Index);
    else if (eType == GPS_SOURCE)
        tab = ETH_GPS_TAB;
    else
        return FALSE;
    NetDialogLock lock;
    NETSOURCE_ITEM* p = find_in(tab, u32UniqueID, u32Col3);
    return p != nullptr ? T_ETHERNET_bSelectNetSource(tab, p, FALSE) : FALSE;
}

BOOLEAN T_ETHERNET_bSetDefaultLocalSource(NET_SOURCE_TYPE eType, U32 u32Index) {
    if (eType == TEMP_SOURCE && u32Index < 4) {
        T_ETHERNET_vSetDefaultTemp(static_cast<U8>(4 + u32Index));
        return TRUE;
    }
    if (eType == GPS_SOURCE) {
        bool smacValid = false, gpseValid = false;
        db_valid_u32(kSMAC, 0, &smacValid);
        const U32 gpse = db_valid_u32(kGPSE, 0, &gpseValid);
        if (smacValid && gpseValid && gpse != 0) {
            NetDialogLock lock;
            if (NETSOURCE_ITEM* p = own_entry(ETH_GPS_TAB, 0, false))
                T_ETHERNET_bSelectNetSource(ETH_GPS_TAB, p, FALSE);
        }
        return TRUE;
    }
    return eType <= SONAR_SOURCE_360 ? TRUE : FALSE;
}

void T_ETHERNET_vSetDefaultTemp(U8 tab) {
    if (tab < 4 || tab > 7) return;
    bool valid = false;
    db_valid_u32(kSMAC, 0, &valid);
    if (!valid) return;
    NetDialogLock lock;
    const bool trans = T_TEMP_bIsSensorPresent(0), aux = T_TEMP_bIsSensorPresent(1);
    if (trans && (s_bAssignedTransTemp == s_bAssignedAuxTemp || !aux)) {
        if (NETSOURCE_ITEM* p = own_entry(tab, 0, false)) {
            T_ETHERNET_bSelectNetSource(tab, p, FALSE);
            s_bAssignedTransTemp = true;
            return;
        }
    }
    if (aux) {
        if (NETSOURCE_ITEM* p = own_entry(tab, 1, true)) {
            T_ETHERNET_bSelectNetSource(tab, p, FALSE);
            s_bAssignedAuxTemp = true;
        }
    }
}

void T_ETHERNET_vHandleNetworkSource(NETSOURCE_ITEM* pSource) {
    if (pSource == nullptr || pSource->bGrayed) return;
    const U8 tab = pSource->eType == GPS_SOURCE ? ETH_GPS_TAB : static_cast<U8>(pSource->eType);
    if (tab > ETH_GPS_TAB) return;
    if ((pSource->id & 0xFFFFFF) == (s_u32LocalUniqueID & 0xFFFFFF)) {
        T_ETHERNET_bSelectNetSource(tab, pSource, FALSE);
        return;
    }
    start_detect_timer();
    const U32 deadline = H_TICK_u32ReadFreeRunningTimerInMilliSeconds() + kFirstBootDelayMs;
    if (pSource->eType == GPS_SOURCE)
        s_u32GPSSourceTimeout = deadline;
    else if (pSource->eType <= SONAR_SOURCE_360)
        s_u32SonarSourceTimeout[pSource->eType] = deadline;
}

void eth_sources_timer_tick() {
    const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
    bool pending = false;
    NetDialogLock lock;
    auto due = [&](U32& deadline, U8 tab, bool sonar) {
        if (deadline <= 1) return;
        if (static_cast<S32>(now - deadline) <= 0) {
            pending = true;
            return;
        }
        NETSOURCE_ITEM* head = eth_list_head(tab);
        if (head == nullptr) {
            pending = true; // tested again at the next tick
            return;
        }
        T_ETHERNET_bSelectNetSource(tab, head, FALSE);
        deadline = 0;
        if (sonar) log_me("[%d]: t_ethernet.c - call T_ETHERNET_bSelectNetSource\n", __LINE__);
    };
    for (U8 tab = 0; tab < 4; ++tab)
        due(s_u32SonarSourceTimeout[tab], tab, true);
    due(s_u32GPSSourceTimeout, ETH_GPS_TAB, false);
    if (!pending) stop_detect_timer();
}

void T_ETHERNET_vSetupLocalSonarSources(void) {
    bool v = false;
    const bool enabled = db_valid_u32(kSSEN, 0, &v) != 0 && v;
    bool tv = false;
    U32 detected = db_valid_u32(kITXD, 0, &tv);
    if (!tv || detected == kNone) detected = 0;
    const U32 model = T_SLP_CLIENT_u32GetDeviceModelNameEnum();
    char name[13];
    T_ETHERNET_vGetUnitName(name, THIS_UNIT_NAME);
    bool stsValid = false, smacValid = false;
    const U32 sts = db_valid_u32(kSSTS, 0, &stsValid);
    const U32 smac = db_valid_u32(kSMAC, 0, &smacValid);
    if (enabled && detected == 1 && stsValid && smacValid) {
        const U32 sources = S_TRANSDUCER_u32GetSonarSources(static_cast<U8>(sts & 0xFF));
        if ((sources & 1) != 0)
            T_ETHERNET_vAddNetSource(name, model, sts, sts, smac & 0xFFFFFF, SONAR_SOURCE_2D,
                                     FALSE);
        if ((sources & 2) != 0)
            T_ETHERNET_vAddNetSource(name, model, sts, sts, smac & 0xFFFFFF, SONAR_SOURCE_KV,
                                     FALSE);
    } else {
        NetDialogLock lock;
        grey_own(SONAR_SOURCE_2D, sts);
        grey_own(SONAR_SOURCE_KV, sts);
    }
    if (smacValid) s_u32LocalUniqueID = smac & 0xFFFFFF;
}

void T_ETHERNET_vSetupLocalGPSSources(void) {
    bool smacValid = false, gpseValid = false;
    const U32 smac = db_valid_u32(kSMAC, 0, &smacValid);
    if (!smacValid) return;
    const U32 gpse = db_valid_u32(kGPSE, 0, &gpseValid);
    if (gpseValid && gpse != 0) {
        char name[13];
        T_ETHERNET_vGetUnitName(name, THIS_UNIT_NAME);
        T_ETHERNET_vAddNetSource(name, T_SLP_CLIENT_u32GetDeviceModelNameEnum(), 0,
                                 T_NMEA_u32GetExternalIPFI(), smac & 0xFFFFFF, GPS_SOURCE, FALSE);
    } else {
        NetDialogLock lock;
        grey_own(GPS_SOURCE, 0);
    }
}

void T_ETHERNET_vSetupLocalTempSources(void) {
    s_bAssignedTransTemp = s_bAssignedAuxTemp = false;
    bool smacValid = false;
    const U32 smac = db_valid_u32(kSMAC, 0, &smacValid) & 0xFFFFFF;
    if (!smacValid) return;
    char name[13];
    T_ETHERNET_vGetUnitName(name, THIS_UNIT_NAME);
    const U32 model = T_SLP_CLIENT_u32GetDeviceModelNameEnum();
    if (T_TEMP_bIsSensorPresent(0))
        T_ETHERNET_vAddNetSource(name, model, 0, 0, smac, TEMP_SOURCE, FALSE);
    else
        T_ETHERNET_vDeleteNetSource(smac, 0, TEMP_SOURCE);
    if (T_TEMP_bIsSensorPresent(1)) {
        T_ETHERNET_vAddNetSource(name, model, 1, 0, smac | 0x01000000, TEMP_SOURCE, FALSE);
    } else {
        NetDialogLock lock;
        grey_own(TEMP_SOURCE, 1);
    }
}

void T_ETHERNET_vSetupNetworkMenus(void) {
    if (!eth_link_found()) {
        T_ETHERNET_vRegisterNetworkMenus(FALSE);
        return;
    }
    NetDialogLock lock;
    T_ETHERNET_vSetupLocalSonarSources();
    T_ETHERNET_vSetupLocalTempSources();
    T_ETHERNET_vSetupLocalGPSSources();
    for (U8 tab = 0; tab <= ETH_GPS_TAB; ++tab) {
        EthTabMenuCtrl* t = eth_tab(tab);
        bool v1 = false, v2 = false;
        const U32 saved = db_valid_u32(t->fcid, kNone, &v1);
        const U32 info = db_valid_u32(t->info, kNone, &v2);
        if (v1 && v2 && saved != kNone && info != kNone) {
            if ((info & 0xFF) != t->typeData) {
                log_me("Wrong source at tab - %d Source Type - %d\n", tab, info & 0xFF);
                continue;
            }
            char name[13];
            T_ETHERNET_vGetUnitName(name, t->namePrefix);
            T_ETHERNET_vAddNetSource(name, info >> 24, (info >> 16) & 0xFF, (info >> 8) & 0xFF,
                                     saved, static_cast<NET_SOURCE_TYPE>(info & 0xFF), TRUE);
            if (NETSOURCE_ITEM* p = find_in(tab, saved, (info >> 16) & 0xFF))
                T_ETHERNET_bSelectNetSource(tab, p, FALSE);
            else
                log_me("[%d]%s: item %X not found\n", __LINE__, "T_ETHERNET_vSetupNetworkMenus",
                       saved);
        } else if (tab == ETH_GPS_TAB) {
            T_ETHERNET_bSetDefaultLocalSource(GPS_SOURCE, 0);
        }
    }
    T_ETHERNET_vRegisterNetworkMenus(TRUE);
}

void T_ETHERNET_vRestoreSavedSonarSource(U32* pu32ELPM) {
    U32 mask = 0;
    for (U8 tab = 0; tab < 3; ++tab) {
        if (tab == 2) {
            log_me("[%d]%s: KV model, skip FV tab", __LINE__,
                   "T_ETHERNET_vRestoreSavedSonarSource");
            continue;
        }
        const EthTabMenuCtrl* t = eth_tab(tab);
        bool v1 = false, v2 = false;
        const U32 saved = db_valid_u32(t->fcid, kNone, &v1);
        const U32 info = db_valid_u32(t->info, kNone, &v2);
        bool local = false;
        if (v1 && v2 && saved != kNone && info != kNone) {
            NetDialogLock lock;
            const NETSOURCE_ITEM* p =
                (info & 0xFF) == t->typeData ? find_in(tab, saved, (info >> 16) & 0xFF) : nullptr;
            local = p != nullptr && (p->id & 0xFFFFFF) == (db_valid_u32(kSMAC, kNone) & 0xFFFFFF);
        } else {
            local = T_STARTUP_bIsSonarTransducerDetected();
        }
        if (local && T_N_PING_vSwitchToLocalSonar(static_cast<U16>(t->typeData)))
            mask = db_valid_u32(kELPM, 0) | kind_bit(t->typeData);
    }
    if (pu32ELPM != nullptr) *pu32ELPM = mask;
}

// Settings changes the Ethernet task passes on: this unit's own sources
// follow their sensors and receivers.
void eth_sources_new_data(FOURCHARID key) {
    if (!eth_link_found()) return;
    switch (key) {
    case FCID("IFTS"):
    case FCID("IFTA"): {
        T_ETHERNET_vSetupLocalTempSources();
        const U32 tabs = db_valid_u32(FCID("ITMC"), 0);
        for (U8 tab = 4; tab < 4 + tabs && tab < 8; ++tab)
            if (db_valid_u32(eth_tab(tab)->fcid, kNone) == kNone) T_ETHERNET_vSetDefaultTemp(tab);
        return;
    }
    case FCID("ITXD"):
    case FCID("SSEN"):
        T_ETHERNET_vSetupLocalSonarSources();
        return;
    case FCID("SLNG"):
        T_ETHERNET_vUpdateDisplayStrings();
        return;
    case FCID("GPSE"):
    case FCID("GPSI"):
        T_ETHERNET_vSetupLocalGPSSources();
        if (db_valid_u32(FCID("SNGP"), kNone) == kNone)
            T_ETHERNET_bSetDefaultLocalSource(GPS_SOURCE, 0);
        return;
    default:
        return;
    }
}
