// Memory cards in the whole unit on the host board: a card is a folder
// $KORVID_ROOT/cards/N. Tests that need a task of a subsystem not yet built
// (the view, keyboard or sonar tasks) skip with a message; the same
// behaviour is covered task by task in tests/platform.
#include "support/files.h"
#include "support/golden.h"
#include "support/paths.h"
#include "support/recording.h"
#include "support/screen.h"
#include "support/unit.h"

#include "host/devices/host_emul.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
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

// What a unit killed with a card in slot 0 leaves under its root: the
// board's device nodes, the controller's sysfs entry and the mount link.
void left_by_a_killed_unit(const std::string& root) {
    const std::string entry = root + "/sys/class/mmc_host/mmc1/mmc1:0001";
    fs::create_directories(entry + "/block/mmcblk1");
    std::ofstream(entry + "/type") << "SD\n";
    std::ofstream(entry + "/cid") << "035344534430344780a1b2c3d4009c01\n";
    fs::create_directories(root + "/dev");
    std::ofstream(root + "/dev/mmcblk1");
    std::ofstream(root + "/dev/mmcblk1p1");
    fs::create_directories(root + "/mnt");
    fs::create_directory_symlink(root + "/cards/0", root + "/mnt/mmc0");
}

TEST(CardsUnit, SlotLeftFullByAKilledUnitTakesTheNextCard) {
    // The card folder went while the unit was off.
    Unit u(left_by_a_killed_unit);
    NEED_UNIT(u);
    EXPECT_FALSE(fs::exists(u.path("/dev/mmcblk1")));
    fs::create_directories(u.path("/cards/0"));
    EXPECT_TRUE(eventually([&] { return u.logged("MMC card in slot 0 ready (writable)"); }))
        << u.log();
    EXPECT_FALSE(u.logged("mount failed")) << u.log();
}

TEST(CardsUnit, CardWithTheForbiddenFolderIsNeverWritten) {
    Unit u([](const std::string& root) { fs::create_directories(root + "/cards/0/DIZEVUZO"); });
    NEED_UNIT(u);
    ASSERT_TRUE(eventually([&] { return u.logged("MMC card in slot 0 ready"); })) << u.log();
    EXPECT_FALSE(fs::exists(u.path("/cards/0/profile.txt")));
}

// The screenshot function on ("Screen Snapshot": 2) and a card in slot 0.
void capture_on_with_card(const std::string& root) {
    ASSERT_TRUE(seed_settings(root, "SQCD=1 SCSC=2"));
    fs::create_directories(root + "/cards/0");
}

TEST(CardsUnit, ScreenshotKeyWritesThePngAndItsPreview) {
    Unit u(capture_on_with_card);
    NEED_UNIT(u);
    NEED_TASK(u, "VIEWTASK");
    NEED_TASK(u, "KBDTASK");
    ASSERT_TRUE(eventually([&] { return u.logged("MMC card in slot 0 ready"); })) << u.log();
    u.keys("MARK:hold=2500");
    const std::string png = u.path("/cards/0/SNAPSHOT/S00001.PNG");
    // Both files are whole once the success is told: the preview is
    // written after the picture. The unit has no fix: the picture is saved
    // without a waypoint, and only the success is told, with no error on
    // top of it.
    ASSERT_TRUE(eventually([&] { return u.logged("screenshot: Successfully saved S00001.PNG"); }))
        << u.log();
    EXPECT_FALSE(u.logged("GPS Fix required")) << u.log();
    ASSERT_TRUE(fs::exists(u.path("/cards/0/SNAPSHOT/S00001.DAT")));
    EXPECT_EQ(fs::file_size(u.path("/cards/0/SNAPSHOT/S00001.DAT")), 48032u);
    if (access("/usr/bin/pngcheck", X_OK) == 0) {
        EXPECT_EQ(system(("pngcheck -q '" + png + "'").c_str()), 0);
    }
}

