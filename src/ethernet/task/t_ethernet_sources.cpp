// Network source lists: adding and merging announced sources, greying lost
// ones, the queries, and what the task loop hands them. The lists are fed by
// the discovery client, the local set-up and the broadcast receiver.
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/log_limit.h"
#include "ethernet/task/t_ethbcast.h"
#include "ethernet/task/t_ethernet_internal.h"
#include "ethernet/task/t_ethernet_sources.h"
#include "ethernet/task/t_slp_client.h"
#include "core/runtime/u_convert.h"
#include "n2k/u_nmea_adaptor.h"
#include "nmea/sentences/nmea_sentences.h"
#include "nmea/task/t_nmea.h"
#include "sonar/client/s_transducer.h"
#include "sonar/client/t_n_network.h"
#include "sonar/tasks/t_n_ping.h"
#include "ui/framework/t_startup.h"
#include "lang/network.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr EthTabMenuCtrl kTabDefaults[ETH_SOURCE_TABS] = {
    {FCID("SN2D"), FCID("S0NS"), SONAR_SOURCE_NAME_2D, SONAR_SOURCE_2D, 0xFFFFFFFF, nullptr, FALSE},
    {FCID("SNKV"), FCID("S1NS"), SONAR_SOURCE_NAME_KV, SONAR_SOURCE_KV, 0xFFFFFFFF, nullptr, FALSE},
    {FCID("SNFV"), FCID("S2NS"), SONAR_SOURCE_NAME_FV, SONAR_SOURCE_FV, 0xFFFFFFFF, nullptr, FALSE},
    {FCID("S360"), FCID("S3NS"), SONAR_SOURCE_NAME_360, SONAR_SOURCE_360, 0xFFFFFFFF, nullptr,
     FALSE},
    {FCID("SNT1"), FCID("ST1D"), TEMP1_SOURCE_NAME, TEMP_SOURCE, 0xFFFFFFFF, nullptr, FALSE},
    {FCID("SNT2"), FCID("ST2D"), TEMP2_SOURCE_NAME, TEMP_SOURCE, 0xFFFFFFFF, nullptr, FALSE},
    {FCID("SNT3"), FCID("ST3D"), TEMP3_SOURCE_NAME, TEMP_SOURCE, 0xFFFFFFFF, nullptr, FALSE},
    {FCID("SNT4"), FCID("ST4D"), TEMP4_SOURCE_NAME, TEMP_SOURCE, 0xFFFFFFFF, nullptr, FALSE},
    {FCID("SNGP"), FCID("SDNG"), GPS_SOURCE_NAME, GPS_SOURCE, 0xFFFFFFFF, nullptr, FALSE},
    {0, 0, THIS_UNIT_NAME, STATUS_SOURCE, 0xFFFFFFFF, nullptr, TRUE},
};

NetSourceMenu s_sourceLists[ETH_SOURCE_TABS];
EthTabMenuCtrl s_tabs[ETH_SOURCE_TABS] = {
    kTabDefaults[0], kTabDefaults[1], kTabDefaults[2], kTabDefaults[3], kTabDefaults[4],
    kTabDefaults[5], kTabDefaults[6], kTabDefaults[7], kTabDefaults[8], kTabDefaults[9]};
U8 s_activeTab = ETH_STATUS_TAB;
S8 s_numTempTabs = 0;

constexpr U32 kIdMask = 0xFFFFFF;
constexpr FOURCHARID kSMAC = FCID("SMAC");

U32 own_id() {
    bool valid = false;
    const U32 smac = db_valid_u32(FCID("SMAC"), 0, &valid);
    return valid ? smac & 0xFFFFFF : 0xFFFFFFFF;
}

bool ids_match(U32 a, U32 b) {
    return (a & kIdMask) == (b & kIdMask);
}
bool is_sonar(U32 kind) {
    return kind <= SONAR_SOURCE_360;
}

