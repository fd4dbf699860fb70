// radarsensor: the Ethernet radar sensor of a boat, emulated for a unit in a
// test network. It binds UDP 10001 on every address of its namespace, takes
// the unit's command frames (broadcast or addressed), answers the sender at
// its port 10001 as the sensor does, counts its warm-up down after the first
// frame it hears, and while transmitting streams image packets of a scene at
// 24 turns a minute: 1024 sweeps a turn, 4 a packet, 512 four-bit samples a
// sweep, the operating range at sample 240.
//
//   radarsensor [--scene FILE] [--log FILE] [--silent-file FILE] [--model N]
//               [--warmup SECONDS] [--rpm N] [--port N] [--tune SECONDS|never]
//
// --log gets a line per frame received, "SECONDS rx HEX HEX ...", and one
// per reply sent, "SECONDS tx ..." (image packets are counted, not logged).
// While the --silent-file exists the sensor sends nothing at all. An auto
// tune ends after --tune seconds (3), or with "never" never, as a sensor
// whose tuning fails.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<unsigned char>;

constexpr int kSweeps = 1024;
constexpr int kSamples = 512;
constexpr int kPerPacket = 4;
constexpr int kRangeSample = 240; // the operating range lies at this sample
constexpr double kAutoTuneSeconds = 3.0;

struct Target {
    double range, bearing, extent;
    int echo;
};

struct Options {
    std::string scene, log, silentFile;
    int model = 10;
    int warmup = 3;
    double rpm = 24;
    int port = 10001;
    double tuneSeconds = kAutoTuneSeconds; // below 0: a tune never ends
};

struct Sensor {
    Options opt;
    int fd = -1;
    std::FILE* log = nullptr;
    Clock::time_point start = Clock::now();
    std::vector<Target> targets;
    // The picture of one turn, sample values 0 to 15.
    std::vector<std::array<unsigned char, kSamples>> polar =
        std::vector<std::array<unsigned char, kSamples>>(kSweeps);
    bool polarStale = true;

    sockaddr_in peer{};
    bool heard = false;
    int warmupLeft = -1; // -1 before the first frame, 0 when done
    Clock::time_point nextWarmup;
    bool transmitting = false;
    Clock::time_point nextPacket;
    int position = 0;
    long packets = 0;
    bool tuning = false;
    Clock::time_point tuneDone;

    unsigned rangeMetres = 1852;
    unsigned gain = 200;
    unsigned stc = 0, ftc = 0, ir = 0, triggerDelay = 0, heading = 0, park = 0;
};

double seconds(const Sensor& s) {
    return std::chrono::duration<double>(Clock::now() - s.start).count();
}

void log_frame(Sensor& s, const char* dir, const unsigned char* p, size_t n) {
    if (!s.log) return;
    std::fprintf(s.log, "%.3f %s", seconds(s), dir);
    for (size_t i = 0; i < n; ++i)
        std::fprintf(s.log, " %02X", p[i]);
    std::fprintf(s.log, "\n");
    std::fflush(s.log);
}

bool silent(const Sensor& s) {
    struct stat st;
    return !s.opt.silentFile.empty() && stat(s.opt.silentFile.c_str(), &st) == 0;
}

void send_to_peer(Sensor& s, const Bytes& b, bool logIt = true) {
    if (!s.heard || silent(s)) return;
    if (logIt) log_frame(s, "tx", b.data(), b.size());
    sendto(s.fd, b.data(), b.size(), 0, reinterpret_cast<const sockaddr*>(&s.peer), sizeof s.peer);
}

void reply(Sensor& s, std::initializer_list<unsigned char> body) {
    Bytes b = {'#'};
    b.insert(b.end(), body);
    b.push_back(0x0D);
    send_to_peer(s, b);
}

bool load_scene(Sensor& s) {
    std::ifstream in(s.opt.scene);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        Target t;
        if (f >> t.range >> t.bearing >> t.extent >> t.echo) s.targets.push_back(t);
    }
    return true;
}

// The picture at the current range and gain: a sweep's samples from the
// targets that cover the sweep's middle bearing and the sample's middle range.
void build_polar(Sensor& s) {
    for (auto& row : s.polar)
        row.fill(0);
    const double metresPerSample = static_cast<double>(s.rangeMetres) / kRangeSample;
    for (const Target& t : s.targets) {
        unsigned v = (t.echo * s.gain + 100) / 200;
        if (v > 15) v = 15;
        if (v == 0) continue;
        const double half = std::atan2(t.extent / 2, t.range) * 180 / M_PI;
        int sMin = static_cast<int>(std::floor((t.range - t.extent / 2) / metresPerSample));
        int sMax = static_cast<int>(std::floor((t.range + t.extent / 2) / metresPerSample));
        if (sMin < 0) sMin = 0;
        for (int sweep = 0; sweep < kSweeps; ++sweep) {
            const double b = (sweep + 0.5) * 360.0 / kSweeps;
            double d = std::fabs(b - t.bearing);
            if (d > 180) d = 360 - d;
            if (d > half) continue;
            for (int i = sMin; i <= sMax && i < kSamples; ++i)
                s.polar[sweep][i] = static_cast<unsigned char>(v);
        }
    }
    s.polarStale = false;
}

