// The settings of a whole unit: read from outside through the control FIFO,
// kept over a restart and a stop by signal, and a damaged store that must
// not stop the unit from starting.
#include "support/command.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/unit.h"

#include "core/runtime/lsvc.h"
#include "core/runtime/t_nvram.h"

#include <optional>

namespace {

using support::eventually;
using support::Unit;

#define NEED_PROGRAM()                                                                             \
    do {                                                                                           \
        ASSERT_EQ(access(support::unit_program(), X_OK), 0)                                        \
            << "no program at " << support::unit_program();                                        \
    } while (0)

// The store of a root, as the unit keeps it.
std::string store_of(const std::string& root) {
    return root + "/usr/korvid";
}

void golden(const std::string& dir, const std::string& items) {
    const std::string cmd = "mkdir -p '" + dir + "' && " KORVID_PYTHON " " + KORVID_CORE_TEST_DIR +
                            "/nvram_golden.py '" + dir + "' " + items;
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
}

// The stored value of a key, read from the files as they lie (4-byte
// little-endian values, a bitmap of little-endian words).
std::optional<U32> stored(const std::string& root, const char (&key)[5]) {
    const U32 slot = H_NVRAM_u32SlotOf(FCID(key));
    const std::string bits = support::read_file(store_of(root) + "/nvr_statbit.dat");
    const std::string values = support::read_file(store_of(root) + "/nvr_entries.dat");
    if (bits.size() <= slot / 8 || !((static_cast<U8>(bits[slot / 8]) >> (slot % 8)) & 1))
        return std::nullopt;
    if (values.size() < 4 * (slot + 1)) return std::nullopt;
    U32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<U8>(values[4 * slot + i]);
    return v;
}

// The unit's own list of its settings, by the control FIFO.
std::string settings_of(Unit& u) {
    return u.dump("settings");
}

struct Line {
    std::string key, type, value;
};

// The lines of a settings list; a line that is not KEY TYPE VALUE gives a
// key of "bad".
std::vector<Line> lines_of(const std::string& list) {
    std::vector<Line> out;
    std::istringstream in(list);
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream words(text);
        Line l;
        std::string extra;
        if (!(words >> l.key >> l.type >> l.value) || (words >> extra) || l.key.size() != 4)
            l.key = "bad";
        out.push_back(l);
    }
    return out;
}

// The value of KEY's line, or "" when the list has none.
std::string value_in(const std::string& list, const std::string& key) {
    for (const Line& l : lines_of(list))
        if (l.key == key) return l.value;
    return "";
}

TEST(SettingsUnit, SettingsCommandListsEveryItemOfARunningUnit) {
    NEED_PROGRAM();
    Unit u;
    ASSERT_TRUE(u.started()) << u.log();
    const std::string list = settings_of(u);
    EXPECT_EQ(value_in(list, "NVER"), "4294967288") << list;
    EXPECT_EQ(value_in(list, "TNVR"), std::to_string(M_NVRAM)) << list;
    // Every line is KEY TYPE VALUE, the type by its name.
    const std::vector<Line> lines = lines_of(list);
    for (const Line& l : lines) {
        EXPECT_NE(l.key, "bad") << list;
        EXPECT_EQ(l.type.rfind("D_", 0), 0u) << l.key << " " << l.type;
    }
    EXPECT_GT(lines.size(), 20u);
}

TEST(SettingsUnit, DamagedStoreIsKeptAsideAndTheUnitStarts) {
    NEED_PROGRAM();
    const std::pair<const char*, const char*> damages[] = {
        {"value file cut short", "truncate -s 100 nvr_entries.dat"},
        {"garbage", "head -c 5000 /dev/urandom > nvr_statbit.dat && head -c 9000 /dev/urandom > "
                    "nvr_entries.dat"},
    };
    for (auto [what, damage] : damages) {
        SCOPED_TRACE(what);
        Unit u([&, damage = damage](const std::string& root) {
            golden(store_of(root), "NVER=0xFFFFFFF8 SLNG=3");
            const std::string cmd = "cd '" + store_of(root) + "' && " + damage;
            ASSERT_EQ(system(cmd.c_str()), 0);
        });
        ASSERT_TRUE(u.started()) << u.log();
        EXPECT_TRUE(u.alive());
        EXPECT_TRUE(u.logged("no NVR version number")) << u.log();
        EXPECT_EQ(access(u.path("/usr/korvid/nvr_entries.dat.bad1").c_str(), F_OK), 0);
        EXPECT_EQ(value_in(settings_of(u), "NVER"), "4294967288");
    }
}