// Copies at most n characters and always terminates (dst holds n + 1).
void copy_text(char* dst, const char* src, size_t n) {
    size_t i = 0;
    for (; src != nullptr && i < n && src[i] != '\0'; ++i)
        dst[i] = src[i];
    dst[i] = '\0';
}

// The kind-dependent texts of the third and fourth columns, in the current
// language.
void column_texts(NETSOURCE_ITEM* item) {
    const int lang = nCurrentLanguage;
    item->col3Str[0] = item->col4Str[0] = '\0';
    switch (item->eType) {
    case SONAR_SOURCE_2D:
    case SONAR_SOURCE_KV:
    case SONAR_SOURCE_FV:
    case SONAR_SOURCE_360: {
        const U8 transducer = static_cast<U8>(item->eCol3Val);
        if (const LANG_TEXT* name = S_TRANSDUCER_pasGetTransducerName(transducer))
            copy_text(item->col3Str, (*name)[lang], 20);
        const U8* freq =
            S_TRANSDUCER_pbyteGetFrequencyString(transducer, static_cast<U8>(item->eType));
        copy_text(item->col4Str,
                  item->eCol4Val != 0 && freq != nullptr ? reinterpret_cast<const char*>(freq)
                                                         : lang::Source_None[lang],
                  20);
        return;
    }
    case TEMP_SOURCE:
        copy_text(item->col3Str,
                  item->eCol3Val == 0 ? lang::Source_Transducer[lang]
                                      : lang::Source_Aux_Temperature[lang],
                  20);
        return;
    case GPS_SOURCE:
        copy_text(item->col3Str,
                  item->eCol3Val == 1 ? lang::Source_Int[lang] : lang::Source_Ext[lang], 20);
        copy_text(item->col4Str,
                  (*T_NMEA_pFixTypeFromEnum(static_cast<GPSFixType>(item->eCol4Val)))[lang], 20);
        return;
    default:
        return;
    }
}

NETSOURCE_ITEM* new_item(const char* name, U32 model, U32 col3, U32 col4, U32 id,
                         NET_SOURCE_TYPE eType, BOOLEAN bSaved) {
    auto* item = static_cast<NETSOURCE_ITEM*>(H_MEMORY_pvMalloc(sizeof(NETSOURCE_ITEM)));
    std::memset(item, 0, sizeof *item);
    bool smacValid = false;
    const U32 smac = db_valid_u32(kSMAC, 0, &smacValid);
    if (smacValid && id == smac) {
        char own[13];
        T_ETHERNET_vGetUnitName(own, THIS_UNIT_NAME);
        copy_text(item->sourceName, own, 12);
    } else {
        copy_text(item->sourceName, name, 12);
    }
    item->bGrayed = bSaved;
    item->eModel = model > 70 ? ETH_MODEL_UNKNOWN : model;
    copy_text(item->modelStr, T_ETHERNET_vGetModelFromEnum(item->eModel), 20);
    item->eCol3Val = col3;
    item->eCol4Val = col4;
    item->eType = eType;
    item->id = id;
    column_texts(item);
    return item;
}

constexpr size_t kNmea2kText = 64;
U8 s_u8Nmea2kGpsCount = 0; // NMEA 2000 GPS entries added since start

// A gateway's source text is a leading line, the unit's name and the
// instance text (its serial number first), separated by line feeds. A text
// with a line feed missing, or not ended within its 64 bytes, is refused.
bool T_ETHERNET_bDivideSourceInfo(const char* text, char* unitName13, char* instance13) {
    const size_t len = strnlen(text, kNmea2kText);
    const char* end = text + len;
    const char* first = len < kNmea2kText ? std::find(text, end, '\n') : end;
    const char* second = first != end ? std::find(first + 1, end, '\n') : end;
    if (second == end) return false;
    copy_text(unitName13, first + 1, std::min<size_t>(12, static_cast<size_t>(second - first - 1)));
    copy_text(instance13, second + 1, 12);
    return true;
}

