// The IP address editor driven through its own calls with key mails as the
// start-up task hands them over: the settings written, the mail to the
// Ethernet task, the "Save Changes?" box and its answers, the address
// formatters, the confirmation queue's line limit, and reviewed pictures
// of the editor changing an octet and of the box over it.
#include "ui_test.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "ethernet/task/t_ethernet.h"
#include "ui/framework/t_startup_edit.h"
#include "ui/framework/t_startup_edit_internal.h"

#include <gtest/gtest.h>
#include <atomic>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace uitest;
using namespace startup_edit;

constexpr FOURCHARID kSIPD = FCID("SIPD"), kSIPA = FCID("SIPA"), kSIPM = FCID("SIPM"),
                     kSIPG = FCID("SIPG"), kSMAC = FCID("SMAC");

void store(FOURCHARID k, U32 v) {
    H_DATABASE_bUpdateEverythingU32(k, v, P_NORMAL, D_UNSIGNED32, nullptr, DB_NO_TIMEOUT);
}

U32 fetch(FOURCHARID k) {
    U32 v = 0xDEADBEEFu;
    H_DATABASE_bFetchU32(k, &v, nullptr, nullptr);
    return v;
}

struct Saved {
    bool changed, dynamic;
    std::string address, mask, gateway;
};

// The mail the editor sent to the Ethernet task, if any.
std::optional<Saved> saved_mail() {
    MSGHEADER* h = L_MBOX_Receive(M_ETHERNET);
    if (!h) return std::nullopt;
    const auto* m = reinterpret_cast<const MSG_SAVE_IP_SETUP*>(h);
    EXPECT_EQ(m->header.Cmd, CMD_ID_SAVE_IP_SETUP);
    Saved s{m->bChanged != FALSE, m->bDynamic != FALSE, m->sIPAddress, m->sSubnetMask,
            m->sDefaultGateway};
    H_MEMORY_vFree(h);
    return s;
}

// One key mail as the start-up task passes it on: the box first, then the
// editor. Returns whether either took it.
bool take(MSG_KEY_CHANGE* m) {
    return T_STARTUP_EDIT_bHandleConfKeys(m) || T_STARTUP_EDIT_bHandleKeys(m);
}

bool send(U32 key, CURSOR_POSITION cursor = CURSOR_UP, U32 count = 1) {
    MSG_KEY_CHANGE m = key_down_mail(key, cursor, count);
    return take(&m);
}

void script(const char* keys) {
    key_script(keys, [](MSG_KEY_CHANGE* m) { take(m); });
}

class IPEditor : public ::testing::Test {
  protected:
    void SetUp() override {
        start_ui();
        while (saved_mail()) {
        }
        store(kSIPD, 0);
        store(kSIPA, 0xC0A80102); // 192.168.1.2
        store(kSIPM, 0xFFFFFF00);
        store(kSIPG, 0xC0A80101);
    }
    void TearDown() override {
        while (s_pConf)
            send(KEY_MASK_EXIT);
        T_STARTUP_EDIT_vResetState();
        while (saved_mail()) {
        }
        // The keys go back by mail to the keyboard task: handled before
        // the kernel reset ends it, or the tests after find them taken.
        settle();
    }
};

TEST_F(IPEditor, StaticEditsAreSavedAndSentWithoutLeadingZeros) {
    T_STARTUP_EDIT_vIPAddressSetup();
    EXPECT_STREQ(s_IPAddressEdit.sIPAddress, "192.168.001.002");
    EXPECT_EQ(s_IPAddressEdit.eState, IPA_EDIT_MODE);
    // Address: to its fourth octet, up (002 -> 003), back to the row.
    script("DRRRRUX");
    EXPECT_STREQ(s_IPAddressEdit.sIPAddress, "192.168.001.003");
    EXPECT_EQ(s_IPAddressEdit.eState, IPA_EDIT_ADDR);
    // Mask: up on 255 wraps to 000; left from the first octet is the row.
    script("DRU");
    EXPECT_STREQ(s_IPAddressEdit.sSubnetMask, "000.255.255.000");
    script("L");
    EXPECT_EQ(s_IPAddressEdit.eState, IPA_EDIT_MASK);
    // Gateway: down on the first octet, 192 -> 191; then 000 -> 255 on the
    // third after one more down; right on the fourth octet is Save.
    script("DRDRRDD");
    EXPECT_STREQ(s_IPAddressEdit.sDefaultGateway, "191.168.255.001");
    script("R");
    EXPECT_EQ(s_IPAddressEdit.nPosition, 12);
    script("R");
    EXPECT_EQ(s_IPAddressEdit.eState, IPA_EDIT_SAVE);
    EXPECT_FALSE(saved_mail());
    script("R");
    EXPECT_EQ(s_eStartupEditState, STARTUP_EDIT_NONE);
    EXPECT_EQ(fetch(kSIPA), 0xC0A80103u);
    EXPECT_EQ(fetch(kSIPM), 0x00FFFF00u);
    EXPECT_EQ(fetch(kSIPG), 0xBFA8FF01u);
    const std::optional<Saved> m = saved_mail();
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->changed);
    EXPECT_FALSE(m->dynamic);
    EXPECT_EQ(m->address, "192.168.1.3");
    EXPECT_EQ(m->mask, "0.255.255.0");
    EXPECT_EQ(m->gateway, "191.168.255.1");
    // Closed: keys go back to the start-up task.
    EXPECT_FALSE(send(KEY_MASK_CURSOR, CURSOR_NORTH));
}

