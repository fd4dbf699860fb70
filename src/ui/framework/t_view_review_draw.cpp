// The review view's drawing on the 800 x 480 screen (y upwards): the
// thumbnail list with its scroll bar, the open screenshot, and the
// information grid and progress panel of a screenshot, a recording, a
// recording under way and a playback. The draw function also keeps the
// three slots filled from the card's list and sends the deletions the user
// asked for, in the view task.
#include "core/runtime/h_database.h"
#include "core/runtime/u_convert.h"
#include "core/runtime/system_state.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "lang/review.h"
#include "lang/views.h"
#include "nav/maths/datum.h"
#include "nav/maths/nv_navig.h"
#include "nav/maths/u_nav_position.h"
#include "ui/framework/t_info.h"
#include "ui/framework/t_view_review_internal.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_fonts.h"
#include "ui/client/ui_draw.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace ui_draw;

namespace {

// Colour-table entries.
constexpr U32 kBackground = 34, kFrameOuter = 36, kFrameInner = 35, kTitle = 32, kTrack = 33,
              kCellFill = 128, kCellText = 131, kOutline = 36, kPlayed = 39, kCardUsed = 65;
// Slot cells: 200 x 120 at x = 36, bottom edges by location.
constexpr S32 kSlotX = 36, kSlotW = 200, kSlotH = 120;
constexpr S32 kSlotY[3] = {315, 148, 14};
// Scroll bar at the left edge.
constexpr S32 kTrackX = 7, kTrackY = 23, kTrackW = 19, kTrackH = 434;
// Information grid and progress panel.
constexpr S32 kGridX = 310, kGridTop = 434, kCellW = 158, kCellH = 60;
constexpr S32 kPanelX = 310, kPanelY = 13, kPanelW = 478, kPanelH = 202;
constexpr S32 kBarX = 348, kBarY = 69, kBarW = 401, kBarH = 22;

constexpr FOURCHARID kCRTS = FCID("CRTS"), kCRBS = FCID("CRBS"), kCRPB = FCID("CRPB"),
                     kCRCP = FCID("CRCP"), kCRAV = FCID("CRAV"), kCPSP = FCID("CPSP"),
                     kIDTM = FCID("IDTM"), kILAT = FCID("ILAT"), kILON = FCID("ILON"),
                     kSDTM = FCID("SDTM"), kSIPF = FCID("SIPF");

const char* text(LANG_TEXT* t) {
    return (*t)[nCurrentLanguage];
}

void filled(BITMAP* b, U32 e, S32 x, S32 y, S32 w, S32 h) {
    if (w <= 0 || h <= 0) return;
    const POINT at{x, y};
    G_BOX_vDrawFilled(b, col(e), &at, static_cast<U32>(w), static_cast<U32>(h));
}

void outline(BITMAP* b, U32 e, S32 x, S32 y, S32 w, S32 h) {
    if (w <= 0 || h <= 0) return;
    const POINT at{x, y};
    G_BOX_vDraw(b, col(e), &at, static_cast<U32>(w), static_cast<U32>(h));
}

void icon(BITMAP* b, const ICON* i, S32 x, S32 y) {
    const POINT at{x, y};
    G_ICON_vPut(b, i, &at);
}

S32 icon_w(const ICON* i) {
    return static_cast<S32>(G_ICON_u32GetWidth(i));
}
S32 icon_h(const ICON* i) {
    return static_cast<S32>(G_ICON_u32GetHeight(i));
}

void draw_border(BITMAP* b) {
    const S32 w = b->pixels_wide, h = b->pixels_high;
    for (S32 i = 0; i < 5; ++i)
        outline(b, kFrameOuter, i, i, w - 2 * i, h - 2 * i);
    outline(b, kFrameInner, 5, 5, w - 10, h - 10);
}

// "m:ss" of milliseconds.
void minutes(char* out, size_t n, U64 ms) {
    const U64 s = ms / 1000;
    snprintf(out, n, "%llu:%02llu", static_cast<unsigned long long>(s / 60),
             static_cast<unsigned long long>(s % 60));
}

// Kilobytes as "%.1fMB" under 100 MB, "%.0fMB" under 1 GB, else "%.1fGB".
void megabytes(char* out, size_t n, U32 kb, const char* sign) {
    const double mb = kb / 1024.0;
    if (mb < 100)
        snprintf(out, n, "%s%.1fMB", sign, mb);
    else if (mb < 1024)
        snprintf(out, n, "%s%.0fMB", sign, mb);
    else
        snprintf(out, n, "%s%.1fGB", sign, mb / 1024.0);
}

bool is_recording_state(SR_VIEW_STATE s) {
    return s == SR_VIEW_RECORDING || s == SR_VIEW_PLAYBACK;
}

// Latitude and longitude texts of a map position (metres), in the datum and
// format the user chose.
void position_texts(S32 x, S32 y, char* lat, char* lon) {
    const POINT pt{x, y};
    POSITION p{};
    lat[0] = lon[0] = 0;
    if (nv_Failed(nv_MeterToDegr(&pt, &p))) return;
    double la = p.lat, lo = p.lon;
    S32 datum = 0;
    if (H_DATABASE_bFetchS32(kSDTM, &datum, nullptr, nullptr) && datum != DATUM_WGS_84)
        WGS84_2_Datum(p.lat, p.lon, &la, &lo, static_cast<DATUM_PLANE>(datum));
    S32 format = 6;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchS32(kSIPF, &format, &valid, nullptr) || !valid) format = 6;
    const U32 lang = static_cast<U32>(nCurrentLanguage);
    U_NAV_vFormatPosition(D_POSITION_LAT, la, lat, static_cast<NAV_FORMAT_ENUM>(format), lang,
                          IPS_SPACE);
    U_NAV_vFormatPosition(D_POSITION_LON, lo, lon, static_cast<NAV_FORMAT_ENUM>(format), lang,
                          IPS_SPACE);
}

