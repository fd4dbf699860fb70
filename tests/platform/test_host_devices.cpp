// The host board's device emulations, reached as the drivers reach them.
#include "platform_test.h"

#include "core/runtime/h_database.h"
#include "host/base/host_board.h"
#include "host/devices/host_dev.h"
#include "host/devices/host_emul.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fb.h>
#include <linux/input.h>
#include <linux/omapfb.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

TEST(HostPng, WritesWhatItReadsBack) {
    std::vector<U16> px(37 * 11);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<U16>(i * 2654435761u >> 16);
    px[0] = 0xFFFF;
    px[1] = 0x0000;
    px[2] = 0xF800;
    std::string path = ptest::root() + "/roundtrip.png";
    ASSERT_TRUE(host_png_write(path, px.data(), 37, 11));
    std::vector<U16> back;
    int w = 0, h = 0;
    ASSERT_TRUE(host_png_read(path, back, w, h));
    EXPECT_EQ(w, 37);
    EXPECT_EQ(h, 11);
    EXPECT_EQ(back, px); // 565 -> 888 -> 565 is exact
}

TEST(HostPng, RefusesWhatIsNoPicture) {
    std::string path = ptest::root() + "/bad.png";
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    // A signature, then a chunk whose length runs past the end of the file.
    const unsigned char bytes[] = {0x89, 'P',  'N',  'G',  0x0D, 0x0A, 0x1A, 0x0A,
                                   0x7F, 0xFF, 0xFF, 0xFF, 'I',  'H',  'D',  'R'};
    fwrite(bytes, 1, sizeof bytes, f);
    fclose(f);
    std::vector<U16> px;
    int w, h;
    EXPECT_FALSE(host_png_read(path, px, w, h));
    EXPECT_FALSE(host_png_read(ptest::root() + "/missing.png", px, w, h));
}

TEST(HostPaddleWheel, CountGrowsAtTheFrequencyOfTheSetSpeed) {
    // The inverse of the unit's calibration: a speed reads back through it.
    for (double knots : {1.103, 5.0, 10.0, 25.0, 47.97}) {
        double hz = host_pwheel_hz_for_knots(knots);
        int band = (static_cast<int>(hz) - 1) / 10;
        band = band < 0 ? 0 : band > 10 ? 10 : band;
        constexpr double f[11] = {2.2063894, 2.0027227, 1.7651114, 1.6293337, 1.700742, 1.8330004,
                                  1.8669449, 1.8669449, 1.9008893, 1.9348012, 1.9188033};
        EXPECT_NEAR(hz * f[band] * 0.1, knots, 1e-6) << knots;
    }
    EXPECT_EQ(host_pwheel_hz_for_knots(0), 0.0);

    int fd = host_open("/dev/pwheel0", O_RDONLY);
    ASSERT_GE(fd, 0);
    U32 a, b;
    host_pwheel_set_knots(20.0);
    ASSERT_EQ(host_read(fd, &a, 4), 4);
    usleep(300000);
    ASSERT_EQ(host_read(fd, &b, 4), 4);
    EXPECT_GT(b - a, 0u);
    char small[2];
    EXPECT_EQ(host_read(fd, small, 2), -1); // a count is 4 bytes
    host_pwheel_set_knots(0.0);
    host_close(fd);
}

TEST(HostBuzzer, LogsEachToneWithItsFrequencyAndLength) {
    std::string log = host_tones_log_path();
    unlink(log.c_str());
    int fd = host_open("/dev/buzzer0", O_WRONLY);
    ASSERT_GE(fd, 0);
    S32 hz = 1000;
    ASSERT_EQ(host_write(fd, &hz, 4), 4);
    hz = 2090; // retuned: the first tone ends here
    ASSERT_EQ(host_write(fd, &hz, 4), 4);
    EXPECT_EQ(host_write(fd, &hz, 3), -1); // not a frequency
    host_close(fd);
    std::string text = ptest::read_file(log);
    EXPECT_NE(text.find("tone 1000 Hz"), std::string::npos) << text;
    EXPECT_NE(text.find("tone 2090 Hz"), std::string::npos) << text;
}

