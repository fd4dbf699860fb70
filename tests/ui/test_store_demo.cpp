// The store demo of the point-of-sale state: the fixed view loop and its
// pause, the built-in script, card scripts with their timing and every
// script error, chapters offered as more information, the keys the demo
// holds, and oversized or garbage scripts. The demo step timer goes to the
// test: each step is fired by hand and the delay it asked for is read back,
// so no test waits out a demo delay.
#include "ui_test.h"

#include "support/mail.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/system_state.h"
#include "graphics/color.h"
#include "lang/review.h"
#include "lang/sonar.h"
#include "ui/client/u_fonts.h"
#include "ui/framework/t_keyboard_internal.h"
#include "ui/framework/t_keyboard_pos_internal.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <random>

namespace test_store_demo {

using namespace uitest;

constexpr FOURCHARID kTestTask = FCID("TQSD");
constexpr MBOX kTestMbox = M_GMSG_TEST;

std::mutex s_delayLock;
std::vector<S32> s_delays;

void record_delay(S32 ms) {
    std::lock_guard<std::mutex> g(s_delayLock);
    s_delays.push_back(ms);
}

void draw_nothing(BITMAP*, WINDOW_SPECIFICATION_POINTER) {}

class StoreDemo : public ::testing::Test {
  protected:
    void SetUp() override {
        start_ui();
        keyboard_pos_set_timer_hook(record_delay);
        db_publish_task_mailbox(kTestTask, kTestMbox, "Store Demo Test Mailbox");
        send_keyboard(CMD_ID_RUN_SYSTEM);
        resets();
        delays();
        std::filesystem::create_directories(card(0));
        std::filesystem::create_directories(card(1));
        std::filesystem::remove(card(0) + "/POSDemo.txt");
        std::filesystem::remove(card(1) + "/POSDemo.txt");
    }
    void TearDown() override {
        // EXIT restarts the demo whatever it does; leaving the state stops it.
        key_mail(KEY_MASK_EXIT, KEY_DOWN);
        H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
        settle();
        std::filesystem::remove(card(0) + "/POSDemo.txt");
        std::filesystem::remove(card(1) + "/POSDemo.txt");
        H_DATABASE_bUpdateValueU32(FCID("SLNG"), 0, P_NORMAL);
        H_DATABASE_bUpdateValueU32(FCID("CKCK"), TRUE, P_NORMAL);
        keyboard_pos_set_timer_hook(nullptr);
        // The suites after this one change the system state for their own
        // ends: the demo no longer follows it.
        for (const char* k : {"CCST", "CSD0", "CSD1", "SDBV"})
            H_DATABASE_vUnregisterMailbox(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), M_KEYB);
        H_DATABASE_vDeleteEntry(kTestTask);
        resets();
        clear_layers();
    }

    static std::string card(int slot) { return root() + "/mnt/mmc" + std::to_string(slot); }