TEST_F(IPEditor, DynamicModeSkipsTheAddressesAndSendsNone) {
    T_STARTUP_EDIT_vIPAddressSetup();
    // Mode value: up toggles to dynamic; down from the row goes to Save and
    // up from Save back to the mode.
    script("RUL");
    EXPECT_NE(s_IPAddressEdit.nMode, 0u);
    script("D");
    EXPECT_EQ(s_IPAddressEdit.eState, IPA_EDIT_SAVE);
    script("U");
    EXPECT_EQ(s_IPAddressEdit.eState, IPA_EDIT_MODE);
    script("DR");
    EXPECT_EQ(fetch(kSIPD), 1u);
    EXPECT_EQ(fetch(kSIPA), 0xC0A80102u) << "only the mode is written";
    const std::optional<Saved> m = saved_mail();
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->changed);
    EXPECT_TRUE(m->dynamic);
    EXPECT_EQ(m->address + m->mask + m->gateway, "");
}

TEST_F(IPEditor, SaveWithoutChangesSendsTheStoredSettings) {
    T_STARTUP_EDIT_vIPAddressSetup();
    script("DDDDR");
    const std::optional<Saved> m = saved_mail();
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->changed);
    EXPECT_FALSE(m->dynamic);
    EXPECT_EQ(m->address, "192.168.1.2");
    EXPECT_EQ(m->mask, "255.255.255.0");
    EXPECT_EQ(m->gateway, "192.168.1.1");
}

TEST_F(IPEditor, ExitAsksToSaveOnlyAfterAChange) {
    struct Case {
        const char* what;
        const char* keys; // after the change and EXIT on its row
        bool saved;
    };
    // Nothing changed: EXIT closes at once, without a box.
    T_STARTUP_EDIT_vIPAddressSetup();
    script("DX");
    EXPECT_EQ(s_eStartupEditState, STARTUP_EDIT_NONE);
    EXPECT_EQ(s_pConf, nullptr);
    EXPECT_FALSE(saved_mail());
    for (const Case& c :
         {Case{"left", "L", false}, Case{"EXIT", "X", false}, Case{"right", "R", true}}) {
        SCOPED_TRACE(c.what);
        T_STARTUP_EDIT_vIPAddressSetup();
        script("DRUX"); // 192 -> 193, back on the row
        ASSERT_EQ(s_pConf, nullptr);
        script("X");
        ASSERT_NE(s_pConf, nullptr) << "Save Changes?";
        EXPECT_EQ(s_pConf->nLines, 1);
        // Up and down are not answers.
        clear_clicks();
        EXPECT_TRUE(send(KEY_MASK_CURSOR, CURSOR_NORTH));
        EXPECT_TRUE(click_given(SEMA_KEYCLICK_BAD));
        script(c.keys);
        EXPECT_EQ(s_pConf, nullptr);
        EXPECT_EQ(s_eStartupEditState, STARTUP_EDIT_NONE);
        EXPECT_EQ(saved_mail().has_value(), c.saved);
        EXPECT_EQ(fetch(kSIPA), c.saved ? 0xC1A80102u : 0xC0A80102u);
        store(kSIPA, 0xC0A80102);
    }
}

TEST_F(IPEditor, HeldKeysRepeatWithoutClicks) {
    T_STARTUP_EDIT_vIPAddressSetup();
    script("DR");
    clear_clicks();
    send(KEY_MASK_CURSOR, CURSOR_NORTH, 1);
    EXPECT_TRUE(click_given(SEMA_KEYCLICK_GOOD));
    clear_clicks();
    for (U32 count = 2; count <= 5; ++count)
        send(KEY_MASK_CURSOR, CURSOR_NORTH, count);
    EXPECT_FALSE(click_given(SEMA_KEYCLICK_GOOD));
    EXPECT_STREQ(s_IPAddressEdit.sIPAddress, "197.168.001.002");
    // Keys other than EXIT and CURSOR are the start-up task's.
    EXPECT_FALSE(send(KEY_MASK_MENU));
}

