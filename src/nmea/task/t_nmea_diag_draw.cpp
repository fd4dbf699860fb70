// The GPS diagnostic view: date and time, position and source on the left,
// the sky plot in the middle, the value column and the card rows on the
// right. Drawn in the view task from settings items only; nothing is kept
// between calls.
#include "nmea/task/t_nmea.h"

#include "nmea/task/t_nmea_internal.h"

#include "core/runtime/h_database.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "n2k/u_nmea_adaptor.h"
#include "nav/maths/u_nav_geometry.h"
#include "nav/maths/u_nav_position.h"
#include "platform/services/t_mmc.h"
#include "ui/framework/t_info.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_menu.h"
#include "ui/client/u_view.h"
#include "graphics/icons.h"
#include "lang/gps.h"
#include "lang/readouts.h"
#include "lang/system.h"
#include "ui/client/t_info_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kBackground = 128, kBarNotInUse = 129, kRings = 130, kText = 131;
constexpr S32 kCx = 373, kCy = 301;
constexpr int kSatelliteSlots = 20;

COLOR colour(int k) {
    return gCOLOR_pcolColorTable[k];
}

const BYTE* bytes(const char* s) {
    return reinterpret_cast<const BYTE*>(s);
}

const char* text_in(LANG_TEXT* t, U32 nLang) {
    const char* s = (*t)[nLang < NUMBER_OF_LANGUAGES ? nLang : 0];
    return s ? s : (*t)[0];
}

S32 width(const FONT_DEF* f, const char* s) {
    return static_cast<S32>(G_STRING_u32GetWidth(f, bytes(s)));
}

void put(BITMAP* b, int c, S32 x, S32 y, const FONT_DEF* f, const char* s) {
    POINT at{x, y};
    G_STRING_vPut(b, colour(c), &at, f, bytes(s));
}

void bar(BITMAP* b, S32 w, S32 h, S32 x, S32 y) {
    T_INFO_vDrawInfoBar(b, w, h, x, y, IBS_GRAY_ROUNDED_BORDER);
}

// Present and (valid, or invalid while the blink phase is on).
bool shown(bool fetched, BOOLEAN valid, BOOLEAN blink) {
    return fetched && (valid || blink);
}

BOOLEAN draw_time(BITMAP* b) {
    U32 format = 3;
    H_DATABASE_bFetchU32(FCID("SITF"), &format, nullptr, nullptr);
    U32 when = 0;
    BOOLEAN valid = FALSE, blink = FALSE;
    if (!H_DATABASE_bFetchU32(FCID("IDTM"), &when, &valid, nullptr)) return FALSE;
    char time[32] = "", date[32] = "";
    T_INFO_vFormatTime(when, TRUE, TRUE, time, date, &blink);
    if (!valid && !blink) return blink;
    put(b, kText, 174, 4, f18x32_font_def_ptr, date);
    if (format != 3) {
        put(b, kText, 572 - width(f18x32_font_def_ptr, time), 4, f18x32_font_def_ptr, time);
        return blink;
    }
    // "h:mm:ss AM": the clock large, the two letters small after it.
    char* blank = std::strrchr(time, ' ');
    const char* letters = blank ? blank + 1 : "";
    if (blank) *blank = 0;
    const S32 letters_at = 572 - width(std_16x17_font_def_ptr, letters);
    put(b, kText, letters_at - width(f18x32_font_def_ptr, time), 4, f18x32_font_def_ptr, time);
    put(b, kText, letters_at, 19, std_16x17_font_def_ptr, letters);
    return blink;
}