// The figures of the recording in the top slot, from its header.
void figures_from_header(const SONAR_RECORD_THUMB_HEADER& h, ReviewFigures& f) {
    f.u64RemainingMs = f.u32TotalFileMs = h.u32TotalTimeMs;
    const U64 kb = static_cast<U64>(h.u32NumberOfPings) * h.u32PingSizeBytes / 1024;
    f.u32RemainingKB = f.u32TotalFileKB = static_cast<U32>(std::min<U64>(kb, 0xFFFFFFFFu));
    f.u32CurrentPingMs = h.u32FirstPingPeriodMs;
    const U32 beams = static_cast<U32>(__builtin_popcount(h.u32BeamMask));
    f.u32AveragePingMs =
        h.u32NumberOfPings
            ? static_cast<U32>(static_cast<U64>(h.u32TotalTimeMs) * beams / h.u32NumberOfPings)
            : h.u32FirstPingPeriodMs;
}

// While recording or playing, the figures the card service publishes.
void live_figures(ReviewState& r) {
    ReviewFigures& f = r.fig;
    f.u32TimeFromStartMs = db_stored_u32(kCRTS, 0);
    f.u32KBFromStart = db_stored_u32(kCRBS, 0) / 1024;
    f.u32CurrentPingMs = db_stored_u32(kCRCP, 0);
    f.u32AveragePingMs = db_stored_u32(kCRAV, 0);
    if (r.eState == SR_VIEW_PLAYBACK) {
        const SONAR_RECORD_THUMB_HEADER& h = *r.pTop->recording;
        ReviewFigures fromHeader;
        figures_from_header(h, fromHeader);
        f.u32TotalFileMs = fromHeader.u32TotalFileMs;
        f.u32TotalFileKB = fromHeader.u32TotalFileKB;
        const U32 mode = db_stored_u32(kCPSP, PLAYBACK_MODE_STOP);
        const bool backwards =
            (mode >= PLAYBACK_MODE_4XREVERSE && mode <= PLAYBACK_MODE_REVERSE_SLOW) ||
            mode == PLAYBACK_MODE_END_FILL;
        if (backwards) {
            f.u64RemainingMs = f.u32TimeFromStartMs;
            f.u32RemainingKB = f.u32KBFromStart;
        } else {
            f.u64RemainingMs = f.u32TotalFileMs > f.u32TimeFromStartMs
                                   ? f.u32TotalFileMs - f.u32TimeFromStartMs
                                   : 0;
            f.u32RemainingKB =
                f.u32TotalFileKB > f.u32KBFromStart ? f.u32TotalFileKB - f.u32KBFromStart : 0;
        }
        const SONAR_RECORD_THUMB_HEADER& hd = h;
        f.bPositionValid = hd.bWaypointValid ? TRUE : FALSE;
        return;
    }
    const U32 perPeriod = db_stored_u32(kCRPB, 0);
    if (perPeriod != 0) {
        const U64 msPerKB = static_cast<U64>(f.u32AveragePingMs) * 1024 / perPeriod;
        const U64 left =
            f.u32FreeCardKB > f.u32KBFromStart ? f.u32FreeCardKB - f.u32KBFromStart : 0;
        f.u64RemainingMs = left * msPerKB;
        f.u64TotalCardMs = f.u32CardKB * msPerKB;
    }
    f.u32RemainingKB = f.u32FreeCardKB > f.u32KBFromStart ? f.u32FreeCardKB - f.u32KBFromStart : 0;
}