// A card without room says so, and nothing is written to it.
TEST(CardsUnit, ScreenshotOnAFullCardSaysTheCardIsFull) {
    Unit u([](const std::string& root) {
        capture_on_with_card(root);
        std::ofstream(root + "/cards/0.size") << 65536 << "\n";
    });
    NEED_UNIT(u);
    NEED_TASK(u, "VIEWTASK");
    NEED_TASK(u, "KBDTASK");
    ASSERT_TRUE(eventually([&] { return u.logged("MMC card in slot 0 ready"); })) << u.log();
    u.keys("MARK:hold=2500");
    ASSERT_TRUE(eventually([&] { return u.logged("screenshot: "); })) << u.log();
    EXPECT_TRUE(u.logged("screenshot: Memory Card Full")) << u.log();
    EXPECT_FALSE(fs::exists(u.path("/cards/0/SNAPSHOT")));
}

TEST(CardsUnit, ScreenshotNeverFollowsAFolderLinkOutOfTheCard) {
    // Slot 0's SNAPSHOT folder is a link to a folder off the card; slot 1
    // is a plain card.
    TempDir outside("korvid-outside");
    Unit u([&](const std::string& root) {
        capture_on_with_card(root);
        fs::create_directory_symlink(outside.path(), root + "/cards/0/SNAPSHOT");
        fs::create_directories(root + "/cards/1");
    });
    NEED_UNIT(u);
    NEED_TASK(u, "VIEWTASK");
    NEED_TASK(u, "KBDTASK");
    ASSERT_TRUE(eventually([&] {
        return u.logged("MMC card in slot 0 ready") && u.logged("MMC card in slot 1 ready");
    })) << u.log();
    u.keys("MARK:hold=2500");
    // The link is no folder of the card: the shot goes to the other card.
    EXPECT_TRUE(eventually([&] { return fs::exists(u.path("/cards/1/SNAPSHOT/S00001.DAT")); }))
        << u.log();
    EXPECT_TRUE(fs::is_empty(outside.path()));
    EXPECT_TRUE(fs::is_symlink(u.path("/cards/0/SNAPSHOT")));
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
    // The two answers, each once the card task holds the keypad: the keys
    // reach its mailbox in order.
    ASSERT_TRUE(support::press_when_taken(u, "RIGHT", "M_MMC"));
    ASSERT_TRUE(support::press_when_taken(u, "LEFT", "M_MMC"));
    ASSERT_TRUE(eventually([&] { return !u.alive(); })) << u.log();
    EXPECT_EQ(u.exit_status(), 21);
    EXPECT_NE(read_file(u.path("/tmp/up_fname.txt")).find("/mnt/mmc1/UPDATE.BIN"),
              std::string::npos);
}

// The preview side file's pixels: 120 rows of 200, sampled from every
// fourth pixel of every fourth buffer row upwards from the bottom one.
std::vector<U16> preview_pixels(const std::string& dat) {
    const std::vector<unsigned char> b = read_bytes(dat);
    std::vector<U16> px;
    if (b.size() != 48032) return px;
    for (size_t i = 32; i + 1 < b.size(); i += 2)
        px.push_back(static_cast<U16>(b[i] << 8 | b[i + 1]));
    return px;
}

// EXIT closes the quick menu an action leaves open (a card message shown
// over it takes the first EXIT); the review view is brought back after.
void close_menu(Unit& u) {
    for (int i = 0; i < 3 && u.setting("CMNU") != "0"; ++i) {
        u.keys("EXIT");
        eventually([&] { return u.setting("CMNU") == "0"; }, 3000);
    }
    ASSERT_EQ(u.setting("CMNU"), "0");
    if (u.setting("CVEW") != "71") {
        ASSERT_TRUE(u.control("setting CVEW 71"));
    }
    ASSERT_TRUE(eventually([&] { return u.setting("CVEW") == "71"; }));
}