void draw_position(BITMAP* b, BOOLEAN blink, U32 nLang) {
    F32 lat = 0, lon = 0;
    BOOLEAN lat_valid = FALSE, lon_valid = FALSE;
    const bool have_lat = H_DATABASE_bFetchFloat(FCID("ILTD"), &lat, &lat_valid, nullptr);
    const bool have_lon = H_DATABASE_bFetchFloat(FCID("ILND"), &lon, &lon_valid, nullptr);
    if (!shown(have_lat, lat_valid, blink) || !shown(have_lon, lon_valid, blink)) return;
    U32 format = 6;
    H_DATABASE_bFetchU32(FCID("SIPF"), &format, nullptr, nullptr);
    char text[NAV_POSITION_TEXT_SIZE];
    U_NAV_vFormatPosition(D_POSITION_LAT, lat, text, static_cast<NAV_FORMAT_ENUM>(format), nLang,
                          static_cast<INFO_POSITION_SPACING>(1));
    put(b, kText, 174, 87, std_16x17_font_def_ptr,
        text_in(lat >= 0 ? &lang::NORTH : &lang::SOUTH, nLang));
    put(b, kText, 576 - width(f18x32_font_def_ptr, text + 1), 79, f18x32_font_def_ptr, text + 1);
    U_NAV_vFormatPosition(D_POSITION_LON, lon, text, static_cast<NAV_FORMAT_ENUM>(format), nLang,
                          static_cast<INFO_POSITION_SPACING>(1));
    put(b, kText, 174, 49, std_16x17_font_def_ptr,
        text_in(lon >= 0 ? &lang::EAST : &lang::WEST, nLang));
    put(b, kText, 576 - width(f18x32_font_def_ptr, text + 1), 41, f18x32_font_def_ptr, text + 1);
}

LANG_TEXT* source_text(U32 id) {
    switch (id) {
    case ID_NETWORK_GPS:
        return &lang::Ethernet_GPS;
    case ID_GATEWAY_ATTACHED_GPS:
        return &lang::Peerweave_GPS;
    case ID_EXTERNAL_GPS:
    case ID_EXTERNAL_AIS:
    case ID_EXTERNAL_AIS2:
        return &lang::External_GPS;
    case ID_INTERNAL_GPS:
        return &lang::Internal_GPS;
    case ID_REMOTE_EXTERNAL_GPS:
        return &lang::Remote_External_GPS;
    case ID_REMOTE_INTERNAL_GPS:
        return &lang::Remote_Internal_GPS;
    case ID_NMEA2K_GPS:
        return &lang::NMEA2K_GPS;
    default:
        return &lang::Auto_GPS;
    }
}

void draw_source(BITMAP* b, BOOLEAN blink, U32 nLang) {
    U32 id = 0;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchU32(FCID("CGPS"), &id, &valid, nullptr)) return;
    if (s_bNMEA2kGPSAlive && U_NMEA_Adaptor_bNMEA2kGPSSelected()) id = ID_NMEA2K_GPS;
    if (valid || blink)
        put(b, kText, 174, 124, std_16x17_font_def_ptr, text_in(source_text(id), nLang));
}

// 2 x round(r x s / 65536 / 2) with s the scaled sine or cosine.
S32 offset(S32 r, S32 s) {
    return 2 * (((r * s) / 2 + 32768) >> 16);
}

// 2 x ((s + 512) x 64 >> 16): about 128 pixels along the label's angle.
S32 label_offset(S32 s) {
    return 2 * (((s + 512) * 64) >> 16);
}

