// The sonar simulator: recording playback and the scripted scene.
#include "sonar/tasks/s_synthsim.h"

#include "core/runtime/byte_cursor.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_utils.h"
#include "host/base/host_board.h"
#include "platform/services/u_mmc.h"
#include "sonar/signal/s_depth.h"
#include "sonar/tasks/s_synthsim_internal.h"
#include "sonar/sim_record/s_synthsim_record.h"
#include "sonar/signal/s_tvg.h"
#include "sonar/tasks/s_txcycles.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// ---- the recording

constexpr int kBufferSize = 16384;
constexpr int kLoggedBadRecords = 8;

char au8DataBuffer[kBufferSize];
char au8IndexBuffer[kBufferSize];
BUFFERED_IO_CONTROL* pDataControl = nullptr;
BUFFERED_IO_CONTROL* pIndexControl = nullptr;
std::string s_dataPath, s_indexPath;
bool s_pathsGiven = false;
bool s_indexFailed = false;
bool s_ended = false;
bool s_goodThisPass = false;
U32 s_laps = 0;
int s_badLogged = 0;

void set_location(PING_DESCRIPTOR* p) {
    S32 lat = 0, lon = 0;
    BOOLEAN latValid = FALSE, lonValid = FALSE;
    const bool haveLat = H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &latValid, nullptr);
    const bool haveLon = H_DATABASE_bFetchS32(FCID("ILON"), &lon, &lonValid, nullptr);
    p->Location.s32LatitudeMM = lat;
    p->Location.s32LongitudeMM = lon;
    p->Location.bPositionValid = haveLat && haveLon && latValid && lonValid;
}

void bad_record(U32 offset, const char* why) {
    if (s_badLogged < kLoggedBadRecords) {
        log_me("simulator recording: record at %u skipped: %s", offset, why);
        ++s_badLogged;
    }
}

bool open_files() {
    if (!s_pathsGiven) {
        s_dataPath = host_map_path(SYNTHSIM_DATA_PATH);
        s_indexPath = host_map_path(SYNTHSIM_INDEX_PATH);
    }
    if (!pDataControl) {
        pDataControl = U_MMC_psBufferedOpen(s_dataPath.c_str(), "rb", au8DataBuffer, kBufferSize);
        if (!pDataControl) return false; // tried again on the next ping
    }
    if (!pIndexControl && !s_indexFailed) {
        pIndexControl =
            U_MMC_psBufferedOpen(s_indexPath.c_str(), "rb", au8IndexBuffer, kBufferSize);
        s_indexFailed = pIndexControl == nullptr;
    }
    return pIndexControl != nullptr;
}

void rewind_files() {
    U_MMC_nBufferedSeek(pIndexControl, 0, SEEK_SET);
    U_MMC_nBufferedSeek(pDataControl, 0, SEEK_SET);
}

// The next index entry; rewinds at the end. FALSE when a whole pass had no
// good record (the recording then ends).
bool next_offset(U32* offset) {
    U8 entry[4];
    const U32 size = FS_GetFileSize(pDataControl->pFile);
    const int pos = U_MMC_nBufferedTell(pDataControl);
    if (pos >= 0 && static_cast<U32>(pos) < size &&
        U_MMC_nBufferedRead(entry, 4, pIndexControl) == 4) {
        *offset = ByteReader(entry, sizeof entry).u32be();
        return true;
    }
    if (!s_goodThisPass) return false;
    s_goodThisPass = false;
    rewind_files();
    ++s_laps;
    if (U_MMC_nBufferedRead(entry, 4, pIndexControl) != 4) return false;
    *offset = ByteReader(entry, sizeof entry).u32be();
    return true;
}