TEST(SettingsUnit, TerminationSignalsSaveThePendingSettingsThenExitWithTwo) {
    NEED_PROGRAM();
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        Unit u;
        ASSERT_TRUE(u.started()) << u.log();
        // Set at start (the demonstration setting's default), saved only by
        // the periodic save or a shutdown. The software version seen last
        // is stored at once, with the operating time.
        ASSERT_EQ(value_in(settings_of(u), "SDEN"), "1");
        EXPECT_FALSE(stored(u.path(""), "SDEN"));
        EXPECT_TRUE(eventually([&] { return stored(u.path(""), "SFVR") == 7660u; }));
        EXPECT_TRUE(stored(u.path(""), "SAGE").has_value());
        u.send_signal(sig);
        ASSERT_TRUE(eventually([&] { return !u.alive(); })) << u.log();
        EXPECT_EQ(u.exit_status(), 2) << u.log();
        EXPECT_EQ(stored(u.path(""), "SDEN"), 1u) << u.log();
    }
}

TEST(SettingsUnit, StoredSettingsComeBackOverTwoRuns) {
    NEED_PROGRAM();
    char keep_tmpl[] = "/tmp/korvid-kept-XXXXXX";
    ASSERT_NE(mkdtemp(keep_tmpl), nullptr);
    const std::string kept = keep_tmpl;
    {
        Unit first([&](const std::string& root) {
            golden(store_of(root), "NVER=0xFFFFFFF8 SQCD=1 SLNG=3 SUSP=5 SZZZ=0xCAFE");
        });
        ASSERT_TRUE(first.started()) << first.log();
        const std::string list = settings_of(first);
        EXPECT_EQ(value_in(list, "SLNG"), "3") << list;
        EXPECT_EQ(value_in(list, "SUSP"), "5") << list;
        EXPECT_EQ(value_in(list, "SZZZ"), "51966") << list;
        first.send_signal(SIGTERM);
        ASSERT_TRUE(eventually([&] { return !first.alive(); }));
        ASSERT_EQ(first.exit_status(), 2);
        ASSERT_EQ(system(("cp -a '" + store_of(first.path("")) + "/.' '" + kept + "'").c_str()), 0);
    }
    Unit second([&](const std::string& root) {
        const std::string cmd =
            "mkdir -p '" + store_of(root) + "' && cp -a '" + kept + "/.' '" + store_of(root) + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    });
    ASSERT_TRUE(second.started()) << second.log();
    EXPECT_FALSE(second.logged("erasing")) << second.log();
    const std::string list = settings_of(second);
    EXPECT_EQ(value_in(list, "SLNG"), "3") << list;
    EXPECT_EQ(value_in(list, "SUSP"), "5") << list;
    EXPECT_EQ(value_in(list, "SZZZ"), "51966") << list;
    EXPECT_EQ(stored(second.path(""), "SFVR"), 7660u);
    EXPECT_EQ(system(("rm -rf '" + kept + "'").c_str()), 0);
}

// Settings restored at start keep their quantity, so the list prints them
// as their owners declare them (a temperature as degrees, not its bits),
// though the store keeps values only; a float stored before its owner gave
// it a type (SWLA) comes back as the float it is. Float items the
// tasks write at run time are listed as floats too (CSLD: the sonar's
// lower range, whatever it is).
TEST(SettingsUnit, RestoredSettingsKeepTheirType) {
    NEED_PROGRAM();
    Unit u([&](const std::string& root) {
        // -41.0, 2.5 and 100000.0 as floats.
        golden(store_of(root), "NVER=0xFFFFFFF8 SQCD=1 SATP=0xC2240000 STLD=0x40200000 SAGE=3600 "
                               "SWLA=0x47C35000");
    });
    ASSERT_TRUE(u.started()) << u.log();
    const struct {
        const char* key;
        const char* type;
        const char* value; // null: any
    } cases[] = {
        {"SATP", "D_TEMPERATURE", "-41"}, {"STLD", "D_DISTANCE", "2.5"},
        {"SAGE", "D_TIME", "3600"},       {"SWLA", "D_FLOAT", "100000"},
        {"CRE1", "D_FLOAT", "999"},       {"CRV2", "D_FLOAT", "999"},
        {"OSXS", "D_FLOAT", "0"},         {"KSLC", "D_FLOAT", "0"},
        {"CSLD", "D_FLOAT", nullptr},
    };
    const auto mismatches = [&](const std::string& list) {
        std::string out;
        for (const auto& c : cases) {
            bool found = false;
            for (const Line& l : lines_of(list))
                if (l.key == c.key) {
                    found = l.type == c.type && (c.value == nullptr || l.value == c.value);
                    if (!found) out += l.key + " " + l.type + " " + l.value + "\n";
                }
            if (!found && out.find(c.key) == std::string::npos)
                out += std::string(c.key) + " missing\n";
        }
        return out;
    };
    std::string list;
    EXPECT_TRUE(eventually([&] { return mismatches(list = settings_of(u)).empty(); }))
        << mismatches(list);
}

} // namespace