void draw_cell_text(BITMAP* b, S32 col_, S32 row, const char* upper, const char* lower) {
    const FONT_DEF* f = std_11x14_font_def_ptr;
    const S32 x = kGridX + col_ * kCellW + 8;
    const S32 y = kGridTop - (row + 1) * kCellH;
    if (upper && *upper) put(b, kCellText, x, y + 34, f, upper);
    if (lower && *lower) put(b, kCellText, x, y + 12, f, lower);
}

void T_VIEW_vDrawImageInfoBox(BITMAP* b, bool recording) {
    const S32 rows = recording ? 2 : 1;
    for (S32 row = 0; row < rows; ++row)
        for (S32 c = 0; c < 3; ++c) {
            const S32 x = kGridX + c * kCellW, y = kGridTop - (row + 1) * kCellH;
            filled(b, kCellFill, x, y, kCellW, kCellH);
            outline(b, kOutline, x, y, kCellW, kCellH);
        }
}

void T_VIEW_vDrawImageInfoText(BITMAP* b, ReviewState& r) {
    const SR_VIEW_STATE s = r.eState;
    const THUMBNAIL_HEADER_TYPE* top = r.pTop;
    const bool recording = is_recording_state(s) || top->eType == THUMBNAIL_RECORDING_TYPE;
    char name[16] = "", date[16] = "", time[16] = "", lat[NAV_POSITION_TEXT_SIZE] = "",
         lon[NAV_POSITION_TEXT_SIZE] = "";
    U32 when = 0;
    bool whenValid = false;
    if (s == SR_VIEW_RECORDING) {
        snprintf(name, sizeof name, "%s", r.fig.cRecordFileName);
        when = r.fig.u32StartDateTime + r.fig.u32TimeFromStartMs / 1000;
        whenValid = r.fig.u32StartDateTime != 0;
        F32 la = 0, lo = 0;
        BOOLEAN va = FALSE, vo = FALSE;
        if (H_DATABASE_bFetchFloat(kILAT, &la, &va, nullptr) && va &&
            H_DATABASE_bFetchFloat(kILON, &lo, &vo, nullptr) && vo) {
            POSITION p{la, lo};
            POINT pt{};
            if (!nv_Failed(nv_DegrToMeter(&p, &pt))) position_texts(pt.x, pt.y, lat, lon);
        }
    } else if (top->eType == THUMBNAIL_IMAGE_TYPE) {
        const THUMBNAIL_DATA_FILE* t = top->snapshot;
        snprintf(name, sizeof name, "%.11s", t->cName);
        when = t->u32DateTime;
        whenValid = when != 0;
        if (t->WaypointValid) position_texts(t->x, t->y, lat, lon);
    } else if (top->eType == THUMBNAIL_RECORDING_TYPE) {
        const auto& w = top->recording->RecordingStartWaypoint;
        snprintf(name, sizeof name, "%.11s", w.cName);
        when = w.u32DateTime;
        whenValid = when != 0;
        if (top->recording->bWaypointValid) position_texts(w.x, w.y, lat, lon);
        if (s == SR_VIEW_PLAYBACK) {
            U32 idtm = 0;
            BOOLEAN valid = FALSE;
            if (H_DATABASE_bFetchU32(kIDTM, &idtm, &valid, nullptr) && valid) when = idtm;
        }
    }
    if (whenValid) T_INFO_vFormatTime(static_cast<time_t>(when), TRUE, FALSE, time, date, nullptr);
    draw_cell_text(b, 0, 0, name, nullptr);
    draw_cell_text(b, 1, 0, date, time);
    draw_cell_text(b, 2, 0, lat, lon);
    if (!recording) return;
    const ReviewFigures& f = r.fig;
    char a[32], c[24], label[40];
    snprintf(label, sizeof label, "%s:", text(&lang::Current_Ping));
    snprintf(a, sizeof a, "%u mS", f.u32CurrentPingMs);
    draw_cell_text(b, 0, 1, label, a);
    snprintf(label, sizeof label, "%s:", text(&lang::Average_Ping));
    snprintf(a, sizeof a, "%u mS", f.u32AveragePingMs);
    draw_cell_text(b, 1, 1, label, a);
    snprintf(label, sizeof label, "%s:", text(&lang::Remaining));
    minutes(a, sizeof a, f.u64RemainingMs);
    if (s != SR_VIEW_PLAYBACK) {
        // The size follows the time on its line ("12:34-2.0GB"): on the
        // label's line it covered the end of "Remaining:".
        megabytes(c, sizeof c, f.u32RemainingKB, "-");
        strncat(a, c, sizeof a - strlen(a) - 1);
    }
    draw_cell_text(b, 2, 1, label, a);
}