TEST(CardsUnit, ReviewBrowsesOpensDeletesAndPlaysBack) {
    Unit u(capture_on_with_card);
    NEED_UNIT(u);
    NEED_TASK(u, "VIEWTASK");
    NEED_TASK(u, "KBDTASK");
    NEED_TASK(u, "MENUTASK");
    ASSERT_TRUE(eventually([&] { return u.logged("MMC card in slot 0 ready"); })) << u.log();
    const std::string snap = u.path("/cards/0/SNAPSHOT/");
    for (const char* n : {"S00001", "S00002", "S00003"}) {
        u.keys("MARK:hold=2500");
        // The preview is written last; the next capture waits a moment for
        // the save to be reported.
        ASSERT_TRUE(eventually([&] {
            std::error_code e;
            return fs::file_size(snap + n + ".DAT", e) == 48032u;
        })) << n;
        u.keys("wait=1000");
    }
    // Each screenshot also marks a waypoint at the boat; without a fix it
    // is saved without one, quietly: no error box over the success takes
    // the keys.
    EXPECT_FALSE(u.logged("GPS Fix required for this operation"));
    EXPECT_NE(support::key_user(u, "EXIT"), "M_ALARM");
    ASSERT_TRUE(u.control("setting CVEW 71"));
    ASSERT_TRUE(eventually([&] { return u.setting("CVEW") == "71"; }));

    // The newest screenshot is on top; RIGHT opens it full screen.
    ASSERT_TRUE(support::press_when_taken(u, "RIGHT", "M_VIEW"));
    const std::vector<U16> preview = preview_pixels(snap + "S00003.DAT");
    ASSERT_EQ(preview.size(), 24000u);
    auto shown_fraction = [&] {
        std::vector<U16> px;
        if (!u.screenshot(px)) return 0.0;
        int same = 0, all = 0;
        // Inside the frame, away from the arrows and the zoom icon.
        for (int j = 6; j < 114; ++j)
            for (int k = 15; k < 185; ++k, ++all)
                same += px[static_cast<size_t>(479 - 4 * j) * 800 + 4 * k] == preview[j * 200 + k];
        return static_cast<double>(same) / all;
    };
    EXPECT_TRUE(eventually([&] { return shown_fraction() > 0.95; }));

    // Back to the list, one up (S00002 on top) and its deletion from the
    // quick menu: "Delete Image" is the second item and asks first.
    ASSERT_TRUE(support::press_when_taken(u, "LEFT", "M_VIEW"));
    u.keys("UP");
    ASSERT_TRUE(support::menu_keys(u, "MENU"));
    ASSERT_TRUE(support::menu_step_to(u, "DOWN", "Delete Image"));
    ASSERT_TRUE(support::menu_keys(u, "RIGHT RIGHT"));
    EXPECT_TRUE(eventually([&] { return !fs::exists(snap + "S00002.PNG"); })) << u.log();
    EXPECT_FALSE(fs::exists(snap + "S00002.DAT"));
    EXPECT_TRUE(fs::exists(snap + "S00001.PNG"));
    EXPECT_TRUE(fs::exists(snap + "S00003.PNG"));
    close_menu(u);

    // A recording started and stopped from the quick menu (which opens on
    // the item last used), then played.
    ASSERT_TRUE(support::menu_keys(u, "MENU UP RIGHT"));
    close_menu(u);
    ASSERT_TRUE(eventually([&] { return u.setting("CSRE") == "1"; })) << u.log();
    ASSERT_TRUE(eventually([&] {
        const std::string b = u.setting("CRBS");
        return !b.empty() && b != "invalid" && std::stoul(b) > 0;
    }));
    ASSERT_TRUE(support::menu_keys(u, "MENU RIGHT"));
    ASSERT_TRUE(eventually([&] { return u.setting("CSRE") == "0"; })) << u.log();
    close_menu(u);
    ASSERT_TRUE(eventually([&] { return fs::exists(u.path("/cards/0/RECORD/R00001.DAT")); }));
    // The new recording comes to the top; RIGHT plays it in the sonar view.
    // The list takes the new file when it is next drawn; the review gives no
    // sign of that but the picture, so this one step keeps a generous pause.
    u.keys("wait=1500");
    ASSERT_TRUE(support::press_when_taken(u, "RIGHT", "M_VIEW"));
    ASSERT_TRUE(eventually([&] { return u.setting("CCST") == "11"; })) << u.log();
    EXPECT_EQ(u.setting("CVEW"), "49");
    EXPECT_EQ(u.setting("CPSP"), "8");
    // "Stop Playback", the first item in every view's quick menu, leads
    // back to the review and the former state.
    ASSERT_TRUE(u.control("setting CVEW 71"));
    ASSERT_TRUE(eventually([&] { return u.setting("CVEW") == "71"; }));
    ASSERT_TRUE(support::menu_keys(u, "MENU RIGHT"));
    EXPECT_TRUE(eventually([&] { return u.setting("CCST") == "3"; })) << u.log();
    EXPECT_TRUE(eventually([&] { return u.setting("CVEW") == "71"; }));
    EXPECT_EQ(u.setting("CPSP"), "13");
}

