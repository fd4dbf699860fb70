// The wireless remote's tables: which kind of view each view and pane is,
// which charts count as lake charts, the assignment menus' map and its
// check boxes, and the confirmation box's bounded statement.
#include "accessory/bus/t_btremote_internal.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/u_convert.h"
#include "lang/accessory.h"
#include "lang/system.h"
#include "graphics/graphics.h"
#include "ui/client/u_menu.h"
#include "ui/framework/t_info.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr S32 kLeft = SPLIT_LEFT_WINDOW, kRight = SPLIT_RIGHT_WINDOW, kFull = SPLIT_FULL_WINDOW;
constexpr REMOTE_KEY_VIEW kNav = REMOTE_VIEW_CHART_NAV, kVex = REMOTE_VIEW_CHART_VEX,
                          k2D = REMOTE_VIEW_SONAR_2D, kKV = REMOTE_VIEW_SONAR_KV,
                          kFV = REMOTE_VIEW_SONAR_FV, k360 = REMOTE_VIEW_SONAR_360,
                          kRadar = REMOTE_VIEW_RADAR, kNone = REMOTE_VIEW_INVALID;

TEST(RemoteViews, EveryViewAndPane) {
    struct Case {
        S32 view;
        REMOTE_KEY_VIEW left, right; // in the left (or full) pane, in the right
    };
    const Case cases[] = {
        {21, kNav, kNav},     {28, kNav, kNav},   {30, kNav, kNav},    {32, kNav, kNav},
        {29, kNav, kNone},    {37, kNav, kNone},  {106, kNav, kNone},  {33, kKV, kNav},
        {35, k2D, kNav},      {36, kFV, kNav},    {38, kFV, kNav},     {39, kKV, kKV},
        {43, kKV, kKV},       {40, kKV, kFV},     {41, k2D, kKV},      {42, k2D, kFV},
        {52, k2D, kFV},       {44, k2D, k2D},     {48, k2D, k2D},      {51, k2D, k2D},
        {53, k2D, k2D},       {45, kFV, kFV},     {47, kFV, kFV},      {46, kFV, kKV},
        {56, k360, k360},     {59, k360, k360},   {57, k2D, k360},     {58, kNav, k360},
        {65, kRadar, kRadar}, {66, kNav, kRadar}, {104, kNone, kNav},  {49, k2D, k2D},
        {20, kNone, kNone},   {34, kNone, kNone}, {100, kNone, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        EXPECT_EQ(btr_remote_view(c.view, kLeft, false), c.left);
        EXPECT_EQ(btr_remote_view(c.view, kRight, false), c.right);
    }
    // A full-screen chart is the left pane's kind; with lake charts shown,
    // every chart counts as a lake-chart view.
    EXPECT_EQ(btr_remote_view(21, kFull, false), kNav);
    EXPECT_EQ(btr_remote_view(21, kFull, true), kVex);
    EXPECT_EQ(btr_remote_view(66, kLeft, true), kVex);
    EXPECT_EQ(btr_remote_view(58, kLeft, true), kVex);
}

TEST(RemoteViews, LakeChartsBySelectionAndCards) {
    struct Case {
        U32 selection;
        bool card0, card1, lake;
    };
    const Case cases[] = {
        {0, false, false, false}, {0, true, false, true},  {0, false, true, true},
        {2, true, false, true},   {2, false, true, false}, {4, false, true, true},
        {4, true, false, false},  {1, true, true, false},  {3, true, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(btr_lake_charts(c.selection, c.card0, c.card1), c.lake)
            << c.selection << " " << c.card0 << " " << c.card1;
}

TEST(RemoteMenus, MapRowsOfEverySetting) {
    struct Case {
        const char* key;
        U32 value;
        int row;
    };
    const Case cases[] = {
        {"SK12", 0, 0},  {"SK12", 1, 1},  {"SK12", 4, 4},  {"SK12", 5, -1}, {"SK13", 0, 5},
        {"SK13", 6, 11}, {"SK14", 0, 12}, {"SK14", 6, 18}, {"SK52", 0, 19}, {"SK52", 4, 23},
        {"SK53", 0, 24}, {"SK54", 2, 29}, {"SK62", 0, 30}, {"SK62", 2, 32}, {"SK63", 0, 33},
        {"SK64", 4, 42}, {"SK72", 0, 43}, {"SK72", 3, 46}, {"SK73", 0, 47}, {"SK74", 4, 56},
        {"SK01", 0, 57}, {"SK01", 3, 60}, {"SK01", 4, -1}, {"SK22", 0, -1}, {"SK05", 0, -1},
    };
    for (const Case& c : cases) {
        const FOURCHARID k = MAKE_FOURCHARID(c.key[0], c.key[1], c.key[2], c.key[3]);
        EXPECT_EQ(btr_map_row(k, c.value), c.row) << c.key << " " << c.value;
    }
    // The rows of each setting match its table's length.
    EXPECT_EQ(btr_table(REMOTE_VIEW_SONAR_2D, RemoteTableKind::PlusMinus).count, 5u);
    EXPECT_EQ(btr_table(REMOTE_VIEW_SONAR_2D, RemoteTableKind::Menu).count, 7u);
    EXPECT_EQ(btr_table(REMOTE_VIEW_CHART_VEX, RemoteTableKind::Menu).count, 3u);
    EXPECT_EQ(btr_table(REMOTE_VIEW_CHART_NAV, RemoteTableKind::PlusMinus).count, 3u);
    EXPECT_EQ(btr_table(REMOTE_VIEW_RADAR, RemoteTableKind::PlusMinus).count, 4u);
    EXPECT_EQ(btr_mark_table().count, 4u);
    EXPECT_EQ(btr_table(REMOTE_VIEW_SONAR_KV, RemoteTableKind::Menu).count, 0u);
}

TEST(RemoteMenus, ChoosingChartSpeedSelectsItAloneAndAssignsIt) {
    btr_mark_selected_rows();
    // "Chart Speed" under "Sonar 2D +/- Keys".
    const int row = btr_map_row(FCID("SK12"), 1);
    ASSERT_EQ(row, 1);
    EXPECT_TRUE(T_BTREMOTE_bSelect(static_cast<U32>(row)));
    U32 v = 99;
    ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("SK12"), &v, nullptr, nullptr));
    EXPECT_EQ(v, 1u);
    EXPECT_TRUE(T_BTREMOTE_bIsSelected(1));
    EXPECT_FALSE(T_BTREMOTE_bIsSelected(0));
    // The other settings' rows are untouched, and the assignment follows.
    btr_load_assignments();
    EXPECT_EQ(btr_assignment(REMOTE_VIEW_SONAR_2D, BTR_WORD_PLUS_MINUS), 1u);
    EXPECT_EQ(btr_table(REMOTE_VIEW_SONAR_2D, RemoteTableKind::PlusMinus).rows[1].fcid,
              FCID("SSSP"));
    EXPECT_FALSE(T_BTREMOTE_bIsSelected(BTR_MAP_ROWS));
    EXPECT_TRUE(T_BTREMOTE_bSelect(BTR_MAP_ROWS));
}

TEST(RemoteScreens, TheStatementIsBoundedToOneLine) {
    char out[BTR_STATEMENT_SIZE];
    btr_copy_statement(out, "Hidden");
    EXPECT_STREQ(out, "Hidden");
    const std::string longer(200, 'x');
    btr_copy_statement(out, longer.c_str());
    EXPECT_EQ(std::string(out), std::string(BTR_STATEMENT_SIZE - 1, 'x'));
    btr_copy_statement(out, "On\nand more");
    EXPECT_STREQ(out, "On");
    btr_copy_statement(out, nullptr);
    EXPECT_STREQ(out, "");
}

// The single-centred menu each kind registers: a selector's choices and
// values in their order, or a slider's limits (and step levels) by unit.
TEST(RemoteMenus, EveryKindRegistersItsMenu) {
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr,
                                    DB_NO_TIMEOUT);
    while (MSGHEADER* h = L_MBOX_Receive(M_MENU))
        H_MEMORY_vDumpMail(h);
    const auto texts = [](const M_SELECTION_BOX_PARAMETERS& p) {
        std::string out;
        for (U32 i = 0; i < p.numberSelections; ++i) {
            out += (*p.pSelectionList[i])[0];
            out += "=" + std::to_string(p.pSelectionValueArray[i]) + " ";
        }
        return out;
    };
    const std::string freq = std::to_string(FCID("SSF4")) + " ",
                      freq2 = std::to_string(FCID("SSF3"));
    const struct {
        U32 kind;
        const char* choices; // "" for a slider
    } kinds[] = {
        {1, "Off=0 On=1 "},
        {2, "Deploy=0 Deploy=1 Retract=2 "},
        {3, "Hidden=0 Land=1 Land+Water=2 "},
        {4, ""},
        {5, ""},
        {6, "Off=0 Low=1 Med=2 High=3 "},
        {7, "Off=0 On=1 "},
        {8, "Off=0 Low=25 Medium=50 High 1=75 High 2=100 High 3=125 "},
        {9, "Hidden=0 Visible=1 "},
        {10, "Left=1 Both=3 Right=2 "},
        {11, "Blue=5 Amber 1=6 Amber 2=7 Brown=4 Green=3 Inverse=1 Gray=2 Green/Red=8 "},
        {12, ""}, // the frequencies' values are keys: below
        {13, ""},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        const REMOTE_KEY_ACTION row{FALSE,        nullptr, FCID("XTST"), VISUAL_CONF_MENU,
                                    &lang::Sonar, nullptr, k.kind};
        T_BTREMOTE_vAddUnhandledMenu(row, TRUE, FALSE);
        MSGHEADER* h = L_MBOX_Receive(M_MENU);
        ASSERT_NE(h, nullptr) << "nothing registered";
        const auto* m = reinterpret_cast<MSG_ADD_SINGLE_CENTERED_MENU_ITEM*>(h);
        EXPECT_EQ(m->item.header.Cmd, CMD_ID_REGISTER_SINGLE_CENTERED_MENU_ITEM);
        const MENU_DESCRIPTOR& d = m->item.descriptor;
        EXPECT_EQ(d.pMenuName, &lang::Sonar);
        EXPECT_TRUE(m->bDisplayMenu);
        EXPECT_FALSE(m->bLoopSelection);
        if (*k.choices) {
            ASSERT_EQ(d.control, M_SELECTION_BOX);
            EXPECT_EQ(d.parameters.selector.FourCharId, FCID("XTST"));
            EXPECT_EQ(texts(d.parameters.selector), k.choices);
        } else if (k.kind == 12) {
            ASSERT_EQ(d.control, M_SELECTION_BOX);
            EXPECT_EQ(texts(d.parameters.selector), "455kHz=" + freq + "800kHz=" + freq2 + " ");
        } else if (k.kind == 4) {
            ASSERT_EQ(d.control, M_SLIDER_VARIABLE_STEP);
            const M_SLIDER_PARAMETERS& p = d.parameters.slider;
            EXPECT_EQ(p.FourCharId, FCID("XTST"));
            EXPECT_NE(m->item.pMenuIcon, nullptr) << "the depth-range icon";
            const struct {
                UNIT_TYPE unit;
                F32 min, max, step1, step2;
            } units[] = {{U_FEET, 6, 360, 50, 150},
                         {U_METRES, 2, 120, 15, 45},
                         {U_FATHOMS, 1, 60, 10, 25},
                         {U_NONE, 1, 10, 15, 45}};
            for (size_t i = 0; i < std::size(units); ++i) {
                EXPECT_EQ(p.pLimits[i].Units, units[i].unit);
                EXPECT_EQ(p.pLimits[i].fMinimum, units[i].min);
                EXPECT_EQ(p.pLimits[i].fMaximum, units[i].max);
                EXPECT_EQ(p.pLimits[i].fIncrement, 1.0f);
                EXPECT_EQ(p.pLevels[i].Units, units[i].unit);
                EXPECT_EQ(p.pLevels[i].fStep1, units[i].step1);
                EXPECT_EQ(p.pLevels[i].fStep2, units[i].step2);
            }
        } else {
            ASSERT_EQ(d.control, M_SLIDER);
            EXPECT_EQ(d.parameters.slider.pLimits[0].fMaximum, k.kind == 5 ? 20.0f : 10.0f);
        }
        H_MEMORY_vDumpMail(h);
        EXPECT_EQ(L_MBOX_Receive(M_MENU), nullptr) << "one menu a kind";
    }
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), 0, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
}

