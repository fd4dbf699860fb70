// System Status: the service screens a unit started in the diagnostic state
// steps through with VIEW and EXIT (its own self-test screen with addresses,
// serial numbers, supply voltage, operating hours, software version and
// model; the accessory inventory; the GPS and card diagnostics), and the
// hidden cursor code that switches the super-user mode. The self-test screen
// is also an ordinary view the user may make visible.
#include "core/runtime/h_database.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/model_features.h"
#include "core/runtime/t_nvram.h"
#include "core/runtime/net_address.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "lang/dialogs.h"
#include "lang/units.h"
#include "lang/views.h"
#include "ui/framework/t_info.h"
#include "ui/framework/t_startup_edit.h"
#include "ui/framework/t_startup_internal.h"
#include "ui/framework/t_view.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_keyboard.h"

#include <cstdio>
#include <cstring>

using namespace startup;

namespace {

// The screens in the order VIEW steps through them.
constexpr LAYER_ID kScreens[kStatusScreens] = {DIAGNOSTIC_SELF_TEST, DIAGNOSTIC_ACCESSORY_CATALOG,
                                               DIAGNOSTIC_GPS_CARTOGRAPHY};
constexpr int kGpsScreen = 2;

// The super-user code: five fixed directions, then the sixth chooses.
constexpr CURSOR_POSITION kCode[kAccessCodeLength - 1] = {CURSOR_NORTH, CURSOR_NORTH, CURSOR_SOUTH,
                                                          CURSOR_SOUTH, CURSOR_WEST};
constexpr CURSOR_POSITION kCodeOn = CURSOR_EAST, kCodeOff = CURSOR_WEST;
constexpr U32 kToneDelayMs = 500;

// Colour-table entries of the self-test screen.
constexpr U32 kFill = 196, kPanel = 197, kOutline = 198, kInk = 199;
constexpr S32 kPanelX = 160, kPanelW = 640, kHalfW = 320;
constexpr S32 kBoxH = 34, kBoxRadius = 6;
constexpr S32 kLeftBoxX = 166, kRightBoxX = 481, kHalfBoxW = 313, kFullBoxW = 628;
constexpr S32 kTitleH = 34, kPanelGap = 43;
// A caption stands this far above the lower edge of its row's box, and the
// next row's box this far above the caption.
constexpr S32 kCaptionRise = kBoxH + 2;
constexpr S32 kRowGap = 3;
constexpr U32 kNoSerial = 0xFFFFFFFFu;
constexpr const char* kMissing = "-----";
constexpr const char* kTooWide = "+++++";

int s_screen = 0;
int s_codeCount = 0;

COLOR col(U32 entry) {
    return gCOLOR_pcolColorTable ? gCOLOR_pcolColorTable[entry] : 0;
}

// The screen's texts are service texts: always in English.
const char* english(LANG_TEXT* t) {
    return (*t)[0];
}

S32 width_of(const FONT_DEF* f, const char* s) {
    return static_cast<S32>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(s)));
}

S32 height_of(const FONT_DEF* f) {
    return static_cast<S32>(G_STRING_u32GetHeight(f));
}

void put(BITMAP* b, S32 x, S32 y, const FONT_DEF* f, const char* s, U32 entry = kInk) {
    POINT p{x, y};
    G_STRING_vPut(b, col(entry), &p, f, reinterpret_cast<const BYTE*>(s));
}

// Centred in [left, left + width).
void put_centred(BITMAP* b, S32 left, S32 width, S32 y, const FONT_DEF* f, const char* s,
                 U32 entry = kInk) {
    put(b, left + (width - width_of(f, s)) / 2, y, f, s, entry);
}

void box(BITMAP* b, U32 entry, S32 x, S32 y, S32 w, S32 h, bool rounded, bool filled = true) {
    if (w <= 0 || h <= 0) return;
    const POINT at{x, y};
    if (!rounded)
        G_BOX_vDrawFilled(b, col(entry), &at, static_cast<U32>(w), static_cast<U32>(h));
    else if (filled)
        G_BOX_vDrawRoundedFilled(b, col(entry), &at, w, h, kBoxRadius);
    else
        G_BOX_vDrawRounded(b, col(entry), &at, w, h, kBoxRadius);
}

