// CReadout: the slot key tables of the instrument views and the readout
// menus built from them.
#include "n2k/CReadout.h"

#include "core/runtime/l_sema.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/lsvc.h"
#include "graphics/icons.h"
#include "n2k/CNMEA2kData.h"
#include "n2k/n2k_rows.h"
#include "ui/framework/menu_priority.h"
#include "ui/framework/system_rows.h"
#include "ui/client/u_menu.h"
#include "ui/client/u_view.h"
#include "lang/n2k.h"
#include "lang/readouts.h"
#include "lang/system.h"

#include <iterator>

namespace {

constexpr FOURCHARID kCVEW = FCID("CVEW");

// Row i holds the (2i + 1)-th and (2i + 2)-th key of the view's range.
constexpr FOURCHARID sr(U32 n) {
    return static_cast<FOURCHARID>('S') | static_cast<FOURCHARID>('R') << 8 |
           static_cast<FOURCHARID>('0' + n / 10) << 16 |
           static_cast<FOURCHARID>('0' + n % 10) << 24;
}
template <U32 First, U32 Rows> struct KeyTable {
    READOUTFCID rows[Rows];
    constexpr KeyTable() : rows{} {
        for (U32 i = 0; i < Rows; ++i)
            rows[i] = {sr(First + 2 * i), sr(First + 2 * i + 1)};
    }
};
constexpr KeyTable<1, 10> CGAGUVIEWEFICD;
constexpr KeyTable<21, 8> CENGINEVIEWEFICD;
constexpr KeyTable<37, 7> CONEENGINEVIEWEFICD;
constexpr KeyTable<51, 9> CDATAVIEWFICD;

struct Category {
    LANG_TEXT* text;
    MENU_PRIORITY priority;
};
const Category kCategories[N2K_CATEGORIES] = {
    {&lang::RdCat_System, MENU_SYSTEM_GROUP},
    {&lang::RdCat_Speed, MENU_SPEED_GROUP},
    {&lang::RdCat_Depth, MENU_DEPTH_GROUP},
    {&lang::RdCat_Vessel, MENU_VESSEL_GROUP},
    {&lang::RdCat_Environment, MENU_ENVIRONMENT_GROUP},
    {&lang::RdCat_Engine_1, MENU_ENGINE_GROUP},
    {&lang::RdCat_Engine_2, MENU_ENGINE_GROUP},
    {&lang::RdCat_Wind, MENU_WIND_GROUP},
};

LANG_TEXT* const aSubMenuItems[16] = {
    &lang::Readout_1,  &lang::Readout_2,  &lang::Readout_3,  &lang::Readout_4,
    &lang::Readout_5,  &lang::Readout_6,  &lang::Readout_7,  &lang::Readout_8,
    &lang::Readout_9,  &lang::Readout_10, &lang::Readout_11, &lang::Readout_12,
    &lang::Readout_13, &lang::Readout_14, &lang::Readout_15, &lang::Readout_16,
};

// The info task's row, which the instrument views fill with their own slots
// (with their pictures) while one of them is shown.
const MENU_ROW& kSelectReadoutsRow = system_rows::row(system_rows::ROW::SELECT_READOUTS);

// The previous view UpdateMenuItems built the menus for; kNoView once they
// were taken away.
constexpr U32 kNoView = 0xFFFFFFFF;
U32 s_u32LastView = 0;

bool instrument_view(U32 v) {
    return v == NMEA2K_DATA_VIEW || v == NMEA2K_GAGUE_VIEW || v == NMEA2K_ENGINE_VIEW ||
           v == NMEA2K_ONEENGINE_VIEW;
}

U32 current_view() {
    S32 v = 0;
    if (!H_DATABASE_bFetchS32(kCVEW, &v, nullptr, nullptr)) return 0;
    return static_cast<U32>(v);
}

// Each slot's picture: its view with the slot marked.
const ICON* const aNMEA2KReadoutsDataIcons[9] = {
    &N2K_data_readout1_icon, &N2K_data_readout2_icon, &N2K_data_readout3_icon,
    &N2K_data_readout4_icon, &N2K_data_readout5_icon, &N2K_data_readout6_icon,
    &N2K_data_readout7_icon, &N2K_data_readout8_icon, &N2K_data_readout9_icon,
};
const ICON* const aNMEA2KReadoutsGaugeIcons[10] = {
    &N2K_gauge_readout1_icon,  &N2K_gauge_readout2_icon, &N2K_gauge_readout3_icon,
    &N2K_gauge_readout4_icon,  &N2K_gauge_readout5_icon, &N2K_gauge_readout6_icon,
    &N2K_gauge_readout7_icon,  &N2K_gauge_readout8_icon, &N2K_gauge_readout9_icon,
    &N2K_gauge_readout10_icon,
};
const ICON* const aNMEA2KReadoutsEngineIcons[6] = {
    &N2K_engine_readout1_icon, &N2K_engine_readout2_icon, &N2K_engine_readout3_icon,
    &N2K_engine_readout4_icon, &N2K_engine_readout5_icon, &N2K_engine_readout6_icon,
};

// The slots a view binds from its keys, with their pictures.
struct ViewSlots {
    U32 count;
    const ICON* const* icons;
};
ViewSlots view_slots(U32 view) {
    switch (view) {
    case NMEA2K_DATA_VIEW:
        return {9, aNMEA2KReadoutsDataIcons};
    case NMEA2K_GAGUE_VIEW:
        return {10, aNMEA2KReadoutsGaugeIcons};
    case NMEA2K_ENGINE_VIEW:
    case NMEA2K_ONEENGINE_VIEW:
        return {6, aNMEA2KReadoutsEngineIcons};
    default:
        return {0, nullptr};
    }
}
U32 keyed_slots(U32 view) {
    return view_slots(view).count;
}

#define N2K_ENGINE_ITEMS(cat, rpm, hours, rate, oilp, oilt, coolant, boost, temp, trim)            \
    {rpm, cat, &lang::RdItem_Engine_RPM, 2}, {hours, cat, &lang::RdItem_Engine_Hours, 2},          \
        {rate, cat, &lang::RdItem_Fuel_Rate, 2}, {oilp, cat, &lang::RdItem_Oil_Pressure, 2},       \
        {oilt, cat, &lang::RdItem_Oil_Temp, 2}, {coolant, cat, &lang::RdItem_Coolant_Pressure, 2}, \
        {boost, cat, &lang::RdItem_Boost_Pressure, 2}, {temp, cat, &lang::RdItem_Engine_Temp, 2},  \
    {                                                                                              \
        trim, cat, &lang::RdItem_Engine_Trim_Angle, 2                                              \
    }

void register_categories() {
    for (const Category& c : kCategories)
        U_MENU_bRegisterSubMenu(c.text, c.priority, nullptr, M_BASIC);
}

} // namespace