// Opens the review once the card in slot 0 is ready and plays the recording
// on top of its list with RIGHT, as a person would.
::testing::AssertionResult play_top_recording(Unit& u) {
    if (!eventually([&] { return u.logged("MMC card in slot 0 ready"); }))
        return ::testing::AssertionFailure() << "no card\n" << u.log();
    if (!u.control("setting CVEW 71") || !eventually([&] { return u.setting("CVEW") == "71"; }))
        return ::testing::AssertionFailure() << "no review";
    // The review lists the card's recordings as it draws: no sign of that
    // but the picture, so this one step keeps a pause.
    u.keys("wait=1500");
    if (::testing::AssertionResult r = support::press_when_taken(u, "RIGHT", "M_VIEW"); !r)
        return r;
    if (!eventually([&] { return u.setting("CCST") == "11"; }))
        return ::testing::AssertionFailure() << "the recording does not play\n" << u.log();
    return ::testing::AssertionSuccess();
}

// A recording from a card whose pings name beams the sonar has not (and
// other fields its processing cannot take) plays to its end: those pings
// are skipped, a few lines say so, and the unit runs on. A beam outside 0
// to 3 reached the fish scan and reset the unit.
TEST(CardsUnit, ADamagedRecordingPlaysToItsEnd) {
    Unit u([](const std::string& root) {
        ASSERT_TRUE(seed_settings(root, "SQCD=1")); // no quick set-up on top
        std::vector<RecordedPing> pings;
        std::vector<uint8_t> echo(400, 6);
        std::fill(echo.begin() + 200, echo.begin() + 230, 200);
        for (uint32_t i = 0; i < 40; ++i) {
            RecordedPing p{static_cast<uint8_t>(i % 2), i * 100, 8, echo};
            switch (i % 8) {
            case 2:
                p.beamField = 7;
                break;
            case 3:
                p.beamField = 4;
                break;
            case 4:
                p.countField = 60000;
                break;
            case 5:
                p.frequency = 0;
                break;
            case 7:
                p.timeField = 99999;
                break;
            default:
                break;
            }
            pings.push_back(p);
        }
        write_recording(root + "/cards/0/RECORD", pings);
    });
    NEED_UNIT(u);
    NEED_TASK(u, "VIEWTASK");
    NEED_TASK(u, "KBDTASK");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(play_top_recording(u));
    // Every beam has ended: the playback pauses at the end.
    EXPECT_TRUE(eventually([&] { return u.setting("CPSP") == "16"; }, 60000)) << u.log();
    EXPECT_TRUE(u.alive()) << u.log();
    EXPECT_FALSE(u.logged("Invalid beam")) << u.log();
    // The 25 damaged pings are said in a line, then a count every 5 s.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
            .count();
    EXPECT_GE(u.logged_count("playback: ping"), 1u) << u.log();
    EXPECT_LE(u.logged_count("playback: ping"), static_cast<size_t>(seconds / 5 + 1)) << u.log();
}