// The serial number at the start of an instance text; one too large for 32
// bits is taken as the largest (it only orders the receivers).
U32 leading_serial(const char* text) {
    U64 n = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        n = std::min<U64>(n * 10 + static_cast<U64>(*text - '0'), 0xFFFFFFFFu);
    return static_cast<U32>(n);
}

// The entry of a gateway's GPS, or none when its text is refused. The
// broadcast receiver learns of the receiver here; *pSaved tells whether it
// is the one chosen before.
NETSOURCE_ITEM* T_ETHERNET_pCreateNMEA2kGPSSource(const char* name, U32 col3Val, U32 col4Val,
                                                  NET_SOURCE_TYPE eType, bool* pSaved) {
    *pSaved = false;
    char unitName[13], instance[13];
    if (name == nullptr || !T_ETHERNET_bDivideSourceInfo(name, unitName, instance)) {
        // The names come from the network, from any host.
        static LOG_LIMIT s_wrongLog = {"Wrong source", 0, 0, 0};
        log_limited(&s_wrongLog, "Wrong source: %d,%d,%d\n", col3Val, col4Val, eType);
        return nullptr;
    }
    auto* item = static_cast<NETSOURCE_ITEM*>(H_MEMORY_pvMalloc(sizeof(NETSOURCE_ITEM)));
    std::memset(item, 0, sizeof *item);
    copy_text(item->modelStr, unitName, 12);
    copy_text(item->sourceName, instance, 12);
    std::memcpy(item->nmea2kSourceInfo, name, strnlen(name, kNmea2kText));
    copy_text(item->col3Str, "NMEA2K", 20);
    copy_text(item->col4Str, lang::Column_Fix[nCurrentLanguage], 20);
    item->eType = eType;
    item->eCol4Val = col4Val;
    item->eCol3Val = ETH_MODEL_NMEA2K;
    item->eModel = ETH_MODEL_NMEA2K;
    T_ETHBCAST_vAddGPSinfo(item->nmea2kSourceInfo, leading_serial(item->sourceName),
                           static_cast<U8>(col4Val));
    *pSaved = eth_nmea2k_gps_saved(item->nmea2kSourceInfo);
    item->bSelected = *pSaved ? TRUE : FALSE;
    return item;
}

ETH_ITEM_MATCH match_records(const NETSOURCE_ITEM* n, const NETSOURCE_ITEM* e) {
    if (!ids_match(n->id, e->id)) return ETH_DIFFERENT;
    const bool sameCol3 = n->eCol3Val == e->eCol3Val;
    const bool otherTransducer = is_sonar(n->eType) && n->eType == e->eType && !sameCol3;
    if (!sameCol3 && !otherTransducer) return ETH_DIFFERENT;
    // The fourth column's text follows from its value, so the values are
    // compared for every kind.
    if (sameCol3 && std::strncmp(n->sourceName, e->sourceName, 13) == 0 &&
        n->eCol4Val == e->eCol4Val)
        return ETH_DUPLICATE;
    return ETH_REPLACEMENT;
}

// Name order; equal names put the larger third-column value first.
void insert_sorted(NetSourceMenu& list, NETSOURCE_ITEM* n) {
    auto before = [&](NETSOURCE_ITEM* at) {
        n->pNextItem = at;
        n->pPrevItem = at->pPrevItem;
        if (at->pPrevItem != nullptr)
            at->pPrevItem->pNextItem = n;
        else
            list.pHeadItem = n;
        at->pPrevItem = n;
    };
    NETSOURCE_ITEM* head = list.pHeadItem;
    if (head == nullptr) {
        list.pHeadItem = list.pTailItem = n;
        return;
    }
    const int c = std::strncmp(n->sourceName, head->sourceName, 13);
    if (c < 0 || (c == 0 && head->eCol3Val < n->eCol3Val)) {
        before(head);
        return;
    }
    NETSOURCE_ITEM* at = head;
    while (at->pNextItem != nullptr &&
           std::strncmp(at->pNextItem->sourceName, n->sourceName, 13) < 0)
        at = at->pNextItem;
    if (at != head && std::strncmp(at->sourceName, n->sourceName, 13) == 0 &&
        at->eCol3Val < n->eCol3Val) {
        before(at);
        return;
    }
    n->pPrevItem = at;
    n->pNextItem = at->pNextItem;
    if (at->pNextItem != nullptr)
        at->pNextItem->pPrevItem = n;
    else
        list.pTailItem = n;
    at->pNextItem = n;
}

