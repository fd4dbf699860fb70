// Setting profiles.
#include "core/runtime/h_profile.h"

#include "core/runtime/handed_calls.h"

#include <cstring>
#include <iterator>

namespace {

struct SonarSlot {
    FOURCHARID item;
    const char storage[3]; // two digits after "S<p>"
    FOURCHARID non_menu;   // the non-menu item saved into this slot, or 0
};

constexpr SonarSlot kSonarSlots[SONAR_PROFILE_SLOTS] = {
    {FCID("YTVG"), "21", 0},
    {FCID("SSIN"), "22", 0},
    {FCID("SSBL"), "23", 0},
    {FCID("YSNF"), "24", 0},
    {FCID("YSMD"), "58", FCID("SSMD")},
    {FCID("YSWA"), "59", FCID("SSWA")},
    {FCID("SRPS"), "25", 0},
    {FCID("YSFI"), "26", 0},
    {FCID("YSFS"), "27", 0},
    {FCID("YUDP"), "28", 0},
    {FCID("SSSP"), "29", 0},
    {FCID("SSS2"), "30", 0},
    {FCID("SSQL"), "31", 0},
    {FCID("SSBV"), "32", 0},
    {FCID("SSZW"), "33", 0},
    {FCID("SSDL"), "34", 0},
    {FCID("SSCL"), "35", 0},
    {FCID("SSPL"), "36", 0},
    {FCID("SSWV"), "37", 0},
    {FCID("SSSS"), "38", FCID("SSSS")},
    {FCID("SSSN"), "39", FCID("SSSN")},
    {FCID("SSSL"), "40", FCID("SSSL")},
    {FCID("SITM"), "41", FCID("SITM")},
    {FCID("SSSC"), "42", 0},
    {FCID("SDSS"), "43", FCID("SDSS")},
    {FCID("SDSN"), "44", FCID("SDSN")},
    {FCID("SDSL"), "45", FCID("SDSL")},
    {FCID("SDSC"), "47", FCID("SDSC")},
    {FCID("SDSC"), "49", 0},
    {FCID("SSS8"), "50", 0},
    {FCID("SSS4"), "51", 0},
    {FCID("SSRW"), "52", 0},
    {FCID("YSSR"), "53", 0},
    {FCID("YSLD"), "54", 0},
    {FCID("YDPO"), "55", 0},
    {FCID("SSUD"), "56", 0},
    {FCID("SSBR"), "57", 0},
};

enum class Group { Navigation, Chart, ChartLayer };

struct ChartSlot {
    FOURCHARID item;
    S32 initial;
    const char storage[3];
    Group group;
};

constexpr ChartSlot kChartSlots[CHART_PROFILE_SLOTS] = {
    {FCID("SNWD"), 0, "01", Group::Navigation},  {FCID("SNCM"), 0, "02", Group::Navigation},
    {FCID("SCLG"), 0, "03", Group::Chart},       {FCID("SCSS"), 0, "04", Group::Chart},
    {FCID("SCTC"), 0, "05", Group::ChartLayer},  {FCID("SNUP"), 0, "06", Group::Navigation},
    {FCID("SAZM"), 0, "07", Group::Navigation},  {FCID("SARS"), 0, "08", Group::Navigation},
    {FCID("SLAY"), -1, "09", Group::Navigation}, {FCID("SCOR"), 0, "10", Group::Chart},
    {FCID("SUHD"), 0, "11", Group::Chart},       {FCID("SDTM"), 0, "12", Group::Chart},
    {FCID("SCCP"), 0, "13", Group::Navigation},  {FCID("SCSN"), 0, "14", Group::Chart},
    {FCID("SCDL"), 0, "15", Group::Chart},       {FCID("SCMB"), 0, "16", Group::Navigation},
    {FCID("SVOS"), 0, "17", Group::Navigation},  {FCID("SNGA"), 0, "18", Group::Navigation},
    {FCID("SCSD"), 0, "19", Group::Navigation},  {FCID("SNOS"), 2, "20", Group::Navigation},
};

struct MenuMap {
    MENU_PRIORITY menu;
    FOURCHARID item;
};

// The first matching row wins.
constexpr MenuMap kSonarMenus[] = {
    {MENU_SONAR_TVG_SELECT, FCID("YTVG")},
    {MENU_SONAR_BOTTOM_LOCK_ZOOM, FCID("SSBL")},
    {MENU_NOISE_FILTER, FCID("YSNF")},
    {MENU_PING_RATE, FCID("SRPS")},
    {MENU_FISH_ID, FCID("YSFI")},
    {MENU_FISH_ID_SENSITIVITY, FCID("YSFS")},
    {MENU_UNITS_DEPTH, FCID("YUDP")},
    {MENU_SONAR_SPEED, FCID("SSSP")},
    {MENU_SENSITIVITY, FCID("SSS2")},
    {MENU_QUAD_LAYOUT, FCID("SSQL")},
    {MENU_BOTTOM_VIEW_ZIPMENU, FCID("SSBV")},
    {MENU_ZOOM_WIDTH_WINDOW, FCID("SSZW")},
    {MENU_DEPTH_LINES, FCID("SSDL")},
    {MENU_SURFACE_CLUTTER, FCID("SSCL")},
    {MENU_SONAR_COLORS, FCID("SSPL")},
    {MENU_SIDESCAN_SENSITIVITY, FCID("SSSS")},
    {MENU_SIDESCAN_SENSITIVITY_CHART_PLUS_FV_VIEW, FCID("SSSS")},
    {MENU_SIDE_VIEW_SONAR_COLORS, FCID("SSSC")},
    {MENU_83KHZ_SENSITIVITY, FCID("SSS8")},
    {MENU_455KHZ_QB_SENSITIVITY, FCID("SSS4")},
    {MENU_ZKV_WINDOW, FCID("SSRW")},
    {MENU_SIDEBEAM_RANGE, FCID("YSSR")},
    {MENU_LOWER_DEPTH, FCID("YSLD")},
    {MENU_DEPTH_OFFSET, FCID("YDPO")},
    {MENU_UPPER_DEPTH, FCID("SSUD")},
    {MENU_SONAR_ZOOM, FCID("SSBR")},
    {MENU_MAX_DEPTH_TO_PING, FCID("YSMD")},
    {MENU_WATER_TYPE, FCID("YSWA")},
};

SONAR_PROFILE_TYPE s_SonarProfileDefault;
CHART_PROFILE_TYPE s_ChartProfileDefault;
SONAR_PROFILE_TYPE s_SonarProfiles[PROFILE_COUNT];
CHART_PROFILE_TYPE s_ChartProfiles[PROFILE_COUNT];
SONAR_PROFILE_TYPE* s_pCurrentSonarProfile = nullptr;
CHART_PROFILE_TYPE* s_pCurrentChartProfile = nullptr;
SONAR_PROFILE_TYPE* s_pNextSonarProfile = nullptr;
CHART_PROFILE_TYPE* s_pNextChartProfile = nullptr;
// The chart's layer re-derivation and the menu rows the chart profiles keep,
// once it hands them in.
constexpr PROFILE_CHART_CALLS kNoChart = {[](BOOLEAN) {}, nullptr, 0};
constinit HandedCalls<PROFILE_CHART_CALLS> s_chart{kNoChart};
bool s_defaults_ready = false;

DB_DATA_TYPE value_of(S32 v) {
    DB_DATA_TYPE d;
    d.vpPointer = nullptr;
    d.s32Val = v;
    return d;
}

bool same(const DB_DATA_TYPE& a, const DB_DATA_TYPE& b) {
    return a.u32Val == b.u32Val;
}

// The defaults start out with the items of their slots; values from the
// database are read into them by the default readers.
void ensure_defaults() {
    if (s_defaults_ready) return;
    for (int i = 0; i < SONAR_PROFILE_SLOTS; ++i)
        s_SonarProfileDefault.Settings[i] = {kSonarSlots[i].item, value_of(0)};
    for (int i = 0; i < CHART_PROFILE_SLOTS; ++i)
        s_ChartProfileDefault.Settings[i] = {kChartSlots[i].item, value_of(kChartSlots[i].initial)};
    s_defaults_ready = true;
}

FOURCHARID storage_key(int profile, const char digits[3]) {
    return MAKE_FOURCHARID('S', static_cast<char>('1' + profile), digits[0], digits[1]);
}

void read_into(FCID_DB_PAIR& pair) {
    DB_DATA_TYPE v;
    if (H_DATABASE_bFetch(pair.fcid, &v, nullptr, nullptr)) pair.value = v;
}

void read_chart_group(Group g) {
    ensure_defaults();
    for (int i = 0; i < CHART_PROFILE_SLOTS; ++i)
        if (kChartSlots[i].group == g) read_into(s_ChartProfileDefault.Settings[i]);
}

template <typename Profile>
bool switch_to(Profile* profiles, Profile*& current, Profile*& next, U32 index, int slots) {
    if (!current || index >= PROFILE_COUNT) return false;
    next = &profiles[index];
    for (int i = 0; i < slots; ++i) {
        if (!same(next->Settings[i].value, current->Settings[i].value))
            H_DATABASE_bUpdateValue(next->Settings[i].fcid, next->Settings[i].value, P_NORMAL);
    }
    return true;
}

template <typename Profile>
void restore(const Profile* current, const Profile& reference, int slots) {
    if (!current) return;
    for (int i = 0; i < slots; ++i)
        if (!same(current->Settings[i].value, reference.Settings[i].value))
            H_DATABASE_bUpdateValue(current->Settings[i].fcid, current->Settings[i].value,
                                    P_NORMAL);
}

U32 selected(FOURCHARID key) {
    const U32 v = db_stored_u32(key, 0);
    return v < PROFILE_COUNT ? v : 0;
}

// Stores a menu item's value in the slot of the current profile that holds
// the item the menu edits (the first matching menu row wins).
template <typename Map, typename Profile>
BOOLEAN save_menu_setting(const Map* menus, size_t count, Profile* current, MENU_PRIORITY menuItem,
                          DB_DATA_TYPE value) {
    if (!current) return FALSE;
    for (size_t i = 0; i < count; ++i) {
        const Map& m = menus[i];
        if (m.menu != menuItem) continue;
        for (FCID_DB_PAIR& slot : current->Settings) {
            if (slot.fcid == m.item) {
                slot.value = value;
                return TRUE;
            }
        }
        return FALSE;
    }
    return FALSE;
}

} // namespace