void label_centred(BITMAP* b, S32 cx, S32 y, const char* s) {
    const FONT_DEF* f = std_11x14_font_def_ptr;
    put(b, kTitle, cx - width(f, s) / 2, y, f, s);
}

void slider(BITMAP* b, S32 x) {
    filled(b, kTitle, x - 2, kBarY - 5, 5, kBarH + 10);
}

void mode_bar(BITMAP* b, const ReviewState& r) {
    static const ICON* const kIcons[kModeIcons] = {
        &rew_inactive_icon,   &playrev_inactive_icon,  &playrewslow_inactive_icon,
        &pause_inactive_icon, &playslow_inactive_icon, &play_inactive_icon,
        &ffw_inactive_icon,   &rec_inactive_icon,      &stop_inactive_icon};
    auto row = [&](int first, int count, S32 y) {
        S32 total = 0;
        for (int i = first; i < first + count; ++i)
            total += icon_w(kIcons[i]) + (i > first ? 26 : 0);
        S32 x = kBarX + kBarW / 2 - total / 2;
        for (int i = first; i < first + count; ++i) {
            const ICON* ic = kIcons[i];
            if (i == 7 && r.modeIcons[i] == ModeIcon::Active) ic = &rec_active_icon;
            icon(b, ic, x, y);
            const S32 w = icon_w(ic), h = icon_h(ic);
            if (r.modeIcons[i] == ModeIcon::Active && i != 7) {
                outline(b, kPlayed, x - 2, y - 2, w + 4, h + 4);
                outline(b, kPlayed, x - 3, y - 3, w + 6, h + 6);
            } else if (r.modeIcons[i] == ModeIcon::Unavailable) {
                const POINT at{x, y};
                G_BOX_vDrawFilledAlpha(b, col(kBackground), &at, static_cast<U32>(w),
                                       static_cast<U32>(h), 160);
            }
            x += w + 26;
        }
    };
    row(0, 7, kBarY + 110);
    row(7, 2, kBarY + 80);
}