U32 count(U8 tab) {
    U32 n = 0;
    for (NETSOURCE_ITEM* p = s_sourceLists[tab].pHeadItem; p != nullptr; p = p->pNextItem)
        ++n;
    return n;
}

bool stored_choice(U8 tab) {
    bool v1 = false, v2 = false;
    const U32 a = db_valid_u32(s_tabs[tab].fcid, 0xFFFFFFFF, &v1);
    const U32 b = db_valid_u32(s_tabs[tab].info, 0xFFFFFFFF, &v2);
    return v1 && v2 && a != 0xFFFFFFFF && b != 0xFFFFFFFF;
}

void update_temp_count() {
    U32 wanted = count(4);
    for (U8 k = 0; k < 4; ++k)
        if (stored_choice(static_cast<U8>(4 + k)) && wanted < k + 1U) wanted = k + 1U;
    if (wanted > 4) wanted = 4;
    if (static_cast<U32>(s_numTempTabs) < wanted) s_numTempTabs = static_cast<S8>(wanted);
    for (S8 k = 0; k < s_numTempTabs; ++k) {
        const U8 tab = static_cast<U8>(4 + k);
        if (!s_tabs[tab].bActive && !stored_choice(tab)) T_ETHERNET_vSetDefaultTemp(tab);
        s_tabs[tab].bActive = TRUE;
    }
    H_DATABASE_bUpdateValueU32(FCID("ITMC"), static_cast<U32>(s_numTempTabs), P_NORMAL);
}

void set_tab(U8 tab, bool active) {
    s_tabs[tab].bActive = active ? TRUE : FALSE;
    if (!active && s_activeTab == tab) s_activeTab = ETH_STATUS_TAB;
}

} // namespace

const char* T_ETHERNET_vGetModelFromEnum(U32 model) {
    // Model numbers name the unit families on the network; the numbers this
    // program announces have their own texts, the rest a plain number.
    static char texts[71][12];
    if (model > 70) return "Unknown";
    if (texts[model][0] == '\0')
        std::snprintf(texts[model], sizeof texts[model], "Model %u", model);
    return texts[model];
}

namespace {
bool listed_nmea2k_gps(const NetSourceMenu& list, const char* name) {
    if (name == nullptr) return false;
    const size_t len = strnlen(name, kNmea2kText);
    for (const NETSOURCE_ITEM* e = list.pHeadItem; e != nullptr; e = e->pNextItem)
        if (e->eModel == ETH_MODEL_NMEA2K && strnlen(e->nmea2kSourceInfo, kNmea2kText) == len &&
            std::memcmp(e->nmea2kSourceInfo, name, len) == 0)
            return true;
    return false;
}
} // namespace