    static void send_keyboard(CMD_ID cmd) {
        auto* g = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
        g->Cmd = cmd;
        L_MBOX_SendWait(M_KEYB, &g->msghdr, MSG_PRIORITY_NORMAL, SEMA_A2D_TEST);
        H_MEMORY_vFree(g);
    }
    // A key event as the keyboard task's own tutorial registration receives it.
    static void key_mail(U32 key, KEY_STATE state, CURSOR_POSITION cursor = CURSOR_ILLEGAL) {
        MSG_KEY_CHANGE m = support::key_change(key, state, cursor);
        L_MBOX_SendWait(M_KEYB, &m.header.msghdr, MSG_PRIORITY_HIGHEST, SEMA_A2D_TEST);
    }
    // Returns once the view and view-key tasks have handled the mails sent to
    // them before (the reset restores their view, which the demo then sets).
    static void views_settled() {
        for (MBOX m : {M_VIEWKEY, M_VIEW}) {
            auto* g = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
            g->Cmd = static_cast<CMD_ID>(0); // handled by no one
            L_MBOX_SendWait(m, &g->msghdr, MSG_PRIORITY_NORMAL, SEMA_A2D_TEST);
            H_MEMORY_vFree(g);
        }
    }
    static int resets() {
        int n = 0;
        while (MSGHEADER* h = L_MBOX_Receive(kTestMbox)) {
            n += reinterpret_cast<GENERIC_MESSAGE*>(h)->Cmd == CMD_ID_RESET_POS;
            H_MEMORY_vDumpMail(h);
        }
        return n;
    }
    // The delays the demo asked for since the last call.
    static std::vector<S32> delays() {
        std::lock_guard<std::mutex> g(s_delayLock);
        std::vector<S32> d;
        d.swap(s_delays);
        return d;
    }
    // Fires the demo step timer and returns the delay the step asked for
    // (-1: none).
    static S32 step() {
        delays();
        const U32 before = keyboard_pos_step_count();
        L_SEMA_Signal(SEMA_TIMER_POS);
        EXPECT_TRUE(eventually([&] { return keyboard_pos_step_count() > before; }));
        const std::vector<S32> d = delays();
        return d.empty() ? -1 : d.back();
    }
    static U32 value(const char (&key)[5]) {
        U32 v = 0xDEAD;
        H_DATABASE_bFetchU32(FCID(key), &v, nullptr, nullptr);
        return v;
    }
    static ERROR_CODE error() {
        L_MUTEX_LockWait(RES_POS_TUTORIAL);
        const ERROR_CODE e = pos_state().eError;
        L_MUTEX_Unlock(RES_POS_TUTORIAL);
        return e;
    }
    static D_BALLOON balloon() {
        L_MUTEX_LockWait(RES_POS_TUTORIAL);
        const D_BALLOON b = pos_state().balloon;
        L_MUTEX_Unlock(RES_POS_TUTORIAL);
        return b;
    }
    static void write_card(int slot, const std::string& text) {
        FILE* f = fopen((card(slot) + "/POSDemo.txt").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
    // Enters the point-of-sale state and runs the first step (the start).
    void enter_point_of_sale() {
        H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_POINT_OF_SALE, P_NORMAL);
        ASSERT_TRUE(eventually([] {
            std::lock_guard<std::mutex> g(s_delayLock);
            return !s_delays.empty();
        }));
        EXPECT_EQ(delays(), std::vector<S32>{2});
        EXPECT_EQ(step(), 100);
        views_settled();
    }
    // A new state of a card slot (the keyboard task hears of changes only).
    static void card_changed(int slot) {
        static U32 s_state = 100;
        H_DATABASE_bUpdateValueU32(FCID(slot ? "CSD1" : "CSD0"), ++s_state, P_NORMAL);
        settle();
    }
    // A card script that starts after the restart's six view presses.
    void run_card_script(const std::string& text, int slot = 0) {
        write_card(slot, text);
        card_changed(slot);
        EXPECT_EQ(step(), 100); // the start with the card's script
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(step(), 10000);
        resets();
    }
};

TEST_F(StoreDemo, ViewLoopRunsPausesOnAKeyAndStartsAgainAfterThreeMinutes) {
    // No card script, and no built-in one in this language.
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), 3, P_NORMAL);
    for (LAYER_ID v :
         {CHART_PLUS_2D_VIEW_PRIORITY, CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SONAR_VIEW_PRIORITY})
        ASSERT_TRUE(register_layer(draw_nothing, v, USED_BY_NONE, 0));
    enter_point_of_sale();
    EXPECT_EQ(value("CKCK"), 0u);
    EXPECT_EQ(resets(), 2); // at the state change and at the start

    struct Row {
        S32 view;
        S32 next;
    };
    const Row rows[] = {{CHART_PLUS_2D_VIEW_PRIORITY, 5000},
                        {CHART_PLUS_2D_VIEW_PRIORITY, 25000},
                        {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, 15000},
                        {SONAR_VIEW_PRIORITY, 15000},
                        {CHART_PLUS_2D_VIEW_PRIORITY, 5000}};
    for (const Row& r : rows) {
        EXPECT_EQ(step(), r.next);
        EXPECT_EQ(current_view(), r.view);
    }

    // A passer-by's key: clicks come back and the demo waits three minutes.
    tap("INFO");
    EXPECT_TRUE(eventually([] {
        std::lock_guard<std::mutex> g(s_delayLock);
        return !s_delays.empty() && s_delays.back() == 180000;
    }));
    EXPECT_EQ(value("CKCK"), 1u);
    // Three minutes later the loop starts again from its first row.
    EXPECT_EQ(step(), 2);
    EXPECT_EQ(value("CKCK"), 0u);
    EXPECT_EQ(resets(), 1);
    EXPECT_EQ(step(), 5000); // the first row's delay

    // Leaving the state stops the loop.
    H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
    settle();
    EXPECT_EQ(value("CKCK"), 1u);
}

