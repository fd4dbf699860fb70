// The transducer enable tables: the menu and view mails a transducer change
// sends, applied in order to a register, give per transducer type the
// sonar views and menu items of the tables below (2D and imaging); every
// change starts by removing everything.
#include "sonar_test.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/lsvc.h"
#include "sonar/client/s_transducer.h"
#include "sonar/tasks/s_transducer_enable.h"
#include "ui/client/u_menu.h"
#include "ui/client/u_view.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using stest::set_u32;

namespace {

std::string text(LANG_TEXT* t) {
    return t ? (*t)[0] : "";
}

// What the menu and view tasks would hold after the mails sent so far.
struct Registry {
    std::set<std::string> items;
    bool tab = false;
    U32 zipmenus = 0;

    void drain() {
        while (MSGHEADER* h = L_MBOX_Receive(M_MENU))
            apply_menu(reinterpret_cast<GENERIC_MESSAGE*>(h));
        while (MSGHEADER* h = L_MBOX_Receive(M_VIEW))
            apply_view(reinterpret_cast<GENERIC_MESSAGE*>(h));
    }

  private:
    static std::string place(LANG_TEXT* tab, LAYER_ID view, LANG_TEXT* title) {
        return tab ? text(tab) + ": " + text(title)
                   : std::to_string(static_cast<int>(view)) + "> " + text(title);
    }
    void apply_menu(GENERIC_MESSAGE* g) {
        switch (g->Cmd) {
        case CMD_ID_REGISTER_MENU_TAB:
            tab = text(reinterpret_cast<MSG_ADD_MENU_TAB*>(g)->pTabName) == "Sonar";
            break;
        case CMD_ID_UNREGISTER_MENU_TAB:
            tab = false;
            break;
        case CMD_ID_REGISTER_HOT_MENU:
            ++zipmenus;
            break;
        case CMD_ID_REGISTER_MENU_ITEM: {
            auto* m = reinterpret_cast<MSG_ADD_MENU_ITEM*>(g);
            items.insert(place(m->pTabName, m->view, m->descriptor.pMenuName));
            break;
        }
        case CMD_ID_UNREGISTER_MENU_ITEM: {
            auto* m = reinterpret_cast<MSG_REMOVE_MENU*>(g);
            items.erase(place(m->pTabName, m->view, m->pMenuName));
            break;
        }
        default:
            ADD_FAILURE() << "unexpected menu mail " << g->Cmd;
        }
        H_MEMORY_vFree(g);
    }
    void apply_view(GENERIC_MESSAGE* g) {
        if (g->Cmd == CMD_ID_REGISTER_LAYER)
            items.insert("layer " + std::to_string(static_cast<int>(
                                        reinterpret_cast<MSG_REGISTER_LAYER*>(g)->layer)));
        else if (g->Cmd == CMD_ID_UNREGISTER_LAYER)
            items.erase("layer " + std::to_string(static_cast<int>(
                                       reinterpret_cast<MSG_UNREGISTER_LAYER*>(g)->layer)));
        else
            ADD_FAILURE() << "unexpected view mail " << g->Cmd;
        H_MEMORY_vFree(g);
    }
};

// The menu and view tasks' keys lead to mailboxes the test reads.
void own_the_task_keys() {
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr,
                                    DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr,
                                    DB_NO_TIMEOUT);
}

void release_the_task_keys() {
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), 0, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), 0, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
}

// The calls of a transducer change with only the 2D source in use.
void change_to(U8 type) {
    set_u32("YST1", type);
    S_TRANSDUCER_vEnable(TRUE);
    S_TRANSDUCER_v2DEnable(type);
    S_TRANSDUCER_vCompositeEnable(0, 1u << SONAR_SOURCE_2D);
}

std::vector<std::string> in_views(const std::vector<int>& views, const char* title) {
    std::vector<std::string> v;
    for (int view : views)
        v.push_back(std::to_string(view) + "> " + title);
    return v;
}