void T_ETHERNET_vAddNetSource(const char* name, U32 modelName, U32 col3Val, U32 col4Val,
                              U32 u32UniqueID, NET_SOURCE_TYPE eType, BOOLEAN bSaved) {
    log_me("T_ETHERNET_vAddNetSource: %.12s model %u col3 %u col4 %u id 0x%x type %u saved %d\n",
           name != nullptr ? name : "", modelName, col3Val, col4Val, u32UniqueID, eType, bSaved);
    if (eType >= STATUS_SOURCE) return;
    const bool nmea2k = modelName == ETH_MODEL_NMEA2K;
    // A gateway's GPS whose data item is unknown (a stored placeholder) is
    // not listed: it is listed when the gateway reports it.
    if (nmea2k && col3Val == 0) return;
    NetDialogLock lock;
    bool added = false, nmea2kSaved = false;
    NETSOURCE_ITEM* pAdded = nullptr;
    for (U8 tab = 0; tab < ETH_GPS_TAB + 1; ++tab) {
        if (s_tabs[tab].typeData != eType) continue;
        U32 id = u32UniqueID;
        if (eType == TEMP_SOURCE) id = (id & 0x3FFFFFFF) | (static_cast<U32>(tab % 4) << 30);
        // A gateway's GPS is listed once, however often the lists are told.
        if (nmea2k && listed_nmea2k_gps(s_sourceLists[tab], name)) continue;
        NETSOURCE_ITEM* n =
            nmea2k ? T_ETHERNET_pCreateNMEA2kGPSSource(name, col3Val, col4Val, eType, &nmea2kSaved)
                   : new_item(name, modelName, col3Val, col4Val, id, eType, bSaved);
        if (n == nullptr) return;
        NetSourceMenu& list = s_sourceLists[tab];
        ETH_ITEM_MATCH m = ETH_DIFFERENT;
        NETSOURCE_ITEM* e = nmea2k ? nullptr : list.pHeadItem;
        for (; e != nullptr; e = e->pNextItem)
            if ((m = match_records(n, e)) != ETH_DIFFERENT) break;
        if (m == ETH_DIFFERENT) {
            ++list.numMenuItems;
            if (nmea2k) n->id = 0xFF00 + s_u8Nmea2kGpsCount++;
            insert_sorted(list, n);
            if (!added) pAdded = n;
            added = true;
            continue;
        }
        bool appeared = true;
        if (m == ETH_REPLACEMENT) {
            n->pNextItem = e->pNextItem;
            n->pPrevItem = e->pPrevItem;
            n->bSelected = e->bSelected;
            const bool cameBack = !n->bGrayed && e->bGrayed;
            *e = *n;
            if (cameBack) e->bGrayed = FALSE;
            if (e->bSelected && !e->bGrayed) T_ETHERNET_vSaveNetSource(tab);
        } else if (!n->bGrayed && e->bGrayed) {
            e->bGrayed = FALSE;
            if (e->bSelected && eType <= SONAR_SOURCE_FV && !ids_match(e->id, own_id())) {
                // The stream of the chosen unit is back: the sonar returns to it.
                T_N_PING_vSwitchToNetworkSonar(static_cast<U16>(s_tabs[tab].typeData), e->eCol3Val,
                                               e->id);
                appeared = false;
            }
        }
        H_MEMORY_vFree(n);
        if (e->bSelected && !e->bGrayed) eth_dialog_clear(tab);
        if (appeared) eth_source_appeared(eType);
    }
    if (added && nmea2kSaved) eth_choose_nmea2k_gps(pAdded);
    if (added) {
        bool valid = false;
        const U32 ssfb = db_valid_u32(FCID("SSFB"), 0, &valid);
        const U32 bit = eType == GPS_SOURCE ? 0x10 : is_sonar(eType) ? 1U << eType : 0;
        if (valid && (ssfb & bit) != 0) {
            T_ETHERNET_vHandleNetworkSource(pAdded);
            H_DATABASE_bUpdateValueU32(FCID("SSFB"), ssfb & ~bit, P_NORMAL);
        }
        if (is_sonar(eType) && !T_STARTUP_bIsSonarTransducerDetected()) {
            for (U8 t = 0; t < 4; ++t)
                for (NETSOURCE_ITEM* p = s_sourceLists[t].pHeadItem; p != nullptr; p = p->pNextItem)
                    if (p->eType == eType && own_id() != 0xFFFFFFFF && ids_match(p->id, own_id()))
                        p->bGrayed = TRUE;
        }
        if (eType != TEMP_SOURCE) eth_source_appeared(eType);
    }
    if (added && eType == TEMP_SOURCE) update_temp_count();
    T_ETHERNET_vUpdateNetworkSourceTabs(eType);
}

