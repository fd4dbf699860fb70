// Chart card set-up and the device scan.
#include "chart/views/t_chart_setup.h"

#include "chart/pool/t_chart_gridwise.h"
#include "chart/pool/t_chart_pool.h"
#include "chart/pool/u_chart_generic.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/ls_fs.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_file.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kChartFolder = "DIZEVUZO/CHARTS/";
constexpr S32 kMapX = 1024;
constexpr S32 kMapY = 768;
// A set-up whose reads keep failing on a card that stays (a damaged file,
// not a pulled card) stops starting over and leaves the failing chart out.
constexpr int kMaxRestarts = 3;

struct LANGUAGE_ROW {
    const char* chart;
    SINT port;
};
// By user-interface language index; any other index reads as English.
constexpr LANGUAGE_ROW kLanguages[] = {
    {"EN", 1}, {"DA", 1}, {"NL", 1}, {"FI", 1}, {"FR", 3}, {"DE", 4}, {"EL", 1}, {"HU", 1},
    {"IT", 2}, {"NO", 1}, {"PL", 1}, {"PT", 1}, {"ES", 5}, {"SV", 1}, {"CS", 1},
};

CHART_DEVICE_TYPE s_aChartDeviceType[2];
char cFirstChartName[2][9];

struct DIR_ENTRY {
    std::string name;
    bool folder;
    U32 size;
};

// A folder's entries, sorted by name so that a card is read the same way
// every time whatever order the host's file system lists it in.
std::vector<DIR_ENTRY> list_folder(const std::string& folder) {
    std::vector<DIR_ENTRY> out;
    KORVID_DIR* d = FS_OpenDir(folder.c_str());
    if (!d) return out;
    while (KORVID_DIRENT* e = FS_ReadDir(d)) {
        char name[256];
        FS_DirEnt2Name(e, name);
        U8 attr = 0;
        FS_DirEnt2Attr(e, &attr);
        out.push_back(DIR_ENTRY{name, (attr & 0x10) != 0, FS_DirEnt2Size(e)});
    }
    FS_CloseDir(d);
    std::sort(out.begin(), out.end(),
              [](const DIR_ENTRY& a, const DIR_ENTRY& b) { return a.name < b.name; });
    return out;
}

// The name before the first '.', at most 8 characters, upper-cased.
void chart_name_of(const std::string& file, char* out) {
    size_t n = 0;
    while (n < 8 && n < file.size() && file[n] != '.') {
        out[n] = static_cast<char>(toupper(static_cast<unsigned char>(file[n])));
        ++n;
    }
    out[n] = '\0';
}

void publish_name(U32 slot) {
    const FOURCHARID key = slot == 0 ? FCID("CCHA") : FCID("CCH1");
    void* name = cFirstChartName[slot][0] ? cFirstChartName[slot] : nullptr;
    H_DATABASE_bUpdateEverythingVoidPointer(key, name, P_NORMAL, D_POINTER, nullptr, DB_NO_TIMEOUT);
}

// Loads the map directory of an open file into borrowed memory; FALSE when
// the file has none or a read of it failed.
bool load_map_directory(SINT chartId, MAPDIRECTORY2** ppDirectory) {
    return chart_recover(false, [&]() -> bool {
        MutexHold library(RES_CHART_MMC);
        const CHARTCONFIG2 config{chartId};
        SINT count = 0;
        if (ch2_GetMapDirectoryCount(&config, &count) != GP_OK || count < 0) return false;
        auto* dir = static_cast<MAPDIRECTORY2*>(T_CHART_pvMalloc(sizeof(MAPDIRECTORY2)));
        dir->sMapHeader = static_cast<MAPHEADER2*>(
            T_CHART_pvMalloc(static_cast<U32>(count) * sizeof(MAPHEADER2)));
        dir->iMaxMaps = count;
        ch2_ClearMapDirectory(dir);
        if (gp_is_error(ch2_LoadMapDirectory(&config, dir, nullptr))) return false;
        *ppDirectory = dir;
        return true;
    });
}