// Reads the record at `offset` into the ping; FALSE (ping untouched apart
// from its sample buffer) for a record that cannot be read or is invalid.
bool read_record(U32 offset, PING_DESCRIPTOR* p) {
    U8 head[SYNTHSIM_RECORD_HEAD];
    if (offset > INT_MAX ||
        U_MMC_nBufferedSeek(pDataControl, static_cast<int>(offset), SEEK_SET) < 0 ||
        U_MMC_nBufferedRead(head, sizeof head, pDataControl) != static_cast<int>(sizeof head)) {
        bad_record(offset, "cannot be read");
        return false;
    }
    const SynthsimRecordHead r = s_synthsim_decode_head(head);
    if (const char* why = s_synthsim_head_refusal(r)) {
        bad_record(offset, why);
        return false;
    }
    if (r.samples && U_MMC_nBufferedRead(p->pu8RawSonarData, static_cast<int>(r.samples),
                                         pDataControl) != static_cast<int>(r.samples)) {
        bad_record(offset, "samples cut short");
        return false;
    }
    p->Beam = r.beam;
    p->u32TransmitFrequencyHertz = r.frequency;
    p->u8TransmitCycles = r.cycles;
    p->u8TransmitPower = r.power;
    p->u32NumberOfSamples = r.samples;
    p->u32SamplePeriodMicroSeconds = r.period;
    set_location(p);
    p->bSimulated = FALSE; // processed as a real ping
    return true;
}

// ---- the scene

struct DepthPoint {
    U32 u32PingCount;
    F32 fDepthMetres;
    U8 u8Hardness;
    F32 fLeftOffset;
    F32 fRightOffset;
};

constexpr DepthPoint DepthData[20] = {
    {0, 4.8f, 64, 0, 0},      {1100, 8.5f, 64, 1, -1}, {1400, 8.5f, 64, -1, 1},
    {2300, 5.5f, 64, 0, 0},   {2800, 3.0f, 64, 2, 2},  {2950, 3.2f, 64, 1, -1},
    {3150, 3.5f, 180, 1, -1}, {3400, 3.5f, 180, 2, 2}, {4000, 4.0f, 64, 0, 0},
    {4350, 4.8f, 64, 1, -1},  {4600, 6.8f, 64, 0, 0},  {4850, 7.7f, 48, 1, -1},
    {5000, 8.5f, 32, 0, 0},   {5200, 8.3f, 32, 0, 0},  {5600, 8.7f, 32, 1, -1},
    {5700, 8.6f, 32, 1, -1},  {6000, 8.9f, 64, 0, 0},  {6350, 8.5f, 48, 0, 0},
    {6500, 7.0f, 64, 1, -1},  {7200, 4.8f, 64, 0, 0},
};

constexpr S32 s32BottomReturnLevel[4] = {120, 160, 160, 160};

constexpr SYNTHSIM_FISH FishData200kHz[36] = {
    {420, 3.5f, 0},  {580, 3.8f, 1},  {620, 5.8f, 2},  {750, 4.5f, 2},  {870, 4.3f, 1},
    {890, 6.0f, 1},  {1000, 7.5f, 1}, {1200, 6.5f, 2}, {1280, 6.3f, 2}, {1380, 2.0f, 1},
    {1580, 3.0f, 0}, {1680, 3.2f, 0}, {1690, 2.5f, 1}, {1880, 2.9f, 0}, {2000, 4.5f, 0},
    {2150, 4.0f, 2}, {2300, 5.0f, 0}, {2560, 2.8f, 2}, {2730, 2.3f, 1}, {2810, 2.0f, 1},
    {2900, 1.5f, 0}, {3130, 2.5f, 1}, {3500, 2.9f, 1}, {3610, 2.7f, 1}, {3680, 2.2f, 1},
    {4100, 1.8f, 1}, {4210, 2.5f, 1}, {4340, 2.6f, 0}, {4820, 5.2f, 2}, {4950, 5.8f, 2},
    {5400, 5.2f, 1}, {5700, 4.6f, 2}, {6000, 7.0f, 1}, {6550, 5.2f, 1}, {6690, 4.5f, 0},
    {6850, 4.4f, 0},
};
constexpr SYNTHSIM_FISH FishData83kHz[8] = {
    {1750, 2.0f, 0}, {1900, 3.5f, 1}, {3530, 3.3f, 1}, {4440, 4.5f, 0},
    {5000, 8.0f, 1}, {5100, 6.5f, 1}, {5400, 7.5f, 2}, {6100, 7.8f, 1},
};
constexpr SYNTHSIM_FISH FishData455kHzL[7] = {
    {500, 2.0f, 1},  {520, 2.2f, 1},  {1800, 5.0f, 1}, {1900, 5.5f, 2},
    {3000, 2.5f, 1}, {4900, 3.5f, 0}, {5000, 4.0f, 0},
};
constexpr SYNTHSIM_FISH FishData455kHzR[7] = {
    {600, 4.0f, 0},  {700, 5.0f, 1},  {2000, 4.5f, 1}, {2100, 5.5f, 2},
    {3250, 2.5f, 1}, {5200, 6.5f, 0}, {5300, 6.0f, 0},
};