void T_VIEW_vDrawProgressBar(BITMAP* b, ReviewState& r) {
    box(b, kTitle, kPanelX, kPanelY, kPanelW, kPanelH, 8, false);
    box(b, kTitle, kPanelX + 2, kPanelY + 2, kPanelW - 4, kPanelH - 4, 6, false);
    outline(b, kTitle, kBarX, kBarY, kBarW, kBarH);
    // End ticks.
    filled(b, kTitle, kBarX, kBarY - 6, 1, 6);
    filled(b, kTitle, kBarX + kBarW - 1, kBarY - 6, 1, 6);
    const S32 timeY = kBarY - 28, sizeY = kBarY - 46;
    const S32 startX = kBarX, endX = kBarX + kBarW - 1;
    const SR_VIEW_STATE s = r.eState;
    const THUMBNAIL_HEADER_TYPE* top = r.pTop;
    const ReviewFigures& f = r.fig;
    char a[32];
    auto frac = [](U64 part, U64 whole) -> S32 {
        if (whole == 0) return 0;
        return static_cast<S32>(std::min<U64>(part, whole) * kBarW / whole);
    };
    if (s == SR_VIEW_THUMBNAILS || s == SR_VIEW_FULLIMAGE) {
        if (top->eType == THUMBNAIL_IMAGE_TYPE) {
            // The sizes come with the thumbnail: until it is read the box
            // stays empty rather than showing a full card of 0 MB.
            if (top->u32CardSizeKB == 0) return;
            megabytes(a, sizeof a, top->u32CardSizeKB, "");
            label_centred(b, endX, sizeY, a);
            label_centred(b, startX, sizeY, "0");
            const S32 free = frac(top->u32CardAvailableKB, top->u32CardSizeKB);
            filled(b, kOutline, kBarX + free, kBarY + 1, kBarW - free - 1, kBarH - 2);
            return;
        }
        if (top->eType == THUMBNAIL_RECORDING_TYPE) {
            minutes(a, sizeof a, f.u32TotalFileMs);
            label_centred(b, endX, timeY, a);
            label_centred(b, startX, timeY, "0:00");
            mode_bar(b, r);
            slider(b, kBarX);
        }
        return;
    }
    mode_bar(b, r);
    if (s == SR_VIEW_PLAYBACK) {
        minutes(a, sizeof a, f.u32TotalFileMs);
        label_centred(b, endX, timeY, a);
        label_centred(b, startX, timeY, "0:00");
        const S32 at = frac(f.u32TimeFromStartMs, f.u32TotalFileMs);
        filled(b, kPlayed, kBarX + 1, kBarY + 1, at - 1, kBarH - 2);
        minutes(a, sizeof a, f.u32TimeFromStartMs);
        label_centred(b, kBarX + at, kBarY + kBarH + 38 - 14, a);
        slider(b, kBarX + at);
        return;
    }
    // Recording.
    minutes(a, sizeof a, f.u64TotalCardMs);
    label_centred(b, endX, timeY, a);
    megabytes(a, sizeof a, f.u32CardKB, "");
    label_centred(b, endX, sizeY, a);
    label_centred(b, startX, timeY, "0:00");
    const S32 freeAt = frac(f.u32FreeCardKB, f.u32CardKB);
    filled(b, kCardUsed, kBarX + freeAt, kBarY + 1, kBarW - freeAt - 1, kBarH - 2);
    const S32 at = frac(f.u32KBFromStart, f.u32CardKB);
    filled(b, kOutline, kBarX + 1, kBarY + 1, at - 1, kBarH - 2);
    minutes(a, sizeof a, f.u32TimeFromStartMs);
    label_centred(b, kBarX + at, kBarY + kBarH + 38 - 14, a);
    char mb[32];
    snprintf(mb, sizeof mb, "%.1fMB", f.u32KBFromStart / 1024.0);
    label_centred(b, kBarX + at, kBarY + kBarH + 55 - 14, mb);
    slider(b, kBarX + at);
}

// The arrow icons, highlighted for the key just pressed.
const ICON* arrow(THUMBNAIL_SCROLL_STATE dir, THUMBNAIL_SCROLL_STATE pressed) {
    const bool sel = dir == pressed;
    switch (dir) {
    case THUMBNAIL_SCROLL_STATE_UP:
        return sel ? &scroll_up_arrow_sel_icon : &scroll_up_arrow_icon;
    case THUMBNAIL_SCROLL_STATE_DOWN:
        return sel ? &scroll_down_arrow_sel_icon : &scroll_down_arrow_icon;
    case THUMBNAIL_SCROLL_STATE_LEFT:
        return sel ? &previous_arrow_sel_icon : &previous_arrow_icon;
    default:
        return sel ? &next_arrow_sel_icon : &next_arrow_icon;
    }
}