void draw_sky(BITMAP* b) {
    U32 slots[kSatelliteSlots] = {};
    BOOLEAN valid[kSatelliteSlots] = {};
    static const char kSlotNames[] = "123456789ABCDEFGHIJK";
    for (int i = 0; i < kSatelliteSlots; ++i) {
        const FOURCHARID key = MAKE_FOURCHARID('I', 'S', 'A', kSlotNames[i]);
        if (!H_DATABASE_bFetchU32(key, &slots[i], &valid[i], nullptr)) valid[i] = FALSE;
    }
    DIAG_SATELLITE list[kSatelliteSlots];
    const int n = nmea_diag_satellites(slots, valid, kSatelliteSlots, list);
    nmea_diag_label_angles(list, n);

    const POINT c{kCx, kCy};
    for (U32 d : {58u, 118u, 178u})
        G_CIRCLE_vDraw(b, colour(kRings), &c, d);
    struct Letter {
        const char* text;
        S32 dx, dy;
    };
    for (const Letter& l :
         {Letter{"N", 0, 80}, Letter{"E", 88, -8}, Letter{"S", 0, -96}, Letter{"W", -88, -8}}) {
        const S32 w = width(std_11x14_font_def_ptr, l.text);
        const POINT box{kCx + l.dx - w / 2, kCy + l.dy};
        G_BOX_vDrawFilled(b, colour(kBackground), &box, static_cast<U32>(w + 1), 16);
        put(b, kRings, box.x + 1, box.y + 1, std_11x14_font_def_ptr, l.text);
    }

    for (int k = 0; k < n; ++k) {
        const DIAG_SATELLITE& s = list[k];
        const int fg = s.u8InUse ? kText : kRings;
        const int bar_colour = s.u8InUse ? kRings : kBarNotInUse;
        const S32 r = 90 - s.u8Elevation;
        const POINT p{kCx + offset(r, U_NAV_nIntSin(s.u16Azimuth)),
                      kCy + offset(r, U_NAV_nIntCos(s.u16Azimuth))};
        G_CIRCLE_vDrawFilled(b, colour(fg), &p, 10);
        const POINT q{kCx + label_offset(U_NAV_nIntSin(s.u16Label)),
                      kCy + label_offset(U_NAV_nIntCos(s.u16Label))};
        G_LINE_vDraw(b, colour(fg), &p, &q);
        const POINT inner{q.x - 31, q.y - 8}, outer{q.x - 32, q.y - 9};
        G_BOX_vDrawRoundedFilled(b, colour(kBackground), &inner, 62, 16, 6);
        G_BOX_vDrawRounded(b, colour(fg), &outer, 64, 18, 6);
        char number[8];
        std::snprintf(number, sizeof number, "%d", s.u8Number);
        put(b, fg, q.x - 15 - width(std_11x14_font_def_ptr, number) / 2, q.y - 7,
            std_11x14_font_def_ptr, number);
        const POINT top{q.x, q.y - 8}, bottom{q.x, q.y + 8};
        G_LINE_vDraw(b, colour(fg), &top, &bottom);
        const U32 w = 2u * (s.u8Ratio / 4u);
        const POINT signal{q.x + 4, q.y - 7};
        if (w > 0) G_BOX_vDrawFilled(b, colour(bar_colour), &signal, w < 24 ? w : 24, 14);
    }
}

// A value row: the label, and the value with its unit text at the right.
void value_row(BITMAP* b, S32 y, LANG_TEXT* label, const char* value, const char* unit, U32 nLang) {
    T_INFO_vDrawText(b, 603, y + 36, label, std_11x14_font_def_ptr, nLang);
    if (value == nullptr) return;
    const S32 R = b->s32ClipRight;
    const S32 x =
        R - width(std_16x17_font_def_ptr, value) - width(std_16x17_font_def_ptr, unit) - 20;
    put(b, kText, x, y + 10, std_16x17_font_def_ptr, value);
    put(b, kText, x + width(std_16x17_font_def_ptr, value), y + 10, std_16x17_font_def_ptr, unit);
}

} // namespace

LANG_TEXT* nmea_diag_fix_text(void) {
    U32 fix = 0, mode = 0, kind = 0;
    BOOLEAN fix_valid = FALSE, mode_valid = FALSE, kind_valid = FALSE;
    const bool have_fix = H_DATABASE_bFetchU32(FCID("IPFI"), &fix, &fix_valid, nullptr);
    const bool have_mode = H_DATABASE_bFetchU32(FCID("IGSM"), &mode, &mode_valid, nullptr);
    const bool have_kind = H_DATABASE_bFetchU32(FCID("GPSC"), &kind, &kind_valid, nullptr);
    if (!have_fix || !fix_valid || fix == 0) return &lang::No_Fix;
    if (!(have_mode && mode_valid) && !(have_kind && kind_valid)) return &lang::No_Fix;
    if (fix != 1) return &lang::Enhanced;
    // Without any mode value there is nothing to choose 2D or 3D by.
    if (!have_mode) return &lang::Unknown;
    return mode == 2 ? &lang::Fix_2D : mode == 3 ? &lang::Fix_3D : &lang::Unknown;
}

