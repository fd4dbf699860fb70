// Memory cards in the whole unit on the host board: a card is a folder
// $KORVID_ROOT/cards/N. Tests that need a task of a subsystem not yet built
// (the view, keyboard or sonar tasks) skip with a message; the same
// behaviour is covered task by task in tests/platform.
#include "support/files.h"
#include "support/unit.h"

#include "host/host_emul.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using namespace support;

#define NEED_UNIT(u)                                                                               \
    do {                                                                                           \
        ASSERT_TRUE((u).started()) << (u).log();                                                   \
        NEED_TASK(u, "MMCTASK");                                                                   \
    } while (0)

TEST(CardsUnit, InsertedCardIsPublishedAndGetsTheProfile) {
    Unit u;
    NEED_UNIT(u);
    fs::create_directories(u.path("/cards/1"));
    ASSERT_TRUE(eventually([&] { return u.logged("MMC card in slot 1 ready (writable)"); }))
        << u.log();
    EXPECT_TRUE(u.logged("DD_SD inserting MMC 2"));
    const std::string profile = read_file(u.path("/cards/1/profile.txt"));
    EXPECT_EQ(profile.rfind("Profile:Ver.1.000\r\n", 0), 0u) << profile;
    // Pulling the card is seen too.
    fs::remove_all(u.path("/cards/1"));
    EXPECT_TRUE(eventually([&] { return u.logged("MMC card in slot 1 gone"); })) << u.log();
}

TEST(CardsUnit, CardWithTheForbiddenFolderIsNeverWritten) {
    Unit u([](const std::string& root) { fs::create_directories(root + "/cards/0/DIZEVUZO"); });
    NEED_UNIT(u);
    ASSERT_TRUE(eventually([&] { return u.logged("MMC card in slot 0 ready"); })) << u.log();
    EXPECT_FALSE(fs::exists(u.path("/cards/0/profile.txt")));
}

TEST(CardsUnit, ScreenshotKeyWritesThePngAndItsPreview) {
    // The screenshot function is on ("Screen Snapshot": 2).
    Unit u([](const std::string& root) {
        ASSERT_TRUE(seed_settings(root, "SQCD=1 SCSC=2"));
        fs::create_directories(root + "/cards/0");
    });
    NEED_UNIT(u);
    NEED_TASK(u, "VIEWTASK");
    NEED_TASK(u, "KBDTASK");
    ASSERT_TRUE(eventually([&] { return u.logged("MMC card in slot 0 ready"); })) << u.log();
    u.keys("MARK:hold=2500");
    const std::string png = u.path("/cards/0/SNAPSHOT/S00001.PNG");
    ASSERT_TRUE(eventually([&] { return fs::exists(u.path("/cards/0/SNAPSHOT/S00001.DAT")); }));
    EXPECT_EQ(fs::file_size(u.path("/cards/0/SNAPSHOT/S00001.DAT")), 48032u);
    if (access("/usr/bin/pngcheck", X_OK) == 0) {
        EXPECT_EQ(system(("pngcheck -q '" + png + "'").c_str()), 0);
    }
}

std::vector<char> update_file(const char* model, const char* version) {
    std::vector<char> f(4096, 'x');
    std::vector<char> t(512, 0);
    std::string a = std::string("model=") + model, b = std::string("version=") + version;
    memcpy(t.data(), a.c_str(), a.size());
    memcpy(t.data() + a.size() + 1, b.c_str(), b.size());
    f.insert(f.end(), t.begin(), t.end());
    return f;
}

TEST(CardsUnit, ConfirmedUpdateEndsTheUnitWithStatus21) {
    // An update is offered for the unit's model.
    Unit u([](const std::string& root) {
        ASSERT_TRUE(seed_settings(root, "SQCD=1 SMDL=288"));
        fs::create_directories(root + "/cards/1");
        std::vector<char> f = update_file("all", "9999");
        std::ofstream(root + "/cards/1/UPDATE.BIN", std::ios::binary).write(f.data(), f.size());
    });
    NEED_UNIT(u);
    NEED_TASK(u, "KBDTASK");
    NEED_TASK(u, "VIEWTASK");
    u.keys("RIGHT wait=500 LEFT");
    ASSERT_TRUE(eventually([&] { return !u.alive(); })) << u.log();
    EXPECT_EQ(u.exit_status(), 21);
    EXPECT_NE(read_file(u.path("/tmp/up_fname.txt")).find("/mnt/mmc1/UPDATE.BIN"),
              std::string::npos);
}

} // namespace