struct Ball {
    U32 u32PingCount;
    F32 fDepth;
    F32 fSize;
};
constexpr Ball BaitBall[2] = {{900, 3.0f, 0.5f}, {5200, 2.5f, 0.75f}};

struct Layer {
    U32 u32StartPingCount;
    U32 u32EndPingCount;
    F32 fDepth;
    F32 fThickness;
};
constexpr Layer Thermocline[1] = {{4500, 7000, 6.2f, 0.5f}};

struct Weed {
    U32 u32PingCount;
    U32 u32Width; // counts
    F32 fDepthToTop;
};
constexpr Weed Weed_200kHz[3] = {{1200, 130, 7.8f}, {2850, 130, 2.8f}, {5900, 100, 8.3f}};
constexpr Weed Weed_83kHz[3] = {{1200, 180, 7.8f}, {2850, 180, 2.8f}, {5900, 150, 8.3f}};
constexpr Weed Weed_455kHz_L[1] = {{600, 100, 7.0f}};
constexpr Weed Weed_455kHz_R[1] = {{800, 150, 8.0f}};

U32 s_u32PingCounter = 0;
TICKS s_TimeStamp = 0;
U32 s_u32PrevPingCounter[4] = {0, 0, 0, 0};

U32 distance(U32 a, U32 b) {
    return a > b ? a - b : b - a;
}

// Sample index of a depth at the ping's sample period.
U32 sample_of(F32 metres, U32 period) {
    const U32 t =
        static_cast<U32>(metres * 2000000.0f / static_cast<F32>(g_u32SpeedOfSoundInWater));
    return (t + period / 2) / period;
}

void raise(U8* s, U32 i, int v) {
    s[i] = static_cast<U8>(std::max<int>(s[i], std::clamp(v, 0, 255)));
}

void bottom_echoes(PING_DESCRIPTOR* p, F32 depth, U8 hardness, F32 slope) {
    const U32 n = p->u32NumberOfSamples, period = p->u32SamplePeriodMicroSeconds;
    U8* s = p->pu8RawSonarData;
    const int level = s32BottomReturnLevel[p->Beam <= 3 ? p->Beam : 1];
    const U32 returns = p->Beam == 2 || p->Beam == 3 ? 2 : 3;
    const double decay = p->Beam == 0 ? 7.8125e-6 : returns == 2 ? 1.25e-5 : 1.09375e-5;
    const U32 B = sample_of(depth, period);
    const double width = std::max(1.0, 10.0 / depth);
    const U32 ramp = static_cast<U32>((std::fabs(slope) * 0.6666667 + 1) * 7);
    for (U32 r = 1; r <= returns; ++r) {
        const int peak = std::max(
            0, level - (((255 - hardness) * 20 / 256 + 18) * 256 * static_cast<int>(r - 1)) / 92);
        double f = 1.0;
        for (U32 k = 0, i = B * r; i < n && f >= 1.0 / 512; ++k, ++i) {
            int noise = rand() % 10;
            if (rand() & 1) noise = -noise;
            if (k < ramp) {
                raise(s, i, peak * static_cast<int>(k + 1) / static_cast<int>(ramp));
            } else {
                raise(s, i, noise + static_cast<int>(f * peak));
                f *= 1.0 - period * decay * hardness * width;
            }
        }
    }
}

