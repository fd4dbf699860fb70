// A tap on the menu task's mailbox for the user-interface tests.
#pragma once

#include "core/runtime/h_database.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/lsvc.h"
#include "ui/client/u_menu.h"

#include <cstdio>
#include <string>
#include <vector>

namespace uitest {

// The menu mails of a task under test, caught in a mailbox of the test's own
// that stands in for the menu task's while the tap is in place. Each is
// written down as a line, then passed on to the menu task, so that its
// lists stay those of the unit.
class MenuTap {
  public:
    MenuTap() : menu_(db_task_mailbox(FCID("TMNU"))) { point_menu_key_to(kTap); }
    ~MenuTap() {
        take();
        point_menu_key_to(menu_);
    }
    MenuTap(const MenuTap&) = delete;
    MenuTap& operator=(const MenuTap&) = delete;

    // The lines of the mails sent since the last call.
    std::vector<std::string> take() {
        std::vector<std::string> lines;
        while (MSGHEADER* h = L_MBOX_Receive(kTap)) {
            lines.push_back(line(reinterpret_cast<GENERIC_MESSAGE*>(h)));
            L_MBOX_Send(menu_, h, MSG_PRIORITY_NORMAL, 0);
        }
        return lines;
    }

  private:
    static constexpr MBOX kTap = M_INLINETEST;
    static void point_menu_key_to(MBOX m) {
        H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), m, P_NORMAL, D_MAILBOX, nullptr,
                                        DB_NO_TIMEOUT);
    }
    static std::string text(LANG_TEXT* t) { return t ? (*t)[0] : "-"; }
    static std::string number(F32 v) {
        char s[32];
        snprintf(s, sizeof s, "%g", static_cast<double>(v));
        return s;
    }
    static std::string key(FOURCHARID k) {
        std::string s(4, ' ');
        for (int i = 0; i < 4; ++i)
            s[static_cast<size_t>(i)] = static_cast<char>(k >> (8 * i));
        return s;
    }
    static std::string limits(const MENU_LIMITS* l) {
        std::string s;
        for (;; ++l) {
            s += " " + std::to_string(static_cast<int>(l->Units)) + ":" + number(l->fMinimum) +
                 ".." + number(l->fMaximum) + "/" + number(l->fIncrement);
            if (l->Units == U_NONE) return s;
        }
    }
    static std::string line(GENERIC_MESSAGE* g) {
        if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM) {
            auto* m = reinterpret_cast<MSG_REMOVE_MENU*>(g);
            return "- " + (m->pTabName ? text(m->pTabName) : text(m->pSubMenuName)) + " / " +
                   text(m->pMenuName);
        }
        if (g->Cmd != CMD_ID_REGISTER_MENU_ITEM) return "mail " + std::to_string(g->Cmd);
        auto* m = reinterpret_cast<MSG_ADD_MENU_ITEM*>(g);
        const MENU_DESCRIPTOR& d = m->descriptor;
        std::string s = "+ " + (m->pTabName ? text(m->pTabName) : text(m->pSubMenuName)) + " / " +
                        text(d.pMenuName) + " " + std::to_string(d.menuPriority) +
                        (d.menuUserLevel == M_BASIC ? "" : " level?");
        switch (d.control) {
        case M_SUB_MENU: {
            const M_SUB_MENU_PARAMETERS& p = d.parameters.submenu;
            s += " opens";
            for (U32 i = 0; i < p.numberChoices; ++i)
                s += " " + text(p.pSubMenuNames[i]);
            break;
        }
        case M_SLIDER: {
            const M_SLIDER_PARAMETERS& p = d.parameters.slider;
            s += " slider " + key(p.FourCharId) + limits(p.pLimits) + " low " +
                 text(p.pCtrlTextLeft) + " high " + text(p.pCtrlTextRight) + " suffix " +
                 text(p.valueStrSuffix);
            break;
        }
        case M_SELECTION_BOX: {
            const M_SELECTION_BOX_PARAMETERS& p = d.parameters.selector;
            s += " choice " + key(p.FourCharId);
            for (U32 i = 0; i < p.numberSelections; ++i)
                s += " " + text(p.pSelectionList[i]) + "=" +
                     std::to_string(p.pSelectionValueArray[i]);
            break;
        }
        default:
            s += " control " + std::to_string(d.control);
        }
        return s;
    }
    MBOX menu_;
};

} // namespace uitest