// A data-bar item that holds a draw function has it draw its quarter at the
// quarter's lower-left corner, in the current language; a pointer that is
// no known draw function is never called.
struct BoxCall {
    POINT at;
    VIB_DIRECTION direction;
    U32 lang;
};
std::vector<BoxCall> s_boxCalls;
void recording_box(BITMAP*, POINT* at, VIB_DIRECTION direction, U32 lang) {
    s_boxCalls.push_back({*at, direction, lang});
}
void unknown_box(BITMAP*, POINT*, VIB_DIRECTION, U32) {
    ADD_FAILURE() << "a pointer no one added is called";
}

TEST(RemoteScreens, ADataBarItemThatDrawsItselfDrawsItsQuarter) {
    T_INFO_vAddBoxDrawFunction(recording_box);
    const auto pointer = [](FOURCHARID key, void* p) {
        H_DATABASE_bUpdateEverythingVoidPointer(key, p, P_HIGHEST, D_POINTER, nullptr,
                                                DB_NO_TIMEOUT);
    };
    pointer(FCID("BDEP"), reinterpret_cast<void*>(&recording_box));
    pointer(FCID("BVLT"), reinterpret_cast<void*>(&recording_box));
    pointer(FCID("BHDG"), reinterpret_cast<void*>(&unknown_box));
    std::vector<U32> pixels(800 * 480 / 2);
    BITMAP header{};
    BITMAP* b = G_BUFFERS_pCreateBitmap(800, 480, &header, pixels.data());
    ASSERT_NE(b, nullptr);
    s_boxCalls.clear();
    T_BTREMOTE_vDrawRemoteInfoLayer(b, nullptr);
    ASSERT_EQ(s_boxCalls.size(), 2u) << "depth and voltage of the first page";
    EXPECT_EQ(s_boxCalls[0].at.x, 7);
    EXPECT_EQ(s_boxCalls[0].at.y, 246);
    EXPECT_EQ(s_boxCalls[1].at.x, 7);
    EXPECT_EQ(s_boxCalls[1].at.y, 4);
    for (const BoxCall& c : s_boxCalls) {
        EXPECT_EQ(c.direction, VIBD_DOWN);
        EXPECT_EQ(c.lang, static_cast<U32>(nCurrentLanguage));
    }
    for (FOURCHARID k : {FCID("BDEP"), FCID("BVLT"), FCID("BHDG")})
        pointer(k, nullptr);
}

} // namespace
