// The text generator: one header per group, rewritten only when its texts
// change (so a new text rebuilds only its group's users), and the unit's
// table, every text of which is declared in exactly one group header.
#include "support/command.h"
#include "support/files.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <regex>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The header row and a row of one English text (the other 21 repeat it).
std::string header_row() {
    return "id\tEnglish\tDanish\tDutch\tFinnish\tFrench\tGerman\tGreek\tHungarian\tItalian\t"
           "Norwegian\tPolish\tPortuguese\tSpanish\tSwedish\tCzech\tCroatian\tRussian\t"
           "Bulgarian\tEstonian\tLatvian\tLithuanian\tTurkish\n";
}
std::string row(const std::string& name, const std::string& english) {
    return name + "\t" + english + "\n";
}

int textgen(const support::TempDir& dir, const std::string& table, const std::string& groups) {
    std::ofstream(dir / "texts.tsv") << table;
    return support::run_command(std::string(KORVID_TEXTGEN) + " " +
                                support::shell_quote(dir / "texts.tsv") + " " +
                                support::shell_quote(dir / "out") + " " + groups + " 2>/dev/null");
}

// The names a generated group header declares.
std::multiset<std::string> declared(const std::string& header) {
    static const std::regex kDecl(R"(extern const char\* const (\w+)\[22\];)");
    std::multiset<std::string> out;
    const std::string text = support::read_file(header);
    for (std::sregex_iterator i(text.begin(), text.end(), kDecl), end; i != end; ++i)
        out.insert((*i)[1]);
    return out;
}

TEST(TextGenerator, RewritesOnlyTheGroupsWhoseTextsChanged) {
    support::TempDir dir("korvid-textgen");
    const std::string first =
        header_row() + "#group alpha\n" + row("One", "one") + "#group beta\n" + row("Two", "two");
    ASSERT_EQ(textgen(dir, first, "alpha beta"), 0);
    EXPECT_EQ(declared(dir / "out/lang/alpha.h"), std::multiset<std::string>{"One"});
    EXPECT_EQ(declared(dir / "out/lang/beta.h"), std::multiset<std::string>{"Two"});

    // Stamps well in the past, so a rewrite cannot land on the same time.
    const auto old = fs::last_write_time(dir / "out/lang/alpha.h") - std::chrono::hours(1);
    fs::last_write_time(dir / "out/lang/alpha.h", old);
    fs::last_write_time(dir / "out/lang/beta.h", old);

    // A new text in beta, and a changed English text in alpha: only beta's
    // declarations change.
    const std::string second = header_row() + "#group alpha\n" + row("One", "One!") +
                               "#group beta\n" + row("Two", "two") + row("Three", "three");
    ASSERT_EQ(textgen(dir, second, "alpha beta"), 0);
    EXPECT_EQ(fs::last_write_time(dir / "out/lang/alpha.h"), old);
    EXPECT_NE(fs::last_write_time(dir / "out/lang/beta.h"), old);
    EXPECT_EQ(declared(dir / "out/lang/beta.h"), (std::multiset<std::string>{"Two", "Three"}));
    EXPECT_NE(support::read_file(dir / "out/lang.cpp").find("\"One!\""), std::string::npos);

    fs::last_write_time(dir / "out/lang/beta.h", old);
    ASSERT_EQ(textgen(dir, second, "alpha beta"), 0);
    EXPECT_EQ(fs::last_write_time(dir / "out/lang/beta.h"), old);
}

TEST(TextGenerator, RefusesTextsOutsideTheListedGroups) {
    const struct {
        const char* what;
        std::string table;
    } kCases[] = {
        {"a text before any group line", header_row() + row("One", "one")},
        {"a group not in the list", header_row() + "#group gamma\n" + row("One", "one")},
        {"a text in two groups",
         header_row() + "#group alpha\n" + row("One", "one") + "#group beta\n" + row("One", "1")},
    };
    for (const auto& c : kCases) {
        support::TempDir dir("korvid-textgen");
        EXPECT_EQ(textgen(dir, c.table, "alpha beta"), 1) << c.what;
    }
}

// Every row of the unit's table is declared in exactly one of the built group
// headers, and every listed group has its header.
TEST(TextTable, EveryTextIsInExactlyOneGroupHeader) {
    std::multiset<std::string> in_headers;
    std::istringstream groups(KORVID_TEXT_GROUPS);
    for (std::string g; groups >> g;) {
        const std::string header = std::string(KORVID_TEXT_HEADERS) + "/lang/" + g + ".h";
        ASSERT_TRUE(fs::exists(header)) << header;
        in_headers.merge(declared(header));
    }
    std::multiset<std::string> in_table;
    std::istringstream table(support::read_file(KORVID_TEXT_TABLE));
    bool header = true;
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (header) {
            header = false;
            continue;
        }
        in_table.insert(line.substr(0, line.find('\t')));
    }
    EXPECT_GT(in_table.size(), 700u);
    EXPECT_EQ(in_headers, in_table);
}

} // namespace