TEST(HostSerial, PortsArePseudoTerminalsWithAFarEnd) {
    int fd = host_open("/dev/ttySC1", O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    struct stat sb;
    ASSERT_EQ(lstat(host_map_path("/dev/ttySC1").c_str(), &sb), 0);
    EXPECT_TRUE(S_ISLNK(sb.st_mode));
    termios t;
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    cfmakeraw(&t);
    cfsetispeed(&t, B4800);
    cfsetospeed(&t, B4800);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);
    // The speed the unit set is what any program sees on the linked device.
    int other = open(host_map_path("/dev/ttySC1").c_str(), O_RDONLY | O_NOCTTY);
    ASSERT_GE(other, 0);
    termios o;
    ASSERT_EQ(tcgetattr(other, &o), 0);
    EXPECT_EQ(cfgetospeed(&o), static_cast<speed_t>(B4800));
    close(other);

    int far = open(host_map_path("/host/ttySC1").c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(far, 0);
    termios ft;
    tcgetattr(far, &ft);
    cfmakeraw(&ft);
    tcsetattr(far, TCSANOW, &ft);
    const char msg[] = "!AIVDM\r\n";
    ASSERT_EQ(write(far, msg, strlen(msg)), static_cast<ssize_t>(strlen(msg)));
    std::string got;
    ASSERT_TRUE(ptest::eventually([&] {
        char buf[64];
        fcntl(fd, F_SETFL, O_NONBLOCK);
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<size_t>(n));
        return got == msg;
    }));
    ASSERT_EQ(write(fd, "OK", 2), 2);
    std::string back;
    ASSERT_TRUE(ptest::eventually([&] {
        char buf[8];
        fcntl(far, F_SETFL, O_NONBLOCK);
        ssize_t n = read(far, buf, sizeof buf);
        if (n > 0) back.append(buf, static_cast<size_t>(n));
        return back == "OK";
    }));
    close(far);
    host_close(fd);
}

// What the far end sent before the unit changed its rate never reaches the
// unit (on a line it came at the old rate); what it sends after does.
TEST(HostSerial, BytesOnTheirWayAtARateChangeAreDropped) {
    const int fd = host_open("/dev/ttySC0", O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios t;
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    cfmakeraw(&t);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);
    const int far = open(host_map_path("/host/ttySC0").c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(far, 0);
    termios ft;
    tcgetattr(far, &ft);
    cfmakeraw(&ft);
    tcsetattr(far, TCSANOW, &ft);
    const std::string before = "$GPRMC,old\r\n", after = "$GPRMC,new\r\n";
    ASSERT_EQ(write(far, before.data(), before.size()), static_cast<ssize_t>(before.size()));
    // Wherever those bytes are now (the far end's side, the bridge, the
    // unit's side), the change drops them.
    host_serial_set_baud("/dev/ttySC0", 9600);
    ASSERT_EQ(write(far, after.data(), after.size()), static_cast<ssize_t>(after.size()));
    std::string got;
    EXPECT_TRUE(ptest::eventually([&] {
        char buf[64];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<size_t>(n));
        return got.size() >= after.size();
    }));
    EXPECT_EQ(got, after);
    close(far);
    host_close(fd);
}

TEST(HostSerial, TheBoardRequestIsAcceptedOnTheAccessoryPortAlone) {
    // The accessory link issues it on its write-only descriptor at start; a
    // pseudo-terminal would refuse it, and the link's start with it.
    constexpr unsigned long kBoardRequest = 0x5462;
    void* one = reinterpret_cast<void*>(std::uintptr_t{1});
    const int accessory = host_open("/dev/ttyS1", O_WRONLY | O_NOCTTY);
    const int gps = host_open("/dev/ttyS0", O_WRONLY | O_NOCTTY);
    ASSERT_GE(accessory, 0);
    ASSERT_GE(gps, 0);
    EXPECT_EQ(host_ioctl(accessory, kBoardRequest, one), 0);
    EXPECT_EQ(host_ioctl(accessory, kBoardRequest, one), 0);
    EXPECT_EQ(host_ioctl(gps, kBoardRequest, one), -1);
    host_close(accessory);
    host_close(gps);
    // A descriptor that once was the accessory port's is not any more.
    const int reused = host_open("/dev/ttyS0", O_WRONLY | O_NOCTTY);
    ASSERT_GE(reused, 0);
    EXPECT_EQ(host_ioctl(reused, kBoardRequest, one), -1);
    host_close(reused);
}