namespace {

void draw_values(BITMAP* b, U32 nLang) {
    const S32 h = b->pixels_high;
    for (S32 y = h - 425; y <= h - 89; y += 56)
        bar(b, 217, 59, 583, y);
    char value[32];
    DB_ATTRIBUTES attr{};
    F32 v = 0;

    T_INFO_vDrawText(b, 603, h - 89 + 36, &lang::Fix_Type, std_11x14_font_def_ptr, nLang);
    T_INFO_vDrawTextRight(b, 777, h - 79, nmea_diag_fix_text(), std_16x17_font_def_ptr, nLang);

    const bool have_hdop = H_DATABASE_bFetchFloat(FCID("IHDP"), &v, nullptr, &attr);
    std::snprintf(value, sizeof value, "%6.2f", static_cast<double>(v));
    value_row(b, h - 145, &lang::HDOP, have_hdop ? value : nullptr,
              H_DATABASE_pcUnitsString(H_DATABASE_CurrentUnits(attr.DataType), nLang), nLang);

    UNIT_TYPE unit = H_DATABASE_CurrentUnits(D_DISTANCE);
    const bool have_epe = H_DATABASE_bFetchFloat(FCID("IEPE"), &v, nullptr, nullptr);
    if (have_epe) T_INFO_vFormatDistance(v, &unit, value);
    value_row(b, h - 201, &lang::Est_Pos_Error, have_epe ? value : nullptr,
              H_DATABASE_pcUnitsString(unit, nLang), nLang);

    unit = H_DATABASE_CurrentUnits(D_DEPTH);
    const bool have_alt = H_DATABASE_bFetchFloat(FCID("IALT"), &v, nullptr, nullptr);
    if (have_alt) T_INFO_vFormatDepth(v, unit, value, FALSE);
    value_row(b, h - 257, &lang::Altitude, have_alt ? value : nullptr,
              H_DATABASE_pcUnitsString(unit, nLang), nLang);

    unit = H_DATABASE_CurrentUnits(D_SPEED);
    const bool have_speed = H_DATABASE_bFetchFloat(FCID("ISPD"), &v, nullptr, nullptr);
    std::snprintf(value, sizeof value, "%6.1f", dConvertFromInternal(v, D_SPEED, unit));
    value_row(b, h - 313, &lang::Speed, have_speed ? value : nullptr,
              H_DATABASE_pcUnitsString(unit, nLang), nLang);

    unit = H_DATABASE_CurrentUnits(D_HEADING);
    const bool have_cog = H_DATABASE_bFetchFloat(FCID("IHDG"), &v, nullptr, nullptr);
    const char* unit_text = H_DATABASE_pcUnitsString(unit, nLang);
    if (unit == U_DEG_MAGNETIC) {
        F32 variation = 0;
        if (H_DATABASE_bFetchFloat(FCID("IMGV"), &variation, nullptr, nullptr)) {
            std::snprintf(value, sizeof value, "%03.0f",
                          std::fmod(static_cast<double>(v) + 360.0 - variation, 360.0));
        } else {
            std::snprintf(value, sizeof value, "---");
            unit_text = "";
        }
    } else {
        std::snprintf(value, sizeof value, "%03.0f", static_cast<double>(v));
    }
    value_row(b, h - 369, &lang::COG, have_cog ? value : nullptr, unit_text, nLang);
}

LANG_TEXT* card_text(U32 type) {
    switch (type) {
    case 2:
        return &lang::MMC_Card1;
    case 4:
        return &lang::HCSD_Card;
    case 6:
        return &lang::Chart_Card;
    default:
        return &lang::SD_Card;
    }
}

} // namespace

void nmea_card_volume_text(U32 T, U32 F, char* pText, size_t size) {
    if (T >= 1048576)
        std::snprintf(pText, size, "%.2f/%.1fGB", F / 1048576.0, T / 1048576.0);
    else if (T >= 102400)
        std::snprintf(pText, size, "%.0f/%.0fMB", F / 1024.0, T / 1024.0);
    else if (T <= 1024)
        std::snprintf(pText, size, "%d/%dKB", static_cast<int>(F), static_cast<int>(T));
    else
        std::snprintf(pText, size, "%.1f/%.1fMB", F / 1024.0, T / 1024.0);
}

