// The sonar coprocessor behind "/dev/sonar0".
//
// A write of a 187-byte command frame executes its sequences, and the device
// keeps executing the last command while it is read; each executed
// sequence leaves one ping frame for the following reads: a 4-byte head,
// the echoed 31-byte sequence, the noise and receive samples of three
// channels interleaved byte by byte, and three little-endian converter
// words (external temperature, transducer temperature, supply voltage).
// The samples come from a small scene: a bottom following a depth profile,
// a few fish, surface clutter and noise, with a two-way attenuation that
// grows with the frequency. A seed makes every run the same.
//
// KORVID_SONAR_PINGS=N lets the coprocessor answer N pings from the start
// and then nothing more: every ping of a run is the same as in any other
// run, but how many pings a unit has drawn when a test looks depends on the
// machine; a unit whose pings end at a fixed count holds one picture, the
// same in every run. Such a unit's pings are stamped by the coprocessor's
// own ping clock (host_sonar_ping_time_ms), which moves on by a fixed step
// for each ping answered (about the time one takes), so that what the unit
// derives from the pings' times (the depth's smoothing and publication, the
// bottom tracker, the automatic range's hold) is the same in every run too.
// Such a unit is also answered by what it has consumed: a command the unit
// moves on from loses its unread answers, an answer is made only when the
// unit reads, and the unit can start a ping only once it has processed the
// one before (its pool of ping descriptors is kept empty meanwhile). Which
// answers the unit draws, and what it knew when it asked for each, then does
// not depend on how busy the machine is, nor on how long an answer takes:
// a held unit is answered after the command line's pause alone, as fast as
// it takes its pings, its time going by the ping clock.
#include "host/devices/host_emul.h"

#include "core/runtime/byte_cursor.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "platform/services/h_coproc.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr U32 kMaxNoise = 50;
constexpr U32 kMaxSamples = 55000;
constexpr double kSamplePeriod = 26e-6;  // seconds per sample
constexpr double kSpeedOfSound = 1463.0; // m/s, the unit's default

enum class Scene { Default, Flat, Shelf };

struct Fish {
    double depth; // metres at ping 0
    double drift; // metres per ping
    int size;     // echo strength
};

constexpr U64 kPingClockStartUs = 1000000;
// What the ping clock moves on by per ping: a fixed step, not the ping's
// own answer time, which follows the range the unit listens to and so the
// moment (depending on how busy the unit is) at which it changed range.
constexpr U64 kPingClockStepUs = 32000;

// The external temperature sensor's reading: nothing changes it.
constexpr int kExternalTempRaw = 560;

struct State {
    std::mutex lock;
    bool transducer = true;
    double volts = 12.5;
    // The transducer's temperature reading follows the water temperature a
    // test sets; the external sensor's is fixed (kExternalTempRaw).
    int transducer_temp_raw = 540;
    double flat_depth = 10.0;
    Scene scene = Scene::Default;
    std::mt19937 rng{1};
    U32 pings = 0;
    // Pings answered, and how many the unit may have (KORVID_SONAR_PINGS).
    U64 answered = 0;
    U64 answer_limit = UINT64_MAX;
    // The ping clock: the answer times of the pings answered, in
    // microseconds, from a start a little after the clock's zero (a stamp of
    // 0 stands for none in places).
    U64 ping_clock_us = kPingClockStartUs;
    // The unit's free ping descriptors, taken out of its pool while it is
    // held (see keep_pool_empty), and when a held ping was last read.
    std::vector<void*> borrowed;
    std::chrono::steady_clock::time_point last_held_read;
    bool watching = false;
    std::deque<std::vector<U8>> frames;
    std::vector<U8> command; // the last command frame, which the coprocessor repeats
};

State& st() {
    // Never destroyed: the thread that watches a held unit's pool may still
    // be running when the process ends.
    static State& s = *new State;
    static const bool configured = [] {
        // KORVID_TRANSDUCER=off starts the unit with no transducer connected.
        const char* t = getenv("KORVID_TRANSDUCER");
        s.transducer = !(t && strcmp(t, "off") == 0);
        const char* n = getenv("KORVID_SONAR_PINGS");
        char* end = nullptr;
        const unsigned long long limit = n ? strtoull(n, &end, 10) : 0;
        if (n && end != n && *end == 0) {
            s.answer_limit = limit;
        } else if (n) {
            log_me("host: KORVID_SONAR_PINGS=%s is no count of pings; the sonar answers on", n);
        }
        return true;
    }();
    (void)configured;
    return s;
}