void bait_balls(PING_DESCRIPTOR* p) {
    const U32 n = p->u32NumberOfSamples, period = p->u32SamplePeriodMicroSeconds;
    const double factor = p->Beam == 0 ? 75 : p->Beam == 1 ? 50 : 25;
    for (const Ball& b : BaitBall) {
        const U32 off = distance(s_u32PingCounter, b.u32PingCount);
        const U32 reach =
            std::min<U32>(static_cast<U32>(std::lround(b.fDepth * b.fSize * factor)), 100);
        if (off >= reach) continue;
        const U32 centre = sample_of(b.fDepth, period);
        const U32 half = std::max<U32>(sample_of(b.fSize, period), 1);
        const U32 top = centre > half ? centre - half : 0;
        const U32 bottom = std::min(centre + half, n);
        const double density = static_cast<double>(reach - off) / reach * 256.0 / half;
        for (U32 i = top; i + 1 < bottom; i += 2) {
            const U32 away = distance(i, centre);
            const double chance = away < half ? density * (half - away) : 0;
            const U8 v = rand() % 512 < chance ? static_cast<U8>(40 + rand() % 60) : 0;
            for (U32 k = i; k < i + 2; ++k)
                if (p->pu8RawSonarData[k] == 0) p->pu8RawSonarData[k] = v;
        }
    }
}

void thermocline(PING_DESCRIPTOR* p, F32 depth) {
    const Layer& t = Thermocline[0];
    if (s_u32PingCounter < t.u32StartPingCount || s_u32PingCounter > t.u32EndPingCount) return;
    const U32 period = p->u32SamplePeriodMicroSeconds;
    const U32 top = sample_of(std::min(t.fDepth, depth), period);
    const U32 bottom = std::min(sample_of(std::min(t.fDepth + t.fThickness, depth), period),
                                p->u32NumberOfSamples);
    int cap = 60;
    for (U32 i = top; i < bottom; ++i)
        if (rand() % 2) {
            raise(p->pu8RawSonarData, i, rand() % cap);
            cap = std::max(1, cap * 240 / 255);
        }
}

[[noreturn]] void invalid_beam() {
    ERROR_error(__FILE_NAME__, __LINE__, "Invalid beam");
    U_RESET_vReset(FALSE, FALSE);
}

void weed(PING_DESCRIPTOR* p, F32 depth) {
    const Weed* table;
    size_t rows;
    switch (p->Beam) {
    case 0:
        table = Weed_83kHz, rows = std::size(Weed_83kHz);
        break;
    case 1:
    case BEAM_SHORT_TRANSMIT:
        table = Weed_200kHz, rows = std::size(Weed_200kHz);
        break;
    case 2:
        table = Weed_455kHz_L, rows = std::size(Weed_455kHz_L);
        break;
    case 3:
        table = Weed_455kHz_R, rows = std::size(Weed_455kHz_R);
        break;
    default:
        invalid_beam();
    }
    for (size_t k = 0; k < rows; ++k) {
        const U32 off = distance(s_u32PingCounter, table[k].u32PingCount);
        if (off > table[k].u32Width) continue;
        F32 height = std::max(0.0f, depth - table[k].fDepthToTop);
        const U32 left = table[k].u32Width - off;
        if (left < 100) height *= 0.01f * left; // thins out toward the patch's edge
        const U32 period = p->u32SamplePeriodMicroSeconds;
        const U32 bottom = std::min(sample_of(depth, period), p->u32NumberOfSamples);
        for (U32 i = sample_of(depth - height, period); i < bottom; ++i)
            if (rand() % 2) raise(p->pu8RawSonarData, i, rand() % 130);
        return;
    }
}

void surface_clutter(PING_DESCRIPTOR* p) {
    const U32 n = std::min(sample_of(1.0f, p->u32SamplePeriodMicroSeconds) + rand() % 16,
                           p->u32NumberOfSamples);
    for (U32 i = 0; i < n; ++i)
        raise(p->pu8RawSonarData, i,
              (rand() % 140) * static_cast<int>(n - i) / static_cast<int>(n));
}

} // namespace

// ---- the recording

void s_synthsim_use_recording(const char* pcDataPath, const char* pcIndexPath) {
    s_synthsim_close();
    s_dataPath = pcDataPath;
    s_indexPath = pcIndexPath;
    s_pathsGiven = true;
}