TEST(HostFrameBuffer, AnswersTheOverlayRequestsAndMergesByTheColourKey) {
    int fd = host_open("/dev/fb1", O_RDWR);
    ASSERT_GE(fd, 0);
    fb_var_screeninfo v;
    ASSERT_EQ(host_ioctl(fd, FBIOGET_VSCREENINFO, &v), 0);
    v.yres_virtual = 1920;
    ASSERT_EQ(host_ioctl(fd, FBIOPUT_VSCREENINFO, &v), 0);
    fb_var_screeninfo too_big = v;
    too_big.yres_virtual = 4000;
    EXPECT_EQ(host_ioctl(fd, FBIOPUT_VSCREENINFO, &too_big), -1);
    EXPECT_EQ(host_ioctl(fd, 0x1234, nullptr), -1);
    EXPECT_EQ(host_mmap(nullptr, 1920 * 1600 + 2, 0, 0, fd, 0), MAP_FAILED);
    U16* pages = static_cast<U16*>(host_mmap(nullptr, 1920 * 1600, 0, 0, fd, 0));
    ASSERT_NE(pages, MAP_FAILED);
    int g = host_open("/dev/fb0", O_RDWR);
    U16* gfx = static_cast<U16*>(host_mmap(nullptr, 768000, 0, 0, g, 0));
    ASSERT_NE(gfx, MAP_FAILED);
    for (int i = 0; i < 384000; ++i)
        gfx[i] = 0x07E0;
    U16* page2 = pages + 2 * 384000;
    for (int i = 0; i < 384000; ++i)
        page2[i] = i < 800 ? 0x8401 : 0xF800;
    omapfb_color_key key{};
    key.key_type = 2;
    key.trans_key = 0x8401;
    ASSERT_EQ(host_ioctl(fd, OMAPFB_SET_COLOR_KEY, &key), 0);
    v.yoffset = 960;
    ASSERT_EQ(host_ioctl(fd, FBIOPAN_DISPLAY, &v), 0);
    std::vector<U16> screen;
    host_screen_grab(screen);
    EXPECT_EQ(screen[0], 0x07E0); // keyed: the graphics plane shows
    EXPECT_EQ(screen[799], 0x07E0);
    EXPECT_EQ(screen[800], 0xF800); // the overlay's own pixel
    // The control FIFO's screenshot command writes that picture.
    std::string png = ptest::root() + "/shot.png";
    ASSERT_TRUE(host_control_command("screenshot " + png));
    std::vector<U16> back;
    int w, h;
    ASSERT_TRUE(host_png_read(png, back, w, h));
    EXPECT_EQ(back, screen);
    // And as raw pixels, the same picture, a second time from the buffers
    // the first one left; the overlay page alone keeps its key colour.
    const std::string raw = ptest::root() + "/shot.raw";
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(host_control_command("screenshot-raw " + raw));
        const std::string bytes = ptest::read_file(raw);
        ASSERT_EQ(bytes.size(), screen.size() * 2);
        EXPECT_EQ(memcmp(bytes.data(), screen.data(), bytes.size()), 0);
    }
    ASSERT_TRUE(host_control_command("screenshot-overlay-raw " + raw));
    const std::string overlay = ptest::read_file(raw);
    ASSERT_EQ(overlay.size(), screen.size() * 2);
    EXPECT_EQ(overlay[0], static_cast<char>(0x01));
    EXPECT_EQ(overlay[1], static_cast<char>(0x84));
    EXPECT_FALSE(host_control_command("screenshot-raw"));
    EXPECT_FALSE(host_control_command("no-such-command 1"));
    EXPECT_FALSE(host_control_command("speed fast"));
    v.yoffset = 0;
    host_ioctl(fd, FBIOPAN_DISPLAY, &v);
    host_close(g);
    host_close(fd);
}