// Depth of the bottom under the boat at ping n.
double bottom_depth(const State& s, U32 n) {
    switch (s.scene) {
    case Scene::Flat:
        return s.flat_depth;
    case Scene::Shelf:
        return (n / 200) % 2 ? 25.0 : 8.0;
    case Scene::Default:
    default:
        return 12.0 + 4.0 * std::sin(n * 2.0 * M_PI / 600.0) +
               1.5 * std::sin(n * 2.0 * M_PI / 97.0);
    }
}

// Converter word: the 10-bit reading as the converter gives it.
U16 adc_word(int raw) {
    return static_cast<U16>(std::clamp(raw, 0, 1023));
}

// A water temperature to the transducer sensor's converter reading: an NTC
// thermistor (10 kOhm at 25 degrees, B 3850 K) over a 10 kOhm resistor,
// which reads half scale at 25 degrees and falls as the water warms.
int thermistor_raw(double celsius) {
    const double r = std::exp(3850.0 * (1.0 / (celsius + 273.15) - 1.0 / 298.15));
    return static_cast<int>(std::lround(1024.0 * r / (1.0 + r)));
}

// Supply voltage to the converter reading the unit turns back into volts
// (hundredths = (420 x raw + 4398) / 100).
int supply_raw(double volts) {
    return static_cast<int>(std::lround((volts * 10000.0 - 4398.0) / 420.0));
}

// What the emulation uses of a sequence record.
struct Sequence {
    U16 khz[TX_PULSES]; // u16TxFreq of each pulse
    U8 mode[TX_PULSES]; // eTxMode of each pulse
    U16 samples;        // u16Samples
    U16 noise;          // u16NoiseSamples
};

Sequence read_sequence(const U8* seq) {
    ByteReader r(seq, TX_SEQUENCE_SIZE);
    Sequence q{};
    for (U32 p = 0; p < TX_PULSES; ++p) {
        q.khz[p] = r.u16le();
        r.u8(); // u8TxCycles
        q.mode[p] = r.u8();
        r.skip(2); // u8TxOutput, bDutyCycle
    }
    r.skip(5); // powers, levels, ping rate
    q.samples = r.u16le();
    q.noise = r.u16le();
    return q;
}

std::vector<U8> build_frame(State& s, const U8* seq, U8 index) {
    const Sequence q = read_sequence(seq);
    U32 noise = std::min<U32>(q.noise, kMaxNoise);
    U32 samples = std::min<U32>(q.samples, kMaxSamples);
    std::vector<U8> f(COPROC_FRAME_HEAD_SIZE + TX_SEQUENCE_SIZE + 3 * (noise + samples) +
                      COPROC_READINGS_SIZE);
    f[0] = 0xA5;
    f[1] = 0x5A;
    f[2] = index;
    f[3] = static_cast<U8>(s.pings);
    memcpy(&f[COPROC_FRAME_HEAD_SIZE], seq, TX_SEQUENCE_SIZE);
    // The echo tells the counts the frame really carries, which are less
    // than the command asked for when it asked for more than the limits.
    ByteWriter counts(&f[COPROC_FRAME_HEAD_SIZE + TX_SEQUENCE_SAMPLES_OFFSET], 4);
    counts.u16le(static_cast<U16>(samples));
    counts.u16le(static_cast<U16>(noise));

    // The frequency each receive channel listens to: the pulses that
    // transmit, in order; a silent sequence hears noise only.
    double freq[3] = {0, 0, 0};
    int active = 0;
    double act[TX_PULSES];
    for (U32 p = 0; p < TX_PULSES; ++p)
        if (q.mode[p] != TXMODE_NONE && q.khz[p] > 0) act[active++] = q.khz[p];
    if (s.transducer)
        for (int c = 0; c < 3 && active > 0; ++c)
            freq[c] = act[c % active];

    const double depth = bottom_depth(s, s.pings);
    static const Fish fish[] = {{4.0, 0.01, 45}, {6.5, -0.004, 60}, {8.5, 0.002, 30}};
    std::uniform_int_distribution<int> noise_dist(2, 14);
    U8* data = &f[35];
    for (int c = 0; c < 3; ++c) {
        for (U32 k = 0; k < noise; ++k)
            data[3 * k + c] = static_cast<U8>(noise_dist(s.rng));
        for (U32 k = 0; k < samples; ++k) {
            double a = noise_dist(s.rng);
            if (freq[c] > 0) {
                double r = k * kSamplePeriod * kSpeedOfSound / 2.0; // range of sample k
                double alpha = 0.0003 * freq[c];                    // dB per metre
                double loss = std::pow(10.0, -alpha * 2.0 * r / 20.0);
                if (r < 1.0) a += 200.0 * (1.0 - r); // ring-down and surface clutter
                for (const Fish& fi : fish) {
                    double fd = std::fmod(fi.depth + fi.drift * s.pings + 100.0, 10.0) + 1.5;
                    if (fd < depth - 0.5 && std::fabs(r - fd) < 0.08) a += fi.size * loss;
                }
                // A sharp front, then a tail that rings on for a metre or
                // so, as long as a real bottom's echo lasts.
                if (r >= depth)
                    a += 250.0 * loss *
                         std::max(std::exp(-(r - depth) / 0.6), 0.9 * std::exp(-(r - depth) / 3.0));
            }
            data[3 * (noise + k) + c] = static_cast<U8>(std::clamp(a, 0.0, 255.0));
        }
    }
    ByteWriter adc(&f[f.size() - COPROC_READINGS_SIZE], COPROC_READINGS_SIZE);
    adc.u16le(adc_word(kExternalTempRaw)); // external temperature
    // With no transducer its temperature input is open and reads full scale.
    adc.u16le(adc_word(s.transducer ? s.transducer_temp_raw : 1023)); // transducer temperature
    adc.u16le(adc_word(supply_raw(s.volts)));
    return f;
}