void T_VIEW_vDrawThumbNail(BITMAP* b, ReviewState& r, THUMBNAIL_LOCATION loc) {
    THUMBNAIL_HEADER_TYPE* slots[3] = {r.pTop, r.pMiddle, r.pBottom};
    const THUMBNAIL_HEADER_TYPE* t = slots[loc];
    if (t->eType == THUMBNAIL_NONE) return;
    const S32 y = kSlotY[loc];
    const bool top = loc == THUMBNAIL_LOCATION_TOP;
    if (t->eType == THUMBNAIL_IMAGE_TYPE && !t->bWrongSizeThumbnail) {
        filled(b, top ? kFrameOuter : kCellText, kSlotX - 3, y - 3, kSlotW + 6, kSlotH + 6);
        // The card service samples the preview from the screen's bottom
        // buffer row upwards, so preview row j is drawn at y + j.
        const S32 bottomRow = b->pixels_high_full_screen - 1 - y;
        for (S32 j = 0; j < kSlotH; ++j)
            for (S32 i = 0; i < kSlotW; ++i)
                G_PIXEL_vPutDirect(b, kSlotX + i, bottomRow - j,
                                   t->snapshot->ImageData[j * kSlotW + i]);
    } else if (t->eType == THUMBNAIL_IMAGE_TYPE) {
        icon(b, &improper_screen_icon, kSlotX + (kSlotW - icon_w(&improper_screen_icon)) / 2,
             y + (kSlotH - icon_h(&improper_screen_icon)) / 2);
    } else {
        const ICON* ic = &recording_thumbnail_icon;
        const S32 iy = y + (kSlotH - icon_h(ic)) / 2;
        icon(b, ic, kSlotX + (kSlotW - icon_w(ic)) / 2, iy);
        char name[12];
        snprintf(name, sizeof name, "%.11s", t->recording->RecordingStartWaypoint.cName);
        if (char* dot = strchr(name, '.')) *dot = 0;
        const FONT_DEF* f = std_11x14_font_def_ptr;
        put(b, kCellText, kSlotX + (kSlotW - width(f, name)) / 2, iy + icon_h(ic) + 6, f, name);
    }
    if (!top) return;
    for (S32 i = 4; i < 7; ++i)
        outline(b, kFrameOuter, kSlotX - i, y - i, kSlotW + 2 * i, kSlotH + 2 * i);
    const THUMBNAIL_SCROLL_STATE pressed = r.scroll.eScrollState;
    if (r.ePrevType != THUMBNAIL_NONE || r.scroll.u32TopThumbNailPosition == 1) {
        const ICON* up = arrow(THUMBNAIL_SCROLL_STATE_UP, pressed);
        icon(b, up, kSlotX + (kSlotW - icon_w(up)) / 2, y + kSlotH + 8);
    }
    if (r.pMiddle->eType != THUMBNAIL_NONE ||
        r.scroll.u32TopThumbNailPosition == T_MMC_u32ThumbNailsInList()) {
        const ICON* down = arrow(THUMBNAIL_SCROLL_STATE_DOWN, pressed);
        icon(b, down, kSlotX + (kSlotW - icon_w(down)) / 2, y - 8 - icon_h(down));
    }
    if (t->eType == THUMBNAIL_IMAGE_TYPE && t->bWrongSizeThumbnail) return;
    const ICON* right = arrow(THUMBNAIL_SCROLL_STATE_RIGHT, pressed);
    const S32 ay = y + (kSlotH - icon_h(right)) / 2;
    icon(b, right, 243, ay);
    const ICON* action = t->eType == THUMBNAIL_IMAGE_TYPE ? &Zoom_in_icon : &start_playback_icon;
    icon(b, action, 243 + icon_w(right) + 4, y + (kSlotH - icon_h(action)) / 2);
}

void scroll_bar(BITMAP* b, const ReviewState& r) {
    icon(b, &scroll_up_arrow_icon, 6, 457);
    icon(b, &scroll_down_arrow_icon, 6, 6);
    filled(b, kTrack, kTrackX, kTrackY, kTrackW, kTrackH);
    const S32 n = static_cast<S32>(T_MMC_u32ThumbNailsInList());
    S32 lowest = static_cast<S32>(r.scroll.u32TopThumbNailPosition);
    if (r.scroll.u32MiddleThumbNailPosition)
        lowest = static_cast<S32>(r.scroll.u32MiddleThumbNailPosition);
    if (r.scroll.u32BottomThumbNailPosition)
        lowest = static_cast<S32>(r.scroll.u32BottomThumbNailPosition);
    S32 bottom = 0, len = 0;
    review_scroll_indicator(n, lowest, &bottom, &len);
    filled(b, kFrameOuter, kTrackX, bottom, kTrackW, len);
}

