// Which sonar menus and views exist for the transducers in use, switched by
// table: every change of the transducers or of the selected sources first
// disables every row of the three tables, then enables, in table order, the
// rows that match. Also the Sonar tab with the transducer selector and the
// Zipmenu menus of the 2D views, registered once per connection. All calls
// come from the history task's thread.
#include "core/runtime/h_database.h"
#include "core/runtime/l_utils.h"
#include "graphics/icons.h"
#include "lang/sonar.h"
#include "lang/system.h"
#include "sonar/client/s_transducer.h"
#include "sonar/tasks/s_transducer_enable.h"
#include "sonar/tasks/sonar_rows.h"
#include "sonar/tasks/u_ping.h"
#include "ui/client/u_menu.h"

#include <iterator>

namespace {

constexpr U8 ALL = 255;
constexpr U32 ANY_SOURCE = 0xFFFFFFFF;
constexpr U32 kSourceBitFV = 1u << SONAR_SOURCE_FV;
constexpr U32 kSourceBit360 = 1u << SONAR_SOURCE_360;
// The imaging type whose rows depend on the 360-degree client's state.

const TRANSDUCER_EVENT TransducerDataBaseDownLooking[] = {
    {ALL, vView2D},
    {ALL, vView2DZoom},
    {ALL, vViewMegaDigits},
    {ALL, vMenuFishAlarm},
    {ALL, vMenuDepthAlarm},
    {ALL, vMenuFishSensitivity},
    {ALL, vMenuFishId},
    {ALL, vMenuBottomView},
    {ALL, vMenuSurfaceClutter},
    {ALL, vViewOverlayCombo},
    {ALL, vMenuZKVWindow},
    {ALL, vMenuDepthOffset},
    {ALL, vMenu200kHzFrequency},
    {ALL, vMenuLFFrequency},
    {ALL, vMenuZoomWidthWindow},
    {ALL, vMenu2DSonarColors},
    {ALL, vMenuColorIntensityBar},
    {ALL, vMenuBottomLockZoom},
    {7, vMenuLowerRange1000ft},
    {1, vViewDualBeamScreen},
    {1, vMenuBeam83kHzSelect},
    {1, vMenu83kHzSensitivity},
    {1, vSetLFBeam83kHz},
    {1, vMenuLowerRange1500ft},
    {7, vMenuNoiseFilter},
    {1, vMenuUpperRange1500ft},
    {1, vMenuNoiseFilter},
    {11, vViewDualBeamScreen},
    {11, vMenuBeam83kHzSelect},
    {11, vMenu83kHzSensitivity},
    {11, vSetLFBeam83kHz},
    {11, vMenuLowerRange240ft},
    {11, vMenuUpperRange240ft},
    {11, vMenuNoiseFilterUS2},
    {4, vMenuLowerRange3280ft},
    {4, vMenuUpperRange3280ft},
    {4, vMenuNoiseFilter},
    {4, vViewDualBeamScreen},
    {4, vMenuBeam50kHzSelect},
    {4, vMenu50kHzSensitivity},
    {4, vSetLFBeam50kHz},
    {8, vViewDualBeamScreen},
    {8, vMenuBeam50kHzSelect},
    {8, vMenu50kHzSensitivity},
    {8, vSetLFBeam50kHz},
    {8, vMenuLowerRange3280ft},
    {8, vMenuUpperRange3280ft},
    {8, vMenuNoiseFilter},
    {2, vViewDualBeamScreen},
    {2, vMenuBeam83kHzSelect},
    {2, vMenu83kHzSensitivity},
    {2, vSetLFBeam83kHz},
    {2, vMenuLowerRange1500ft},
    {2, vMenuUpperRange1500ft},
    {2, vMenuNoiseFilter},
    {3, vMenuNoiseFilter},
    {5, vViewDualBeamScreen},
    {5, vMenuBeam50kHzSelect},
    {5, vMenu50kHzSensitivity},
    {5, vMenuLowerRange3280ft},
    {5, vMenuUpperRange3280ft},
    {5, vMenuNoiseFilter},
    {9, vViewDualBeamScreen},
    {9, vMenuBeam83kHzSelect},
    {9, vMenu83kHzSensitivity},
    {9, vSetLFBeam83kHz},
    {9, vMenuLowerRange1500ft},
    {9, vMenuUpperRange1500ft},
    {9, vMenuNoiseFilter},
    {10, vViewDualBeamScreen},
    {10, vMenuBeam83kHzSelect},
    {10, vMenu83kHzSensitivity},
    {10, vSetLFBeam83kHz},
    {10, vMenuLowerRange1500ft},
    {10, vMenuUpperRange1500ft},
    {10, vMenuNoiseFilter},
    {15, vViewDualBeamScreen},
    {15, vMenuBeam200kHzSelect},
    {15, vMenuLowerRange1500ft},
    {15, vMenuUpperRange1500ft},
    {15, vMenuNoiseFilter},
    {17, vViewDualBeamScreen},
    {17, vMenuBeam200kHzSelect},
    {17, vMenuBeam83kHzSelect},
    {17, vMenu83kHzSensitivity},
    {17, vSetLFBeam83kHz},
    {17, vMenuLowerRange1500ft},
    {17, vMenuUpperRange1500ft},
    {17, vMenuNoiseFilter},
    {17, vMenu83kHzSensitivity},
    {18, vViewDualBeamScreen},
    {18, vMenuBeam200kHzSelect},
    {18, vMenuBeam50kHzSelect},
    {18, vMenu50kHzSensitivity},
    {18, vSetLFBeam50kHz},
    {18, vMenuLowerRange1500ft},
    {18, vMenuUpperRange1500ft},
    {18, vMenuNoiseFilter},
};
static_assert(std::size(TransducerDataBaseDownLooking) == 98);

const TRANSDUCER_EVENT TransducerDataBaseImaging[] = {
    {2, vMenu455kHzSensitivity},
    {2, vViewQuadBeam},
    {2, vMenuQuadLayout},
};

const SONAR_SOURCE_EVENT SonarCompositeEventBase[] = {
    {ALL, ANY_SOURCE, vMenuSensitivity},     {ALL, ANY_SOURCE, vMenuChartSpeed},
    {ALL, ANY_SOURCE, vMenuDepthLines},      {ALL, ANY_SOURCE, vMenuWaterType},
    {ALL, ANY_SOURCE, vMenuSuperUserExtras}, {ALL, ANY_SOURCE, vMenuTemperatureOverlay},
};

// The selector offers the standard transducer, then the model's optional
// kinds (a 200/50 kHz and a quad-beam transducer).
constexpr U8 kSelectorTypes[] = {1, 4, 2};
// The transducer selector: at most one entry per type.
LANG_TEXT* TransducerList[TRANSDUCER_TYPE_COUNT];
U32 TransducerValues[TRANSDUCER_TYPE_COUNT];
U8 u8TransducersInList = 0;

void add_to_list(U8 type) {
    const LANG_TEXT* name = S_TRANSDUCER_pasGetTransducerName(type);
    if (name == nullptr || u8TransducersInList >= TRANSDUCER_TYPE_COUNT) return;
    TransducerList[u8TransducersInList] = const_cast<LANG_TEXT*>(name);
    TransducerValues[u8TransducersInList] = type;
    ++u8TransducersInList;
}

void build_selector_list() {
    u8TransducersInList = 0;
    for (U8 type : kSelectorTypes)
        if (type != TRANSDUCER_360_IMAGING) add_to_list(type);
}

void register_tab_once() {
    U_MENU_bRegisterTab(&lang::Sonar, SONAR_TAB_PRIORITY, &SonarTab_icon, M_BASIC);
    build_selector_list();
    register_menu_row_choices(sonar_rows::row(sonar_rows::ROW::CONNECTED_TRANSDUCER),
                              {TransducerList, TransducerValues, u8TransducersInList});
    for (const VIEW_AND_SPLIT& v : All2DViews)
        U_MENU_bRegisterZipmenuMenu(v.eView, v.eSplit);
    U32 imaging = 0;
    if (!db_read_valid_u32(FCID("YST2"), &imaging) || imaging == 0) {
        if (!db_read_valid_u32(FCID("YST3"), &imaging)) imaging = 1;
    }
    vMenuSideScanFrequency(imaging);
}

} // namespace