void H_PROFILE_vSetSonarDefaultValue(void) {
    ensure_defaults();
    for (FCID_DB_PAIR& p : s_SonarProfileDefault.Settings)
        read_into(p);
}
void H_PROFILE_vSetNavDefaultValue(void) {
    read_chart_group(Group::Navigation);
}
void H_PROFILE_vSetChartDefaultValue(void) {
    read_chart_group(Group::Chart);
}
void H_PROFILE_vSetChartLayerDefaultValue(void) {
    read_chart_group(Group::ChartLayer);
}

BOOLEAN H_PROFILE_bLoadSonarProfile(void*) {
    ensure_defaults();
    for (int p = 0; p < PROFILE_COUNT; ++p) {
        s_SonarProfiles[p] = s_SonarProfileDefault;
        for (int i = 0; i < SONAR_PROFILE_SLOTS; ++i) {
            DB_DATA_TYPE v;
            if (H_DATABASE_bFetch(storage_key(p, kSonarSlots[i].storage), &v, nullptr, nullptr))
                s_SonarProfiles[p].Settings[i].value = v;
        }
    }
    s_pCurrentSonarProfile = &s_SonarProfiles[selected(FCID("SUPS"))];
    return TRUE;
}

BOOLEAN H_PROFILE_bLoadChartProfile(void*) {
    ensure_defaults();
    for (int p = 0; p < PROFILE_COUNT; ++p) {
        s_ChartProfiles[p] = s_ChartProfileDefault;
        for (int i = 0; i < CHART_PROFILE_SLOTS; ++i) {
            DB_DATA_TYPE v;
            if (H_DATABASE_bFetch(storage_key(p, kChartSlots[i].storage), &v, nullptr, nullptr))
                s_ChartProfiles[p].Settings[i].value = v;
        }
    }
    s_pCurrentChartProfile = &s_ChartProfiles[selected(FCID("SUPC"))];
    return TRUE;
}