// Opens one file of a card's chart folder into the list; FALSE when the
// list entry was not taken.
bool take_card_file(U32 slot, const std::string& file, CHART_LIST_ENTRY* list, MAPDIRECTORY2** dirs,
                    S32 k, U32* pCounted) {
    const CHART_FILETYPE type = T_CHART_READB_eGetChartFileType(file.c_str());
    if (type == CHART_FILETYPE_UNKNOWN) return false;
    const bool nv3 = U_FILE_bCheckExtension(file.c_str(), "NV3") != FALSE;
    // The card is a chart card by its files' names, before any is opened:
    // one that cannot be opened (a full file table, a damaged file) still
    // leaves the card offered in Chart Select under its name.
    if (type == CHART_FILETYPE_NV2) {
        if (nv3)
            s_aChartDeviceType[slot].bFishNChip = TRUE;
        else
            s_aChartDeviceType[slot].bChart = TRUE;
        if (cFirstChartName[slot][0] == '\0') chart_name_of(file, cFirstChartName[slot]);
    }
    publish_name(slot);
    const std::string unitPath =
        std::string("/mnt/mmc") + static_cast<char>('0' + slot) + "/" + kChartFolder + file;
    const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, unitPath.c_str(), type);
    const bool directory = type != CHART_FILETYPE_BP2 && type != CHART_FILETYPE_AP;
    if (id == U_CHART_CACHE_NO_CHART && directory) return false;
    CHART_LIST_ENTRY& e = list[k];
    e.iChartId = id == U_CHART_CACHE_NO_CHART ? -1 : static_cast<SINT>(id);
    if (type == CHART_FILETYPE_NV2)
        e.ucChartSelectFileType =
            nv3 ? (slot == 0 ? CHART_SELECT_BOTTOMFISHNCHIP : CHART_SELECT_TOPFISHNCHIP)
                : (slot == 0 ? CHART_SELECT_BOTTOMCHART : CHART_SELECT_TOPCHART);
    if (!directory) {
        e.bDeviceIsRemovable = TRUE;
        ++*pCounted;
        return true;
    }
    if (load_map_directory(e.iChartId, &dirs[k])) {
        e.bDeviceIsRemovable = TRUE;
        ++*pCounted;
    } else {
        e.iChartId = -1;
    }
    return true;
}

void scan_card(U32 slot, CHART_LIST_ENTRY* list, MAPDIRECTORY2** dirs, S32* pk) {
    if (U_CHART_GENERIC_bHasLakeData(slot, GRIDWISE_BASE)) {
        s_aChartDeviceType[slot].bChart = TRUE;
        const char* name = U_CHART_GENERIC_pcChartCardName(slot);
        H_DATABASE_bUpdateEverythingVoidPointer(slot == 0 ? FCID("CCHA") : FCID("CCH1"),
                                                const_cast<char*>(name), P_NORMAL, D_POINTER,
                                                nullptr, DB_NO_TIMEOUT);
        return;
    }
    char* device = U_FILE_psCreateDeviceName("mmc", static_cast<int>(slot));
    if (!device) return;
    const std::string root = device;
    H_MEMORY_vFree(device);
    for (const DIR_ENTRY& e : list_folder(root)) {
        if (!e.folder && e.size == 0) {
            chart_name_of(e.name, cFirstChartName[slot]);
            break;
        }
    }
    U32 counted = 0;
    for (const DIR_ENTRY& e : list_folder(root + kChartFolder)) {
        if (counted >= CHART_MAX_CARD_CHARTS || *pk >= static_cast<S32>(CHART_MAX_CHARTS)) break;
        if (e.folder) continue;
        if (take_card_file(slot, e.name, list, dirs, *pk, &counted)) ++*pk;
    }
}

void scan_internal(CHART_LIST_ENTRY* list, MAPDIRECTORY2** dirs, S32* pk) {
    char* device = U_FILE_psCreateDeviceName("mvn", 0);
    if (!device) return;
    const std::string folder = std::string(device) + kChartFolder;
    H_MEMORY_vFree(device);
    U32 loaded = 0;
    for (const char* name : s_NandChartConfig) {
        if (!name || !*name || loaded >= CHART_MAX_INTERNAL_CHARTS ||
            *pk >= static_cast<S32>(CHART_MAX_CHARTS))
            break;
        const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MOVINAND, (folder + name).c_str(),
                                                      CHART_FILETYPE_NV2);
        if (id == U_CHART_CACHE_NO_CHART) continue;
        CHART_LIST_ENTRY& e = list[*pk];
        e.iChartId = static_cast<SINT>(id);
        // A damaged file of the internal store is left out as a card's is.
        if (load_map_directory(e.iChartId, &dirs[*pk])) {
            e.ucChartSelectFileType = CHART_SELECT_INTERNAL;
            ++loaded;
        } else {
            e.iChartId = -1;
        }
        ++*pk;
    }
}