Bytes image_packet(Sensor& s) {
    if (s.polarStale) build_polar(s);
    Bytes p(44 + kPerPacket * kSamples / 2, 0);
    p[0] = '{';
    p[37] = kPerPacket;
    p[38] = kSamples & 0xFF;
    p[39] = kSamples >> 8;
    p[40] = kSweeps & 0xFF;
    p[41] = kSweeps >> 8;
    p[42] = s.position & 0xFF;
    p[43] = s.position >> 8;
    for (int k = 0; k < kPerPacket; ++k) {
        const auto& row = s.polar[(s.position + k) % kSweeps];
        unsigned char* out = p.data() + 44 + k * kSamples / 2;
        for (int i = 0; i < kSamples / 2; ++i)
            out[i] = static_cast<unsigned char>(row[2 * i] << 4 | row[2 * i + 1]);
    }
    s.position = (s.position + kPerPacket) % kSweeps;
    return p;
}

void status_reply(Sensor& s) {
    Bytes b(67, 0);
    b[0] = '#';
    b[1] = 0x9A;
    b[2] = static_cast<unsigned char>((s.warmupLeft == 0 ? 0x01 : 0) | (s.transmitting ? 0x02 : 0));
    b[6] = static_cast<unsigned char>(s.triggerDelay);
    b[7] = static_cast<unsigned char>(s.heading >> 8);
    b[8] = static_cast<unsigned char>(s.heading);
    b[19] = b[20] = static_cast<unsigned char>(s.gain);
    b[22] = b[23] = static_cast<unsigned char>(s.ftc);
    b[25] = b[26] = static_cast<unsigned char>(s.stc);
    b[27] = static_cast<unsigned char>(s.ir);
    b[65] = static_cast<unsigned char>(s.park >> 8);
    b[66] = static_cast<unsigned char>(s.park);
    send_to_peer(s, b);
}

// The sensor's own address as the peer sees it.
std::array<unsigned char, 4> own_address(const Sensor& s) {
    std::array<unsigned char, 4> a{};
    int probe = socket(AF_INET, SOCK_DGRAM, 0);
    if (probe < 0) return a;
    if (connect(probe, reinterpret_cast<const sockaddr*>(&s.peer), sizeof s.peer) == 0) {
        sockaddr_in local{};
        socklen_t len = sizeof local;
        if (getsockname(probe, reinterpret_cast<sockaddr*>(&local), &len) == 0)
            std::memcpy(a.data(), &local.sin_addr.s_addr, 4);
    }
    close(probe);
    return a;
}

unsigned u16(const unsigned char* p) {
    return static_cast<unsigned>(p[0]) << 8 | p[1];
}

void handle_frame(Sensor& s, const unsigned char* p, size_t n, const sockaddr_in& from) {
    log_frame(s, "rx", p, n);
    if (n < 3 || p[n - 1] != 0x0D) return;
    s.peer = from;
    s.peer.sin_port = htons(static_cast<uint16_t>(s.opt.port));
    s.heard = true;
    if (s.warmupLeft < 0) {
        s.warmupLeft = s.opt.warmup;
        s.nextWarmup = Clock::now();
    }
    const unsigned char lead = p[0], code = p[1];
    if (lead == '#') return; // the unit's acknowledgements need no answer
    if (code >= 0x20 && code <= 0x23 && n == 5) {
        s.rangeMetres = (code - 0x20u) << 16 | u16(p + 2);
        s.polarStale = true;
        return;
    }
    switch (code) {
    case 0x9A:
        status_reply(s);
        break;
    case 0xAB:
        // While the sensor transmits, its image packets show it is there.
        if (!s.transmitting && s.warmupLeft == 0) reply(s, {0xAB, 0x11});
        break;
    case 0xA9: {
        const auto a = own_address(s);
        reply(s, {0xA9, a[0], a[1], a[2], a[3]});
        break;
    }
    case 0xFD:
        reply(s, {0xFD, 255, 255, 255, 0});
        break;
    case 0xA7:
        reply(s, {0xA7, 0x02, 0x52, 0x44, 0x00, 0x00, 0x01});
        break;
    case 'r':
        reply(s, {'r', static_cast<unsigned char>(s.opt.model)});
        break;
    case 'N':
        reply(s, {'N', '0', '0', '4', '2', '7', '1'});
        break;
    case 't':
        if (p[2] == 0x11 && s.warmupLeft == 0) {
            if (!s.transmitting) s.nextPacket = Clock::now();
            s.transmitting = true;
        } else {
            s.transmitting = false;
        }
        reply(s, {'t', static_cast<unsigned char>(s.transmitting ? 0x11 : 0x00)});
        break;
    case 0x9C:
        if (n >= 7) reply(s, {0x9C, p[2], p[3], p[4], p[5]});
        break;
    case 'M':
        s.tuning = true;
        s.tuneDone = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(s.opt.tuneSeconds));
        break;
    case 'A':
        if (p[2] == 0x22) reply(s, {'A', 0x22});
        break;
    case 'G':
        s.gain = p[2];
        s.polarStale = true;
        break;
    case 'S':
        s.stc = p[2];
        break;
    case 'F':
        s.ftc = p[2];
        break;
    case 'I':
        s.ir = p[2];
        break;
    case 'D':
        s.triggerDelay = p[2];
        break;
    case '0':
        if (n >= 5) s.heading = u16(p + 2);
        break;
    case 0xAA:
        if (n >= 5) s.park = u16(p + 2);
        break;
    default:
        break;
    }
}