void s_synthsim_close(void) {
    if (pDataControl) U_MMC_nBufferedClose(pDataControl);
    if (pIndexControl) U_MMC_nBufferedClose(pIndexControl);
    pDataControl = pIndexControl = nullptr;
    s_pathsGiven = s_indexFailed = s_ended = s_goodThisPass = false;
    s_badLogged = 0;
    s_laps = 0;
}

U32 s_synthsim_laps(void) {
    return s_laps;
}

BOOLEAN s_synthsim_recording_ended(void) {
    return s_ended;
}

BOOLEAN s_synthsim_play_next(PING_DESCRIPTOR* pPing) {
    if (s_ended || !open_files()) return FALSE;
    for (;;) {
        U32 offset = 0;
        // A recording without one good record ends instead of looping for ever.
        if (!next_offset(&offset)) {
            log_me("simulator recording: no valid ping, simulation data ends");
            s_ended = true;
            return FALSE;
        }
        if (read_record(offset, pPing)) {
            s_goodThisPass = true;
            return TRUE;
        }
    }
}

F32 S_SYNTHSIM_fSynthesizeReturn(PING_DESCRIPTOR* pPing) {
    if (!pPing) return fSynthesizeReturn(nullptr);
    s_synthsim_play_next(pPing);
    return 0;
}

// ---- the scene

void s_synthsim_set_counter(U32 u32Count) {
    s_u32PingCounter = u32Count;
}

U32 s_synthsim_counter(void) {
    return s_u32PingCounter;
}

void s_synthsim_advance(U32 u32ElapsedMs) {
    if (u32ElapsedMs <= 1) return;
    s_u32PingCounter += ((u32ElapsedMs / 2) * 100) / 1000;
    while (s_u32PingCounter > SYNTHSIM_SCENE_COUNTS)
        s_u32PingCounter -= SYNTHSIM_SCENE_COUNTS;
}

F32 fGetCurrentDepthAndHardness(BEAM Beam, U32 u32CurrentPingCount, U8* pu8Hardness, F32* pfSlope) {
    U32 k = 0;
    while (k < 18 && u32CurrentPingCount > DepthData[k + 1].u32PingCount)
        ++k;
    const DepthPoint& a = DepthData[k];
    const DepthPoint& b = DepthData[k + 1];
    const F32 sideA = Beam == 2 ? a.fLeftOffset : Beam == 3 ? a.fRightOffset : 0.0f;
    const F32 sideB = Beam == 2 ? b.fLeftOffset : Beam == 3 ? b.fRightOffset : 0.0f;
    const F32 start = a.fDepthMetres + sideA, end = b.fDepthMetres + sideB;
    const U32 into = std::min(u32CurrentPingCount, b.u32PingCount) - a.u32PingCount;
    const F32 phi =
        3.14159f * static_cast<F32>(into) / static_cast<F32>(b.u32PingCount - a.u32PingCount);
    const F32 g = (1.0f - std::cos(phi)) / 2.0f;
    if (pu8Hardness)
        *pu8Hardness = static_cast<U8>(a.u8Hardness + g * (b.u8Hardness - a.u8Hardness));
    if (pfSlope) *pfSlope = (start - end) * std::sin(phi);
    return start + g * (end - start);
}