void T_ETHERNET_vDeleteNetSource(U32 uniqueId, U32 intExt, U32 eType) {
    NetDialogLock lock;
    for (U8 tab = 0; tab < ETH_GPS_TAB + 1; ++tab) {
        if (s_tabs[tab].typeData != eType) continue;
        for (NETSOURCE_ITEM* p = s_sourceLists[tab].pHeadItem; p != nullptr; p = p->pNextItem)
            if (ids_match(p->id, uniqueId) && p->eCol3Val == intExt && p->eType == eType)
                p->bGrayed = TRUE;
    }
    if (eType < STATUS_SOURCE)
        T_ETHERNET_vUpdateNetworkSourceTabs(static_cast<NET_SOURCE_TYPE>(eType));
}

void T_ETHERNET_vNetsourceConnected(U32 u32fcid, U32 u32Mac) {
    S32 tab = -1;
    for (U8 t = 0; t < ETH_GPS_TAB + 1; ++t)
        if (s_tabs[t].fcid == u32fcid) tab = t;
    if (tab < 0) return;
    U32 id = u32Mac;
    if (u32Mac == 0xFFFFFFFF) id = db_valid_u32(kSMAC, 0xFFFFFFFF);
    // The discovery client calls this from its own thread while the Ethernet
    // task may be inserting into the same list: walk it under the lock.
    NetDialogLock lock;
    for (NETSOURCE_ITEM* p = s_sourceLists[tab].pHeadItem; p != nullptr; p = p->pNextItem)
        if (p->bGrayed && ids_match(p->id, id)) p->bGrayed = FALSE;
}

NETSOURCE_ITEM* T_ETHERNET_psFindItem(U8 u8Index, U32 u32Id, U32 eCol3Val) {
    if (u8Index > ETH_GPS_TAB) return nullptr;
    NetDialogLock lock;
    log_me("T_ETHERNET_psFindItem: tab %u id 0x%x col3 %u\n", u8Index, u32Id, eCol3Val);
    for (NETSOURCE_ITEM* p = s_sourceLists[u8Index].pHeadItem; p != nullptr; p = p->pNextItem)
        if (ids_match(p->id, u32Id) && (is_sonar(p->eType) || p->eCol3Val == eCol3Val)) return p;
    return nullptr;
}

void T_ETHERNET_vRemoveAllNetSources(void) {
    NetDialogLock lock;
    for (U8 tab = 0; tab < ETH_GPS_TAB + 1; ++tab) {
        NETSOURCE_ITEM* p = s_sourceLists[tab].pHeadItem;
        while (p != nullptr) {
            NETSOURCE_ITEM* next = p->pNextItem;
            H_MEMORY_vFree(p);
            p = next;
        }
        s_sourceLists[tab] = NetSourceMenu{};
        s_tabs[tab].u32SelectedValue = 0xFFFFFFFF;
        s_tabs[tab].pSavedItem = nullptr;
    }
    s_numTempTabs = 0;
}

void T_ETHERNET_vUpdateNetworkSourceTabs(NET_SOURCE_TYPE eType) {
    NetDialogLock lock;
    const U8 tab = eType == GPS_SOURCE ? ETH_GPS_TAB : static_cast<U8>(eType);
    if (tab > ETH_GPS_TAB) return;
    U32 n = count(tab);
    if (n > 4) n = 4;
    log_me("T_ETHERNET_vUpdateNetworkSourceTabs: type %u count %u\n", eType, n);
    switch (eType) {
    case SONAR_SOURCE_2D:
    case SONAR_SOURCE_KV:
    case GPS_SOURCE:
        set_tab(tab, n > 0);
        break;
    case TEMP_SOURCE:
        for (U8 t = 5; t < 8; ++t)
            set_tab(t, false);
        if (n == 0) set_tab(4, false);
        for (U8 t = 4; t < 4 + n; ++t)
            s_tabs[t].bActive = TRUE;
        if (s_activeTab >= 4 && s_activeTab < 8 && s_activeTab > 3 + n)
            s_activeTab = ETH_STATUS_TAB;
        break;
    default:
        break;
    }
}