void tick(Sensor& s) {
    const auto now = Clock::now();
    if (s.warmupLeft > 0 && now >= s.nextWarmup) {
        Bytes b = {'$', 'a', static_cast<unsigned char>(s.warmupLeft), 0x0D};
        send_to_peer(s, b);
        --s.warmupLeft;
        s.nextWarmup = now + std::chrono::seconds(1);
        if (s.warmupLeft == 0) {
            Bytes done = {'$', 'a', 0x11, 0x0D};
            send_to_peer(s, done);
        }
    }
    if (s.tuning && s.opt.tuneSeconds >= 0 && now >= s.tuneDone) {
        s.tuning = false;
        send_to_peer(s, Bytes{'$', 'A', '3', 0x0D});
    }
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(60.0 / s.opt.rpm / (kSweeps / kPerPacket)));
    // A late sensor catches up by a few packets, never by a burst of a turn.
    int burst = 0;
    while (s.transmitting && now >= s.nextPacket && burst++ < 8) {
        const Bytes p = image_packet(s);
        send_to_peer(s, p, false);
        ++s.packets;
        s.nextPacket += period;
    }
    if (s.transmitting && now > s.nextPacket + period * 8) s.nextPacket = now;
}

int usage() {
    std::fprintf(stderr, "usage: radarsensor [--scene FILE] [--log FILE] [--silent-file FILE] "
                         "[--model N] [--warmup SECONDS] [--rpm N] [--port N] "
                         "[--tune SECONDS|never]\n");
    return 64;
}

} // namespace

int main(int argc, char** argv) {
    Sensor s;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return usage();
        const std::string v = argv[++i];
        if (a == "--scene")
            s.opt.scene = v;
        else if (a == "--log")
            s.opt.log = v;
        else if (a == "--silent-file")
            s.opt.silentFile = v;
        else if (a == "--model")
            s.opt.model = std::atoi(v.c_str());
        else if (a == "--warmup")
            s.opt.warmup = std::atoi(v.c_str());
        else if (a == "--rpm")
            s.opt.rpm = std::atof(v.c_str());
        else if (a == "--port")
            s.opt.port = std::atoi(v.c_str());
        else if (a == "--tune")
            s.opt.tuneSeconds = v == "never" ? -1.0 : std::atof(v.c_str());
        else
            return usage();
    }
    if (s.opt.rpm <= 0 || s.opt.warmup < 0 || s.opt.warmup > 0x10) return usage();
    if (!s.opt.scene.empty() && !load_scene(s)) {
        std::fprintf(stderr, "radarsensor: cannot read %s\n", s.opt.scene.c_str());
        return 66;
    }
    if (!s.opt.log.empty()) s.log = std::fopen(s.opt.log.c_str(), "a");
    s.fd = socket(AF_INET, SOCK_DGRAM, 0);
    int one = 1;
    setsockopt(s.fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    setsockopt(s.fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(s.opt.port));
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(s.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        std::perror("radarsensor: bind");
        return 69;
    }
    std::fprintf(stderr, "radarsensor: listening on UDP %d\n", s.opt.port);
    unsigned char buf[2048];
    for (;;) {
        pollfd pfd = {s.fd, POLLIN, 0};
        poll(&pfd, 1, 2);
        if (pfd.revents & POLLIN) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n =
                recvfrom(s.fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n > 0) handle_frame(s, buf, static_cast<size_t>(n), from);
        }
        tick(s);
    }
}