bool fetch(const char* key, U32& v) {
    return H_DATABASE_bFetchU32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), &v, nullptr,
                                nullptr) != FALSE;
}

// A serial number of three parts; "-----" when a part is missing or still
// the factory's blank (all ones), as on a unit never given one.
void serial_text(const char* fmt, const char* a, const char* b, const char* c, char* out,
                 size_t size) {
    U32 va = 0, vb = 0, vc = 0;
    if (!fetch(a, va) || !fetch(b, vb) || !fetch(c, vc) || va == kNoSerial || vb == kNoSerial ||
        vc == kNoSerial) {
        snprintf(out, size, "%s", kMissing);
        return;
    }
    snprintf(out, size, fmt, static_cast<int>(va), static_cast<int>(vb), static_cast<int>(vc));
}

void ip_text(char* out, size_t size) {
    char text[32] = "";
    if (T_ETHERNET_bIsDynamic()) {
        if (!T_ETHERNET_bIsAddressReady() || !T_ETHERNET_vGetIPAddress(text)) text[0] = 0;
    } else {
        U32 a = 0;
        if (fetch("SIPA", a)) T_STARTUP_EDIT_vFormatAddress(FCID("SIPA"), text);
    }
    snprintf(out, size, "%s", text[0] ? text : kMissing);
}

// Draws the caption above a row's box; returns where the next row begins.
S32 caption(BITMAP* b, S32 rowY, S32 left, S32 width, const char* s) {
    const FONT_DEF* f16 = std_16x17_font_def_ptr;
    const S32 y = rowY + kCaptionRise;
    put_centred(b, left, width, y, f16, s);
    return y + height_of(f16) + kRowGap;
}

// A value box of one half (left or right) or of the whole panel.
enum class Span { Left, Right, Full };

void value_box(BITMAP* b, Span span, S32 y) {
    if (span == Span::Full)
        box(b, kFill, kLeftBoxX, y, kFullBoxW, kBoxH, true);
    else
        box(b, kFill, span == Span::Left ? kLeftBoxX : kRightBoxX, y, kHalfBoxW, kBoxH, true);
}

S32 span_left(Span span) {
    return span == Span::Right ? kPanelX + kHalfW : kPanelX;
}

S32 span_width(Span span) {
    return span == Span::Full ? kPanelW : kHalfW;
}

// A value centred in its box, vertically too.
void value(BITMAP* b, Span span, S32 y, const FONT_DEF* f, const char* s) {
    put_centred(b, span_left(span), span_width(span), y + (kBoxH - height_of(f)) / 2, f, s);
}

// A large value followed by its small unit, the pair centred in the box.
void value_with_unit(BITMAP* b, Span span, S32 y, const char* v, const char* unit) {
    const FONT_DEF* big = f18x32_font_def_ptr;
    const FONT_DEF* small = std_11x14_font_def_ptr;
    const S32 w = width_of(big, v) + width_of(small, unit);
    const S32 x = span_left(span) + (span_width(span) - w) / 2;
    put(b, x, y + (kBoxH - height_of(big)) / 2, big, v);
    put(b, x + width_of(big, v), y + (kBoxH - height_of(small)) / 2, small, unit);
}

void play_confirmation(bool on) {
    L_CLOCK_Sleep(kToneDelayMs);
    L_SEMA_Signal(on ? SEMA_FISH_ALARM_LARGE : SEMA_FISH_ALARM_SMALL);
}

void click(bool good) {
    L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
}

bool gps_fix() {
    BOOLEAN fix = FALSE;
    return H_DATABASE_bFetchBoolean(FCID("IPFI"), &fix, nullptr, nullptr) && fix;
}

void show_screen(int step) {
    bool shown[kStatusScreens];
    for (int i = 0; i < kStatusScreens; ++i)
        shown[i] = T_VIEW_bIsLayerActive(kScreens[i]) != FALSE;
    s_screen = next_status_screen(s_screen, step, gps_fix(), shown);
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), kScreens[s_screen], P_NORMAL);
    log_me("STARTUP: status screen %d", static_cast<int>(kScreens[s_screen]));
    click(true);
}

} // namespace

