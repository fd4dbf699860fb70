// The wireless remote's tables: which kind of view each view and pane is,
// which charts count as lake charts, the assignment menus' map and its
// check boxes, and the confirmation box's bounded statement.
#include "accessory/bus/t_btremote_internal.h"

#include "core/runtime/h_database.h"

#include <gtest/gtest.h>

#include <string>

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

} // namespace
