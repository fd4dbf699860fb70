// The alphabet stepping of the name editors, in English.
#include "wpmanager/client/t_nav_edit_panel.h"

#include <gtest/gtest.h>

namespace {

TEST(Alphabet, StepsRoundTheEnglishAlphabetAndTakesStrangersToItsEnds) {
    struct Case {
        char from, next, previous;
    };
    const Case cases[] = {
        {'A', 'B', '+'}, {'Z', 'a', 'Y'},  {'z', '0', 'y'}, {'9', ' ', '8'},    {' ', '-', '9'},
        {'+', 'A', '/'}, {'\0', 'A', '+'}, {'_', 'A', '+'}, {'\xE9', 'A', '+'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.from)));
        EXPECT_EQ(T_NAV_cNextCharInAlphabet(0, c.from), c.next);
        EXPECT_EQ(T_NAV_cPrevCharInAlphabet(0, c.from), c.previous);
    }
    // A language index past the table steps as English does.
    EXPECT_EQ(T_NAV_cNextCharInAlphabet(99, 'A'), 'B');
}

} // namespace