TEST(StartupEdit, AddressFormatters) {
    struct Case {
        U32 value;
        const char* linux_text;
        const char* padded;
    };
    for (const Case& c : {Case{0x0A000001, "10.0.0.1", "010.000.000.001"},
                          Case{0xFFFFFFFF, "255.255.255.255", "255.255.255.255"},
                          Case{0, "0.0.0.0", "000.000.000.000"}}) {
        store(FCID("SIPT"), c.value);
        char a[17], b[17];
        T_STARTUP_EDIT_vFormatAddressLinux(FCID("SIPT"), a);
        T_STARTUP_EDIT_vFormatAddress(FCID("SIPT"), b);
        EXPECT_STREQ(a, c.linux_text);
        EXPECT_STREQ(b, c.padded);
    }
    char none[17];
    T_STARTUP_EDIT_vFormatAddressLinux(FCID("SIPU"), none);
    EXPECT_STREQ(none, "0.0.0.0") << "no such setting";
    store(kSMAC, 0xAB123456);
    char mac[18];
    T_STARTUP_EDIT_vFormatMACAddress(mac);
    EXPECT_STREQ(mac, "02:4b:56:12:34:56") << "our prefix, the low 24 bits";
}

TEST(StartupEdit, ConfirmationKeepsTenLinesAndItsOwnText) {
    start_ui();
    // Thirty short words break into far more lines than the box holds.
    std::string question;
    for (int i = 0; i < 30; ++i)
        question += "Somewhat-longer-words-fill-lines ";
    T_STARTUP_EDIT_vConfirmationSetup(question.c_str(), nullptr, nullptr);
    question.assign(question.size(), '#');
    ASSERT_NE(s_pConf, nullptr);
    EXPECT_EQ(s_pConf->nLines, 10);
    EXPECT_EQ(std::string(s_pConf->lines[0].pcStartOfText, 8), "Somewhat") << "a copy";
    // A second box waits behind the first; answers without call-backs
    // click and remove the box.
    T_STARTUP_EDIT_vConfirmationSetup("Second?", nullptr, nullptr);
    clear_clicks();
    EXPECT_TRUE(send(KEY_MASK_CURSOR, CURSOR_EAST));
    EXPECT_TRUE(click_given(SEMA_KEYCLICK_GOOD));
    ASSERT_NE(s_pConf, nullptr);
    EXPECT_STREQ(s_pConf->pStatement, "Second?");
    EXPECT_TRUE(send(KEY_MASK_EXIT));
    EXPECT_EQ(s_pConf, nullptr);
    EXPECT_FALSE(send(KEY_MASK_EXIT)) << "no box left";
}

// The view task draws the first box while the start-up task answers it: the
// answered box must outlive the draw that holds it (under the sanitizer a
// box freed mid-draw is a use after free).
TEST(StartupEdit, ABoxAnsweredWhileItIsDrawnOutlivesTheDraw) {
    start_ui();
    std::atomic<bool> stop{false};
    std::thread view([&stop] {
        Canvas c;
        while (!stop.load())
            T_STARTUP_EDIT_vRenderConf(c.bmp, nullptr);
    });
    for (int i = 0; i < 300; ++i) {
        T_STARTUP_EDIT_vConfirmationSetup("First of two questions, drawn while it goes?", nullptr,
                                          nullptr);
        T_STARTUP_EDIT_vConfirmationSetup("Second?", nullptr, nullptr);
        send(KEY_MASK_EXIT);
        send(KEY_MASK_CURSOR, CURSOR_WEST);
    }
    stop = true;
    view.join();
    EXPECT_EQ(s_pConf, nullptr);
}

TEST_F(IPEditor, EditorAndBoxPictures) {
    T_STARTUP_EDIT_vIPAddressSetup();
    script("DDRRU"); // the mask's second octet, 255 -> 000
    Canvas c;
    G_BMP_vSet(c.bmp, 0x4208);
    T_STARTUP_EDIT_vRenderIPAddressSetup(c.bmp, nullptr);
    EXPECT_TRUE(matches_golden("ip_editor", c.pixels(), 800, 480));
    script("XX"); // back on the row, then "Save Changes?"
    ASSERT_NE(s_pConf, nullptr);
    G_BMP_vSet(c.bmp, 0x4208);
    T_STARTUP_EDIT_vRenderIPAddressSetup(c.bmp, nullptr);
    T_STARTUP_EDIT_vRenderConf(c.bmp, nullptr);
    EXPECT_TRUE(matches_golden("ip_editor_confirm", c.pixels(), 800, 480));
}

} // namespace
