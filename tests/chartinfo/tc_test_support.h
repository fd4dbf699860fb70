// Helpers of the tide tests: the packed fixture of real stations, a BPTABLE
// bound to a card, date arithmetic and running the oracle programs.
#pragma once

#include "chartinfo/tides/gp_tc.h"
#include "tidecard.h"

#include "support/command.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tc_test {

inline const TC_CARD& fixture() {
    static TC_CARD card = [] {
        TC_CARD c;
        std::string error;
        if (!tc_card_read_file(std::string(TC_TEST_DATA) + "/stations.bp2", &c, &error))
            ADD_FAILURE() << error;
        return c;
    }();
    return card;
}

// A BPTABLE on the heap (its tide area is large), bound to a card.
struct TABLE {
    std::unique_ptr<BPTABLE> t = std::make_unique<BPTABLE>();
    explicit TABLE(const TC_CARD& card, SLONG local_offset = 0) {
        tc_card_bind(t.get(), &card);
        t->HarmonicInfoTable.LocalTimeOffset = local_offset;
    }
    BPTABLE* operator->() { return t.get(); }
    operator BPTABLE*() { return t.get(); }
};

// DDMMYY of a day counted from 1970-01-01.
inline UT_DATE date_of_day(SLONG day) {
    UT_DATE d;
    UT_TIME t;
    ut_time2date(day * 86400, &d, &t, 0);
    return d;
}

inline SLONG day_of(int y, int m, int d) {
    SLONG s = 0;
    ut_date2time(0, (UT_DATE)(d * 10000 + m * 100 + y % 100), 0, &s);
    return s / 86400;
}

inline SLONG hms_seconds(S32 hhmmss) {
    return (hhmmss / 10000) * 3600 + ((hhmmss / 100) % 100) * 60 + hhmmss % 100;
}

// Runs a command and returns its standard output ("" when it fails).
inline std::string run(const std::string& command) {
    return support::command_output(command).value_or("");
}

} // namespace tc_test