// Step 2 of the set-up: which lake or live-chart instance the panes use.
void open_per_base_path() {
    U32 slot = 0, row = GRIDWISE_BASE;
    U_CHART_GENERIC_vGetDeviceAndFolderPath(s_Gridwise.main.sBase_GridwisePath, &slot, &row);
    U_CHART_GENERIC_vChartCardOpen(slot, GRIDWISE_BASE, kMapX, kMapY);
}

void open_slot(U32 slot) {
    U_CHART_GENERIC_vChartCardOpen(slot, GRIDWISE_BASE, kMapX, kMapY);
}

void reset_both(U32 slot) {
    T_CHART_vResetGridwiseDB(slot, FALSE);
    T_CHART_vResetGridwiseDB(slot, TRUE);
}

void close_instance() {
    U_CHART_GENERIC_vChartCardClose();
    H_DATABASE_bUpdateValueU32(FCID("CCAO"), 0, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("CARO"), 0, P_NORMAL);
}

void choose_automatic() {
    const bool v0 = U_CHART_GENERIC_bHasLakeData(0, GRIDWISE_BASE) != FALSE;
    const bool v1 = U_CHART_GENERIC_bHasLakeData(1, GRIDWISE_BASE) != FALSE;
    const bool f0 = s_Gridwise.u32GridwiseDevice0TotalFolders != 0;
    const bool f1 = s_Gridwise.u32GridwiseDevice1TotalFolders != 0;
    const bool in0 = s_Gridwise.bSlotLeftInserted != FALSE;
    const bool in1 = s_Gridwise.bSlotRightInserted != FALSE;
    // The last rules of both chains: a card's own lake chart, else nothing.
    const auto single_or_close = [&] {
        if (v0) {
            open_slot(0);
            T_CHART_vResetGridwiseDB(0, FALSE);
        } else if (v1) {
            open_slot(1);
            T_CHART_vResetGridwiseDB(1, FALSE);
        } else {
            close_instance();
        }
    };
    if ((v0 && v1) || (f0 && v1)) {
        if ((f1 && v0) || (f0 && v1))
            open_per_base_path();
        else
            single_or_close();
    } else if (v0 && f1) {
        open_per_base_path();
    } else if (in0 && (f1 || v1)) {
        open_slot(1);
    } else if (in1 && (f0 || v0)) {
        open_slot(0);
    } else if (f0) {
        open_slot(0);
        reset_both(0);
    } else if (f1) {
        open_slot(1);
        reset_both(1);
    } else {
        single_or_close();
    }
}

void choose_instance(BOOLEAN bZipmenu) {
    U32 value = 0;
    if (bZipmenu) {
        if (!db_read_valid_u32(FCID("CACR"), &value)) value = 2;
        if (value <= 1)
            T_CHART_vLoadLeftOrRightCard(value, GRIDWISE_BASE, TRUE);
        else
            U_CHART_GENERIC_vChartCardClose();
        return;
    }
    if (!db_read_valid_u32(FCID("SCSL"), &value)) value = 0;
    if (value == CHART_SELECT_BOTTOMCHART)
        T_CHART_vLoadLeftOrRightCard(0, GRIDWISE_BASE, FALSE);
    else if (value == CHART_SELECT_TOPCHART)
        T_CHART_vLoadLeftOrRightCard(1, GRIDWISE_BASE, FALSE);
    else if (value != CHART_SELECT_AUTO)
        U_CHART_GENERIC_vChartCardClose();
    else
        choose_automatic();
}