TEST_F(StoreDemo, BuiltInScriptShowsTheViewsBalloonsAndAChapterWithoutAnError) {
    H_DATABASE_bUpdateEverythingU32(FCID("SVSO"), TRUE, P_NORMAL, D_UNKNOWN, lang::Sonar_View,
                                    DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("SVSZ"), TRUE, P_NORMAL, D_UNKNOWN, lang::Sonar_Zoom_View,
                                    DB_NO_TIMEOUT);
    ASSERT_TRUE(register_layer(draw_nothing, SONAR_VIEW_PRIORITY, USED_BY_NONE, 0, FCID("SVSO")));
    ASSERT_TRUE(
        register_layer(draw_nothing, SONAR_ZOOM_VIEW_PRIORITY, USED_BY_NONE, 0, FCID("SVSZ")));
    KeySink sink(M_INLINETEST);
    U_KEYBOARD_bRegisterKeys(M_INLINETEST, KEY_MASK_VIEW | KEY_MASK_ZOOM_IN, KEY_CHANGE, FALSE,
                             FALSE, CURSOR_4, REGISTER_VIEW);
    settle();
    H_DATABASE_bUpdateValueU32(FCID("SDBV"), TRUE, P_NORMAL);
    enter_point_of_sale();
    // The view presses before the script: five after power-up, six after a
    // restart; the tests before may have restarted the demo already.
    int presses = 0;
    S32 d = 0;
    while ((d = step()) == 10000)
        ++presses;
    EXPECT_GE(presses, 5);
    EXPECT_LE(presses, 6);
    EXPECT_EQ(value("CDSM"), 1u);
    std::vector<KeyEvent> got;
    EXPECT_TRUE(eventually([&] {
        for (const KeyEvent& e : sink.events())
            got.push_back(e);
        return got.size() >= static_cast<size_t>(presses);
    }));
    for (const KeyEvent& e : got) {
        EXPECT_EQ(e.key, KEY_MASK_VIEW);
        EXPECT_EQ(e.state, KEY_DOWN);
    }

    // One pass of the script and the start of the next, offer not taken.
    bool sawBalloon = false, sawZoom = false, sawOffer = false;
    S32 sawSonarZoom = 0;
    for (int i = 0; i < 60; ++i) {
        ASSERT_EQ(error(), NO_ERROR) << "step " << i;
        sawBalloon |= balloon().bActive != FALSE;
        sawOffer |= balloon().bMoreInfo != FALSE;
        if (current_view() == SONAR_ZOOM_VIEW_PRIORITY) ++sawSonarZoom;
        step();
    }
    for (const KeyEvent& e : sink.events())
        sawZoom |= e.key == KEY_MASK_ZOOM_IN;
    EXPECT_TRUE(sawBalloon);
    EXPECT_TRUE(sawOffer);
    EXPECT_TRUE(sawZoom);
    EXPECT_GT(sawSonarZoom, 0);
    (void)d;
}

TEST_F(StoreDemo, CardScriptTimingAndTheKeysItPresses) {
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), 3, P_NORMAL);
    enter_point_of_sale();
    KeySink sink(M_INLINETEST);
    U_KEYBOARD_bRegisterKeys(M_INLINETEST, KEY_MASK_ZOOM_IN | KEY_MASK_CURSOR, KEY_CHANGE, FALSE,
                             FALSE, CURSOR_4, REGISTER_VIEW);
    settle();
    H_DATABASE_bUpdateValueU32(FCID("SVOM"), 0, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SVOX"), 0, P_NORMAL); // a script sets only existing items
    run_card_script("// timing\r\n"
                    "\r\n"
                    "WAIT 2.57\n"
                    "wait 0.05\n"
                    "SET SVOM 1  // the value ends at its blank\n"
                    "SET SVOX 0x1F\n"
                    "NOSUCHWORD at all\n"
                    "KEY +\n"
                    "KEY CURSOR_RIGHT\n"
                    "ENDBALLOON\n"
                    "WAIT INFINITE\n" // strtod reads "INF": held to the longest wait
                    "WAIT 1e300\n"
                    "WAIT 1");
    constexpr S32 kLongest = 0x7FFFFFFF / 100 * 100;
    const S32 expected[] = {2500, 0, 300, 300, 100, 100, 100, 100, kLongest, kLongest, 1000, 2500};
    for (S32 e : expected)
        EXPECT_EQ(step(), e);
    EXPECT_EQ(value("SVOM"), 1u);
    EXPECT_EQ(value("SVOX"), 0x1Fu);
    EXPECT_EQ(error(), NO_ERROR);
    std::vector<KeyEvent> ev;
    ASSERT_TRUE(eventually([&] {
        for (const KeyEvent& e : sink.events())
            ev.push_back(e);
        return ev.size() >= 2;
    }));
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].key, KEY_MASK_ZOOM_IN);
    EXPECT_EQ(ev[0].state, KEY_DOWN);
    EXPECT_EQ(ev[0].count, 1u);
    EXPECT_EQ(ev[1].key, KEY_MASK_CURSOR);
    EXPECT_EQ(ev[1].cursor, CURSOR_EAST);
}