const READITEMINFO ReadItemInfoArray[N2K_READOUT_ITEMS] = {
    {DI_CURRENT_LOCAL_TIME, &lang::RdCat_System, &lang::RdItem_Time, 2},
    {DI_CURRENT_LOCAL_DATE, &lang::RdCat_System, &lang::RdItem_Date, 2},
    {DI_UTC_TIME, &lang::RdCat_System, &lang::RdItem_UTC_Time, 2},
    {DI_COURSE_OVER_GROUND_TRUE, &lang::RdCat_Vessel, &lang::RdItem_COG, 2},
    {DI_HEADING_TRUE, &lang::RdCat_Vessel, &lang::RdItem_Heading, 2},
    {DI_TRIM_TABS_POSITION, &lang::RdCat_Vessel, &lang::RdItem_Port_Trim_Tab, 2},
    {DI_TRIM_STARBOARD_TABS_POSITION, &lang::RdCat_Vessel, &lang::RdItem_Starboard_Trim_Tab, 2},
    {DI_POSITION_1, &lang::RdCat_Vessel, &lang::RdItem_Position, 2},
    {DI_RATE_OF_TURN, &lang::RdCat_Vessel, &lang::RdItem_Rate_of_Turn, 2},
    {DI_PITCH, &lang::RdCat_Vessel, &lang::RdItem_Pitch, 2},
    {DI_ROLL, &lang::RdCat_Vessel, &lang::RdItem_Roll, 2},
    {DI_ALTITUDE, &lang::RdCat_Vessel, &lang::RdItem_Altitude, 2},
    {DI_TANK_FUEL0_LEVEL, &lang::RdCat_Vessel, &lang::RdItem_Tank_Level_1, 2},
    {DI_TANK_FUEL1_LEVEL, &lang::RdCat_Vessel, &lang::RdItem_Tank_Level_2, 2},
    {DI_DEPTH, &lang::RdCat_Depth, &lang::RdItem_NMEA2K_Depth, 2},
    {DI_SPEED_THROUGH_WATER, &lang::RdCat_Speed, &lang::RdItem_STW, 2},
    {DI_SPEED_OVER_GROUND_GPS_SPEED, &lang::RdCat_Speed, &lang::RdItem_SOG, 2},
    {DI_SEA_TEMPERATURE, &lang::RdCat_Environment, &lang::RdItem_Temp_Water, 2},
    {DI_AIR_TEMPERATURE_OUTSIDE, &lang::RdCat_Environment, &lang::RdItem_Temp_Air, 2},
    {DI_BAROMETRIC_PRESSURE, &lang::RdCat_Environment, &lang::RdItem_Baro, 2},
    {DI_HUMIDITY_OUTSIDE, &lang::RdCat_Environment, &lang::RdItem_Humidity, 2},
    N2K_ENGINE_ITEMS(&lang::RdCat_Engine_1, DI_ENGINE0_RPM, DI_ENGINE_HOURS,
                     DI_FUEL_RATE_GAL_PER_HR, DI_ENGINE0_OIL_PRESSURE, DI_ENGINE0_OIL_TEMPERATURE,
                     DI_COOLANT_PRESSURE, DI_BOOST_PRESSURE, DI_ENGINE0_TEMPERATURE,
                     DI_ENGINE_TRIM_ANGLE),
    N2K_ENGINE_ITEMS(&lang::RdCat_Engine_2, DI_ENGINE1_RPM, DI_ENGINE_HOURS1,
                     DI_FUEL_RATE_GAL_PER_HR1, DI_ENGINE1_OIL_PRESSURE, DI_ENGINE1_OIL_TEMPERATURE,
                     DI_COOLANT_PRESSURE1, DI_BOOST_PRESSURE1, DI_ENGINE1_TEMPERATURE,
                     DI_ENGINE_TRIM_ANGLE1),
    {DI_APPARENT_WIND_SPEED, &lang::RdCat_Wind, &lang::RdItem_AWS, 2},
    {DI_APPARENT_WIND_ANGLE, &lang::RdCat_Wind, &lang::RdItem_AWA, 2},
    {DI_TRUE_WIND_SPEED, &lang::RdCat_Wind, &lang::RdItem_TWS, 2},
    {DI_TRUE_WIND_ANGLE, &lang::RdCat_Wind, &lang::RdItem_TWA, 2},
    {DI_GROUND_WIND_DIRECTION, &lang::RdCat_Wind, &lang::RdItem_Ground_Wind, 2},
};

