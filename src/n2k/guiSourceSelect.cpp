// The NMEA 2000 unit selectors and the gateway menu, where the user picks
// for each kind and instance which of the devices heard is the source.
#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/model_features.h"
#include "n2k/gui.h"
#include "n2k/n2k_internal.h"
#include "n2k/n2k_rows.h"
#include "ui/client/u_menu.h"
#include "lang/n2k.h"

#include <cstring>
#include <iterator>

namespace {

constexpr U32 kMaxItems = 128;
const MENU_ROW& kPressureRow = n2k_rows::row(n2k_rows::ROW::PRESSURE_UNITS);
const MENU_ROW& kVolumeRow = n2k_rows::row(n2k_rows::ROW::VOLUME_UNITS);
const MENU_ROW& kGatewayRow = n2k_rows::row(n2k_rows::ROW::GATEWAY);
LANG_TEXT* const aMenuNamesSources[] = {&lang::NMEA_SOURCES};

struct SubMenu {
    LANG_TEXT* name;
    E_SOURCE_TYPE kind;
    U8 instance;
    MENU_PRIORITY priority;
};
const SubMenu kSubMenus[] = {
    {&lang::Mid_Engine_1, e_NMEA2kSourceEngine, 1, MENU_DATA_SOURCES_ENGINESOURCES_1},
    {&lang::Mid_Engine_2, e_NMEA2kSourceEngine, 2, MENU_DATA_SOURCES_ENGINESOURCES_2},
    {&lang::Mid_Tank_1, e_NMEA2kSourceTank, 1, MENU_DATA_SOURCES_FUELTANKSOURCES_1},
    {&lang::Mid_Tank_2, e_NMEA2kSourceTank, 2, MENU_DATA_SOURCES_FUELTANKSOURCES_2},
    {&lang::NMEA_Speed, e_NMEA2kSourceSpeed, 1, MENU_DATA_SOURCES_STW},
    {&lang::NMEA_Depth, e_NMEA2kSourceDepth, 1, MENU_DATA_SOURCES_DEPTH},
    {&lang::NMEA_Attitude, e_NMEA2kSourceAttitude, 1, MENU_DATA_SOURCES_ATTITUDE},
    {&lang::NMEA_Heading, e_NMEA2kSourceHeading, 1, MENU_DATA_SOURCES_HEADING},
    {&lang::NMEA_TempAir, e_NMEA2kSourceTempAir, 1, MENU_DATA_SOURCES_TEMPAIR},
    {&lang::NMEA_TempWater, e_NMEA2kSourceTempWater, 1, MENU_DATA_SOURCES_TEMPWATER},
    {&lang::NMEA_Humidity, e_NMEA2kSourceHumidity, 1, MENU_DATA_SOURCES_HUMIDITY},
    {&lang::NMEA_Pressure, e_NMEA2kSourcePressure, 1, MENU_DATA_SOURCES_PRESSURE},
    {&lang::Mid_wind, e_NMEA2kSourceWind, 1, MENU_DATA_SOURCES_WIND},
};

struct ItemContext {
    U32 kind;
    U8 instance;
    U32 position;
};

ItemContext s_aMenuItemContext[kMaxItems];
char s_strSourceName[kMaxItems][N2K_SOURCE_TEXT];
const char* s_MenuItemName[kMaxItems][NUMBER_OF_LANGUAGES];
LANG_TEXT* s_MenuName[kMaxItems];
U32 s_u32CntMenuItems = 0;
bool s_bInited = false;
char optionStrings[N2K_MAX_SOURCES_PER_KIND][N2K_SOURCE_TEXT];

LANG_TEXT* item_name(U32 k) {
    return reinterpret_cast<LANG_TEXT*>(&s_MenuItemName[k]);
}

void ensure_unit(FOURCHARID key, U32 value) {
    U32 v = 0;
    if (!db_read_valid_u32(key, &v)) H_DATABASE_bUpdateValueU32(key, value, P_NORMAL);
}

} // namespace

// The display name: what follows the first line feed, with ", SN" in place
// of the second, cut to 63 characters.
void n2k_source_display_name(const char* text, char* out) {
    U32 i = 0, o = 0;
    while (i < N2K_SOURCE_TEXT && text[i] && text[i] != '\n')
        ++i;
    if (i < N2K_SOURCE_TEXT && text[i] == '\n')
        ++i;
    else
        i = 0;
    bool second = false;
    for (; i < N2K_SOURCE_TEXT && text[i] && o < N2K_SOURCE_TEXT - 1; ++i) {
        if (text[i] == '\n' && !second) {
            second = true;
            for (const char* s = ", SN"; *s && o < N2K_SOURCE_TEXT - 1; ++s)
                out[o++] = *s;
            continue;
        }
        out[o++] = text[i];
    }
    out[o] = 0;
}