void no_images(BITMAP* b) {
    const FONT_DEF* big = std_16x17_font_def_ptr;
    const char* msg = text(&lang::No_Images_Found);
    const S32 w = width(big, msg);
    const POINT at{(b->pixels_wide + 160 - (w + 10)) / 2, b->pixels_high / 2};
    U_DIALOG_vDrawMessageBlockOutlined(b, msg, big, 0, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER,
                                       &at, static_cast<U32>(w + 10), col(kFrameInner), col(kTitle),
                                       col(kTitle));
    const char* title = text(&lang::Snapshot_and_Recording_View);
    const S32 fh = static_cast<S32>(G_FONTS_u32GetHeight(big));
    put(b, kTitle, (b->pixels_wide - 14 - width(big, title)) / 2, fh / 2 + 7, big, title);
}

void fill_slots(ReviewState& r) {
    char name[50];
    U32 pos = 0;
    if (r.bAllDeleted.exchange(FALSE) && T_MMC_u32ThumbNailsInList() == 0) {
        for (THUMBNAIL_HEADER_TYPE* s : {r.pTop, r.pMiddle, r.pBottom})
            view_review_clear_slot(s);
        r.scroll = THUMBNAIL_SCROLL_INFO{};
    }
    const U32 latest = r.eLatestThumbNailType.exchange(THUMBNAIL_NONE);
    THUMBNAIL_TYPE t = THUMBNAIL_NONE;
    if (latest != THUMBNAIL_NONE)
        t = T_MMC_eFindLatestThumbnail(static_cast<THUMBNAIL_TYPE>(latest), name, &pos);
    // The newest entry answers a search from the first one too.
    if (t != THUMBNAIL_NONE) r.bInitialThumbNailSearch = FALSE;
    if (t == THUMBNAIL_NONE && r.bInitialThumbNailSearch.exchange(FALSE)) {
        t = T_MMC_eFindFirstThumbNail(name, &pos);
        if (t == THUMBNAIL_NONE) {
            for (THUMBNAIL_HEADER_TYPE* s : {r.pTop, r.pMiddle, r.pBottom})
                view_review_clear_slot(s);
            r.scroll = THUMBNAIL_SCROLL_INFO{};
            r.ePrevType = THUMBNAIL_NONE;
        }
    }
    if (t == THUMBNAIL_NONE) return;
    view_review_fill_from(name, t, pos);
}

void send_pending_deletions(ReviewState& r) {
    for (auto [flag, what] : {std::pair{&r.bDeleteAllImages, "all images"},
                              std::pair{&r.bDeleteAllRecordings, "all recordings"}}) {
        if (!flag->exchange(FALSE)) continue;
        for (THUMBNAIL_HEADER_TYPE* s : {r.pTop, r.pMiddle, r.pBottom})
            view_review_clear_slot(s);
        r.scroll = THUMBNAIL_SCROLL_INFO{};
        r.ePrevType = THUMBNAIL_NONE;
        view_review_send_delete(what);
    }
    if (!r.bDeleteCurrent.exchange(FALSE) || r.pTop->eType == THUMBNAIL_NONE) return;
    char gone[50];
    snprintf(gone, sizeof gone, "%s", r.pTop->sName);
    view_review_send_delete(gone);
    char name[50];
    U32 pos = 0;
    if (r.pMiddle->eType != THUMBNAIL_NONE) {
        // The entries below move up by one and keep their positions' numbers.
        snprintf(name, sizeof name, "%s", r.pMiddle->sName);
        const THUMBNAIL_TYPE t = r.pMiddle->eType;
        const U32 top = r.scroll.u32TopThumbNailPosition;
        view_review_fill_from(name, t, top);
        if (r.scroll.u32MiddleThumbNailPosition) r.scroll.u32MiddleThumbNailPosition = top + 1;
        if (r.scroll.u32BottomThumbNailPosition) r.scroll.u32BottomThumbNailPosition = top + 2;
        return;
    }
    // The last entry went: the one before it comes to the top.
    const THUMBNAIL_TYPE t = T_MMC_eFindPreviousThumbNail(gone, name, &pos);
    if (t == THUMBNAIL_NONE) {
        for (THUMBNAIL_HEADER_TYPE* s : {r.pTop, r.pMiddle, r.pBottom})
            view_review_clear_slot(s);
        r.scroll = THUMBNAIL_SCROLL_INFO{};
        r.ePrevType = THUMBNAIL_NONE;
        return;
    }
    view_review_load_slot(r.pTop, t, name);
    r.scroll.u32TopThumbNailPosition = pos;
    r.ePrevType = T_MMC_eFindPreviousThumbNail(name, gone, nullptr);
}