CReadout* CReadout::s_pInstance = nullptr;

// The view task and the menu task may ask first: made once.
CReadout* CReadout::pGetInstance() {
    static CReadout* const instance = s_pInstance = new CReadout;
    return instance;
}

// The menu task alone publishes its own mailbox key: nothing is written here.
CReadout::CReadout()
    : m_u32SlotCount(0), m_pIcon(nullptr), m_Fcid(nullptr), m_CurrentSlotIndex(0),
      m_CurrentString(nullptr), m_BoxBChoices{}, m_u32BoxBValues{}, m_u32ChoicesB(0),
      m_u32CurrentView(0), m_bSubMenuItemActivated(FALSE) {
    register_categories();
    InitMenuItems();
    m_MapFcid[NMEA2K_GAGUE_VIEW] = CGAGUVIEWEFICD.rows;
    m_MapFcid[NMEA2K_ENGINE_VIEW] = CENGINEVIEWEFICD.rows;
    m_MapFcid[NMEA2K_ONEENGINE_VIEW] = CONEENGINEVIEWEFICD.rows;
    m_MapFcid[NMEA2K_DATA_VIEW] = CDATAVIEWFICD.rows;
}

const READOUTFCID* CReadout::GetReadoutFcid(U32 u32View) {
    switch (u32View) {
    case NMEA2K_GAGUE_VIEW:
        return CGAGUVIEWEFICD.rows;
    case NMEA2K_ENGINE_VIEW:
        return CENGINEVIEWEFICD.rows;
    case NMEA2K_ONEENGINE_VIEW:
        return CONEENGINEVIEWEFICD.rows;
    case NMEA2K_DATA_VIEW:
        return CDATAVIEWFICD.rows;
    default:
        return nullptr;
    }
}