// A recording plays under a root whose folders hold a "." (a home folder
// "a.b", mktemp's "tmp.XXXX"): only the file name's extension is the
// card's. The beam files were looked for beside a folder cut at the root's
// dot, and RIGHT on the recording played nothing.
TEST(CardsUnit, ARecordingPlaysUnderADottedFolder) {
    TempDir dotted("korvid.dotted");
    ASSERT_FALSE(dotted.path().empty());
    Unit u(
        [](const std::string& root) {
            ASSERT_TRUE(seed_settings(root, "SQCD=1"));
            std::vector<RecordedPing> pings;
            std::vector<uint8_t> echo(400, 6);
            std::fill(echo.begin() + 200, echo.begin() + 230, 200);
            for (uint32_t i = 0; i < 12; ++i)
                pings.push_back({static_cast<uint8_t>(i % 2), i * 100, 8, echo});
            write_recording(root + "/cards/0/RECORD", pings);
        },
        {}, {}, "", dotted.path());
    ASSERT_NE(u.root().find('.'), std::string::npos);
    NEED_UNIT(u);
    NEED_TASK(u, "VIEWTASK");
    NEED_TASK(u, "KBDTASK");
    ASSERT_TRUE(play_top_recording(u));
    // The pings are read to the end of every beam, where playback pauses.
    EXPECT_TRUE(eventually([&] { return u.setting("CPSP") == "16"; }, 60000)) << u.log();
    EXPECT_TRUE(u.alive()) << u.log();
}

// The review's capacity box for a screenshot on top: the card's own size
// (cards/0.size, here 1 GB), not that of the disk the card folder lies on,
// at the bar's right end, and the little it holds filled from the left.
TEST(CardsUnit, TheReviewShowsTheCardsOwnSize) {
    Unit u([](const std::string& root) {
        capture_on_with_card(root);
        std::ofstream(root + "/cards/0.size") << (1ull << 30) << "\n";
    });
    NEED_UNIT(u);
    NEED_TASK(u, "VIEWTASK");
    NEED_TASK(u, "KBDTASK");
    ASSERT_TRUE(eventually([&] { return u.logged("MMC card in slot 0 ready"); })) << u.log();
    u.keys("MARK:hold=2500");
    ASSERT_TRUE(eventually([&] {
        std::error_code e;
        return fs::file_size(u.path("/cards/0/SNAPSHOT/S00001.DAT"), e) == 48032u;
    }));
    ASSERT_TRUE(u.control("setting CVEW 71"));
    ASSERT_TRUE(eventually([&] { return u.setting("CVEW") == "71"; }));
    // The box, from the screen's top row: the review draws it at a fixed
    // place right of the list.
    constexpr int kX = 300, kY = 255, kW = 500, kH = 225;
    // The save's message lies over the box for a while, and the sizes come
    // with the thumbnail: the box is compared once it has not changed for 3 s.
    ::testing::AssertionResult last = ::testing::AssertionFailure() << "no screenshot";
    std::vector<U16> px, before;
    int same = 0;
    eventually(
        [&] {
            if (!u.screenshot(px)) return false;
            const std::vector<U16> box = support::crop(px, kX, kY, kW, kH);
            same = box == before ? same + 1 : 0;
            before = box;
            if (same < 6) return false;
            last = support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL,
                                           "unit_review_capacity", box, kW, kH);
            return static_cast<bool>(last) || support::regenerating_goldens();
        },
        60000, 500);
    EXPECT_TRUE(last);
}