const VIEW_AND_SPLIT All2DViews[9] = {
    {SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {SONAR_FLASHER_PRIORITY, SPLIT_FULL_WINDOW},
    {SONAR_ZOOM_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {SONAR_SIDEVIEW_AND_DOWN, SPLIT_FULL_WINDOW},
    {MEGA_DIGIT_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {SONAR_DUAL_BEAM_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {SONAR_SIDESCAN_PLUS_2D_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {SONAR_3D_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
};

void S_TRANSDUCER_vEnable(BOOLEAN bTransducerConnected) {
    if (!bTransducerConnected) {
        U_MENU_bUnregisterTab(&lang::Sonar);
        s_transducer_set_current(0, 0);
        s_transducer_set_current(1, 0);
    } else if (S_TRANSDUCER_u8CurrentTransducer(0) == 0 &&
               S_TRANSDUCER_u8CurrentTransducer(1) == 0) {
        register_tab_once();
    }
    for (const SONAR_SOURCE_EVENT& e : SonarCompositeEventBase)
        e.pvfEnableDisable(FALSE);
    for (const TRANSDUCER_EVENT& e : TransducerDataBaseDownLooking)
        e.pvfEnableDisable(FALSE);
    for (const TRANSDUCER_EVENT& e : TransducerDataBaseImaging)
        e.pvfEnableDisable(FALSE);
}

void S_TRANSDUCER_v2DEnable(U8 u8RequestedTransducer) {
    if (u8RequestedTransducer != 0)
        for (const TRANSDUCER_EVENT& e : TransducerDataBaseDownLooking)
            if (e.u8TransducerId == u8RequestedTransducer || e.u8TransducerId == ALL)
                e.pvfEnableDisable(TRUE);
    s_transducer_set_current(0, u8RequestedTransducer);
}

void S_TRANSDUCER_vImagingEnable(U8 u8RequestedTransducer) {
    const NETWORK_CLIENT_STATE client = U_PING_eGetNetworkClientState(SONAR_SOURCE_360);
    if (u8RequestedTransducer != 0) {
        for (const TRANSDUCER_EVENT& e : TransducerDataBaseImaging) {
            if (e.u8TransducerId != ALL && e.u8TransducerId != u8RequestedTransducer) continue;
            e.pvfEnableDisable(TRUE);
            if (client == NETWORK_CLIENT_STATE_DISCONNECTED &&
                u8RequestedTransducer == TRANSDUCER_360_IMAGING &&
                e.u8TransducerId == u8RequestedTransducer)
                e.pvfEnableDisable(FALSE);
        }
    }
    s_transducer_set_current(1, u8RequestedTransducer);
}

void S_TRANSDUCER_vCompositeEnable(U8 u8RequestedTransducer, U32 u32RequestedTransducerElement) {
    U32 side = 0;
    const BOOLEAN side_valid = db_read_valid_u32(FCID("YST3"), &side);
    const NETWORK_CLIENT_STATE client = U_PING_eGetNetworkClientState(SONAR_SOURCE_360);
    for (const SONAR_SOURCE_EVENT& e : SonarCompositeEventBase) {
        const U32 needed = e.u32SonarSources & 0xF;
        if (e.u8TransducerId == ALL || (e.u8TransducerId == u8RequestedTransducer &&
                                        (needed & u32RequestedTransducerElement) == needed))
            e.pvfEnableDisable(TRUE);
        if (u8RequestedTransducer != TRANSDUCER_360_IMAGING || e.u32SonarSources == ANY_SOURCE)
            continue;
        const BOOLEAN side_is_360 = side_valid && side == TRANSDUCER_360_IMAGING;
        if (client <= NETWORK_CLIENT_STATE_LOCAL && side_is_360 &&
            (e.u32SonarSources & kSourceBitFV))
            e.pvfEnableDisable(FALSE);
        else if (client == NETWORK_CLIENT_STATE_DISCONNECTED &&
                 (e.u32SonarSources & kSourceBit360) &&
                 (side_is_360 || (e.u32SonarSources & kSourceBitFV) == 0))
            e.pvfEnableDisable(FALSE);
    }
}

// Entry points for the 360-degree source; nothing of it is switched here.
void S_TRANSDUCER_vComposite360Enable(U8, U32) {}
void S_TRANSDUCER_vRoundviewEnable(U8) {}