void draw_thumbnails(BITMAP* b, ReviewState& r) {
    fill_slots(r);
    T_VIEW_vUpdateSnapshotMenu();
    if (r.pTop->eType == THUMBNAIL_NONE) {
        send_pending_deletions(r);
        no_images(b);
        return;
    }
    for (THUMBNAIL_LOCATION loc :
         {THUMBNAIL_LOCATION_TOP, THUMBNAIL_LOCATION_MIDDLE, THUMBNAIL_LOCATION_BOTTOM})
        T_VIEW_vDrawThumbNail(b, r, loc);
    if (r.pTop->eType == THUMBNAIL_RECORDING_TYPE) figures_from_header(*r.pTop->recording, r.fig);
    T_VIEW_vDrawImageInfoBox(b, r.pTop->eType == THUMBNAIL_RECORDING_TYPE);
    T_VIEW_vDrawImageInfoText(b, r);
    T_VIEW_vDrawProgressBar(b, r);
    scroll_bar(b, r);
    send_pending_deletions(r);
}

void draw_full_image(BITMAP* b, ReviewState& r) {
    if (r.pFileImage && r.pTop->eType == THUMBNAIL_IMAGE_TYPE) {
        G_BMP_vCopyRegion(r.pFileImage, b, 0, 0, static_cast<U32>(G_SCREEN_WIDTH));
    }
    draw_border(b);
    const THUMBNAIL_SCROLL_STATE pressed = r.scroll.eScrollState;
    const ICON* up = arrow(THUMBNAIL_SCROLL_STATE_UP, pressed);
    icon(b, up, (b->pixels_wide - icon_w(up)) / 2, 473 - icon_h(up) + 1);
    const ICON* down = arrow(THUMBNAIL_SCROLL_STATE_DOWN, pressed);
    icon(b, down, (b->pixels_wide - icon_w(down)) / 2, 7);
    const S32 zy = (b->pixels_high - icon_h(&Zoom_out_icon)) / 2;
    icon(b, &Zoom_out_icon, 7, zy);
    const ICON* left = arrow(THUMBNAIL_SCROLL_STATE_LEFT, pressed);
    icon(b, left, 7 + icon_w(&Zoom_out_icon) + 2, (b->pixels_high - icon_h(left)) / 2);
}

} // namespace

void T_VIEW_vDrawCaptureReviewView(BITMAP* b, WINDOW_SPECIFICATION_POINTER) {
    ReviewState& r = review_state();
    view_review_free_image();
    G_BMP_vSet(b, col(kBackground));
    const SR_VIEW_STATE s = r.eState;
    switch (s) {
    case SR_VIEW_INIT:
    case SR_VIEW_THUMBNAILS:
        draw_border(b);
        draw_thumbnails(b, r);
        break;
    case SR_VIEW_FULLIMAGE:
        draw_full_image(b, r);
        break;
    case SR_VIEW_RECORDING:
    case SR_VIEW_PLAYBACK: {
        draw_border(b);
        live_figures(r);
        const ICON* ic = &recording_thumbnail_icon;
        icon(b, ic, kSlotX + (kSlotW - icon_w(ic)) / 2,
             kSlotY[THUMBNAIL_LOCATION_TOP] + (kSlotH - icon_h(ic)) / 2);
        T_VIEW_vDrawImageInfoBox(b, true);
        T_VIEW_vDrawImageInfoText(b, r);
        T_VIEW_vDrawProgressBar(b, r);
        break;
    }
    }
    r.scroll.eScrollState = THUMBNAIL_SCROLL_STATE_NONE;
}

void review_scroll_indicator(S32 n, S32 lowest, S32* pBottom, S32* pLength) {
    S32 len = kTrackH, bottom = kTrackY;
    if (n >= 3) {
        len = std::max<S32>(10, ((300 / n) * kTrackH) / 100);
        bottom = kTrackY + (100 - 100 * std::clamp(lowest, 0, n) / n) * kTrackH / 100;
    }
    // Whole inside the track: near the top of a long list the formula puts
    // the lower end at the track's top, which would leave nothing to see.
    *pBottom = std::min(bottom, kTrackY + kTrackH - len);
    *pLength = len;
}

void T_VIEW_vDrawSnapshotPreviewBorder(BITMAP* b) {
    draw_border(b);
}