namespace startup {

int next_status_screen(int current, int step, bool fix, const bool registered[kStatusScreens]) {
    int i = current;
    for (int tries = 0; tries < kStatusScreens; ++tries) {
        i = (i + step + kStatusScreens) % kStatusScreens;
        // A screen no task has registered on this unit is passed over like
        // the GPS screen without a fix.
        if (!registered[i] || (i == kGpsScreen && !fix)) continue;
        return i;
    }
    return current;
}

AccessCodeResult access_code_press(int& count, CURSOR_POSITION direction) {
    if (count == kAccessCodeLength - 1) {
        count = 0;
        if (direction == kCodeOn) return AccessCodeResult::On;
        if (direction == kCodeOff) return AccessCodeResult::Off;
    } else if (direction == kCode[count]) {
        ++count;
        return AccessCodeResult::Pending;
    }
    // A wrong direction may itself begin the code anew.
    count = direction == kCode[0] ? 1 : 0;
    return AccessCodeResult::Pending;
}

void register_status_layers() {
    // The label names the view in the Views tab.
    H_DATABASE_bUpdateEverythingU32(FCID("SVST"), 0, P_NORMAL, D_UNKNOWN, lang::Self_Test,
                                    DB_NO_TIMEOUT);
    U_VIEW_bRegisterLayer(T_STARTUP_vDrawSelfTestView, DIAGNOSTIC_SELF_TEST, USED_BY_NONE, 0,
                          FCID("SVST"), FALSE, nullptr, nullptr, nullptr);
    U_VIEW_bRegisterLayer(T_INFO_vDrawInfoLayer_Instrumentation_SonarView, INFO_SELF_TEST_LAYER,
                          DIAGNOSTIC_SELF_TEST, 0, 0, TRUE, nullptr, nullptr, nullptr);
}

void status_key(const MSG_KEY_CHANGE* k) {
    const bool down = k->state == KEY_DOWN;
    if (k->key == KEY_MASK_VIEW || k->key == KEY_MASK_EXIT || k->key == KEY_MASK_MENU) {
        s_codeCount = 0;
        if (!down) return;
        if (k->key == KEY_MASK_MENU)
            click(true);
        else
            show_screen(k->key == KEY_MASK_VIEW ? 1 : -1);
        return;
    }
    if (!down) return;
    if (k->key != KEY_MASK_CURSOR) return click(false);
    // Every press of the code sounds like a wrong one, so the code stays
    // hidden.
    click(false);
    const AccessCodeResult r = access_code_press(s_codeCount, k->cursor);
    if (r == AccessCodeResult::Pending) return;
    const bool on = r == AccessCodeResult::On;
    H_DATABASE_bUpdateEverythingU32(FCID("SMSU"), on ? TRUE : FALSE, P_NORMAL, D_UNKNOWN, nullptr,
                                    DB_NO_TIMEOUT);
    L_SEMA_Signal(SEMA_NVRAM_UPDATE);
    log_me("STARTUP: super-user mode %s", on ? "on" : "off");
    play_confirmation(on);
}

} // namespace startup

