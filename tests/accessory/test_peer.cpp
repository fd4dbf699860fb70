// The link, helpers and download (tools/acclink) against emulated bus
// units served through pymodbus's ASCII framer (tools/accsim), on a socat
// pseudo-terminal pair: the independent peer decodes the link's frames and
// the link parses the peer's.
#include "support/child.h"
#include "support/command.h"
#include "support/need.h"
#include "support/paths.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Debian's interpreter, which has Debian's pymodbus.
constexpr const char* kPython = "/usr/bin/python3";

class Process {
  public:
    explicit Process(const std::vector<std::string>& argv) {
        std::vector<char*> a;
        for (const std::string& s : argv)
            a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        pid_ = support::fork_tied();
        if (pid_ == 0) {
            execv(a[0], a.data());
            _exit(127);
        }
    }
    ~Process() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    bool running() const { return pid_ > 0; }

  private:
    pid_t pid_ = -1;
};

std::string slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> lines_with(const std::string& text, const std::string& part) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(part) != std::string::npos) out.push_back(line);
    return out;
}

// A socat pair with accsim on one end serving units 1 ("BAROMETER") and 7.
class AccessoryPeer : public ::testing::Test {
  protected:
    std::string dir, a, b, log, control;
    std::unique_ptr<Process> socat, sim;

    void SetUp() override {
        KORVID_NEED(support::have_program("socat"), "socat");
        KORVID_NEED(
            support::run_command(std::string(kPython) + " -c 'import pymodbus' 2>/dev/null") == 0,
            "python3-pymodbus");
        char tmpl[] = "/tmp/korvid-accessory-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        a = dir + "/a";
        b = dir + "/b";
        log = dir + "/sim.log";
        control = dir + "/control";
        socat = std::make_unique<Process>(std::vector<std::string>{
            "/usr/bin/socat", "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b});
        ASSERT_TRUE(support::eventually(
            [&] { return std::filesystem::exists(a) && std::filesystem::exists(b); }));
        sim = std::make_unique<Process>(std::vector<std::string>{
            kPython, KORVID_ACCSIM, b, "--unit", "1,BAROMETER,7,2,310", "--unit", "7",
            "--big-endian", "7", "--log", log, "--control", control, "--image-dir", dir});
        ASSERT_TRUE(
            support::eventually([&] { return slurp(log).find("ready") != std::string::npos; }));
    }
    void TearDown() override {
        sim.reset();
        socat.reset();
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }

    // A Python peer on a loaded machine may answer later than a unit's 40
    // ms: exchanges that should succeed are given a second of silence.
    support::CommandResult acclink(const std::string& args, bool patient = true) {
        const std::string out = dir + "/acclink.out";
        const std::string silence = patient ? " --silence 1000 " : " ";
        support::CommandResult r =
            support::run_killed_after(std::string(KORVID_ACCLINK) + silence + a + " " + args, out);
        r.out = slurp(out);
        return r;
    }
    void mode(int unit, const char* m) {
        std::ofstream(control) << "mode " << unit << " " << m << "\n";
        const std::string want = "mode unit " + std::to_string(unit) + " " + m;
        ASSERT_TRUE(
            support::eventually([&] { return slurp(log).find(want) != std::string::npos; }));
    }
};

TEST_F(AccessoryPeer, RequestsDecodeInTheFramerAndRepliesParseInTheLink) {
    auto r = acclink("read 1 0 14");
    EXPECT_EQ(r.status, 0);
    // Type, versions and "BAROMETER" in registers 8 to 13.
    EXPECT_EQ(r.out, "ok 7 2 310 0 0 0 0 0 16961 21071 19781 21573 20992 0\n");
    const auto requests = lines_with(slurp(log), "request unit 1 fc 3 reg 0 count 14");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("frame :01030000000EEE"), std::string::npos) << requests[0];
}

TEST_F(AccessoryPeer, ReadsAndWritesRoundTrip) {
    for (int count : {1, 2, 60, 125}) {
        auto r = acclink("read 7 0 " + std::to_string(count));
        EXPECT_EQ(r.status, 0) << count;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), ' '), count) << r.out;
    }
    auto w = acclink("write 7 20 1 65535 4660 0");
    EXPECT_EQ(w.status, 0);
    EXPECT_EQ(w.out, "ok\n");
    auto r = acclink("read 7 19 6");
    EXPECT_EQ(r.out, "ok 0 1 65535 4660 0 0\n");
    EXPECT_EQ(lines_with(slurp(log), "request unit 7 fc 16 reg 20 count 4").size(), 1u);
}