const std::vector<int> kAll2D = {49, 55, 50, 46, 53, 51, 52, 35, 60};
const std::vector<int> kNoFlasher = {49, 50, 46, 53, 51, 52, 35, 60};
const std::vector<int> kNoZoom = {49, 55, 46, 53, 51, 52, 35, 60};

// Every transducer: the views, the items of rows 0..17 and the composite rows.
std::set<std::string> common() {
    std::set<std::string> s = {
        "layer 49",
        "layer 210",
        "layer 50",
        "layer 219",
        "Sonar: Connected Transducer",
        "Alarms: Vivu DO Alarm",
        "Alarms: Depth Alarm",
        "Sonar: Vivu DO Sensitivity",
        "Sonar: Tallyfin +",
        "Sonar: Bottom View",
        "Sonar: Surface Clutter",
        "Sonar: Emberset",
        "Sonar: ZKV Window",
        "Setup: Depth Offset",
        "Sonar: Zoom Width",
        "Sonar: Sonar Colors",
        "Sonar: Color Bar",
        "50> Bottom Lock",
        "Sonar: Depth Lines",
        "Sonar: Water Type",
        "Sonar: Temperature Graph",
    };
    for (const auto& v : {in_views(kAll2D, "Sensitivity"), in_views(kNoFlasher, "Chart Speed")})
        s.insert(v.begin(), v.end());
    return s;
}

std::vector<std::string> lower_range() {
    std::vector<std::string> v = in_views(kAll2D, "Lower Range");
    v.push_back("Sonar: Max Depth");
    return v;
}

std::vector<std::string> both_ranges() {
    std::vector<std::string> v = lower_range();
    for (const std::string& s : in_views(kNoZoom, "Upper Range"))
        v.push_back(s);
    return v;
}

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<std::string> kDual = {"layer 51", "layer 218"};

} // namespace

TEST(TransducerEnable, ViewsAndItemsPerTransducerType) {
    const struct {
        U8 type;
        std::vector<std::string> extra;
        float deepest_m;
        U32 lf_khz; // CSFL afterwards; 0: left alone
    } cases[] = {
        {1,
         plus(
             plus(kDual, {"Sonar: Beam Select", "Sonar: 83kHz Sensitivity", "Sonar: Noise Filter"}),
             both_ranges()),
         500.0f, 83},
        {2,
         plus(
             plus(kDual, {"Sonar: Beam Select", "Sonar: 83kHz Sensitivity", "Sonar: Noise Filter"}),
             both_ranges()),
         500.0f, 83},
        {4,
         plus(
             plus(kDual, {"Sonar: Beam Select", "Sonar: 50kHz Sensitivity", "Sonar: Noise Filter"}),
             both_ranges()),
         1000.0f, 50},
        // A single 200 kHz beam: no dual-beam view, no upper range.
        {7, plus({"Sonar: Noise Filter"}, lower_range()), 330.0f, 0},
        {11,
         plus(
             plus(kDual, {"Sonar: Beam Select", "Sonar: 83kHz Sensitivity", "Sonar: Noise Filter"}),
             both_ranges()),
         75.0f, 83},
        // Its second down beam (455 kHz) is not one this model has.
        {15, plus({"Sonar: Noise Filter"}, both_ranges()), 500.0f, 0},
        {16, {}, 100.0f, 0},
        {17,
         plus(
             plus(kDual, {"Sonar: Beam Select", "Sonar: 83kHz Sensitivity", "Sonar: Noise Filter"}),
             both_ranges()),
         500.0f, 83},
        {18,
         plus(
             plus(kDual, {"Sonar: Beam Select", "Sonar: 50kHz Sensitivity", "Sonar: Noise Filter"}),
             both_ranges()),
         500.0f, 50},
    };
    own_the_task_keys();
    set_u32("SMSU", 0);
    Registry reg;
    // From a unit without a transducer.
    S_TRANSDUCER_vEnable(FALSE);
    reg.drain();
    reg.items.clear();
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        set_u32("CSFL", 0);
        change_to(c.type);
        reg.drain();
        std::set<std::string> want = common();
        want.insert(c.extra.begin(), c.extra.end());
        EXPECT_EQ(reg.items, want);
        EXPECT_TRUE(reg.tab);
        EXPECT_EQ(S_TRANSDUCER_u8CurrentTransducer(0), c.type);
        EXPECT_EQ(S_TRANSDUCER_fMaximumDepthRangeMetres(), c.deepest_m);
        U32 csfl = 99;
        H_DATABASE_bFetchU32(FCID("CSFL"), &csfl, nullptr, nullptr);
        EXPECT_EQ(csfl, c.lf_khz);
    }
    // The tab, the selector and the Zipmenu menus once per connection.
    EXPECT_EQ(reg.zipmenus, 9u);

    // Gone: the tab goes, every row is disabled, nothing stays registered
    // but what the rows do not own.
    S_TRANSDUCER_vEnable(FALSE);
    reg.drain();
    EXPECT_FALSE(reg.tab);
    EXPECT_EQ(reg.items, (std::set<std::string>{"Sonar: Connected Transducer"}));
    EXPECT_EQ(S_TRANSDUCER_u8CurrentTransducer(0), 0);
    EXPECT_EQ(S_TRANSDUCER_fMaximumDepthRangeMetres(), 100.0f);
    // Back again: the tab and the Zipmenu menus are declared anew.
    change_to(1);
    reg.drain();
    EXPECT_TRUE(reg.tab);
    EXPECT_EQ(reg.zipmenus, 18u);
    S_TRANSDUCER_v2DEnable(0);
    EXPECT_EQ(S_TRANSDUCER_u8CurrentTransducer(0), 0);
    reg.drain();
    release_the_task_keys();
}