U32 eth_sources_snapshot(U8 tab, NETSOURCE_ITEM* out, U32 max) {
    if (tab > ETH_GPS_TAB) return 0;
    NetDialogLock lock;
    U32 n = 0;
    for (NETSOURCE_ITEM* p = s_sourceLists[tab].pHeadItem; p != nullptr && n < max;
         p = p->pNextItem) {
        out[n] = *p;
        out[n].pNextItem = out[n].pPrevItem = nullptr;
        ++n;
    }
    return n;
}

bool eth_sources_tab_active(U8 tab) {
    NetDialogLock lock;
    return tab < ETH_SOURCE_TABS && s_tabs[tab].bActive;
}

void eth_sources_defaults(BOOLEAN bForce) {
    NetDialogLock lock;
    for (U8 t = 0; t < ETH_SOURCE_TABS; ++t)
        s_tabs[t] = kTabDefaults[t];
    s_activeTab = ETH_STATUS_TAB;
    eth_menus_defaults();
    T_ETHERNET_vRemoveEthMenus();
    T_ETHERNET_vRemoveAllNetSources();
    if (!bForce) return;
    // A factory reset forgets every choice.
    for (U8 t = 0; t <= ETH_GPS_TAB; ++t) {
        H_DATABASE_bUpdateValueU32(s_tabs[t].fcid, 0xFFFFFFFF, P_NORMAL);
        H_DATABASE_bUpdateValueU32(s_tabs[t].info, 0xFFFFFFFF, P_NORMAL);
    }
    // The position source goes back to automatic here, and not in the NMEA
    // task's own reset: this task then chooses a network GPS afresh, and the
    // NMEA task, busy with its receiver, can take the reset seconds later
    // and would put that choice back to automatic.
    H_DATABASE_bUpdateValueU32(FCID("SGPP"), ID_AUTO_SELECT, P_NORMAL);
}

void T_ETHERNET_vUpdateDisplayStrings(void) {
    NetDialogLock lock;
    for (U8 tab = 0; tab <= ETH_GPS_TAB; ++tab)
        for (NETSOURCE_ITEM* p = s_sourceLists[tab].pHeadItem; p != nullptr; p = p->pNextItem)
            if (p->eModel != ETH_MODEL_NMEA2K) column_texts(p);
}

EthTabMenuCtrl* eth_tab(U8 tab) {
    return tab < ETH_SOURCE_TABS ? &s_tabs[tab] : nullptr;
}
NETSOURCE_ITEM* eth_list_head(U8 tab) {
    return tab <= ETH_GPS_TAB ? s_sourceLists[tab].pHeadItem : nullptr;
}
U8 eth_active_tab() {
    return s_activeTab;
}
void eth_set_active_tab(U8 tab) {
    if (tab < ETH_SOURCE_TABS) s_activeTab = tab;
}

void T_ETHERNET_vHandleNMEA2kNetSourceStatus(BOOLEAN bConnected, U8 u8col4) {
    static BOOLEAN s_bConnected = FALSE;
    if (bConnected == s_bConnected) return;
    s_bConnected = bConnected;
    for (NETSOURCE_ITEM* p = s_sourceLists[ETH_GPS_TAB].pHeadItem; p != nullptr; p = p->pNextItem) {
        if (p->eModel != ETH_MODEL_NMEA2K || (u8col4 != 255 && p->eCol4Val != u8col4)) continue;
        p->bGrayed = bConnected ? FALSE : TRUE;
        if (!p->bSelected) continue;
        if (bConnected)
            U_NMEA_Adaptor_vUnregisterToNMEA2kView(NMEA0183_GPS_DEVICE);
        else
            U_NMEA_Adaptor_vRegisterToNMEA2kView(NMEA0183_GPS_DEVICE, EXTERNAL_NMEA0183_DEVICE);
    }
}