TEST(HostControl, FilesAreWrittenOnlyAsRegularFilesInsideTheRoot) {
    const std::string& root = ptest::root();
    // A name outside the root no other run uses.
    const std::string escape = root.substr(root.rfind('/') + 1) + "-escape";
    host_control_start(); // makes host/control, the FIFO a stray PATH must not replace
    mkdir((root + "/ctl").c_str(), 0755);
    mkdir((root + "/ctl/dir").c_str(), 0755);
    char out_tmpl[] = "/tmp/korvid-outside-XXXXXX";
    ASSERT_NE(mkdtemp(out_tmpl), nullptr);
    const std::string outside = out_tmpl;
    symlink(outside.c_str(), (root + "/ctl/away").c_str());
    symlink((outside + "/f").c_str(), (root + "/ctl/alink").c_str());
    mkfifo((root + "/ctl/pipe").c_str(), 0644);
    H_DATABASE_bUpdateEverythingU32(FCID("NVER"), 0xFFFFFFF8u, P_NORMAL, D_UNKNOWN, nullptr, 0);
    struct Case {
        std::string path;
        bool written;
        std::string file; // where it lands, under the root
    } cases[] = {
        {"ctl/a", true, "/ctl/a"},
        {"./ctl//b", true, "/ctl/b"},
        {root + "/ctl/c", true, "/ctl/c"},
        {"host/control", false, ""},
        {"ctl/pipe", false, ""},
        {"ctl/dir", false, ""},
        {"ctl/alink", false, ""},
        {"ctl/away/f", false, ""},
        {"../" + escape, false, ""},
        {"ctl/../../" + escape, false, ""},
        {outside + "/f", false, ""},
        {root + "x/f", false, ""},
        {"/", false, ""},
        {"ctl/missing/f", false, ""},
    };
    // The second command replaces the first one's regular files.
    for (const char* cmd : {"screenshot", "settings"}) {
        for (const Case& c : cases) {
            EXPECT_EQ(host_control_command(std::string(cmd) + " " + c.path), c.written)
                << cmd << " " << c.path;
            if (!c.written) continue;
            const std::string got = ptest::read_file(root + c.file);
            if (std::string(cmd) == "settings")
                EXPECT_NE(got.find("NVER D_UNKNOWN 4294967288\n"), std::string::npos) << got;
            else
                EXPECT_EQ(got.substr(1, 3), "PNG");
        }
    }
    struct stat sb;
    ASSERT_EQ(lstat(host_map_path("/host/control").c_str(), &sb), 0);
    EXPECT_TRUE(S_ISFIFO(sb.st_mode));
    ASSERT_EQ(lstat((root + "/ctl/pipe").c_str(), &sb), 0);
    EXPECT_TRUE(S_ISFIFO(sb.st_mode));
    ASSERT_EQ(lstat((root + "/ctl/alink").c_str(), &sb), 0);
    EXPECT_TRUE(S_ISLNK(sb.st_mode));
    EXPECT_NE(access((outside + "/f").c_str(), F_OK), 0);
    EXPECT_NE(access((root + "/../" + escape).c_str(), F_OK), 0);
    EXPECT_FALSE(host_control_command("settings"));
    EXPECT_EQ(system(("rm -rf " + outside).c_str()), 0);
}

TEST(HostControl, ValuesOutOfRangeAreRefused) {
    const std::pair<const char*, bool> cases[] = {
        {"speed 5", true},
        {"speed 0", true},
        {"speed 100", true},
        {"speed 1e308", false},
        {"speed -1", false},
        {"speed 100.5", false},
        {"speed nan", false},
        {"speed inf", false},
        {"speed 5knots", false},
        {"speed", false},
        {"voltage 12.5", true},
        {"voltage 1e9", false},
        {"voltage -3", false},
        {"sonar-depth 20", true},
        {"sonar-depth 0", false},
        {"sonar-depth 1e20", false},
        {"sonar-depth -5", false},
        {"key 28 1", true},
        {"key 70000 1", false},
        {"transducer maybe", false},
        {"settingf YSDA 3.5", true},
        {"settingf YSDA -0.25", true},
        {"settingf YSDA nan", false},
        {"settingf YSDA 1e39", false},
        {"settingf YSDA 3.5m", false},
        {"settingf YSD 3.5", false},
        {"no-such-command 1", false},
    };
    for (auto [line, ok] : cases)
        EXPECT_EQ(host_control_command(line), ok) << line;
}

