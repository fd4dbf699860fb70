// The weather view task XMWEATHERTASK: the display side of the satellite
// weather. It announces the weather views, layers and menus when the
// receiver is found, keeps the screen picture of the weather as 8 x 4 pixel
// tiles of 128 x 128 around the weather chart's centre (and three captured
// sets for loop playback), queues weather warnings for the banner, shows
// the receiver's connection alert and owns the diagnostics, information and
// confirmation screens. Its layers are drawn by the view task.
#pragma once

#include "core/runtime/message.h"
#include "graphics/g_types.h"
#include "ui/framework/t_info.h"
#include "ui/client/u_view.h"
#include "weather/tasks/t_xmweather_data.h"
#include "weather/tasks/t_xmweather_info.h"

// CMD_ID_XMWEATHER_INFO_MENU, from the information menu's actions to this task.
typedef struct {
    GENERIC_MESSAGE header;
    XMWEATHER_INFO_MENU_SELECTION selection;
} MSG_XMWEATHER_INFO_MENU;

// The task's entry.
void T_XMWEATHER_vMain(void);

// Runs in the caller's thread (the chart's weather information): asks the
// data task for the weather at the point; the answer comes back to this task
// as CMD_ID_XMWEATHER_INFO_RESPONSE and goes on to the information panel.
void T_XMWEATHER_vRequestInfo(POINT* pptMM, POSITION* ppos, S32 s32MaxDiffMM);

// The advisory text of an alert code in the current language; "Unknown
// Advisory" for a code without one. Any thread.
const char* T_XMWEATHER_pGetAdvisoryText(U32 u32WarningType);

// Layer draw functions (view task).
void T_XMWEATHER_vDrawWeatherLinkView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_XMWEATHER_vDrawWeatherSimView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_XMWEATHER_vDrawWeatherInfoLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_XMWEATHER_vDrawCurrentLegend(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_XMWEATHER_vDrawForecastLegend(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_XMWEATHER_vDrawRetrievingData(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_XMWEATHER_vDrawXMAlert(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_XMWEATHER_vDrawWarningAlert(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_XMWEATHER_vDrawDiagnostics(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_XMWEATHER_vDrawRadioID(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_XMWEATHER_vRenderConf(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
// The info-box renderers published under BWLC and BWLF; ppt is the box's
// lower-left corner.
void T_XMWEATHER_vRenderXMWeatherCurrentInfoBox(BITMAP* pBitmap, POINT* ppt,
                                                VIB_DIRECTION eDirection, U32 nLang);
void T_XMWEATHER_vRenderXMWeatherForecastInfoBox(BITMAP* pBitmap, POINT* ppt,
                                                 VIB_DIRECTION eDirection, U32 nLang);
// The title box centred right of x 160; the small font when the title is
// too wide for the large one.
void T_XMWEATHER_vDrawTitleBox(BITMAP* pBitmap, const char* sTitle);

// Menu actions (menu task's thread).
void T_XMWEATHER_vRadioID(void);
void T_XMWEATHER_vDiagnostics(void);
void T_XMWEATHER_vWeatherInfoNearestCity(void);
void T_XMWEATHER_vWeatherInfoNearestLightning(void);
void T_XMWEATHER_vWeatherInfoNearestStorm(void);
void T_XMWEATHER_vWeatherInfoNearestStrongWeather(void);