BOOLEAN H_PROFILE_bSaveSonarProfile(void*) {
    for (int p = 0; p < PROFILE_COUNT; ++p)
        for (int i = 0; i < SONAR_PROFILE_SLOTS; ++i)
            H_DATABASE_bUpdateValue(storage_key(p, kSonarSlots[i].storage),
                                    s_SonarProfiles[p].Settings[i].value, P_NORMAL);
    return TRUE;
}

BOOLEAN H_PROFILE_bSaveChartProfile(void*) {
    for (int p = 0; p < PROFILE_COUNT; ++p)
        for (int i = 0; i < CHART_PROFILE_SLOTS; ++i)
            H_DATABASE_bUpdateValue(storage_key(p, kChartSlots[i].storage),
                                    s_ChartProfiles[p].Settings[i].value, P_NORMAL);
    return TRUE;
}

BOOLEAN H_PROFILE_bResetSonarMenuSetting(void) {
    ensure_defaults();
    for (SONAR_PROFILE_TYPE& p : s_SonarProfiles)
        p = s_SonarProfileDefault;
    return TRUE;
}

BOOLEAN H_PROFILE_bResetChartMenuSetting(void) {
    ensure_defaults();
    for (CHART_PROFILE_TYPE& p : s_ChartProfiles)
        p = s_ChartProfileDefault;
    return TRUE;
}