// Runs one read step of the set-up; with guarded set, a failed read leaves
// that step's tables out instead of failing the whole set-up.
template <typename F> void step(bool guarded, F&& body) {
    if (guarded)
        chart_recover(std::forward<F>(body));
    else
        body();
}

// Step 6 for one list entry: texts, port services and best scales.
void setup_entry(S32 k, const char* language, SINT portLanguage, bool guarded) {
    const CHART_LIST_ENTRY& e = s_Charts.list[k];
    s_Charts.pBluePagesTable[k] = s_Charts.pBluePagesTable2[k] = nullptr;
    s_Charts.pResourceContext[k] = nullptr;
    s_Charts.pnBestChartScale[k] = nullptr;
    if (e.iChartId < 0) return;
    const SINT c = e.iChartId;
    step(guarded, [&] {
        MutexHold library(RES_CHART_MMC);
        auto* res = static_cast<RESOURCECONTEXT2*>(T_CHART_pvMalloc(sizeof(RESOURCECONTEXT2)));
        memset(res, 0, sizeof *res);
        res->iChartDeviceId = c;
        SINT languages = 0;
        if (ch2_LoadLanguageDirectory(c, res, &languages) == GP_OK) {
            if (ch2_SetLanguage("LL", res) != GP_OK && ch2_SetLanguage(language, res) != GP_OK)
                ch2_SetLanguage("EN", res);
            ch2_LoadTextResourceTable(res);
        }
        s_Charts.pResourceContext[k] = res;
    });
    if (U_CHART_CACHE_eGetChartFileType(static_cast<U32>(c)) == CHART_FILETYPE_NV2) {
        const auto table = [&](BPTABLE** slot, UCHAR kind, UINT32 address, SINT chartId) {
            step(guarded, [&] {
                MutexHold library(RES_CHART_MMC);
                auto* t = static_cast<BPTABLE*>(T_CHART_pvMalloc(sizeof(BPTABLE)));
                bp_ResetBPTable(t);
                bp_SetBluePagesStatus(t, kind, address);
                bp_ReadBPTableAddr(t, chartId);
                // A language the card lacks answers a soft code, not an error:
                // anything but success falls back to the card's first language.
                if (bp_SetLanguage(t, portLanguage) != BP_SUCCESS) bp_SetLanguage(t, 1);
                *slot = t;
            });
        };
        const S32 bp2 = U_CHART_CACHE_s32GetBP2ChartId(static_cast<U32>(c));
        if (bp2 != -1) table(&s_Charts.pBluePagesTable2[k], BP_KIND_BP2, 0, bp2);
        BLUEPAGESCONTEXT2 ports{};
        ULONG address = 0;
        bool section = false;
        step(guarded, [&] {
            MutexHold library(RES_CHART_MMC);
            section = ch2_LoadBluePagesDirectory(c, &ports) == GP_OK &&
                      ch2_GetBluePagesAddress(&ports, &address, 1) == GP_OK;
        });
        if (section) table(&s_Charts.pBluePagesTable[k], BP_KIND_SECTION, address, c);
    }
    if (const MAPDIRECTORY2* dir = s_Charts.pMapDirectory[k]) {
        const U32 maps = dir->iNumOfMaps > 0 ? static_cast<U32>(dir->iNumOfMaps) : 0;
        auto* best = static_cast<S32*>(T_CHART_pvMalloc(maps * sizeof(S32)));
        for (U32 j = 0; j < maps; ++j)
            best[j] = T_CHART_s32BestChartScale(&dir->sMapHeader[j]);
        s_Charts.pnBestChartScale[k] = best;
    }
    if (static_cast<U32>(c) < CHART_MAX_CHARTS) {
        s_Charts.bChartDeviceIsRemovable[c] = e.bDeviceIsRemovable ? TRUE : FALSE;
        s_Charts.eChartSelectFileType[c] = e.ucChartSelectFileType;
    }
}

} // namespace

CHART_TABLES s_Charts;