// A script sets only items the unit has that hold a number: a pointer
// item, a mailbox, a task's key and an unknown key stay as they were.
TEST_F(StoreDemo, ACardScriptSetsOnlyExistingNumberItems) {
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), 3, P_NORMAL);
    enter_point_of_sale();
    static int marker;
    H_DATABASE_bUpdateEverythingVoidPointer(FCID("CPTQ"), &marker, P_NORMAL, D_POINTER, nullptr, 0);
    H_DATABASE_bUpdateEverythingU32(FCID("CMBQ"), 7, P_NORMAL, D_MAILBOX, nullptr, 0);
    H_DATABASE_bUpdateValueU32(FCID("SVOX"), 0, P_NORMAL);
    run_card_script("SET CPTQ 1\nSET CMBQ 1\nSET TQQQ 1\nSET QQQQ 1\nSET SVOX 0x2F\nWAIT 1");
    for (int line = 0; line < 6; ++line)
        step();
    EXPECT_EQ(value("SVOX"), 0x2Fu);
    void* p = nullptr;
    EXPECT_TRUE(H_DATABASE_bFetchVoidPointer(FCID("CPTQ"), &p, nullptr, nullptr));
    EXPECT_EQ(p, &marker);
    EXPECT_EQ(value("CMBQ"), 7u);
    for (const char* key : {"TQQQ", "QQQQ"})
        EXPECT_FALSE(H_DATABASE_bFetch(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), nullptr,
                                       nullptr, nullptr))
            << key;
    EXPECT_EQ(error(), NO_ERROR);
}

TEST_F(StoreDemo, EveryScriptErrorHaltsTheScriptWithItsMessage) {
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), 3, P_NORMAL);
    enter_point_of_sale();
    struct Case {
        const char* script;
        ERROR_CODE error;
    };
    const Case cases[] = {
        {"VIEW", ERR_NO_VIEW},
        {"VIEW NO SUCH VIEW", ERR_BAD_VIEW},
        {"CHAPTER", ERR_NO_CHAPTER},
        {"CHAPTER A\nMOREINFO NOWHERE\nWAIT 1\nENDMOREINFO", ERR_NO_CHAPTER},
        {"CHAPTER A\nMOREINFO B\nWAIT 1", ERR_NO_CHAPTER},              // no ENDMOREINFO
        {"MOREINFO B\nENDMOREINFO\nCHAPTER B\nWAIT 0", ERR_NO_CHAPTER}, // no chapter open
        // The chapter a MOREINFO offers is looked for by its name as the
        // CHAPTER line writes it: one named in small letters is never found.
        {"CHAPTER A\nMOREINFO low\nWAIT 1\nENDMOREINFO\nCHAPTER low\nWAIT 0\nENDCHAPTER",
         ERR_NO_CHAPTER},
        {"KEY", ERR_NO_KEY},
        {"KEY ++", ERR_BAD_KEY},
        {"KEY CURSOR_SIDEWAYS_AND_THEN_SOME_MORE", ERR_BAD_KEY},
        {"WAIT", ERR_NO_WAIT},
        {"BALLOON", ERR_NO_BALLOON},
        {"BALLOON 10 20 300 2 \"Title\"\nno end of the balloon", ERR_NO_BALLOON},
        {"BALLOON 10 20 300", ERR_BALLOON_PARAMETERS},
        {"BALLOON 10 20 300 2 Title\nENDBALLOON", ERR_BALLOON_PARAMETERS},
        {"BALLOON 10 20 300 2 \"Title\" 5\nENDBALLOON", ERR_BALLOON_PARAMETERS},
        {"SET", ERR_NO_FCID},
        {"SET SVOM1", ERR_NO_FCID_DATA},
        {"PHOTO", ERR_NO_NAME},
        {"PHOTO NOTHERE.PNG", ERR_NO_PHOTO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        run_card_script(c.script);
        // The step that finds the error still asks for the next one, which
        // stops at the error and asks for none.
        for (int i = 0; i < 5 && error() == NO_ERROR; ++i)
            step();
        EXPECT_EQ(error(), c.error);
        EXPECT_EQ(step(), -1);
        EXPECT_EQ(step(), -1);
    }
}