TEST_F(AccessoryPeer, FaultyRepliesEndAsTheirErrors) {
    struct Case {
        const char* mode;
        const char* out;
    } cases[] = {
        {"exception", "exception 4\n"},          {"bad-lrc", "error ERROR_LRC\n"},
        {"zero-count", "error ERROR_TIMEOUT\n"}, {"other-id", "error ERROR_TIMEOUT\n"},
        {"other-first", "ok 7 2 310\n"},         {"silent", "error ERROR_TIMEOUT\n"},
        {"garbage", "error ERROR_TIMEOUT\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        mode(1, c.mode);
        // A line that never completes a frame is timed as the unit times it.
        auto r = acclink("read 1 0 3", std::string(c.mode) != "garbage");
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, std::string(c.out).rfind("ok", 0) == 0 ? 0 : 1);
    }
}

std::string image_file(const std::string& dir, size_t size) {
    std::mt19937 rng(66);
    std::string bytes(size, 0);
    for (char& c : bytes)
        c = static_cast<char>(rng());
    const std::string path = dir + "/image.bin";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// The sequence register of a logged block frame.
unsigned sequence_of(const std::string& line) {
    const size_t at = line.find("frame :");
    return static_cast<unsigned>(std::stoul(line.substr(at + 7 + 14, 4), nullptr, 16));
}

TEST_F(AccessoryPeer, ALittleEndianImageIsReassembledByTheUnit) {
    const std::string img = image_file(dir, 19708);
    auto r = acclink("download 1 " + img);
    EXPECT_EQ(r.out, "download success\n");
    EXPECT_EQ(r.status, 0);
    const std::string text = slurp(log);
    EXPECT_EQ(lines_with(text, "download unit 1 ok 19708").size(), 1u)
        << text.substr(text.size() - 500);
    EXPECT_EQ(slurp(dir + "/unit1.img"), slurp(img));
    const auto blocks = lines_with(text, "request unit 1 fc 16 reg 16");
    ASSERT_EQ(blocks.size(), 308u);
    EXPECT_EQ(sequence_of(blocks.front()), 0u);
    EXPECT_NE(blocks.front().find("count 33"), std::string::npos);
    EXPECT_EQ(sequence_of(blocks[306]), 306u);
    EXPECT_EQ(sequence_of(blocks.back()), 0x8133u);
}

TEST_F(AccessoryPeer, ABigEndianUnitGetsTheImageInOrder) {
    const std::string img = image_file(dir, 200);
    auto r = acclink("download 7 " + img + " --big-endian");
    EXPECT_EQ(r.out, "download success\n");
    EXPECT_EQ(slurp(dir + "/unit7.img"), slurp(img));
}

TEST_F(AccessoryPeer, AUnitRefusingProgramModeFailsAfterThreeTries) {
    mode(1, "program-exception");
    auto r = acclink("download 1 " + image_file(dir, 19708));
    EXPECT_EQ(r.out, "download fail\n");
    EXPECT_EQ(r.status, 1);
    const auto tries = lines_with(slurp(log), "request unit 1 fc 16 reg 5 count 1");
    ASSERT_EQ(tries.size(), 3u);
    double last = -1;
    for (const std::string& t : tries) {
        const double at = std::stod(t);
        if (last >= 0) {
            EXPECT_GE(at - last, 0.245) << "a resend waits 250 ms";
        }
        last = at;
    }
    EXPECT_TRUE(lines_with(slurp(log), "reg 16").empty());
}

} // namespace