U32 CReadout::vGetCurrentSelectorMenuIndex(DATA_ID dataId) {
    switch (dataId) {
    case DI_SPEED_THROUGH_WATER:
    case DI_SPEED_OVER_GROUND_GPS_SPEED:
        return 1;
    case DI_DEPTH:
        return 2;
    default:
        break;
    }
    for (const READITEMINFO& r : ReadItemInfoArray) {
        if (r.Dataid != dataId) continue;
        for (U32 c = 0; c < N2K_CATEGORIES; ++c)
            if (kCategories[c].text == r.pSubMenuName) return c;
    }
    return 0;
}

void CReadout::InitMenuItems() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    for (U32 c = 0; c < N2K_CATEGORIES; ++c) {
        m_BoxBChoices[c] = kCategories[c].text;
        m_u32BoxBValues[c] = c;
    }
    if (!instrument_view(current_view())) {
        // Outside the instrument views the list starts "Off", "System",
        // "Speed", and "Depth" is not offered.
        m_BoxBChoices[0] = &lang::RdCat_Off;
        m_BoxBChoices[1] = &lang::RdCat_System;
        m_BoxBChoices[2] = &lang::RdCat_Speed;
    }
    m_u32ChoicesB = N2K_CATEGORIES;
}

void CReadout::InitReadout(U32 u32View) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    m_Fcid = GetReadoutFcid(u32View);
}

void CReadout::UpdateMenuItems() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    m_bSubMenuItemActivated = FALSE;
    InitMenuItems();
    m_pIcon = nullptr;
    m_u32CurrentView = current_view();
    if (m_u32CurrentView == s_u32LastView) return;
    s_u32LastView = m_u32CurrentView;
    InitReadout(m_u32CurrentView);
    const ViewSlots slots = view_slots(m_u32CurrentView);
    m_u32SlotCount = slots.count;
    m_pIcon = slots.icons;
    if (m_u32SlotCount == 0) {
        for (U32 j = 0; j < 6; ++j)
            m_ItemMap[j] = aSubMenuItems[j];
        L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
        return;
    }
    for (U32 j = 0; j < m_u32SlotCount; ++j)
        m_ItemMap[j] = aSubMenuItems[j];
    // The categories again: the singleton can be made (by the view task's
    // first view change) before the menu task takes registrations, and the
    // menu task files a sub-menu it knows only once.
    register_categories();
    // The row's one sub-menu takes its title from the table (a list of one
    // that stays) and the current view's slot pictures.
    const MENU_ROW& row = kSelectReadoutsRow;
    U_MENU_bRegisterMainSubMenu(row.text, row.tab, row.place, nullptr, &row.text, m_pIcon, 1,
                                row.level);
    for (U32 j = 0; j < m_u32SlotCount; ++j)
        U_MENU_bRegisterSubMenuSelectorMenu(aSubMenuItems[j], &lang::Select_Readouts, m_pIcon[j],
                                            static_cast<MENU_PRIORITY>(j + 5), m_Fcid[j].IndexFCID,
                                            m_u32ChoicesB, m_BoxBChoices, m_u32BoxBValues, M_BASIC);
    vRegisterReadoutItems(0);
    vCorrectSelectorMenuItem(m_u32CurrentView);
}