// The quad-beam transducer (type 2) as the imaging transducer: the 2D
// rows of its type, then the imaging rows (the down-and-side view with its
// readouts, its layout choice, the side beams' sensitivity). Any other
// imaging type has no imaging rows.
TEST(TransducerEnable, ImagingRowsOfTheQuadBeamTransducer) {
    own_the_task_keys();
    set_u32("SMSU", 0);
    Registry reg;
    S_TRANSDUCER_vEnable(FALSE);
    reg.drain();
    const std::vector<std::string> type2_2d =
        plus(plus(kDual, {"Sonar: Beam Select", "Sonar: 83kHz Sensitivity", "Sonar: Noise Filter"}),
             both_ranges());
    const std::vector<std::string> imaging = {"layer 46", "layer 211", "46> Quad Layout",
                                              "Sonar: 455kHz Sensitivity"};
    const struct {
        U8 imaging_type;
        bool quad;
    } cases[] = {{2, true}, {1, false}, {2, true}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.imaging_type));
        const U32 sources = (1u << SONAR_SOURCE_2D) | (1u << SONAR_SOURCE_KV);
        set_u32("YST1", 2);
        set_u32("YST2", c.imaging_type);
        S_TRANSDUCER_vEnable(TRUE);
        S_TRANSDUCER_v2DEnable(2);
        S_TRANSDUCER_vImagingEnable(c.imaging_type);
        S_TRANSDUCER_vCompositeEnable(c.imaging_type, sources);
        reg.drain();
        std::set<std::string> want = common();
        want.insert(type2_2d.begin(), type2_2d.end());
        if (c.quad) want.insert(imaging.begin(), imaging.end());
        EXPECT_EQ(reg.items, want);
        EXPECT_EQ(S_TRANSDUCER_u8CurrentTransducer(0), 2);
        EXPECT_EQ(S_TRANSDUCER_u8CurrentTransducer(1), c.imaging_type);
    }
    // Gone: the imaging rows go with the rest.
    S_TRANSDUCER_vEnable(FALSE);
    reg.drain();
    EXPECT_EQ(reg.items, (std::set<std::string>{"Sonar: Connected Transducer"}));
    EXPECT_EQ(S_TRANSDUCER_u8CurrentTransducer(1), 0);
    set_u32("YST2", 0);
    release_the_task_keys();
}

