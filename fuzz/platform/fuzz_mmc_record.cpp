// Sonar recordings come from memory cards: the fuzzer's bytes become the
// 64-byte header and one beam's index and record files of a recording, and
// the playback is driven through them in a sequence of modes as the ping
// task's playback step drives it, each ping it delivers going on through
// the processing task's chain (gain, depth, fish scan, history).
//
// Input: 8 mode bytes (mode = byte % 16 + 1; bit 4 asks for a seek before
// the read), a beam byte (beam = byte % 5; bit 7 gives the next beam the
// same files too), the 64 header bytes, a big-endian u16 index length, the
// index, and the record file.
#include "core/h_database.h"
#include "core/h_memory.h"
#include "core/l_mbox.h"
#include "core/l_sema.h"
#include "core/l_utils.h"
#include "core/system_state.h"
#include "platform/ping_descriptor.h"
#include "platform/t_mmc_record.h"
#include "sonar/t_n_ping_internal.h"
#include "sonar/t_n_process.h"
#include "sonar/t_n_process_internal.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string g_root; // a temporary KORVID_ROOT
std::string g_dir;  // the recording folder "<tmp>/R00001"

void write_file(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) abort();
    if (size && fwrite(data, 1, size, f) != size) abort();
    fclose(f);
}

std::string beam_file(int beam, const char* ext) {
    char name[16];
    snprintf(name, sizeof name, "/B%03d.%s", beam, ext);
    return g_dir + name;
}

void remove_beam_files() {
    for (int b = 0; b < 5; ++b) {
        unlink(beam_file(b, "IDX").c_str());
        unlink(beam_file(b, "SON").c_str());
    }
}

// Leaves no recording behind in /tmp.
void remove_recording() {
    remove_beam_files();
    unlink((g_dir + ".DAT").c_str());
    rmdir(g_dir.c_str());
    rmdir(g_root.c_str());
}

// The processing task's part: every ping the playback handed on is one the
// chain takes, and goes through it.
void run_processing() {
    while (MSGHEADER* h = L_MBOX_Receive(M_PROCESS)) {
        auto* m = reinterpret_cast<GENERIC_MESSAGE*>(h);
        if (m->Cmd == CMD_ID_SONAR_PROCESS_PING) {
            const PING_DESCRIPTOR* d = reinterpret_cast<PING_MESSAGE*>(m)->pReturnDescriptor;
            if (d == nullptr || ping_refusal(d, false) != nullptr) __builtin_trap();
        }
        process_handle_mail(m);
        H_MEMORY_vDumpMail(h);
    }
}

bool paused(U32 mode) {
    return mode == PLAYBACK_MODE_PAUSED || mode == PLAYBACK_MODE_PAUSED_BEGIN ||
           mode == PLAYBACK_MODE_PAUSED_END;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char tmpl[] = "/tmp/korvid-fuzz-record-XXXXXX";
    const char* root = mkdtemp(tmpl);
    if (!root) abort();
    setenv("KORVID_ROOT", root, 1);
    setenv("KORVID_NO_WINDOW", "1", 1);
    opt_nolog = TRUE;
    H_DATABASE_vInit();
    ping_reset();
    vInitialisePingDescriptorQueue();
    process_reset();
    g_process.u32SystemState = STATE_PLAYBACK;
    U_PING_vSetSystemState(STATE_PLAYBACK);
    U_PING_vSetPlayback(TRUE);
    // A connected network source makes the playback pace by the clock
    // instead of sleeping; every step is made due at once.
    U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_CONNECTED, SONAR_SOURCE_360);
    g_root = root;
    g_dir = g_root + "/R00001";
    if (mkdir(g_dir.c_str(), 0700) != 0) abort();
    atexit(remove_recording);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8 + 1 + 64 + 2) return 0;
    const uint8_t* modes = data;
    const int beam = data[8] % 5;
    const bool twoBeams = (data[8] & 0x80) != 0;
    const uint8_t* header = data + 9;
    SONAR_RECORD_THUMB_HEADER h;
    T_MMC_vDecodeRecordHeader(header, &h);

    const uint8_t* rest = header + 64;
    size_t left = size - (8 + 1 + 64);
    size_t idxLen = static_cast<size_t>(rest[0] << 8 | rest[1]);
    rest += 2;
    left -= 2;
    if (idxLen > left) idxLen = left;

    remove_beam_files();
    for (int b : {beam, twoBeams ? (beam + 1) % 5 : -1}) {
        if (b < 0) continue;
        write_file(beam_file(b, "IDX"), rest, idxLen);
        write_file(beam_file(b, "SON"), rest + idxLen, left - idxLen);
    }
    write_file(g_dir + ".DAT", header, 64);

    static std::vector<U8> samples(RECORD_MAX_SAMPLES);
    if (!T_MMC_bOpenPlaybackFile(TRUE, (g_dir + ".DAT").c_str())) __builtin_trap();
    g_ping.bNeedSeekPing = FALSE;
    for (int call = 0; call < 24; ++call) {
        const uint8_t m = modes[call % 8];
        const auto mode = static_cast<PLAYBACK_MODE_TYPE>(m % 16 + 1);
        if (m & 0x10) {
            const S32 stamps[4] = {static_cast<S32>(h.u32TotalTimeMs % 100000), -1,
                                   static_cast<S32>(h.u32FirstPingPeriodMs % 100000), 0};
            T_MMC_vSeekPingsInPlaybackFile(stamps);
            g_ping.bNeedSeekPing = TRUE;
        }
        if (paused(mode)) {
            // The playback step reads nothing while paused (it sleeps): the
            // reader alone is driven in these modes.
            PING_DESCRIPTOR p{};
            p.pu8RawSonarData = samples.data();
            S32 delay = 0;
            const U32 r = T_MMC_u32ReadPingFromMMC(&p, &delay, mode, &g_ping.bNeedSeekPing);
            // A delivered ping never claims more samples than the buffer holds.
            if (r == READ_RESULT_PING &&
                (p.u32NumberOfSamples > RECORD_MAX_SAMPLES || delay < 0 || delay > 4000))
                __builtin_trap();
            continue;
        }
        g_ping.u32PlaybackMode = mode;
        g_ping.u32TimeOfNextRecordedPing = 0;
        T_N_PING_vRecordPlayback();
        run_processing();
    }
    T_MMC_bOpenPlaybackFile(FALSE, nullptr);
    // Every descriptor is back in the pool.
    if (L_QUEUE_Inquire(Q_PING) != static_cast<S32>(PING_DESCRIPTOR_COUNT)) __builtin_trap();
    return 0;
}