TEST_F(StoreDemo, BadAnnotationIsFoundWhenTheBalloonIsDrawn) {
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), 3, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SDBV"), TRUE, P_NORMAL);
    enter_point_of_sale();
    run_card_script("BALLOON 10 20 300 2 \"Title\"\n[BULLET] fine [HSPACE 4] fine\n"
                    "[NOTATAG] text\nENDBALLOON\nWAIT 5");
    EXPECT_EQ(step(), 100);
    ASSERT_TRUE(balloon().bActive);
    // The view task draws the balloon and finds the tag.
    EXPECT_TRUE(eventually([&] {
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
        return error() == ERR_BAD_ANNOTATION;
    }));
    EXPECT_EQ(step(), -1);
}

TEST_F(StoreDemo, OversizedAndGarbageCardScriptsAreRefusedOrSurvived) {
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), 3, P_NORMAL);
    enter_point_of_sale();
    // Larger than any block of the allocator: refused at once, not fatal.
    write_card(0, std::string(H_MEMORY_MAX_REQUEST + 1, 'W'));
    card_changed(0);
    EXPECT_EQ(step(), 100);
    EXPECT_EQ(error(), ERR_SCRIPT_TOO_LARGE);

    // Garbage, long lines, NUL bytes and text with no command at all.
    std::mt19937 rng(7);
    std::vector<std::string> texts = {std::string(),
                                      "// only a comment",
                                      "   \r\n\t\f\v  ",
                                      std::string(5000, 'K'),
                                      "BALLOON 1 1 1 1 \"" + std::string(300, 'T') + "\"\n" +
                                          std::string(2000, 'x') + "\nENDBALLOON",
                                      std::string("WAIT\0 3\nVIEW \0\n", 15)};
    // A balloon whose lines fill its text to the last byte.
    std::string full = "BALLOON 1 1 700 9 \"Full\"\n";
    for (int n = 0; n < 9; ++n)
        full += std::string(99, static_cast<char>('a' + n)) + "\n";
    texts.push_back(full + "ENDBALLOON\nWAIT 1\n");
    for (int n = 0; n < 4; ++n) {
        std::string g(3000, '\0');
        for (char& c : g)
            c = static_cast<char>(rng());
        texts.push_back(g);
    }
    for (const std::string& t : texts) {
        write_card(0, t);
        card_changed(0);
        EXPECT_EQ(step(), 100);
        for (int i = 0; i < 30; ++i)
            step();
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
    }
}

TEST_F(StoreDemo, RightKeyEntersTheOfferedChapterAndItsEndReturns) {
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), 3, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SDBV"), TRUE, P_NORMAL);
    enter_point_of_sale();
    const char* script = "CHAPTER MAIN\n"
                         "BALLOON 10 100 200 1 \"Main\"\n"
                         "main\n"
                         "ENDBALLOON\n"
                         "MOREINFO extra\n"
                         "WAIT 5\n"
                         "ENDMOREINFO\n"
                         "WAIT 7\n"
                         "ENDCHAPTER\n"
                         "CHAPTER EXTRA\n"
                         "WAIT 0.1\n"
                         "WAIT 3\n"
                         "ENDCHAPTER\n";
    run_card_script(script);
    // Offer not taken: the chapter's end loops back without a reset.
    for (S32 e : {100, 100, 100, 5000, 100, 7000, 100, 100})
        EXPECT_EQ(step(), e);
    EXPECT_EQ(resets(), 0);
    // No offer on show now: the right key is refused.
    clear_clicks();
    key_mail(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_EAST);
    EXPECT_TRUE(click_given(SEMA_KEYCLICK_BAD));

    EXPECT_EQ(step(), 100); // MOREINFO
    EXPECT_TRUE(balloon().bMoreInfo);
    EXPECT_EQ(step(), 5000);
    clear_clicks();
    key_mail(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_EAST);
    EXPECT_TRUE(click_given(SEMA_KEYCLICK_GOOD));
    EXPECT_EQ(resets(), 1);
    // The chapter's second line onward, then back after ENDMOREINFO.
    for (S32 e : {3000, 100, 7000, 100})
        EXPECT_EQ(step(), e);
    EXPECT_EQ(resets(), 1);
    // And the offer is made again on the next pass.
    for (S32 e : {100, 100, 5000})
        EXPECT_EQ(step(), e);
    EXPECT_TRUE(balloon().bMoreInfo);
    EXPECT_EQ(error(), NO_ERROR);
}