TEST(TransducerEnable, SuperUserItemsFollowTheModeAtTheirOwnCalls) {
    own_the_task_keys();
    Registry reg;
    S_TRANSDUCER_vEnable(FALSE);
    set_u32("SMSU", 1);
    change_to(1);
    reg.drain();
    for (const char* item :
         {"Sonar: /200kHz Adj", "Sonar: /LF Adj", "Sonar: Transmit Power", "Sonar: Transmit Cycles",
          "Sonar: WhiteLine Level", "Sonar: /Bandwidth FV", "Sonar: 455kHz Cutoff"})
        EXPECT_EQ(reg.items.count(item), 1u) << item;
    // Leaving super-user mode: the adjusters stay (they check the mode on
    // both calls), the extras go with their own flag.
    set_u32("SMSU", 0);
    change_to(1);
    reg.drain();
    EXPECT_EQ(reg.items.count("Sonar: /LF Adj"), 1u);
    EXPECT_EQ(reg.items.count("Sonar: Transmit Power"), 0u);
    // Enabling the extras while the mode is off registers nothing.
    vMenuSuperUserExtras(TRUE);
    reg.drain();
    EXPECT_EQ(reg.items.count("Sonar: Transmit Power"), 0u);

    // The imaging frequency by imaging transducer type.
    const struct {
        U32 type;
        bool shown;
    } freq[] = {{10, true}, {5, true}, {19, false}, {2, false}, {18, true}};
    for (const auto& f : freq) {
        vMenuSideScanFrequency(f.type);
        reg.drain();
        EXPECT_EQ(reg.items.count("Sonar: Imaging Frequency"), f.shown ? 1u : 0u) << f.type;
    }
    S_TRANSDUCER_vEnable(FALSE);
    reg.drain();
    release_the_task_keys();
}

namespace {

U32 value_of(const char (&key)[5], bool* present = nullptr) {
    U32 v = 0;
    const bool have = H_DATABASE_bFetchU32(FCID(key), &v, nullptr, nullptr) != FALSE;
    if (present) *present = have;
    return v;
}

} // namespace

// "Jigging Mode" is in the eight sonar views only while a 2D transducer of
// type 2, 9 or 10 has a side-looking companion; taking it away turns
// jigging off only when nothing pings side-looking any more. A remote depth
// sensor brings its alarm slider and readout item, and takes them away.
TEST(TransducerEnable, JiggingModeAndTheRemoteDepthSensor) {
    own_the_task_keys();
    Registry reg;
    const std::vector<int> views = {51, 49, 55, 50, 46, 53, 35, 60};
    auto shown = [&] {
        reg.drain();
        size_t n = 0;
        for (const std::string& item : in_views(views, "Jigging Mode"))
            n += reg.items.count(item);
        return n;
    };
    vMenuJigging(2, 0);
    EXPECT_EQ(shown(), 0u) << "no side-looking transducer";
    vMenuJigging(4, 5);
    EXPECT_EQ(shown(), 0u) << "a 2D type without jigging";
    vMenuJigging(2, 5);
    EXPECT_EQ(shown(), views.size());

    // Still pinging side-looking: the item goes, the setting stays.
    set_u32("YJIG", 1);
    set_u32("ELPM", 4);
    vMenuJigging(2, 0);
    EXPECT_EQ(shown(), 0u);
    EXPECT_EQ(value_of("YJIG"), 1u);
    // Nothing pings side-looking: jigging is turned off with the item.
    vMenuJigging(10, 5);
    EXPECT_EQ(shown(), views.size());
    set_u32("ELPM", 1);
    vMenuJigging(0, 0);
    EXPECT_EQ(shown(), 0u);
    EXPECT_EQ(value_of("YJIG"), 0u);

    S_TRANSDUCER_vRemoteDepthSensorFound(TRUE);
    reg.drain();
    EXPECT_EQ(reg.items.count("Alarms: Remote Depth Alarm"), 1u);
    EXPECT_EQ(value_of("BDER"), FCID("IDER"));
    S_TRANSDUCER_vRemoteDepthSensorFound(FALSE);
    reg.drain();
    EXPECT_EQ(reg.items.count("Alarms: Remote Depth Alarm"), 0u);
    bool present = true;
    value_of("BDER", &present);
    EXPECT_FALSE(present);
    release_the_task_keys();
}