void GUI_vRegisterNMEA2KUnits(void) {
    if (MODEL_bDomesticModel()) {
        ensure_unit(kPressureRow.key, U_PSI);
        ensure_unit(kVolumeRow.key, U_USGALLONS);
        return;
    }
    ensure_unit(kPressureRow.key, U_KPA);
    ensure_unit(kVolumeRow.key, U_LITRES);
    register_menu_row(kPressureRow);
    register_menu_row(kVolumeRow);
}

void GUI_vUnRegisterNMEA2KUnits(void) {
    if (MODEL_bDomesticModel()) return;
    unregister_menu_row(kPressureRow);
    unregister_menu_row(kVolumeRow);
}

void GUI_vRegisterGatewayMenus(void) {
    // The row opens the one sub-menu of the sources, which the action fills
    // with the devices heard as the menu opens.
    U_MENU_bRegisterMainSubMenuWithAction(kGatewayRow.text, kGatewayRow.tab, kGatewayRow.place,
                                          aMenuNamesSources, aMenuNamesSources, nullptr, 1,
                                          kGatewayRow.level, GUI_vSetupDataSourceMenus);
    // The menu task keeps the pointers: each sub-menu's one-name list lives
    // as long as the unit.
    static LANG_TEXT* s_subMenuNames[std::size(kSubMenus)][1];
    for (size_t i = 0; i < std::size(kSubMenus); ++i) {
        const SubMenu& s = kSubMenus[i];
        s_subMenuNames[i][0] = s.name;
        U_MENU_bRegisterSubMenuSubMenu(s.name, &lang::NMEA_SOURCES, nullptr, s.priority,
                                       s_subMenuNames[i], s_subMenuNames[i], nullptr, 1, M_BASIC);
    }
}

void GUI_vUnRegisterGatewayMenus(void) {
    unregister_menu_row(kGatewayRow);
    n2k_net_calls().netSourceStatus(FALSE, 255);
}

BOOLEAN GUI_bSetupDataSourceMenuItems(LANG_TEXT* pSubMenu, U32 kind, U8 instance, U32* pu32Index) {
    const U32 count = NMEA2kSource_u32GetSourceCount(kind);
    if (count <= 1) return FALSE;
    const U32 listed = std::min<U32>(count, N2K_MAX_SOURCES_PER_KIND);
    NMEA2kSource_u32GetSourceInfo(kind, instance, optionStrings, listed);
    for (U32 i = 0; i < listed; ++i) {
        // The item tables hold 128 items: further devices are left out.
        const U32 k = *pu32Index;
        if (k >= kMaxItems) break;
        n2k_source_display_name(optionStrings[i], s_strSourceName[k]);
        s_aMenuItemContext[k] = ItemContext{kind, instance, i};
        if (!U_MENU_bRegisterSubMenuCheckListMenu(
                item_name(k), pSubMenu, nullptr,
                static_cast<MENU_PRIORITY>(MENU_DATA_SOURCES_LIST_START + k), k,
                GUI_bIsDataSourceSelected, GUI_bUserSelectDataSource, M_BASIC))
            break;
        s_MenuName[k] = pSubMenu;
        ++*pu32Index;
    }
    return TRUE;
}

void GUI_vSetupDataSourceMenus(void) {
    MutexHold lock(RES_DATA_SOURCE);
    if (!s_bInited) {
        for (U32 k = 0; k < kMaxItems; ++k)
            for (const char*& p : s_MenuItemName[k])
                p = s_strSourceName[k];
        s_bInited = true;
    }
    for (U32 i = 0; i < s_u32CntMenuItems; ++i)
        U_MENU_bUnregisterSubMenuItem(s_MenuName[i], item_name(i));
    s_u32CntMenuItems = 0;
    for (const SubMenu& s : kSubMenus)
        GUI_bSetupDataSourceMenuItems(s.name, s.kind, s.instance, &s_u32CntMenuItems);
}

BOOLEAN GUI_bIsDataSourceSelected(U32 u32Context) {
    if (u32Context >= kMaxItems) return FALSE;
    const ItemContext& c = s_aMenuItemContext[u32Context];
    return NMEA2kSource_u32GetSourceIndex(c.kind, c.instance) == c.position ? TRUE : FALSE;
}

BOOLEAN GUI_bUserSelectDataSource(U32 u32Context) {
    if (u32Context >= kMaxItems) return FALSE;
    const ItemContext& c = s_aMenuItemContext[u32Context];
    const BOOLEAN ok = NMEA2kSource_bSetSelectedSource(c.kind, c.instance, c.position);
    L_SEMA_Signal(ok ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
    return ok;
}