const char* const s_NandChartConfig[CHART_NAND_CONFIG_ROWS] = {
    "BASEMAP.NV2", "COAST01.NV2",
    "COAST02.NV2", "COAST03.NV2",
    "COAST04.NV2", "COAST05.NV2",
    "COAST06.NV2", "COAST07.NV2",
    "COAST08.NV2", "COAST09.NV2",
    "COAST10.NV2", "COAST11.NV2",
    "COAST12.NV2", "LAKES01.NV2",
    "LAKES02.NV2", "LAKES03.NV2",
    "LAKES04.NV2", "RIVERS1.NV2",
    "RIVERS2.NV2", "HARBOUR.NV2",
    "CONTOUR.NV2", "",
};

S32 T_CHART_s32BestChartScale(const MAPHEADER2* pHeader) {
    const double field = pHeader->fMinField * 0.00026993904776301513;
    if (!(field > 0.0)) return pHeader->sEnvLim.iMaxOvz + 15;
    return static_cast<S32>(lrint(std::log(field) * 1.4426950420544162)) +
           pHeader->sEnvLim.iMaxOvz + 15;
}

const char* T_CHART_pcChartLanguage(U32 nLanguage) {
    return nLanguage < std::size(kLanguages) ? kLanguages[nLanguage].chart : "EN";
}

SINT T_CHART_nPortLanguage(U32 nLanguage) {
    return nLanguage < std::size(kLanguages) ? kLanguages[nLanguage].port : 1;
}

CHART_FILETYPE T_CHART_READB_eGetChartFileType(const char* pcFileName) {
    struct KIND {
        const char* ext;
        CHART_FILETYPE type;
    };
    static constexpr KIND kKinds[] = {
        {"NV2", CHART_FILETYPE_NV2}, {"NV3", CHART_FILETYPE_NV2}, {"BP2", CHART_FILETYPE_BP2},
        {"PSG", CHART_FILETYPE_PSG}, {"PP", CHART_FILETYPE_PP},   {"AP", CHART_FILETYPE_AP},
    };
    for (const KIND& k : kKinds)
        if (U_FILE_bCheckExtension(pcFileName, k.ext)) return k.type;
    return CHART_FILETYPE_UNKNOWN;
}

S32 T_CHART_READB_nInitCharts(CHART_LIST_ENTRY* pChartList, MAPDIRECTORY2** pMapDirectory) {
    for (U32 i = 0; i < CHART_MAX_CHARTS; ++i) {
        pChartList[i] = CHART_LIST_ENTRY{-1, FALSE, CHART_SELECT_AUTO};
        pMapDirectory[i] = nullptr;
    }
    for (U32 slot = 0; slot < 2; ++slot) {
        s_aChartDeviceType[slot] = CHART_DEVICE_TYPE{FALSE, FALSE};
        cFirstChartName[slot][0] = '\0';
    }
    S32 k = 0;
    for (U32 slot = 0; slot < 2; ++slot) {
        BOOLEAN inserted = FALSE;
        if (db_read_valid_bool(slot == 0 ? FCID("CSD0") : FCID("CSD1"), &inserted) && inserted)
            scan_card(slot, pChartList, pMapDirectory, &k);
    }
    scan_internal(pChartList, pMapDirectory, &k);
    return k;
}

BOOLEAN T_CHART_READB_bIsChartCard(U32 device) {
    return device < 2 ? s_aChartDeviceType[device].bChart : FALSE;
}

BOOLEAN T_CHART_READB_bIsFishNChipCard(U32 device) {
    return device < 2 ? s_aChartDeviceType[device].bFishNChip : FALSE;
}

const char* T_CHART_READB_pcChartName(U32 device) {
    return device < 2 ? cFirstChartName[device] : "";
}

void T_CHART_vForgetCharts(void) {
    U_CHART_CACHE_vCloseAllChartFiles();
    s_Charts.nNumCharts = 0;
    for (U32 i = 0; i < CHART_MAX_CHARTS; ++i) {
        s_Charts.pResourceContext[i] = nullptr;
        s_Charts.pMapDirectory[i] = nullptr;
        s_Charts.pnBestChartScale[i] = nullptr;
        s_Charts.pBluePagesTable[i] = nullptr;
        s_Charts.pBluePagesTable2[i] = nullptr;
    }
}

namespace {
// Chart set-ups under way (the chart task runs one at a time, but the 3D
// chart task reads this from its own thread).
std::atomic<int> s_setupsRunning{0};
} // namespace

