// The test program's set-up: a fresh root folder before anything reads it.
#include "platform_test.h"

#include "core/h_database.h"
#include "support/boot.h"
#include "support/kernel.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <gtest/gtest.h>
#include <unistd.h>

namespace ptest {
namespace {

bool s_deathTestChild = false, s_madeRoot = false;

// A root of the program's own. The child of a death test runs this program
// again, with its parent's root in the environment: it works there, as a
// root of its own would stay (the child only exits).
std::string make_root() {
    if (const char* parent = getenv("KORVID_ROOT"); s_deathTestChild && parent) return parent;
    char tmpl[] = "/tmp/korvid-platform-XXXXXX";
    const char* d = mkdtemp(tmpl);
    s_madeRoot = d != nullptr;
    return d ? d : "/tmp";
}

// Every test finds the card slots empty: the card folders a test made are
// pulled before the next one with their write locks and sizes, and the card
// service (when a test started it) has seen them go. A card the ended
// service left mounted, or a test linked in its place, leaves its link
// behind, and an unmount its empty folder: a fresh root has neither, and a
// test that links a card there would find the place taken.
class EmptyCardSlots : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        std::error_code ec;
        for (const char* name : {"0", "1", "0.locked", "1.locked", "0.size", "1.size"})
            std::filesystem::remove_all(root() + "/cards/" + name, ec);
        for (const char* mount : {"/mnt/mmc0", "/mnt/mmc1"})
            std::filesystem::remove(root() + mount, ec); // a link or an empty folder only
        support::eventually([] {
            for (const char* key : {"CSD0", "CSD1"}) {
                BOOLEAN ready = FALSE;
                if (H_DATABASE_bFetchBoolean(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]),
                                             &ready, nullptr, nullptr) &&
                    ready)
                    return false;
            }
            return true;
        });
    }
};

} // namespace

const std::string& root() {
    static const std::string r = make_root();
    return r;
}

} // namespace ptest

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).starts_with("--gtest_internal_run_death_test"))
            ptest::s_deathTestChild = true;
    setenv("KORVID_ROOT", ptest::root().c_str(), 1);
    setenv("KORVID_SCHED", "normal", 1);
    setenv("KORVID_NO_WINDOW", "1", 1);
    ::testing::InitGoogleTest(&argc, argv);
    support::reset_kernel_before_each_test(support::boot_kernel);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ptest::EmptyCardSlots());
    int rc = RUN_ALL_TESTS();
    std::error_code ec;
    if (ptest::s_madeRoot && !getenv("KORVID_KEEP_ROOT"))
        std::filesystem::remove_all(ptest::root(), ec);
    // The tasks run on; leave without running destructors under them.
    _exit(rc);
}