BOOLEAN H_PROFILE_bSaveSonarMenuSetting(MENU_PRIORITY menuItem, DB_DATA_TYPE value) {
    return save_menu_setting(kSonarMenus, std::size(kSonarMenus), s_pCurrentSonarProfile, menuItem,
                             value);
}

BOOLEAN H_PROFILE_bSaveChartMenuSetting(MENU_PRIORITY menuItem, DB_DATA_TYPE value) {
    const PROFILE_CHART_CALLS& chart = s_chart.get();
    return save_menu_setting(chart.pMenuRows, chart.menuRowCount, s_pCurrentChartProfile, menuItem,
                             value);
}

BOOLEAN H_PROFILE_bSaveSonarNonMenuSetting(FOURCHARID item, DB_DATA_TYPE value) {
    if (!s_pCurrentSonarProfile) return FALSE;
    for (int i = 0; i < SONAR_PROFILE_SLOTS; ++i) {
        if (kSonarSlots[i].non_menu == item && item != 0) {
            s_pCurrentSonarProfile->Settings[i].value = value;
            return TRUE;
        }
    }
    return TRUE;
}

BOOLEAN H_PROFILE_bSaveChartNonMenuSetting(FOURCHARID item, DB_DATA_TYPE value) {
    if (item == FCID("SLAY") && s_pCurrentChartProfile)
        s_pCurrentChartProfile->Settings[4].value = value;
    return TRUE;
}

BOOLEAN H_PROFILE_bUpdateSonarMenuSetting(U32 profileIndex) {
    if (!switch_to(s_SonarProfiles, s_pCurrentSonarProfile, s_pNextSonarProfile, profileIndex,
                   SONAR_PROFILE_SLOTS))
        return FALSE;
    s_pCurrentSonarProfile = s_pNextSonarProfile;
    return TRUE;
}

void H_PROFILE_vSetChartCalls(const PROFILE_CHART_CALLS* pCalls) {
    s_chart.hand_in(pCalls);
}

BOOLEAN H_PROFILE_bUpdateChartMenuSetting(U32 profileIndex) {
    if (!switch_to(s_ChartProfiles, s_pCurrentChartProfile, s_pNextChartProfile, profileIndex,
                   CHART_PROFILE_SLOTS))
        return FALSE;
    s_chart.get().pfLayerSetup(FALSE);
    s_pCurrentChartProfile = s_pNextChartProfile;
    return TRUE;
}

BOOLEAN H_PROFILE_bRestoreSonarMenuSetting(void) {
    restore(s_pCurrentSonarProfile, s_SonarProfileDefault, SONAR_PROFILE_SLOTS);
    return TRUE;
}

BOOLEAN H_PROFILE_bRestoreChartMenuSetting(void) {
    restore(s_pCurrentChartProfile, s_ChartProfileDefault, CHART_PROFILE_SLOTS);
    return TRUE;
}

const SONAR_PROFILE_TYPE* h_profile_sonar(U32 index) {
    return index < PROFILE_COUNT ? &s_SonarProfiles[index] : nullptr;
}
const CHART_PROFILE_TYPE* h_profile_chart(U32 index) {
    return index < PROFILE_COUNT ? &s_ChartProfiles[index] : nullptr;
}