void vSearchAndAddFish(PING_DESCRIPTOR* pPing, U32 u32PrevPingCount, U32 u32CurrentPingCount,
                       const SYNTHSIM_FISH* table, U32 u32TableLength) {
    const U32 n = pPing->u32NumberOfSamples, period = pPing->u32SamplePeriodMicroSeconds;
    const F32 factor = pPing->Beam == 0 ? 15.0f : pPing->Beam == 1 ? 10.0f : 5.0f;
    FISH_TARGET_LIST& list = pPing->SimulatedFishList;
    for (U32 k = 0; k < u32TableLength; ++k) {
        const SYNTHSIM_FISH& fish = table[k];
        const U32 off = distance(u32CurrentPingCount, fish.u32PingCount);
        const U32 reach = static_cast<U32>(factor * fish.fDepth + 0.5f);
        if (off > reach || reach == 0) continue;
        // Brightest straight overhead, an arch as the boat passes.
        const U32 level = ((reach - off) * 120 + reach / 2) / reach;
        const F32 across = off * 0.04f;
        const F32 slant = std::sqrt(fish.fDepth * fish.fDepth + across * across);
        const U32 at = sample_of(slant, period);
        const U32 top = std::min(at, n);
        const U32 lengthUs = static_cast<U32>((fish.u8Size + 3) * 116666.67f /
                                              static_cast<F32>(g_u32SpeedOfSoundInWater));
        const U32 bottom = std::min(top + (lengthUs + period / 2) / period, n);
        for (U32 i = top; i < bottom; ++i) {
            if (pPing->pu8RawSonarData[i]) continue;
            U32 v = level;
            if (i - top < 5)
                v = level * (i - top) / 5;
            else if (bottom - i <= 4)
                v = level * (bottom - i) / 5;
            pPing->pu8RawSonarData[i] = static_cast<U8>(std::min<U32>(v, 255));
        }
        if (u32PrevPingCount < fish.u32PingCount && fish.u32PingCount <= u32CurrentPingCount &&
            list.u8NumberOfTargets <= 5) {
            FISH_TARGET& t = list.target[list.u8NumberOfTargets++];
            t = FISH_TARGET{};
            t.u32DepthInSamples = at;
            t.u8Size = fish.u8Size;
            t.u8Peak = 120;
            t.beam = pPing->Beam;
            t.bIdPlusThisFish = pPing->Beam <= 1;
        }
    }
}

F32 s_synthsim_synthesize_at_counter(PING_DESCRIPTOR* p) {
    const BEAM beam = p->Beam;
    if (beam > 3 && beam != BEAM_SHORT_TRANSMIT) invalid_beam();
    p->u32NumberOfSamples = SYNTHSIM_SAMPLES;
    memset(p->pu8RawSonarData, 0, SYNTHSIM_SAMPLES);
    p->SimulatedFishList.u8NumberOfTargets = 0;
    p->SimulatedFishList.bSimulatedFishList = TRUE;

    U8 hardness = 0;
    F32 slope = 0;
    const F32 depth = fGetCurrentDepthAndHardness(beam, s_u32PingCounter, &hardness, &slope);
    p->fDepthMetres = depth;
    bottom_echoes(p, depth, hardness, slope);
    const U32 prev = beam <= 3 ? s_u32PrevPingCounter[beam] : s_u32PingCounter;
    switch (beam) {
    case 0:
        vSearchAndAddFish(p, prev, s_u32PingCounter, FishData200kHz, std::size(FishData200kHz));
        vSearchAndAddFish(p, prev, s_u32PingCounter, FishData83kHz, std::size(FishData83kHz));
        break;
    case 1:
        vSearchAndAddFish(p, prev, s_u32PingCounter, FishData200kHz, std::size(FishData200kHz));
        break;
    case 2:
        vSearchAndAddFish(p, prev, s_u32PingCounter, FishData455kHzL, std::size(FishData455kHzL));
        break;
    case 3:
        vSearchAndAddFish(p, prev, s_u32PingCounter, FishData455kHzR, std::size(FishData455kHzR));
        break;
    default:
        break;
    }
    bait_balls(p);
    thermocline(p, depth);
    weed(p, depth);
    surface_clutter(p);
    S_TVG_ReverseTvgSonar(p, p->pu8RawSonarData, p->pu8RawSonarData);
    if (beam <= 3) s_u32PrevPingCounter[beam] = s_u32PingCounter;
    set_location(p);
    p->bSimulated = TRUE;
    return depth;
}

F32 fSynthesizeReturn(PING_DESCRIPTOR* pPing) {
    const TICKS now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
    const U32 elapsed = now - s_TimeStamp;
    if (elapsed > 1) {
        s_synthsim_advance(elapsed);
        s_TimeStamp = now;
    }
    if (!pPing) return fGetCurrentDepthAndHardness(1, s_u32PingCounter, nullptr, nullptr);
    return s_synthsim_synthesize_at_counter(pPing);
}
