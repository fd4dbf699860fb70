// The date and time dialog driven through its own calls with key mails:
// the fields, their wraps and the rows, the "Save Changes?" question, and
// the recorded clock command, whose dates are checked against Python's
// time.mktime in UTC; and reviewed pictures without and with the question.
#include "ui_test.h"

#include "host/base/host_board.h"
#include "ui/client/u_datetime.h"
#include "ui/client/u_datetime_internal.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace test_datetime {

using namespace uitest;
using namespace datetime;

bool send(U32 key, CURSOR_POSITION cursor = CURSOR_UP) {
    MSG_KEY_CHANGE m = key_down_mail(key, cursor);
    return U_DATETIME_bHandleKeys(&m) != FALSE;
}

void script(const std::string& keys) {
    key_script(keys, [](MSG_KEY_CHANGE* m) { U_DATETIME_bHandleKeys(m); });
}

// From the opening: each field raised from 0 to its value, then Save.
std::string keys_for(int h, int m, int s, int month, int day, int year) {
    auto ups = [](int n) { return n ? std::to_string(n) + "U" : std::string(); };
    return "R" + ups(h) + "R" + ups(m) + "R" + ups(s) + "RR" + ups(month) + "R" + ups(day) + "R" +
           ups(year) + "RR";
}

// The clock commands recorded so far.
std::vector<std::string> clock_commands() {
    std::ifstream f(host_map_path("/host") + "/commands.log");
    std::vector<std::string> out;
    for (std::string line; std::getline(f, line);)
        if (line.find("date -u -s ") != std::string::npos)
            out.push_back(line.substr(line.find("date -u -s ") + 11, 19));
    return out;
}