BOOLEAN T_CHART_bSetupRunning(void) {
    return s_setupsRunning.load() > 0 ? TRUE : FALSE;
}

void T_CHART_vSetupCharts(U32 nLanguage, BOOLEAN bZipmenu) {
    ++s_setupsRunning;
    s_Gridwise.nActiveTarnwellDevice = -1;
    const char* language = T_CHART_pcChartLanguage(nLanguage);
    const SINT portLanguage = T_CHART_nPortLanguage(nLanguage);
    choose_instance(bZipmenu);
    for (int attempt = 0;; ++attempt) {
        s_Charts.nNumCharts = T_CHART_READB_nInitCharts(s_Charts.list, s_Charts.pMapDirectory);
        T_CHART_vRegisterChartSelectMenuItem();
        H_DATABASE_bUpdateValueBoolean(FCID("IPEN"), U_CHART_CACHE_bSetupPremierCharts(), P_NORMAL);
        // After a few tries the card is taken to stay as it is: a chart whose
        // texts or port services cannot be read is set up without them.
        const bool last = attempt >= kMaxRestarts;
        const BOOLEAN done = chart_recover([&] {
            for (S32 k = 0; k < s_Charts.nNumCharts; ++k)
                setup_entry(k, language, portLanguage, last);
        });
        if (done) break;
        log_me("chart: a card read failed during the chart set-up; scanning again");
        T_CHART_vForgetCharts();
        U_CHART_GENERIC_vChartCardClose();
        T_CHART_vResetMalloc();
    }
    --s_setupsRunning;
    L_SEMA_Signal(SEMA_CHART3D_SETUP);
}

void T_CHART_vLoadLeftOrRightCard(U32 nDevice, U32 GridwiseIndex, BOOLEAN bZipmenu) {
    const auto record = [&] {
        if (bZipmenu) {
            H_DATABASE_bUpdateValueU32(FCID("CACR"), nDevice, P_NORMAL);
            H_DATABASE_bUpdateValueU32(FCID("CARB"), nDevice, P_NORMAL);
            snprintf(s_Gridwise.right.sBase_GridwisePath, 8, "%u", nDevice);
        } else {
            H_DATABASE_bUpdateValueU32(FCID("CCAB"), nDevice, P_NORMAL);
            snprintf(s_Gridwise.main.sBase_GridwisePath, 8, "%u", nDevice);
        }
        s_Gridwise.nActiveTarnwellDevice = static_cast<S32>(nDevice);
    };
    if (U_CHART_GENERIC_bHasLakeData(nDevice, GRIDWISE_BASE)) {
        U_CHART_GENERIC_vChartCardOpen(nDevice, GRIDWISE_BASE, kMapX, kMapY);
        record();
    } else if (U_CHART_GENERIC_bHasLakeData(nDevice, GridwiseIndex)) {
        U_CHART_GENERIC_vChartCardOpen(nDevice, GridwiseIndex, kMapX, kMapY);
        record();
    }
    H_DATABASE_bUpdateValueU32(FCID("CCAO"), 0, P_NORMAL);
}

void T_CHART_vResetGridwiseDB(U32 nDevice, BOOLEAN bZipmenu) {
    if (bZipmenu) {
        H_DATABASE_bUpdateEverythingU32(FCID("CACR"), nDevice, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
        H_DATABASE_bUpdateEverythingU32(FCID("CARB"), nDevice, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
        snprintf(s_Gridwise.right.sBase_GridwisePath, 8, "%u", nDevice);
    } else {
        H_DATABASE_bUpdateEverythingU32(FCID("CCAB"), nDevice, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
        snprintf(s_Gridwise.main.sBase_GridwisePath, 8, "%u", nDevice);
    }
    s_Gridwise.nActiveTarnwellDevice = static_cast<S32>(nDevice);
}

U32 T_CHART_vGetGridwiseMask(U32 nDevice) {
    return nDevice == 0   ? s_Gridwise.u32GridwiseDevice0TotalFolders
           : nDevice == 1 ? s_Gridwise.u32GridwiseDevice1TotalFolders
                          : 0;
}

BOOLEAN T_CHART_bChartsAreLoaded(void) {
    return s_bChartsAvailable ? TRUE : FALSE;
}
