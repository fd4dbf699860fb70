// What the manager shows, as text: the control FIFO's "wpm PATH" writes it,
// so a person or a test driving the unit by keys can read the manager's
// screen without a picture.
#include "wpmanager/window/t_nav_group.h"
#include "wpmanager/window/t_nav_group_priv.h"

#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "graphics/g_charset.h"
#include "host/devices/host_dev.h"
#include "nav/engine/t_nav_alarm.h"
#include "ui/framework/t_alarm.h"

#include <cstring>
#include <string>

namespace {

std::string utf8(const char* s) {
    return g_language_utf8(nCurrentLanguage, s);
}

const char* mode_name(GROUP_MGR_MODE m) {
    static const char* const kNames[] = {
        "invalid", "browse", "edit-group",        "edit-route", "multi-select",
        "search",  "paste",  "waypoint-settings", "reorder",    "lorpath-settings"};
    return m >= 0 && m <= MODE_LORPATH_SETTINGS ? kNames[m] : "invalid";
}

const char* focus_name(GROUP_MGR_INPUT_STATE s) {
    switch (s) {
    case STATE_ITEM_LIST:
        return "list";
    case STATE_OPTIONS_MENU:
        return "options";
    case STATE_SORTBY_MENU:
        return "sort";
    default:
        return "none";
    }
}

const char* kind_name(U16 id) {
    switch (wpm::kind_of(id)) {
    case WpmKind::group:
        return "group";
    case WpmKind::waypoint:
        return "waypoint";
    case WpmKind::peer:
        return "peer";
    case WpmKind::route:
        return "route";
    case WpmKind::track:
        return "track";
    case WpmKind::lorpath:
        return "lorpath";
    case WpmKind::none:
        break;
    }
    return "blank";
}

// The list that holds the highlighted item, outermost first.
void menu_lines(std::string& out, GROUP_MGR_MENU_ITEM* first) {
    for (GROUP_MGR_MENU_ITEM* it = first; it; it = it->next)
        if (it->status == GROUP_MGR_MENU_ITEM_STATE_EXPANDED && it->first_child) {
            menu_lines(out, it->first_child);
            return;
        }
    for (GROUP_MGR_MENU_ITEM* it = first; it; it = it->next) {
        out += "item ";
        if (it->status == GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED) out += "> ";
        out += utf8(wpm::text(it->strName)) + "\n";
    }
}

std::string field_value(const EDIT_FIELD& f) {
    const U8 v = f.value_string ? static_cast<U8>(f.value_string[0]) : 0;
    switch (f.type) {
    case EDIT_TYPE_CHAR:
        return utf8(std::string(f.value_string, strnlen(f.value_string, f.string_len)).c_str());
    case EDIT_TYPE_YESNO:
    case EDIT_TYPE_STATIC:
        return v ? "Yes" : "No";
    case EDIT_TYPE_STRING_LIST:
        if (f.pDisplayList && v < f.nDisplayList)
            return utf8(wpm::text(static_cast<LANG_TEXT* const*>(f.pDisplayList)[v]));
        return "";
    case EDIT_TYPE_ICON_ARRAY:
        if (f.pDisplayList && v < f.nDisplayList)
            return std::to_string(static_cast<const U16*>(f.pDisplayList)[v]);
        return "";
    case EDIT_TYPE_SAVE:
        return "";
    case EDIT_TYPE_ICON_VAR:
    case EDIT_TYPE_COLOR:
    case EDIT_TYPE_TRACKSTYLE:
    case EDIT_TYPE_LORPATHCOLOR:
    case EDIT_TYPE_LORPATHSTYLE:
        // A choice among pictures: its number (Shared 1, locked 0).
        return std::to_string(v);
    default:
        if (f.candidate_mask)
            return utf8(std::string(f.value_string, strnlen(f.value_string, f.string_len)).c_str());
        return std::to_string(v);
    }
}

// The fields of a shown form, or none.
EDIT_FIELD* form_fields(POPUP_WINDOW* p) {
    if (!p || !p->bActive || p->pDrawFunc != T_NAV_GROUP_vEditWindowDraw) return nullptr;
    return reinterpret_cast<POPUP_EDIT_WINDOW*>(p)->pEditFields;
}

std::string wpm_text() {
    // The navigation's notes ("Export to MMC/SD card failed.") are alarms of
    // their own kind, shown over the manager. Read before the navigation
    // data is locked: the alarm task holds its list while it calls the
    // navigation's call-backs.
    const std::string navNote = alarm_shown_text(NAV_UI_ALARM);
    MutexHold lock(RES_NAV_DATA);
    // The navigation's confirmation box stands over any view, the manager
    // open or not.
    std::string confirm;
    if (LANG_TEXT* c = T_NAV_CONF_pFirstStatement())
        confirm = "confirm " + utf8(wpm::text(c)) + "\n";
    if (g_wpm.input == STATE_SLEEP) return "manager closed\n" + confirm;
    std::string out =
        std::string("manager open ") + mode_name(g_wpm.mode) + " " + focus_name(g_wpm.input) + "\n";
    out += "path ";
    for (U16 i = 0; i < g_wpm.pathDepth && i < WPM_PATH_DEPTH; ++i) {
        if (i) out += '/';
        out += utf8(g_wpm.path[i]);
    }
    out += "\n";
    out += "high " + utf8(g_wpm.high) + "\n";
    out += "low " + utf8(g_wpm.low) + "\n";
    out += "instruction " + utf8(g_wpm.instruction) + "\n";
    out += "sort " + utf8(wpm::text(wpm::sort_label(g_wpm.sortChoice))) + "\n";
    for (U16 r = 0; r < g_wpm.showCount; ++r) {
        const U16 id = g_wpm.show[r];
        char name[21];
        wpm::name_of(id, name, sizeof name);
        out += "row ";
        if (r == g_wpm.highlight && g_wpm.input == STATE_ITEM_LIST) out += "> ";
        if (T_NAV_GROUP_bItemSelected(id, g_wpm.currentGroup, g_wpm.parentGroup)) out += "* ";
        out += std::string(kind_name(id)) + " " + utf8(name) + "\n";
    }
    if (POPUP_WINDOW* p = g_wpm.popup; p && p->bActive) {
        if (p->pDrawFunc == T_NAV_GROUP_vMenuWindowDraw) {
            out += "popup menu\n";
            menu_lines(out, reinterpret_cast<POPUP_MENU_WINDOW*>(p)->pMenu);
        } else if (p->pDrawFunc == T_NAV_GROUP_vEditWindowDraw) {
            out += "popup form " + utf8(wpm::text(p->strTitle)) + "\n";
            for (EDIT_FIELD* f = form_fields(p); f && f->name; ++f) {
                if (f->bInactive) continue;
                out += "field ";
                if (f->highlight >= 0) out += "> ";
                out += utf8(wpm::text(f->name));
                if (f->type != EDIT_TYPE_SAVE) out += ": " + field_value(*f);
                out += "\n";
            }
        } else {
            out += "popup info " + utf8(wpm::text(p->strTitle)) + "\n";
        }
    }
    if (g_wpm.note && g_wpm.note->parent.bActive)
        out += "note " + utf8(g_wpm.note->pStrMessage) + "\n";
    if (!navNote.empty()) out += "note " + utf8(navNote.c_str()) + "\n";
    return out + confirm;
}

} // namespace

std::string wpm::outside_form_text(void) {
    std::string out;
    if (g_wpm.input == STATE_SLEEP || g_wpm.mode != MODE_WAYPOINTSETTINGS) return out;
    for (EDIT_FIELD* f = form_fields(g_wpm.popup); f && f->name; ++f) {
        if (f->bInactive || f->type == EDIT_TYPE_SAVE) continue;
        const std::string label = utf8(wpm::text(f->name));
        if (f->highlight >= 0) out += "field " + label + "\n";
        out += "value " + label + " " + field_value(*f) + "\n";
    }
    return out;
}

void T_NAV_GROUP_vDumpStart(void) {
    host_control_add_dump("wpm", wpm_text);
}
