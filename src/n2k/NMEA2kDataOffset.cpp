// The offset items and the offset sliders.
#include "n2k/NMEA2kDataOffset.h"

#include "core/runtime/h_database.h"
#include "n2k/CDataSource.h"
#include "n2k/n2k_rows.h"
#include "ui/client/u_menu.h"
#include "lang/n2k.h"
#include "lang/system.h"
#include "lang/units.h"

#include <initializer_list>

namespace {

const MENU_LIMITS DepthOffsetLimits[] = {{U_FEET, -10, 10, 0.1f},
                                         {U_METRES, -3, 3, 0.1f},
                                         {U_FATHOMS, -4, 4, 0.1f},
                                         {U_NONE, -10, 10, 0.1f}};
const MENU_LIMITS HeadingOffsetLimits[] = {
    {U_DEG_TRUE, -179, 180, 1}, {U_DEG_MAGNETIC, -179, 180, 1}, {U_NONE, -179, 180, 1}};
const MENU_LIMITS TempWaterOffsetLimits[] = {
    {U_FAHRENHEIT, -10, 10, 1}, {U_CELSIUS, -24, 12, 0.5f}, {U_NONE, -10, 10, 1}};
const MENU_LIMITS SpeedCalibration[] = {{U_MPH, -10, 10, 0.5f},
                                        {U_KPH, -16, 16, 0.5f},
                                        {U_KNOTS, -9, 9, 0.5f},
                                        {U_NONE, -10, 10, 0.5f}};

const MENU_ROW& kDataOffsetsRow = n2k_rows::row(n2k_rows::ROW::DATA_OFFSETS);

struct Slider {
    LANG_TEXT* name;
    FOURCHARID key;
    const MENU_LIMITS* limits;
    MENU_PRIORITY priority;
    LANG_TEXT* suffix;
};
const Slider kSliders[] = {
    {&lang::TEMP_ADJUSTMENT, FCID("SOT0"), TempWaterOffsetLimits, MENU_DATA_OFFSETS_TEMP1, nullptr},
    {&lang::DEPTH_ADJUSTMENT, FCID("SOD1"), DepthOffsetLimits, MENU_DATA_OFFSETS_DEPTH, nullptr},
    {&lang::Heading_Adjustment, FCID("SOHD"), HeadingOffsetLimits, MENU_DATA_OFFSETS_HEADING,
     &lang::Degrees},
    {&lang::STW_ADJUSTMENT, FCID("SOSW"), SpeedCalibration, MENU_DATA_OFFSETS_STW, nullptr},
};

} // namespace

BOOLEAN GUI_bDataAdjustOffset(U32 dataId) {
    for (const DATA_ID* list :
         {CDataSource::s_Offset_Depth1DataIdList, CDataSource::s_Offset_Depth2DataIdList,
          CDataSource::s_Offset_HeadingDataIdList, CDataSource::s_Offset_TempWaterDataIdList,
          CDataSource::s_Offset_PitchRollDataIdList, CDataSource::s_Offset_STWDataIdList,
          CDataSource::s_Offset_WindAngleDataIdList, CDataSource::s_Offset_WindSpeedDataIdList})
        for (; *list != DI_NULL; ++list)
            if (*list == dataId) return TRUE;
    return FALSE;
}

const F32* GUI_pGetDataOffsetArray(void) {
    return CDataSource::s_Offset;
}

void GUI_vSetDataOffsetDefaultVal(void) {
    for (FOURCHARID k : {FCID("SOT0"), FCID("SOD1"), FCID("SOHD"), FCID("SOSW")})
        H_DATABASE_bUpdateValueFloat(k, 0.0f, P_NORMAL);
}

void GUI_vRegisterDataOffsetMenus(BOOLEAN bConnected) {
    if (!bConnected) return;
    register_menu_sub_menu_row(kDataOffsetsRow);
    for (const Slider& s : kSliders)
        U_MENU_bRegisterSubMenuSliderMenu(s.name, &lang::NMEA2K_DATA_OFFSET, nullptr, s.priority,
                                          s.key, s.limits, nullptr, nullptr, s.suffix, M_BASIC);
}

void GUI_vUnRegisterDataOffsetMenus(BOOLEAN bConnected) {
    if (!bConnected) return;
    for (LANG_TEXT* name : {&lang::DEPTH_ADJUSTMENT, &lang::Heading_Adjustment,
                            &lang::STW_ADJUSTMENT, &lang::TEMP_ADJUSTMENT})
        U_MENU_bUnregisterSubMenuItem(&lang::NMEA2K_DATA_OFFSET, name);
    unregister_menu_row(kDataOffsetsRow);
}