// While the review records, the "Remaining" cell holds its label alone on
// the upper line and the time followed by the card's remaining size on the
// lower: the size stood on the label's line and covered its end
// ("Remaini-2.0GB").
TEST(CardsUnit, TheRecordingsRemainingLabelStandsClearOfItsValue) {
    Unit u([](const std::string& root) {
        ASSERT_TRUE(seed_settings(root, "SQCD=1"));
        fs::create_directories(root + "/cards/0");
    });
    NEED_UNIT(u);
    NEED_TASK(u, "VIEWTASK");
    NEED_TASK(u, "KBDTASK");
    ASSERT_TRUE(eventually([&] { return u.logged("MMC card in slot 0 ready"); })) << u.log();
    ASSERT_TRUE(u.control("setting CVEW 71"));
    ASSERT_TRUE(eventually([&] { return u.setting("CVEW") == "71"; }));
    // MENU until the review's hot menu shows the item `row`.
    const auto hot_menu_with = [&](const std::string& row) {
        std::string shown;
        return support::press_until(
            u, "menu", "MENU", "M_MENU",
            [&](const std::string& t) { return t.find(row) != std::string::npos; }, 3, shown);
    };
    ASSERT_TRUE(hot_menu_with("Start Recording"));
    ASSERT_TRUE(support::menu_step_to(u, "DOWN", "Start Recording")) << u.dump("menu");
    ASSERT_TRUE(support::press_when_taken(u, "RIGHT", "M_MENU"));
    // The recording runs once the review's menu offers to stop it.
    ASSERT_TRUE(eventually([&] { return u.dump("menu").rfind("menu none", 0) == 0; }))
        << u.dump("menu");
    ASSERT_TRUE(hot_menu_with("Stop Recording"));
    u.keys("EXIT");
    ASSERT_TRUE(eventually([&] { return u.dump("menu").rfind("menu none", 0) == 0; }));
    // The cell's upper line, which only its label may fill: the time and
    // the size below it change as the recording goes on.
    constexpr int kX = 627, kY = 112, kW = 156, kH = 22;
    ::testing::AssertionResult last = ::testing::AssertionFailure() << "no screenshot";
    std::vector<U16> px;
    eventually(
        [&] {
            if (!u.screenshot(px)) return false;
            last = support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL,
                                           "unit_recording_remaining_label",
                                           support::crop(px, kX, kY, kW, kH), kW, kH);
            return static_cast<bool>(last) || support::regenerating_goldens();
        },
        30000, 500);
    EXPECT_TRUE(last);
}

// Starts a recording from the review's quick menu, as a person does, and
// waits until it runs.
::testing::AssertionResult start_recording(Unit& u) {
    // The tasks it goes through: the review's, the keys' and the recorder's.
    for (const char* task : {"VIEWTASK", "KBDTASK", "MENUTASK", "PROCESSTASK"})
        if (!support::is_task_name(task))
            return ::testing::AssertionFailure() << task << " is no task of the table";
    if (!eventually([&] { return u.logged("MMC card in slot 0 ready"); }))
        return ::testing::AssertionFailure() << "no card\n" << u.log();
    if (!u.control("setting CVEW 71") || !eventually([&] { return u.setting("CVEW") == "71"; }))
        return ::testing::AssertionFailure() << "no review";
    std::string shown;
    if (::testing::AssertionResult r = support::press_until(
            u, "menu", "MENU", "M_MENU",
            [](const std::string& t) { return t.find("Start Recording") != std::string::npos; }, 3,
            shown);
        !r)
        return r;
    if (::testing::AssertionResult r = support::menu_step_to(u, "DOWN", "Start Recording"); !r)
        return r;
    if (::testing::AssertionResult r = support::press_when_taken(u, "RIGHT", "M_MENU"); !r)
        return r;
    if (!eventually([&] { return u.setting("CSRE") == "1"; }))
        return ::testing::AssertionFailure() << "no recording\n" << u.log();
    return ::testing::AssertionSuccess();
}

// The review's quick menu as it shows, closed again with EXIT.
std::string review_quick_menu(Unit& u) {
    std::string shown;
    support::press_until(
        u, "menu", "MENU", "M_MENU",
        [](const std::string& t) { return t.find("Recording") != std::string::npos; }, 3, shown);
    u.keys("EXIT");
    eventually([&] { return u.dump("menu").rfind("menu none", 0) == 0; });
    return shown;
}