// A factory station's command line without KORVID_ALLOW_SHELL: a checksum or a
// loopback ping runs with at most a trailing "> /dev/null"; every other line,
// however it hides a second command or redirection, is refused and changes
// nothing on the host.
TEST(HostStationCommand, WithoutTheShellSwitchOnlyChecksumsAndLoopbackPingsRun) {
    unsetenv("KORVID_ALLOW_SHELL");
    unsetenv("KORVID_IFACE");
    const std::string dir = ptest::root() + "/station";
    ASSERT_TRUE(host_make_dirs(dir));
    const std::string data = dir + "/data.bin", good = dir + "/good.md5", bad = dir + "/bad.md5";
    std::ofstream(data) << "chart";
    // md5 of "chart".
    std::ofstream(good) << "b50951613bcd649dc2f9fe580866fe38  " << data << "\n";
    std::ofstream(bad) << "00000000000000000000000000000000  " << data << "\n";
    ASSERT_EQ(host_run_command("md5sum -c " + good + " > /dev/null"), 0) << "the fixture's sum";
    const std::pair<std::string, int> runs[] = {
        {"md5sum " + data, 0},
        {"  md5sum -c " + good, 0},
        {"md5sum -c " + bad + " >/dev/null", 1},
        {"ping -c 1 127.0.0.1 > /dev/null", 0},
        {"ping -n -w 2 -c 1 127.0.0.1", 0},
    };
    for (const auto& [cmd, status] : runs)
        EXPECT_EQ(host_run_station_command(cmd), status) << cmd;

    const std::string f = dir + "/made";
    const std::string refused[] = {
        "md5sum " + data + " >" + f + " > /dev/null",
        "md5sum " + data + " > /dev/null >" + f,
        "md5sum " + data + " > /dev/null > " + f,
        "md5sum " + data + " >> " + f,
        "md5sum " + data + " 2>" + f + " > /dev/null",
        "md5sum " + data + " > /dev/null 2>" + f,
        "md5sum " + data + " >" + f,
        "md5sum " + data + " > /dev/null; touch " + f,
        "md5sum " + data + " && touch " + f,
        "md5sum " + data + " | tee " + f,
        "md5sum $(touch " + f + ")",
        "md5sum `touch " + f + "` > /dev/null",
        "md5sum " + data + "\ntouch " + f,
        "md5sum " + data + " > /dev/null\ttouch " + f,
        "md5sum '" + data + "' > /dev/null",
        // A NUL inside a word: it would be checked and run as a shorter one.
        "md5sum " + data + std::string(1, '\0') + "x",
        "touch " + f,
        "ping -c 1 127.0.0.1 >" + f,
        "ping -c 1 127.0.0.1 > /dev/null; touch " + f,
        "ping -c 1 127.0.0.1 > /dev/null & touch " + f,
        // Not a loopback address: without KORVID_IFACE no ping leaves the machine.
        "ping -c 1 0.0.0.0 > /dev/null",
        "ping -c 1 127.example.net", // a name is looked up: it could lead anywhere
        "md5sum /dev/zero",          // never ends
        "md5sum " + data + " /dev/stdin",
        "ping -f -c 1 127.0.0.1",
        // Neither a count nor a deadline: it would never end.
        "ping -W 1 127.0.0.1",
        "dmesg | grep sgx",
    };
    for (const std::string& cmd : refused) {
        EXPECT_EQ(host_run_station_command(cmd), 127) << cmd;
        EXPECT_NE(access(f.c_str(), F_OK), 0) << cmd;
        unlink(f.c_str());
    }
    const std::string log = ptest::read_file(host_map_path("/host") + "/commands.log");
    EXPECT_NE(log.find("touch " + f + "\n"), std::string::npos) << "refused lines are recorded";
}