void CReadout::vRegisterReadoutItems(U32 u32Slot) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (m_bSubMenuItemActivated || m_u32SlotCount == 0) return;
    CNMEA2kData* data = CNMEA2kData::pGetInstance();
    U32 mask = 0, shift = 0;
    data->bGetViewMask(m_u32CurrentView, &mask);
    data->bGetViewShift(m_u32CurrentView, &shift);
    for (auto* n = m_SubItemMap.begin(); n; n = n->pNext)
        U_MENU_bUnregisterSubMenuItem(ReadItemInfoArray[n->first].pSubMenuName, n->second);
    m_SubItemMap.clear();
    if (u32Slot + shift >= 64) return;
    for (U32 r = 0; r < N2K_READOUT_ITEMS; ++r) {
        U64 t = 0;
        data->bGetViewMaskValue(ReadItemInfoArray[r].Dataid, &t);
        if ((t & (static_cast<U64>(mask) << shift) & (U64{1} << (u32Slot + shift))) == 0) continue;
        U_MENU_bRegisterSubMenuCheckListMenu(
            ReadItemInfoArray[r].pSubMenuItemName, ReadItemInfoArray[r].pSubMenuName, nullptr,
            static_cast<MENU_PRIORITY>(r), ReadItemInfoArray[r].Dataid,
            bIsReadoutDataSourceSelected, bSelectReadoutDataSource, M_BASIC);
        m_SubItemMap[r] = ReadItemInfoArray[r].pSubMenuItemName;
    }
}

void CReadout::vCorrectSelectorMenuItem(U32 u32View) {
    const READOUTFCID* keys = GetReadoutFcid(u32View);
    if (!keys) return;
    for (U32 i = 0; i < keyed_slots(u32View); ++i) {
        U32 item = 0;
        if (!H_DATABASE_bFetchU32(keys[i].DataFCID, &item, nullptr, nullptr)) continue;
        H_DATABASE_bUpdateValueU32(
            keys[i].IndexFCID, vGetCurrentSelectorMenuIndex(static_cast<DATA_ID>(item)), P_NORMAL);
    }
}

void CReadout::pGetCurrentItemName(U32 u32Slot, LANG_TEXT** ppText) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    InitMenuItems();
    m_CurrentSlotIndex = u32Slot;
    if (!m_Fcid || u32Slot >= m_u32SlotCount) return;
    U32 category = 0;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchU32(m_Fcid[u32Slot].IndexFCID, &category, &valid, nullptr) || !valid)
        category = 0;
    if (category >= N2K_CATEGORIES) return;
    if (ppText) *ppText = m_BoxBChoices[category];
    m_CurrentString = m_BoxBChoices[category];
    m_bSubMenuItemActivated = TRUE;
}

BOOLEAN CReadout::bSelectReadoutDataSource(U32 u32Item) {
    return pGetInstance()->SetSelected(u32Item);
}

BOOLEAN CReadout::bIsReadoutDataSourceSelected(U32 u32Item) {
    return pGetInstance()->IsSelected(u32Item);
}

BOOLEAN CReadout::SetSelected(U32 u32Item) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (!m_Fcid || m_CurrentSlotIndex >= m_u32SlotCount) return FALSE;
    return H_DATABASE_bUpdateValueU32(m_Fcid[m_CurrentSlotIndex].DataFCID, u32Item, P_NORMAL);
}

BOOLEAN CReadout::IsSelected(U32 u32Item) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (!m_Fcid) return u32Item == 0 ? TRUE : FALSE;
    if (m_CurrentSlotIndex >= m_u32SlotCount) return FALSE;
    U32 v = 0;
    if (!H_DATABASE_bFetchU32(m_Fcid[m_CurrentSlotIndex].DataFCID, &v, nullptr, nullptr))
        return FALSE;
    return v == u32Item ? TRUE : FALSE;
}

void CReadout::unRegisterALLReadoutSubMenuItems(U32) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
    for (auto* n = m_ItemMap.begin(); n; n = n->pNext)
        U_MENU_bUnregisterSubMenuItem(&lang::Select_Readouts, n->second);
    m_ItemMap.clear();
    unregister_menu_row(kSelectReadoutsRow);
    // The next update files the menus again, for whatever view is on
    // screen: a view change taken after the next one came finds that view
    // already filed, and would otherwise leave "Select Readouts" away.
    s_u32LastView = kNoView;
    L_CLOCK_Sleep(5);
}