void T_NMEA_vDrawMMCCardInfo(BITMAP* pBitmap, POINT pt, int nDeviceIdx, U32 u32TextOffset,
                             U32 u32ValueOffset, const FONT_DEF* pTextFont,
                             const FONT_DEF* pValueFont, const FONT_DEF* pAltFont, U32 nLang) {
    char value[64] = "---";
    U32 type = 3;
    const U32 slot = T_MMC_vFindMMCSlot(static_cast<U32>(nDeviceIdx));
    BOOLEAN present = FALSE, present_valid = FALSE;
    if (H_DATABASE_bFetchBoolean(slot == 0 ? FCID("CSD0") : FCID("CSD1"), &present, &present_valid,
                                 nullptr) &&
        present_valid && present) {
        DB_DATA_TYPE name{};
        BOOLEAN name_valid = FALSE;
        if (H_DATABASE_bFetch(slot == 0 ? FCID("CCHA") : FCID("CCH1"), &name, &name_valid,
                              nullptr) &&
            name_valid && name.vpPointer != nullptr) {
            std::snprintf(value, sizeof value, "%s", static_cast<const char*>(name.vpPointer));
            type = 6;
        } else {
            type = static_cast<U32>(T_MMC_eReadMMCCardType(slot));
            if (type == 2 || type == 3 || type == 4) {
                VOL_INFO vol{};
                T_MMC_bGetVolumeInfoFromDeviceIndex(slot, &vol);
                nmea_card_volume_text(vol.u32TotalKB, vol.u32FreeKB, value, sizeof value);
            }
        }
    }
    const S32 R = pBitmap->s32ClipRight;
    const FONT_DEF* font = pValueFont;
    if (width(pValueFont, value) >= R - pt.x - static_cast<S32>(u32ValueOffset) - 3)
        font = pAltFont;
    T_INFO_vDrawText(pBitmap, pt.x + static_cast<S32>(u32TextOffset), pt.y + 36, card_text(type),
                     pTextFont, nLang);
    put(pBitmap, kText, R - width(font, value) - static_cast<S32>(u32ValueOffset), pt.y + 10, font,
        value);
}

void T_NMEA_vDrawDiagnosticView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    BITMAP* b = pBitmap;
    const U32 nLang = static_cast<U32>(nCurrentLanguage);
    const S32 h = b->pixels_high;
    G_BMP_vSet(b, colour(kBackground));
    const POINT title{160, b->s32ClipTop};
    U_DIALOG_u32DrawMessageBlock(b, text_in(&lang::GPS_Diagnostic_View, nLang),
                                 std_16x17_font_def_ptr, 0, JUSTIFICATION_CENTER, JUSTIFICATION_TOP,
                                 &title, 640, colour(kText), colour(kBackground));
    bar(b, 426, 40, 160, 0);
    const BOOLEAN blink = draw_time(b);
    bar(b, 426, 78, 160, 37);
    draw_position(b, blink, nLang);
    bar(b, 426, 40, 160, 112);
    draw_source(b, blink, nLang);
    bar(b, 426, h - 179, 160, 149);
    draw_sky(b);
    draw_values(b, nLang);
    T_NMEA_vDrawMMCCardInfo(b, POINT{583, h - 425}, 0, 20, 20, std_11x14_font_def_ptr,
                            std_16x17_font_def_ptr, std_11x14_font_def_ptr, nLang);
    bar(b, 217, h - 422, 583, 0);
    T_NMEA_vDrawMMCCardInfo(b, POINT{583, 0}, 1, 20, 20, std_11x14_font_def_ptr,
                            std_16x17_font_def_ptr, std_11x14_font_def_ptr, nLang);
}

void nmea_register_diag_view(LANG_TEXT* pPlayback, LANG_TEXT* pSimulation, LANG_TEXT* pPOS) {
    U_VIEW_bRegisterLayer(T_NMEA_vDrawDiagnosticView, DIAGNOSTIC_GPS_CARTOGRAPHY, USED_BY_NONE, 0,
                          FCID("SVGD"), FALSE, pPlayback, pSimulation, pPOS);
}