TEST(HostCommands, TheRecordOfRefusedCommandsStaysBounded) {
    const std::string log = host_map_path("/host") + "/commands.log";
    auto size = [](const std::string& p) {
        struct stat sb;
        return stat(p.c_str(), &sb) == 0 ? static_cast<long>(sb.st_size) : -1L;
    };
    // About three caps' worth of refused commands, and one that is huge.
    const std::string filler(300, 'x');
    const long lines = 3 * HOST_COMMAND_LOG_CAP / 300;
    for (long i = 0; i < lines; ++i)
        ASSERT_EQ(host_run_station_command("touch " + filler + std::to_string(i)), 127);
    ASSERT_EQ(host_run_station_command("touch " + std::string(100000, 'y') + " last"), 127);
    const long line_max = static_cast<long>(HOST_COMMAND_LOG_LINE) + 32;
    EXPECT_LE(size(log), HOST_COMMAND_LOG_CAP + line_max);
    EXPECT_GT(size(log + ".1"), 0);
    EXPECT_LE(size(log + ".1"), HOST_COMMAND_LOG_CAP + line_max);
    // The newest commands are in the record, the huge one cut short.
    const std::string text = ptest::read_file(log);
    EXPECT_NE(text.find(filler + std::to_string(lines - 1) + "\n"), std::string::npos);
    EXPECT_NE(text.find("touch yyy"), std::string::npos);
    EXPECT_EQ(text.find(" last"), std::string::npos);
}

// md5sum -c reads the files its lists name, so a list passes only when each
// of its lines names a regular file, as the command's own words must; the
// forms md5sum would read in other ways (an escaped name, the tagged form,
// "-" for standard input) are refused with it.
TEST(HostStationCommand, AChecksumListNamesOnlyRegularFiles) {
    unsetenv("KORVID_ALLOW_SHELL");
    const std::string dir = ptest::root() + "/station-lists";
    ASSERT_TRUE(host_make_dirs(dir));
    const std::string data = dir + "/data.bin", fifo = dir + "/fifo";
    std::ofstream(data) << "chart";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string sum = "b50951613bcd649dc2f9fe580866fe38";
    const std::pair<std::string, int> lists[] = {
        {sum + "  " + data + "\n", 0},
        {sum + " *" + data + "\n\n", 0},
        {sum + "  /dev/zero\n", 127},
        {sum + "  " + data + "\n" + sum + "  /dev/zero\n", 127},
        {sum + "  " + fifo + "\n", 127},
        {sum + "  " + dir + "\n", 127},
        {sum + "  -\n", 127},
        {"\\" + sum + "  " + data + "\n", 127},
        {"MD5 (" + data + ") = " + sum + "\n", 127},
        {sum + "\t" + data + "\n", 127},
    };
    const std::string list = dir + "/list.md5";
    for (const auto& [text, status] : lists) {
        std::ofstream(list, std::ios::trunc) << text;
        EXPECT_EQ(host_run_station_command("md5sum -c " + list + " > /dev/null"), status) << text;
    }
}

// A command still running at its time limit is killed with what it started,
// through the shell switch as well as without it.
TEST(HostStationCommand, ACommandIsKilledAtItsTimeLimit) {
    using Clock = std::chrono::steady_clock;
    unsetenv("KORVID_IFACE");
    unsetenv("KORVID_ALLOW_SHELL");
    auto start = Clock::now();
    EXPECT_EQ(host_run_station_command("ping -c 30 127.0.0.1 > /dev/null", 1), 124);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
    setenv("KORVID_ALLOW_SHELL", "1", 1);
    EXPECT_EQ(host_run_station_command("exit 3", 10), 3);
    start = Clock::now();
    EXPECT_EQ(host_run_station_command("sleep 100 & sleep 100", 1), 124);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
    unsetenv("KORVID_ALLOW_SHELL");
}

TEST(HostKeypad, IsAFifoOfInputEvents) {
    int w = host_keypad_writer();
    ASSERT_GE(w, 0);
    struct stat sb;
    ASSERT_EQ(stat(host_map_path("/dev/input/event0").c_str(), &sb), 0);
    EXPECT_TRUE(S_ISFIFO(sb.st_mode));
}

} // namespace