// Python's mktime of the same fields in UTC, as the command writes dates.
std::string python_mktime(int h, int m, int s, int month, int day, int year) {
    char cmd[256];
    std::snprintf(cmd, sizeof cmd,
                  "TZ=UTC python3 -c \"import time; print(time.strftime('%%Y.%%m.%%d-%%H:%%M:%%S', "
                  "time.gmtime(time.mktime((%d, %d, %d, %d, %d, %d, 0, 0, 0)))))\"",
                  2000 + year, month, day, h, m, s);
    FILE* p = popen(cmd, "r");
    if (!p) return "no python3";
    char buf[64] = {};
    const bool got = fgets(buf, sizeof buf, p) != nullptr;
    pclose(p);
    std::string out = got ? buf : "no answer";
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

class DateTime : public ::testing::Test {
  protected:
    void SetUp() override { start_ui(); }
    void TearDown() override {
        if (s_bOpen) {
            // Forget the changes and close.
            s_DateTimeMenuCtrl.bDateTimeChanged = FALSE;
            s_DateTimeMenuCtrl.eMenuState = EDIT_TIME;
            s_DateTimeMenuCtrl.bConfirm = FALSE;
            send(KEY_MASK_EXIT);
        }
    }
};

TEST_F(DateTime, SavedDatesMatchPythonsMktimeInUtc) {
    struct Case {
        int h, m, s, month, day, year;
        const char* want; // what the case is about
    };
    // Each at least an hour from the one before: the clock setter ignores
    // smaller changes.
    const Case cases[] = {
        {0, 0, 0, 2, 31, 12, "2012.03.02-00:00:00"},    // 31 February carries over
        {13, 45, 30, 2, 29, 0, "2000.02.29-13:45:30"},  // a leap day
        {7, 5, 9, 2, 29, 1, "2001.03.01-07:05:09"},     // no leap day that year
        {23, 59, 59, 4, 31, 38, "2038.05.01-23:59:59"}, // past 2^31 seconds
        {0, 0, 1, 1, 1, 0, "2000.01.01-00:00:01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        const size_t before = clock_commands().size();
        U_DATETIME_vDateTimeSetup();
        script(keys_for(c.h, c.m, c.s, c.month, c.day, c.year));
        EXPECT_FALSE(s_bOpen);
        const std::vector<std::string> after = clock_commands();
        ASSERT_EQ(after.size(), before + 1);
        EXPECT_EQ(after.back(), python_mktime(c.h, c.m, c.s, c.month, c.day, c.year));
        EXPECT_EQ(after.back(), c.want);
    }
}

TEST_F(DateTime, FieldsWrapAndRowsStopAtTheEnds) {
    U_DATETIME_vDateTimeSetup();
    EXPECT_EQ(s_DateTimeMenuCtrl.eMenuState, EDIT_TIME);
    for (U32 v : s_u32Values)
        EXPECT_EQ(v, 0u) << "the clock is not read";
    clear_clicks();
    script("U");
    EXPECT_TRUE(click_given(SEMA_KEYCLICK_BAD)) << "nothing above Time";
    // Hours: down from 0 is 23, up from 23 is 0.
    script("RD");
    EXPECT_EQ(s_u32Values[0], 23u);
    script("U");
    EXPECT_EQ(s_u32Values[0], 0u);
    // Month: up from 00 is 01; day: down from 00 is 31; year down is 38.
    script("LDRU");
    EXPECT_EQ(s_DateTimeMenuCtrl.eMenuState, EDIT_MONTH);
    EXPECT_EQ(s_u32Values[3], 1u);
    script("RD");
    EXPECT_EQ(s_u32Values[4], 31u);
    script("RD");
    EXPECT_EQ(s_u32Values[5], 38u);
    // Left walks back to the Date row; left on a row is a bad click.
    script("LLL");
    EXPECT_EQ(s_DateTimeMenuCtrl.eMenuState, EDIT_DATE);
    clear_clicks();
    script("L");
    EXPECT_TRUE(click_given(SEMA_KEYCLICK_BAD));
    script("D");
    EXPECT_EQ(s_DateTimeMenuCtrl.eMenuState, EDIT_SAVE);
    clear_clicks();
    script("D");
    EXPECT_TRUE(click_given(SEMA_KEYCLICK_BAD)) << "nothing below Save";
    clear_clicks();
    script("M");
    EXPECT_TRUE(click_given(SEMA_KEYCLICK_BAD)) << "other keys";
}

TEST_F(DateTime, SaveNeedsAChangeAndTheQuestionDecides) {
    const size_t before = clock_commands().size();
    // Save without a change: bad click, still open.
    U_DATETIME_vDateTimeSetup();
    script("DD");
    clear_clicks();
    script("R");
    EXPECT_TRUE(click_given(SEMA_KEYCLICK_BAD));
    EXPECT_TRUE(s_bOpen);
    // Nothing changed: EXIT closes.
    script("X");
    EXPECT_FALSE(s_bOpen);
    EXPECT_FALSE(send(KEY_MASK_EXIT)) << "closed";
    // A change, EXIT asks; left closes without touching the clock.
    U_DATETIME_vDateTimeSetup();
    script("RRR"
           "RR3U"
           "R4U"
           "R10U"
           "X");
    EXPECT_TRUE(s_DateTimeMenuCtrl.bConfirm);
    script("L");
    EXPECT_FALSE(s_bOpen);
    EXPECT_EQ(clock_commands().size(), before);
    // Again, and right sets the clock.
    U_DATETIME_vDateTimeSetup();
    script("RRR"
           "RR3U"
           "R4U"
           "R10U"
           "X"
           "R");
    EXPECT_FALSE(s_bOpen);
    const std::vector<std::string> after = clock_commands();
    ASSERT_EQ(after.size(), before + 1);
    EXPECT_EQ(after.back(), "2010.03.04-00:00:00");
}

TEST_F(DateTime, DialogAndQuestionPictures) {
    U_DATETIME_vDateTimeSetup();
    script(std::string("R12U") + "R34U" + "R56U" + "RR2U" + "R31U");
    Canvas c;
    G_BMP_vSet(c.bmp, 0x4208);
    U_DATETIME_vDrawDateTimeMenu(c.bmp, nullptr);
    EXPECT_TRUE(matches_golden("datetime", c.pixels(), 800, 480));
    script("X");
    ASSERT_TRUE(s_DateTimeMenuCtrl.bConfirm);
    G_BMP_vSet(c.bmp, 0x4208);
    U_DATETIME_vDrawDateTimeMenu(c.bmp, nullptr);
    EXPECT_TRUE(matches_golden("datetime_question", c.pixels(), 800, 480));
}

} // namespace test_datetime