std::vector<unsigned char> bytes_of(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

uint32_t be32_at(const std::vector<unsigned char>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
           static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

// A card of 600 KB, which a recording fills within seconds.
void small_card(const std::string& root) {
    ASSERT_TRUE(seed_settings(root, "SQCD=1"));
    fs::create_directories(root + "/cards/0");
    std::ofstream(root + "/cards/0.size") << 600 * 1024 << "\n";
}

// A recording that fills its card stops while its index and header still
// have room: it is whole on the card, the review offers a new recording
// again, and after the unit was killed and started again the review lists
// it and plays it to its last ping. The ping file took the card's last
// block; index and header stayed empty, and the recording was lost.
TEST(CardsUnit, ARecordingThatFillsItsCardIsKeptAndPlays) {
    Unit u(small_card);
    NEED_UNIT(u);
    ASSERT_TRUE(start_recording(u));
    ASSERT_TRUE(eventually([&] { return u.setting("CSRE") == "0"; }, 120000)) << u.log();
    const std::string menu = review_quick_menu(u);
    EXPECT_NE(menu.find("Start Recording"), std::string::npos) << menu;
    EXPECT_EQ(menu.find("Stop Recording"), std::string::npos) << menu;

    const std::string rec = u.path("/cards/0/RECORD/R00001");
    const std::vector<unsigned char> header = bytes_of(rec + ".DAT");
    ASSERT_EQ(header.size(), 64u);
    const uint32_t pings = be32_at(header, 44);
    ASSERT_GT(pings, 0u);
    // The pings went to one beam's files (the unit's default sonar pings
    // one beam); each has its index entry.
    std::vector<unsigned char> idx;
    for (int b = 0; b < 5 && idx.empty(); ++b)
        idx = bytes_of(rec + "/B00" + std::to_string(b) + ".IDX");
    ASSERT_EQ(idx.size(), 8u * pings);

    u.send_signal(SIGKILL);
    ASSERT_TRUE(u.ended());
    ASSERT_TRUE(u.restart());
    NEED_UNIT(u);
    ASSERT_TRUE(play_top_recording(u));
    EXPECT_TRUE(eventually([&] { return u.setting("CPSP") == "16"; }, 120000)) << u.log();
    // It plays up to where the card filled: the byte position shown reaches
    // the last record but one (the reader ends a beam on its last entry).
    ASSERT_GE(pings, 2u);
    const std::string at = u.setting("CRBS");
    ASSERT_FALSE(at.empty() || at == "invalid") << at;
    EXPECT_GE(std::stoul(at), be32_at(idx, idx.size() - 12));
}

// When even the header finds no room (something else filled the card
// while it recorded), the recording's files are removed: nothing keeps
// the card full that no review lists.
TEST(CardsUnit, ARecordingWhoseHeaderFindsNoRoomLeavesNoFiles) {
    Unit u(small_card);
    NEED_UNIT(u);
    ASSERT_TRUE(start_recording(u));
    ASSERT_TRUE(eventually([&] {
        const std::string b = u.setting("CRBS");
        return !b.empty() && b != "invalid" && std::stoul(b) > 0;
    }));
    // A file put in from outside takes the card's whole room.
    std::ofstream(u.path("/cards/0/FILLER.BIN")) << std::string(600 * 1024, 'x');
    ASSERT_TRUE(eventually([&] { return u.setting("CSRE") == "0"; }, 120000)) << u.log();
    EXPECT_FALSE(fs::exists(u.path("/cards/0/RECORD/R00001.DAT")));
    EXPECT_FALSE(fs::exists(u.path("/cards/0/RECORD/R00001")));
    const std::string menu = review_quick_menu(u);
    EXPECT_NE(menu.find("Start Recording"), std::string::npos) << menu;
}

} // namespace