TEST_F(StoreDemo, ExitHandsTheUnitOverAndHiddenBalloonsBringTheBannerBack) {
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), 3, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SDBV"), TRUE, P_NORMAL);
    enter_point_of_sale();
    // The script on card 1 is found once card 0 has none.
    run_card_script("BALLOON 10 100 200 1 \"B\"\nline\nENDBALLOON\nWAIT 9", 1);
    EXPECT_EQ(step(), 100);
    EXPECT_TRUE(balloon().bActive);
    EXPECT_EQ(value("CDSM"), 1u);
    H_DATABASE_bUpdateValueU32(FCID("SDBV"), FALSE, P_NORMAL);
    settle();
    EXPECT_FALSE(balloon().bActive);
    EXPECT_EQ(value("CDSM"), 0u);

    clear_clicks();
    delays();
    key_mail(KEY_MASK_EXIT, KEY_DOWN);
    EXPECT_TRUE(click_given(SEMA_KEYCLICK_GOOD));
    EXPECT_EQ(delays().back(), 180000);
    EXPECT_EQ(value("CKCK"), 1u);
    // Three minutes on, the demo starts afresh with a new reset.
    resets();
    EXPECT_EQ(step(), 100);
    EXPECT_EQ(resets(), 1);
    EXPECT_EQ(step(), 10000);
}

TEST_F(StoreDemo, LayerDrawsTheBalloonWithItsOfferAndTheExitBoxOrTheError) {
    const COLOR* col = gCOLOR_pcolColorTable;
    const COLOR kGround = 0x4208; // a dark grey none of the layer's colours is
    Canvas c;
    L_MUTEX_LockWait(RES_POS_TUTORIAL);
    pos_script_reset();
    POS_SCRIPT_STATE& s = pos_state();
    D_BALLOON& b = s.balloon;
    snprintf(b.title, sizeof b.title, "Fish Symbols");
    snprintf(b.text, sizeof b.text, "%s",
             "[BULLET] Small and large symbols\n[hspace 13]follow the echo\n"
             "[VSPACE 4]Raw arches [ICON] too\r");
    b.widthPixels = 400;
    b.heightLines = 4;
    b.llAnchor = POINT{190, 200};
    b.bActive = TRUE;
    b.bMoreInfo = TRUE;
    const U32 exitWidth = G_STRING_u32GetWidth(
        std_11x14_font_def_ptr, reinterpret_cast<const BYTE*>(lang::Press_EXIT_to_leave_demo[0]));
    s.exitBox = POINT{776 - static_cast<S32>(exitWidth), 20};
    L_MUTEX_Unlock(RES_POS_TUTORIAL);

    G_BMP_vSet(c.bmp, kGround);
    T_KEYBOARD_vDrawPOSMessage(c.bmp, nullptr);
    EXPECT_EQ(error(), NO_ERROR);
    // The outer box: 18 wider than the text and 64 + 20 a line high.
    const Canvas::Box outer = c.extent(col[35]);
    EXPECT_EQ(outer.left, 190);
    EXPECT_EQ(outer.bottom, 20);                 // the exit box's
    EXPECT_EQ(outer.top, 200 + 20 * 4 + 64 - 1); // the balloon's
    EXPECT_EQ(outer.right, 789);                 // the exit box's
    EXPECT_TRUE(matches_golden("store_demo_balloon", c.pixels(), 800, 480));

    L_MUTEX_LockWait(RES_POS_TUTORIAL);
    s.eError = ERR_BALLOON_PARAMETERS;
    L_MUTEX_Unlock(RES_POS_TUTORIAL);
    G_BMP_vSet(c.bmp, kGround);
    T_KEYBOARD_vDrawPOSMessage(c.bmp, nullptr);
    EXPECT_TRUE(matches_golden("store_demo_error", c.pixels(), 800, 480));

    L_MUTEX_LockWait(RES_POS_TUTORIAL);
    pos_script_reset();
    L_MUTEX_Unlock(RES_POS_TUTORIAL);
}

} // namespace test_store_demo