// One round of the command's sequences, each leaving a frame to read.
void execute(State& s) {
    const U8* cmd = s.command.data();
    int n = std::min<int>(cmd[COPROC_SEQUENCE_COUNT_OFFSET], MULTI_TX_SEQUENCES);
    for (int i = 0; i < n; ++i) {
        // A queue that nobody reads must not grow without end.
        if (s.frames.size() >= 12) s.frames.pop_front();
        s.frames.push_back(build_frame(s, cmd + TX_SEQUENCE_SIZE * i, static_cast<U8>(i)));
    }
    ++s.pings;
}

// Samples of the transducer check at start.
constexpr U32 kCheckSamples = 32;

// A frame that listens longer than the transducer check: a ping. The check,
// which the coprocessor repeats for the start-up's null pings (as long as
// its screens are shown), does not count towards KORVID_SONAR_PINGS.
bool listens(const std::vector<U8>& f) {
    constexpr size_t kSamplesAt = COPROC_FRAME_HEAD_SIZE + TX_SEQUENCE_SAMPLES_OFFSET;
    if (f.size() < kSamplesAt + 2) return false;
    return ByteReader(&f[kSamplesAt], 2).u16le() > kCheckSamples;
}

// A frame comes no sooner than the echoes of its samples have come back;
// the command line's pause can only make it slower.
U64 echo_time_us(const std::vector<U8>& f) {
    return std::max<U64>(std::min<U64>((f.size() / 3) * 26, 150000), opt_sleeper);
}

bool held(const State& s) {
    return s.answer_limit != UINT64_MAX;
}

// The unit's ping task takes a ping's descriptors from their pool before it
// decides how deep to ping (from the depth published so far), and the
// processing task gives each back once it has found and published the depth
// in it. With descriptors to spare, the ping task would decide on the next
// ping while the one before is still being processed, and whether that
// ping's depth counted would follow the machine's load. A held unit's pool
// is kept empty while it is answered: the next ping starts only with the
// descriptors of the one before, once that one has been processed.
void watch_pool(State& s);

void keep_pool_empty(State& s) {
    s.last_held_read = std::chrono::steady_clock::now();
    void* d = nullptr;
    while (L_QUEUE_Inquire(Q_PING) > 0 && L_QUEUE_Get(Q_PING, &d) == 0)
        s.borrowed.push_back(d);
    if (!s.borrowed.empty() && !s.watching) {
        s.watching = true;
        std::thread([&s] { watch_pool(s); }).detach();
    }
}

// Once the unit is no longer answered, it has its whole pool again.
void give_pool_back(State& s) {
    for (void* d : s.borrowed)
        if (L_QUEUE_Put(Q_PING, &d) != 0) log_me("host: a held ping descriptor could not go back");
    s.borrowed.clear();
}

// A held unit's pings follow each other within milliseconds. One that reads
// no answer for this long waits for descriptors the ping before did not
// take (a null ping takes one, a down ping two, a side ping three).
constexpr auto kHeldPingStall = std::chrono::seconds(2);

void watch_pool(State& s) {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        std::lock_guard<std::mutex> lock(s.lock);
        // Nothing held back: the watch ends, and starts again with a hold.
        if (s.borrowed.empty()) {
            s.watching = false;
            return;
        }
        if (std::chrono::steady_clock::now() - s.last_held_read < kHeldPingStall) continue;
        log_me("host: the held sonar gives back the ping descriptors a stalled unit waits for");
        give_pool_back(s);
    }
}