void T_STARTUP_vDrawSelfTestView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    BITMAP* b = pBitmap;
    const S32 H = b->pixels_high;
    const FONT_DEF* f11 = std_11x14_font_def_ptr;
    const FONT_DEF* f16 = std_16x17_font_def_ptr;
    const FONT_DEF* f15 = f15x21_font_def_ptr;
    const FONT_DEF* f18 = f18x32_font_def_ptr;

    G_BMP_vSet(b, col(kFill));
    box(b, kInk, kPanelX, H - kTitleH, kPanelW, kTitleH, false);
    put_centred(b, kPanelX, kPanelW, H - kTitleH + 8, f16, english(&lang::SYSTEM_STATUS_Title),
                kFill);
    const POINT footer{kPanelX, 0};
    const S32 F = static_cast<S32>(U_DIALOG_u32DrawMessageBlock(
        b, english(&lang::Press_VIEW_for_Next_Screen), f11, 4, JUSTIFICATION_CENTER,
        JUSTIFICATION_BOTTOM, &footer, kPanelW, col(kFill), col(kInk)));
    const S32 panelH = H - F - kPanelGap;
    box(b, kOutline, kPanelX, F, kPanelW, panelH, true, false);
    box(b, kPanel, kPanelX + 1, F + 1, kPanelW - 2, panelH - 2, true);

    char text[64];
    S32 y = F + 5;

    // Addresses.
    value_box(b, Span::Left, y);
    value_box(b, Span::Right, y);
    ip_text(text, sizeof text);
    value(b, Span::Left, y, f15, text);
    T_STARTUP_EDIT_vFormatMACAddress(text);
    value(b, Span::Right, y, f15, text);
    caption(b, y, span_left(Span::Left), kHalfW, "IP ADDRESS");
    y = caption(b, y, span_left(Span::Right), kHalfW, "MAC ADDRESS");

    // The board's serial number.
    value_box(b, Span::Full, y);
    serial_text("%02d%05d%04d", "SEIB", "SEDB", "SETB", text, sizeof text);
    value(b, Span::Full, y, f16, text);
    y = caption(b, y, kPanelX, kPanelW, "PCB S/N");

    // Supply voltage and operating hours.
    value_box(b, Span::Left, y);
    value_box(b, Span::Right, y);
    F32 volts = 0;
    if (H_DATABASE_bFetchFloat(FCID("IVLT"), &volts, nullptr, nullptr)) {
        snprintf(text, sizeof text, "%4.1f", static_cast<double>(volts));
        value_with_unit(b, Span::Left, y, text, english(&lang::V));
    } else {
        value(b, Span::Left, y, f18, kMissing);
    }
    U32 age = 0;
    if (fetch("SAGE", age)) {
        snprintf(text, sizeof text, "%4d", static_cast<int>(age / 3600));
        value_with_unit(b, Span::Right, y, text, english(&lang::hrs));
    } else {
        value(b, Span::Right, y, f18, kMissing);
    }
    caption(b, y, span_left(Span::Left), kHalfW, english(&lang::VOLTAGE_Caption));
    y = caption(b, y, span_left(Span::Right), kHalfW, english(&lang::TOTAL_TIME));

    // The running software.
    value_box(b, Span::Full, y);
    const VERSION_INFO* version = VERSION_pversion_infoGetCurrentVersion();
    value(b, Span::Full, y, f18, version ? version->version : kMissing);
    y = caption(b, y, kPanelX, kPanelW, english(&lang::SOFTWARE_VERSION));

    // The unit's serial number and model.
    value_box(b, Span::Left, y);
    value_box(b, Span::Right, y);
    serial_text("%d%02d%04d", "SEDU", "SEIU", "SENU", text, sizeof text);
    const S32 w = width_of(f16, text);
    const S32 x = span_left(Span::Left) + (kHalfW - w) / 2;
    if (x < kLeftBoxX || x + w > kLeftBoxX + kHalfBoxW || x < b->s32ClipLeft ||
        x + w > b->s32ClipRight)
        snprintf(text, sizeof text, "%s", kTooWide);
    value(b, Span::Left, y, f16, text);
    U32 model = 0;
    value(b, Span::Right, y, f16,
          fetch("SMDL", model) ? MODEL_pcFetchModelText(static_cast<MODEL_TYPE>(model)) : kMissing);
    caption(b, y, span_left(Span::Left), kHalfW, "S/N");
    const S32 lastCaptionTop =
        caption(b, y, span_left(Span::Right), kHalfW, english(&lang::MODEL_Caption)) - kRowGap + 2;

    // The test's result at the top of the panel.
    const S32 panelTop = F + panelH;
    const S32 titleY = panelTop - 4 - height_of(f16);
    box(b, kFill, kLeftBoxX, lastCaptionTop, kFullBoxW, titleY - 4 - lastCaptionTop, true);
    put_centred(b, kPanelX, kPanelW, titleY, f16, english(&lang::Self_Test));
    put_centred(b, kPanelX, kPanelW, titleY - 12 - height_of(f11), f11, english(&lang::PASSED));
}