class SonarDevice : public HostDevice {
  public:
    ssize_t write(const void* buf, size_t count) override {
        if (!buf || count != COPROC_MULTI_TX_SIZE) {
            errno = EINVAL;
            return -1;
        }
        const U8* cmd = static_cast<const U8*>(buf);
        State& s = st();
        std::lock_guard<std::mutex> lock(s.lock);
        s.command.assign(cmd, cmd + COPROC_MULTI_TX_SIZE);
        if (held(s)) {
            // Unread answers belong to a command the unit has moved on
            // from; the new command is answered when the unit reads.
            s.frames.clear();
        } else {
            execute(s);
        }
        return static_cast<ssize_t>(count);
    }

    ssize_t read(void* buf, size_t count) override {
        State& s = st();
        std::unique_lock<std::mutex> lock(s.lock);
        // Fallen silent: the unit rests and asks again, as with a
        // coprocessor that does not answer.
        if (s.answered >= s.answer_limit) {
            give_pool_back(s);
            return 0;
        }
        if (!held(s)) {
            give_pool_back(s);
            return read_free(s, lock, buf, count);
        }
        keep_pool_empty(s);
        if (s.frames.empty() && !s.command.empty()) execute(s);
        if (s.frames.empty()) return 0;
        std::vector<U8> f = std::move(s.frames.front());
        s.frames.pop_front();
        if (listens(f)) {
            ++s.answered;
            s.ping_clock_us += kPingClockStepUs;
        }
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::microseconds(opt_sleeper));
        return give(f, buf, count);
    }

  private:
    static ssize_t give(const std::vector<U8>& f, void* buf, size_t count) {
        size_t n = std::min(count, f.size());
        if (buf) memcpy(buf, f.data(), n);
        return static_cast<ssize_t>(n);
    }

    // A coprocessor that answers for ever, paced by the echoes.
    static ssize_t read_free(State& s, std::unique_lock<std::mutex>& lock, void* buf,
                             size_t count) {
        // Like the real coprocessor, it keeps running the last command
        // until it gets another one.
        if (s.frames.empty() && !s.command.empty()) execute(s);
        if (s.frames.empty()) return 0;
        std::vector<U8> f = std::move(s.frames.front());
        s.frames.pop_front();
        // Answering sooner than the echoes would ping hundreds of times a
        // second and move the scene's bottom far faster than any real
        // bottom, and faster than the unit's bottom tracker may follow.
        const U64 us = echo_time_us(f);
        if (listens(f)) ++s.answered;
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::microseconds(us));
        return give(f, buf, count);
    }
};

} // namespace

HostDevice* host_sonar_open() {
    return new SonarDevice();
}

void host_sonar_set_transducer(bool connected) {
    std::lock_guard<std::mutex> lock(st().lock);
    st().transducer = connected;
}

void host_sonar_set_supply_volts(double volts) {
    std::lock_guard<std::mutex> lock(st().lock);
    st().volts = volts;
}

void host_sonar_set_water_temp(double celsius) {
    std::lock_guard<std::mutex> lock(st().lock);
    st().transducer_temp_raw = thermistor_raw(celsius);
}

void host_sonar_set_depth(double metres) {
    std::lock_guard<std::mutex> lock(st().lock);
    st().flat_depth = metres;
    st().scene = Scene::Flat;
}

void host_sonar_set_scene(const std::string& name) {
    std::lock_guard<std::mutex> lock(st().lock);
    st().scene = name == "flat" ? Scene::Flat : name == "shelf" ? Scene::Shelf : Scene::Default;
}

void host_sonar_limit_pings(U64 pings) {
    std::lock_guard<std::mutex> lock(st().lock);
    st().answered = 0;
    st().answer_limit = pings;
}

bool host_sonar_more_pings(U64 pings) {
    std::lock_guard<std::mutex> lock(st().lock);
    State& s = st();
    if (s.answer_limit == UINT64_MAX) return false;
    // A limit already reached counts from the pings answered.
    s.answer_limit = std::max(s.answer_limit, s.answered) + pings;
    return true;
}

bool host_sonar_ping_time_ms(uint32_t* ms) {
    std::lock_guard<std::mutex> lock(st().lock);
    if (st().answer_limit == UINT64_MAX) return false;
    if (ms) *ms = static_cast<uint32_t>(st().ping_clock_us / 1000);
    return true;
}

void host_sonar_reset(unsigned seed) {
    std::lock_guard<std::mutex> lock(st().lock);
    State& s = st();
    s.rng.seed(seed);
    s.pings = 0;
    s.answered = 0;
    s.ping_clock_us = kPingClockStartUs;
    give_pool_back(s);
    s.frames.clear();
    s.command.clear();
    s.transducer = true;
    s.volts = 12.5;
    s.scene = Scene::Default;
}
