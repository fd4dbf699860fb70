// Sonar recording writer and reader.
#include "platform/t_mmc_record.h"

#include "core/h_database.h"
#include "core/h_memory.h"
#include "core/l_clock.h"
#include "core/l_mbox.h"
#include "core/l_sema.h"
#include "core/l_task.h"
#include "core/l_utils.h"
#include "core/ls_fs.h"
#include "core/lsvc.h"
#include "platform/t_mmc_internal.h"
#include "platform/u_mmc.h"
#include "ui/t_view.h"
#include "ui/u_keyboard.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

// Services of other subsystems (weak: absent, the step is skipped).
void T_NAV_vHandleNamedMarkWithIcon(const char* pcName, U32 u32Icon, POINT* pPoint,
                                    BOOLEAN* pbValid) __attribute__((weak));
void T_N_HISTORY_vPrepareForPlayback(void) __attribute__((weak));
void T_N_HISTORY_vLookupColumnPingTimeStamps(S32* ps32TimeStamps) __attribute__((weak));

namespace {

constexpr int kBeams = 5;

constexpr FOURCHARID kSFSR = FCID("SFSR"), kCSRE = FCID("CSRE"), kCRCP = FCID("CRCP"),
                     kCRAV = FCID("CRAV"), kCRTS = FCID("CRTS"), kCRPB = FCID("CRPB"),
                     kCRBS = FCID("CRBS"), kCPSP = FCID("CPSP"), kCPTS = FCID("CPTS"),
                     kCPFL = FCID("CPFL"), kCPF2 = FCID("CPF2"), kCPFS = FCID("CPFS"),
                     kCRST = FCID("CRST"), kCSBP = FCID("CSBP"), kILAT = FCID("ILAT"),
                     kILON = FCID("ILON"), kILTD = FCID("ILTD"), kILND = FCID("ILND"),
                     kIHDG = FCID("IHDG"), kIHDC = FCID("IHDC"), kISPD = FCID("ISPD"),
                     kISOG = FCID("ISOG"), kIDTM = FCID("IDTM"), kIDEP = FCID("IDEP"),
                     kYSWA = FCID("YSWA"), kIVLT = FCID("IVLT"), kSMDL = FCID("SMDL"),
                     kITMP = FCID("ITMP"), kIBAR = FCID("IBAR");

void put32(U8* p, U32 v) {
    p[0] = static_cast<U8>(v >> 24);
    p[1] = static_cast<U8>(v >> 16);
    p[2] = static_cast<U8>(v >> 8);
    p[3] = static_cast<U8>(v);
}
U32 be32(const U8* p) {
    return (U32(p[0]) << 24) | (U32(p[1]) << 16) | (U32(p[2]) << 8) | p[3];
}
// Time stamps come from the card's index files and may be anything: their
// differences are taken in 64 bits and kept within an S32.
S32 clamp_s32(S64 v) {
    return static_cast<S32>(std::clamp<S64>(v, INT32_MIN, INT32_MAX));
}

bool fetch_f(FOURCHARID k, F32& v) {
    BOOLEAN valid = FALSE;
    return H_DATABASE_bFetchFloat(k, &v, &valid, nullptr) && valid;
}
bool fetch_u(FOURCHARID k, U32& v) {
    BOOLEAN valid = FALSE;
    return H_DATABASE_bFetchU32(k, &v, &valid, nullptr) && valid;
}
bool fetch_s(FOURCHARID k, S32& v) {
    BOOLEAN valid = FALSE;
    return H_DATABASE_bFetchS32(k, &v, &valid, nullptr) && valid;
}
void publish_u(FOURCHARID k, U32 v) {
    if (!H_DATABASE_bUpdateValueU32(k, v, P_NORMAL))
        H_DATABASE_bUpdateEverythingU32(k, v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
void publish_s(FOURCHARID k, S32 v) {
    if (!H_DATABASE_bUpdateValueS32(k, v, P_NORMAL))
        H_DATABASE_bUpdateEverythingS32(k, v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
void publish_f(FOURCHARID k, F32 v) {
    if (!H_DATABASE_bUpdateValueFloat(k, v, P_NORMAL))
        H_DATABASE_bUpdateEverythingFloat(k, v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

// Writer state.
struct Writer {
    std::string recPath; // the recording folder; empty when none is open
    std::string headerPath;
    FILE* header = nullptr;
    FILE* son[kBeams] = {};
    BUFFERED_IO_CONTROL* idx[kBeams] = {};
    U32 recordIndex = 0;
    U32 firstStamp = 0;
    U32 lastRel = 0;
    U32 firstPeriod = 0;
    U32 lastSize = 0;
    U64 bytes = 0;
    U32 totalKB = 0, freeKB = 0;
    bool blockKnown = false;
    SONAR_RECORD_THUMB_HEADER hdr{};
    U8 countdown[4] = {};
    U32 lowBeam = 255;
    int slot = 0;
};
Writer W;

// Reader state.
struct Reader {
    FILE* son[kBeams] = {};
    FILE* idx[kBeams] = {};
    long sonSize[kBeams] = {};
    S32 next[kBeams] = {};
    S32 delay[kBeams] = {-1, -1, -1, -1, -1};
    bool blank[kBeams] = {};
    S32 blankDelay[kBeams] = {};
    U32 skip[4] = {};
    int lastBeam = -1;
    S32 seek[4] = {};
    bool seekPending = false;
    S32 reverseOffset = 0;
    U32 lastMode = 0;
    bool needInitialPosition = false;
    bool firstPositioning = false;
    U32 curOffset = 0;
    S32 curTime = 0;
};
Reader R;

// View values.
struct View {
    bool restart = true;
    U32 lastLowTime = 0;
    U64 total = 0;
    U32 count = 0;
    U32 lastBytePos = 0;
    U32 lastTime = 0;
};
View V;

// Playback transducer memory.
bool s_tdReset = true;
U32 s_lastTransducer = 0;
U32 s_lastFreq[4] = {};

bool reverse_mode(U32 m) {
    return (m >= PLAYBACK_MODE_4XREVERSE && m <= PLAYBACK_MODE_REVERSE_SLOW) ||
           m == PLAYBACK_MODE_END_FILL;
}

void beam_path(char* out, size_t n, const std::string& folder, int b, const char* ext) {
    snprintf(out, n, "%s/B%03d.%s", folder.c_str(), b, ext);
}

void close_writer_files() {
    for (int b = 0; b < kBeams; ++b) {
        if (W.son[b]) LS_fclose(W.son[b]);
        W.son[b] = nullptr;
        if (W.idx[b]) U_MMC_nBufferedClose(W.idx[b]);
        W.idx[b] = nullptr;
    }
}

void write_error(SAVE_STATUS status) {
    mmc_set_status(status, nullptr, true);
    T_MMC_vCloseSonarMMCFiles(FALSE);
    H_DATABASE_bUpdateValueBoolean(kCSRE, FALSE, P_NORMAL);
}

void encode_header(U8* raw, const SONAR_RECORD_THUMB_HEADER& h) {
    memset(raw, 0, 64);
    raw[0] = h.u8Version;
    raw[1] = h.u8WaterType;
    raw[2] = h.u8BatteryVoltage;
    raw[3] = h.bWaypointValid;
    put32(raw + 4, h.u32ModelNumber);
    put32(raw + 8, h.u32Temperature);
    put32(raw + 12, h.u32Pressure);
    raw[16] = h.RecordingStartWaypoint.u8Status;
    raw[17] = h.RecordingStartWaypoint.u8Icon;
    raw[18] = static_cast<U8>(h.RecordingStartWaypoint.u16Depth >> 8);
    raw[19] = static_cast<U8>(h.RecordingStartWaypoint.u16Depth);
    put32(raw + 20, h.RecordingStartWaypoint.u32DateTime);
    put32(raw + 24, static_cast<U32>(h.RecordingStartWaypoint.x));
    put32(raw + 28, static_cast<U32>(h.RecordingStartWaypoint.y));
    memcpy(raw + 32, h.RecordingStartWaypoint.cName, 12);
    raw[43] = 0;
    put32(raw + 44, h.u32NumberOfPings);
    put32(raw + 48, h.u32TotalTimeMs);
    put32(raw + 52, h.u32PingSizeBytes);
    put32(raw + 56, h.u32FirstPingPeriodMs);
    put32(raw + 60, h.u32BeamMask);
}

U32 tagged_heading() {
    F32 hdg = 0;
    if (!fetch_f(kIHDG, hdg)) return 0;
    F32 c = 0;
    BOOLEAN v = FALSE;
    if (H_DATABASE_bFetchFloat(kIHDC, &c, &v, nullptr)) hdg = c;
    return (static_cast<U32>(static_cast<S32>(hdg * 10.0f)) & 0xFFFF) | 0x10000u;
}

U32 tagged_speed() {
    F32 s = 0;
    if (!fetch_f(kISPD, s)) return 0;
    return (static_cast<U32>(static_cast<S32>(s * 10.0f)) & 0xFFFF) | 0x10000u;
}

// Builds one ping record.
U32 build_record(U8* out, const PING_DESCRIPTOR* p, U32 index, U32 stamp) {
    U8* q = out;
    put32(q, p->bSimulated ? RECORD_MAGIC_SIMULATED : RECORD_MAGIC);
    q += 4;
    auto f4 = [&q](U8 tag, U32 v) {
        *q++ = tag;
        put32(q, v);
        q += 4;
    };
    auto f1 = [&q](U8 tag, U8 v) {
        *q++ = tag;
        *q++ = v;
    };
    f4(0x80, index);
    f4(0x81, stamp);
    f4(0x82, static_cast<U32>(p->Location.s32LongitudeMM));
    f4(0x83, static_cast<U32>(p->Location.s32LatitudeMM));
    f4(0x84, tagged_heading());
    f4(0x85, tagged_speed());
    F32 depth = 0;
    f4(0x87, fetch_f(kIDEP, depth) ? static_cast<U32>(static_cast<S32>(depth * 10.0f)) : 0);
    f1(0x50, p->Beam);
    f1(0x51, p->u8Transducer);
    f4(0x92, p->u32TransmitFrequencyHertz);
    f1(0x53, p->u8TransmitCycles);
    f1(0x54, p->u8TransmitPower);
    f4(0x95, p->u32SamplePeriodMicroSeconds);
    f1(0x56, p->u8NoiseLevel);
    f1(0x57, p->u8PeakNoiseLevel);
    f4(0xA0, p->u32NumberOfSamples);
    *q++ = 0x21;
    if (p->u32NumberOfSamples) memcpy(q, p->pu8RawSonarData, p->u32NumberOfSamples);
    q += p->u32NumberOfSamples;
    return static_cast<U32>(q - out);
}

void view_start_mail(const char* base);

// Positions every beam (Algorithms: begin, end or seek).
void set_file_position(const S32* stamps, bool end, U32 mode) {
    for (U32& s : R.skip)
        s = 0;
    S32 latest = -1;
    for (int b = 0; b < kBeams; ++b) {
        if (!R.idx[b]) continue;
        R.next[b] = -1;
        R.blank[b] = false;
        R.delay[b] = -1;
        FILE* ix = R.idx[b];
        U8 e[8];
        if (R.firstPositioning) {
            U8 e5[8];
            if (fseek(ix, 0, SEEK_SET) == 0 && fread(e, 1, 8, ix) == 8 &&
                fseek(ix, 40, SEEK_SET) == 0 && fread(e5, 1, 8, ix) == 8)
                R.blankDelay[b] = static_cast<S32>((be32(e5) - be32(e)) / 5);
            else
                R.blankDelay[b] = 300;
        }
        if (end) {
            long size = 0;
            if (fseek(ix, 0, SEEK_END) == 0) size = ftell(ix);
            if (size >= 8 && fseek(ix, (size / 8 - 1) * 8, SEEK_SET) == 0 &&
                fread(e, 1, 8, ix) == 8) {
                R.next[b] = static_cast<S32>(be32(e));
                fseek(ix, (size / 8 - 1) * 8 + 4, SEEK_SET);
                if (R.next[b] > latest) latest = R.next[b];
            }
        } else if (!stamps) {
            if (fseek(ix, 0, SEEK_SET) == 0 && fread(e, 1, 4, ix) == 4) {
                R.next[b] = static_cast<S32>(be32(e));
                R.delay[b] = R.next[b];
                if (reverse_mode(mode)) R.blank[b] = true;
            }
        } else {
            S32 want = b < 4 ? stamps[b] : -1;
            if (want < 0) continue;
            fseek(ix, 0, SEEK_SET);
            while (fread(e, 1, 8, ix) == 8) {
                S32 t = static_cast<S32>(be32(e));
                if (t >= want) {
                    R.next[b] = t;
                    R.delay[b] = t - want;
                    fseek(ix, -4, SEEK_CUR);
                    break;
                }
            }
            if (reverse_mode(mode) && want == 0) R.blank[b] = true;
        }
    }
    if (end)
        for (int b = 0; b < kBeams; ++b)
            if (R.idx[b] && R.next[b] >= 0) R.delay[b] = std::abs(R.next[b] - latest);
    R.firstPositioning = false;
}

F32 meters_lat_to_deg(S32 y) {
    // Mercator map metres to degrees (spherical, for the readouts only).
    constexpr double kR = 6378137.0;
    return static_cast<F32>((2.0 * std::atan(std::exp(y / kR)) - M_PI / 2) * 180.0 / M_PI);
}
F32 meters_lon_to_deg(S32 x) {
    return static_cast<F32>(x / 6378137.0 * 180.0 / M_PI);
}

} // namespace

void T_MMC_vDecodeRecordHeader(const U8* r, SONAR_RECORD_THUMB_HEADER* h) {
    if (!r || !h) return;
    h->u8Version = r[0];
    h->u8WaterType = r[1];
    h->u8BatteryVoltage = r[2];
    h->bWaypointValid = r[3];
    h->u32ModelNumber = be32(r + 4);
    h->u32Temperature = be32(r + 8);
    h->u32Pressure = be32(r + 12);
    h->RecordingStartWaypoint.u8Status = r[16];
    h->RecordingStartWaypoint.u8Icon = r[17];
    h->RecordingStartWaypoint.u16Depth = static_cast<U16>((r[18] << 8) | r[19]);
    h->RecordingStartWaypoint.u32DateTime = be32(r + 20);
    h->RecordingStartWaypoint.x = static_cast<S32>(be32(r + 24));
    h->RecordingStartWaypoint.y = static_cast<S32>(be32(r + 28));
    memcpy(h->RecordingStartWaypoint.cName, r + 32, 12);
    h->RecordingStartWaypoint.cName[11] = 0;
    h->u32NumberOfPings = be32(r + 44);
    h->u32TotalTimeMs = be32(r + 48);
    h->u32PingSizeBytes = be32(r + 52);
    h->u32FirstPingPeriodMs = be32(r + 56);
    h->u32BeamMask = be32(r + 60);
}

void T_MMC_vRemoveDirectory(const char* path) {
    if (!path) return;
    KORVID_DIR* d = FS_OpenDir(path);
    if (d) {
        while (KORVID_DIRENT* e = FS_ReadDir(d))
            if (e->pDirent->d_name[0] != '.') FS_Remove(e->full_name);
        FS_CloseDir(d);
    }
    rmdir(path);
}

BOOLEAN T_MMC_bOpenSonarMMCFiles(void) {
    W = Writer{};
    static const char* const folders[] = {"RECORD", nullptr};
    char* folder = T_MMC_pcDeviceMakeDirectory(folders, nullptr);
    if (!folder) return FALSE;
    std::string dir = folder;
    H_MEMORY_vFree(folder);
    W.slot = dir.find("/mnt/mmc1/") != std::string::npos ? 1 : 0;
    S32 last = 0;
    const S32 first =
        H_DATABASE_bFetchS32(kSFSR, &last, nullptr, nullptr) && last >= 0 && last < 99999 ? last + 1
                                                                                          : 1;
    S32 n = first;
    bool made = false;
    for (int i = 0; i < 21; ++i, ++n) {
        char name[8];
        snprintf(name, sizeof name, "R%05d", static_cast<int>(n % 100000));
        if (mkdir((dir + "/" + name).c_str(), 0777) == 0) {
            made = true;
            break;
        }
    }
    if (!made) {
        publish_s(kSFSR, first);
        return FALSE;
    }
    publish_s(kSFSR, n);
    char base[8];
    snprintf(base, sizeof base, "R%05d", static_cast<int>(n % 100000));
    W.recPath = dir + "/" + base;
    W.headerPath = W.recPath + ".DAT";
    W.header = fopen(W.headerPath.c_str(), "wb");
    if (!W.header) {
        T_MMC_vCloseSonarMMCFiles(TRUE);
        return FALSE;
    }
    struct statvfs v;
    char root[128];
    if (mmc_card_root(static_cast<U32>(W.slot), root, sizeof root) && statvfs(root, &v) == 0) {
        W.blockKnown = v.f_bsize != 0;
        W.totalKB = static_cast<U32>(static_cast<U64>(v.f_blocks) * v.f_bsize / 1024);
        W.freeKB = static_cast<U32>(static_cast<U64>(v.f_bfree) * v.f_bsize / 1024);
        if (W.blockKnown && W.freeKB <= 200) {
            T_MMC_vCloseSonarMMCFiles(TRUE);
            return FALSE;
        }
    }
    SONAR_RECORD_THUMB_HEADER& h = W.hdr;
    h.u8Version = 193;
    U32 u = 0;
    h.u8WaterType = fetch_u(kYSWA, u) ? static_cast<U8>(u) : 255;
    F32 f = 0;
    h.u8BatteryVoltage = fetch_f(kIVLT, f) ? static_cast<U8>(f * 10.0f + 0.5f) : 0;
    S32 ilat = 0, ilon = 0;
    const bool latOk = fetch_s(kILAT, ilat), lonOk = fetch_s(kILON, ilon);
    h.bWaypointValid = latOk && lonOk ? 1 : 0;
    if (!H_DATABASE_bFetchU32(kSMDL, &h.u32ModelNumber, nullptr, nullptr)) h.u32ModelNumber = 0;
    h.u32Temperature = fetch_f(kITMP, f) ? static_cast<U32>(f + 0.5f) : 0;
    h.u32Pressure = fetch_f(kIBAR, f) ? static_cast<U32>(f + 0.5f) : 0;
    h.RecordingStartWaypoint.u32DateTime = fetch_u(kIDTM, u) ? u : 0;
    h.RecordingStartWaypoint.x = ilon;
    h.RecordingStartWaypoint.y = ilat;
    snprintf(h.RecordingStartWaypoint.cName, 12, "%s.SON", base);
    V.restart = true;
    view_start_mail(base);
    POINT pt{0, 0};
    BOOLEAN valid = FALSE;
    if (T_NAV_vHandleNamedMarkWithIcon) T_NAV_vHandleNamedMarkWithIcon(base, 28, &pt, &valid);
    return TRUE;
}

namespace {
typedef struct {
    GENERIC_MESSAGE header;
    U32 u32StartDateTime;
    U32 u32FreeKB;
    U32 u32TotalKB;
    U8 u8DeviceNumber;
    char sFileName[8];
} MSG_PING_VIEW_START;

void view_start_mail(const char* base) {
    MBOX view = db_task_mailbox(FCID("TVUE"));
    if (view == 0) return;
    auto* m = static_cast<MSG_PING_VIEW_START*>(H_MEMORY_pvCalloc(1, sizeof(MSG_PING_VIEW_START)));
    m->header.Cmd = CMD_ID_PING_START;
    m->u32StartDateTime = W.hdr.RecordingStartWaypoint.u32DateTime;
    m->u32FreeKB = W.freeKB;
    m->u32TotalKB = W.totalKB;
    m->u8DeviceNumber = static_cast<U8>(W.slot);
    snprintf(m->sFileName, sizeof m->sFileName, "%s", base);
    L_MBOX_Send(view, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}
} // namespace

void T_MMC_vSaveRawDataToMMC(PING_DESCRIPTOR* p) {
    if (W.recPath.empty() || !p) return;
    const int b = p->Beam;
    if (b > 4 || p->u32NumberOfSamples > RECORD_MAX_SAMPLES ||
        (p->u32NumberOfSamples && !p->pu8RawSonarData)) {
        write_error(MMC_WRITE_ERROR);
        return;
    }
    if (!W.son[b]) {
        char path[160];
        beam_path(path, sizeof path, W.recPath, b, "SON");
        W.son[b] = fopen(path, "wb");
        beam_path(path, sizeof path, W.recPath, b, "IDX");
        W.idx[b] = U_MMC_psBufferedOpen(path, "wb", nullptr, 0);
        if (!W.son[b] || !W.idx[b]) {
            write_error(MMC_WRITE_ERROR);
            return;
        }
    }
    const TASK me = L_TASK_GetID(0);
    const PRIORITY prio = L_TASK_GetPriority(me);
    if (prio > 10) L_TASK_SetPriority(me, prio - 10);
    struct Restore {
        TASK t;
        PRIORITY p;
        ~Restore() {
            if (p > 10) L_TASK_SetPriority(t, p);
        }
    } restore{me, prio};
    long pos = ftell(W.son[b]);
    if (pos < 0 || pos > 0x7FFFFFFFL) {
        log_me("recording: file position failed (%d)", errno);
        U_KEYBOARD_bRegisterKeys(M_MMC, KEY_MASK_EXIT, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                                 static_cast<KEY_USAGE>(3) /* view level */);
        mmc_set_status(MMC_FILE_TOO_BIG, nullptr, true);
        T_MMC_vCloseSonarMMCFiles(FALSE);
        H_DATABASE_bUpdateValueBoolean(kCSRE, FALSE, P_NORMAL);
        L_SEMA_Signal(SEMA_KEYCLICK_BAD);
        return;
    }
    U32 stamp = 0;
    if (W.recordIndex == 0) {
        W.firstStamp = p->u32TimeStampMilliSeconds;
    } else {
        stamp = p->u32TimeStampMilliSeconds - W.firstStamp;
        if (W.recordIndex == 1) W.firstPeriod = stamp;
    }
    U8* rec = static_cast<U8*>(H_MEMORY_pvMalloc(RECORD_FIXED_BYTES + p->u32NumberOfSamples));
    const U32 size = build_record(rec, p, W.recordIndex, stamp);
    const size_t put = fwrite(rec, 1, size, W.son[b]);
    H_MEMORY_vFree(rec);
    W.hdr.u32BeamMask |= 1u << b;
    W.lastSize = size;
    if (put != size) {
        write_error(MMC_WRITE_ERROR);
        return;
    }
    W.bytes += size;
    W.lastRel = stamp;
    ++W.recordIndex;
    U8 e[8];
    put32(e, stamp);
    put32(e + 4, static_cast<U32>(pos));
    if (U_MMC_nBufferedWrite(e, 8, W.idx[b]) != 8) {
        write_error(MMC_WRITE_ERROR);
        return;
    }
    if (b < 4) {
        W.lowBeam = 255;
        for (int i = 0; i < 4; ++i) {
            if (W.countdown[i] != 0) {
                --W.countdown[i];
                if (W.lowBeam == 255) W.lowBeam = static_cast<U32>(i);
            }
        }
        W.countdown[b] = 8;
    }
    T_MMC_vUpdateViewParameters(p, PLAYBACK_MODE_RECORD);
}

void T_MMC_vCloseSonarMMCFiles(BOOLEAN bRemove) {
    close_writer_files();
    std::string folder = W.recPath;
    W.recPath.clear();
    bool complete = false;
    if (W.header) {
        if (W.recordIndex > 0) {
            W.hdr.u32NumberOfPings = W.recordIndex;
            W.hdr.u32TotalTimeMs = W.lastRel;
            W.hdr.u32PingSizeBytes = W.lastSize;
            W.hdr.u32FirstPingPeriodMs = W.firstPeriod;
            U8 raw[64];
            encode_header(raw, W.hdr);
            complete = fwrite(raw, 1, 64, W.header) == 64;
        }
        LS_fclose(W.header);
        W.header = nullptr;
    }
    if (bRemove) {
        if (!W.headerPath.empty()) FS_Remove(W.headerPath.c_str());
        if (!folder.empty()) T_MMC_vRemoveDirectory(folder.c_str());
    } else if (complete) {
        T_MMC_vInvalidateThumbNailList();
        T_VIEW_vRecordingSaveComplete();
    }
    sync();
}

void T_MMC_vUpdateViewParameters(PING_DESCRIPTOR* p, PLAYBACK_MODE_TYPE mode) {
    const bool recording = mode == PLAYBACK_MODE_RECORD;
    U32 now = recording ? W.lastRel : static_cast<U32>(R.curTime);
    if (!recording && reverse_mode(mode)) now += static_cast<U32>(R.reverseOffset);
    const U32 bytePos = recording ? static_cast<U32>(W.bytes) : R.curOffset;
    if (V.restart) {
        V.restart = false;
        publish_u(kCRCP, 0);
        publish_u(kCRAV, 0);
        publish_u(kCRTS, now);
        publish_u(kCRPB, recording ? W.lastSize : 0);
        publish_u(kCRBS, bytePos);
        V.total = 0;
        V.count = 0;
        V.lastLowTime = now;
        V.lastBytePos = bytePos;
        V.lastTime = now;
        return;
    }
    const U32 low = recording ? W.lowBeam : T_MMC_u32LowBeamPinging();
    if (p && p->Beam == low) {
        U32 period = now > V.lastLowTime ? now - V.lastLowTime : V.lastLowTime - now;
        V.total += period;
        ++V.count;
        publish_u(kCRCP, period);
        publish_u(kCRAV, static_cast<U32>(V.total / V.count));
        publish_u(kCRTS, now);
        publish_u(kCRPB, bytePos - V.lastBytePos);
        publish_u(kCRBS, bytePos);
        V.lastLowTime = now;
        V.lastBytePos = bytePos;
        V.lastTime = now;
        return;
    }
    publish_u(kCRBS, bytePos);
    if (!p && !recording) {
        if ((reverse_mode(mode) && now < V.lastTime) ||
            (mode >= PLAYBACK_MODE_FORWARD_SLOW && mode <= PLAYBACK_MODE_4XFORWARD &&
             now > V.lastTime)) {
            publish_u(kCRTS, now);
            V.lastTime = now;
        }
    }
    if (recording && W.blockKnown &&
        static_cast<S64>(W.freeKB) - static_cast<S64>(W.bytes / 1024) <= 200) {
        mmc_set_status(MMC_FULL, nullptr, true);
        T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
    }
}

BOOLEAN T_MMC_bOpenPlaybackFile(BOOLEAN bOpen, const char* header) {
    for (int b = 0; b < kBeams; ++b) {
        if (R.son[b]) fclose(R.son[b]);
        if (R.idx[b]) fclose(R.idx[b]);
        R.son[b] = R.idx[b] = nullptr;
        R.delay[b] = -1;
    }
    if (!bOpen) {
        if (s_eSuccess == BUSY_ENDFILL) s_eSuccess = BUSY_ENDFILL_DONE;
        return TRUE;
    }
    if (!header) return FALSE;
    std::string folder = header;
    size_t dot = folder.find('.');
    if (dot != std::string::npos) folder.resize(dot);
    bool any = false;
    for (int b = 0; b < kBeams; ++b) {
        char path[300];
        beam_path(path, sizeof path, folder, b, "SON");
        FILE* s = fopen(path, "rb");
        beam_path(path, sizeof path, folder, b, "IDX");
        FILE* i = fopen(path, "rb");
        if (s && i) {
            R.son[b] = s;
            R.sonSize[b] = fseek(s, 0, SEEK_END) == 0 ? ftell(s) : 0;
            R.idx[b] = i;
            any = true;
        } else {
            if (s) fclose(s);
            if (i) fclose(i);
        }
    }
    R.needInitialPosition = true;
    R.firstPositioning = true;
    R.lastBeam = -1;
    V.restart = true;
    return any ? TRUE : FALSE;
}

void T_MMC_vSeekPingsInPlaybackFile(const S32* stamps) {
    if (!stamps) return;
    for (int b = 0; b < 4; ++b)
        R.seek[b] = stamps[b];
    R.seekPending = true;
}

U32 T_MMC_u32ReadPingFromMMC(PING_DESCRIPTOR* p, S32* pDelay, PLAYBACK_MODE_TYPE mode,
                             BOOLEAN* pNeedSeek) {
    if (!p || !pDelay) return READ_RESULT_NONE;
    if (mode != R.lastMode) {
        for (U32& s : R.skip)
            s = 0;
        R.lastMode = mode;
    }
    if (s_eSuccess == BUSY_ENDFILL && mode != PLAYBACK_MODE_END_FILL)
        s_eSuccess = BUSY_ENDFILL_DONE;
    const U64 started = L_CLOCK_qwGetTimeInMillis();
    if (R.needInitialPosition) {
        R.needInitialPosition = false;
        set_file_position(nullptr, false, mode);
    } else if (R.seekPending) {
        R.seekPending = false;
        set_file_position(R.seek, false, mode);
        if (pNeedSeek) *pNeedSeek = FALSE;
    } else if (pNeedSeek && *pNeedSeek) {
        *pDelay = 100;
        return READ_RESULT_NONE;
    }
    int beam;
    S32 chosen;
    if (mode == PLAYBACK_MODE_BEGIN) {
        set_file_position(nullptr, false, mode);
    } else if (mode == PLAYBACK_MODE_END) {
        set_file_position(nullptr, true, mode);
    }
    if (mode == PLAYBACK_MODE_PAUSED || mode == PLAYBACK_MODE_PAUSED_BEGIN ||
        mode == PLAYBACK_MODE_PAUSED_END) {
        beam = R.lastBeam < 0 ? 0 : R.lastBeam;
        chosen = R.delay[beam];
    } else {
        beam = 0;
        chosen = R.delay[0];
        S32 bound = (chosen < 0 || chosen > 20000) ? 20000 : chosen;
        for (int b = 1; b < kBeams; ++b) {
            if (R.delay[b] >= 0 && R.delay[b] < bound) {
                beam = b;
                bound = R.delay[b];
                chosen = R.delay[b];
            }
        }
        if (chosen >= 0)
            for (int b = 0; b < kBeams; ++b)
                if (b != beam && R.delay[b] >= 0) R.delay[b] -= chosen;
        if (reverse_mode(mode)) {
            S32 hist[4] = {0, 0, 0, 0};
            if (T_N_HISTORY_vLookupColumnPingTimeStamps)
                T_N_HISTORY_vLookupColumnPingTimeStamps(hist);
            R.reverseOffset =
                beam == 4
                    ? 0
                    : (R.blank[beam] ? hist[beam]
                                     : clamp_s32(static_cast<S64>(hist[beam]) - R.next[beam]));
        }
    }
    R.lastBeam = beam;
    if (!R.son[beam] || !R.idx[beam]) {
        *pDelay = 100;
        return READ_RESULT_NONE;
    }
    if (R.blank[beam]) {
        S32 d = R.delay[beam];
        if (d < 1 || d > 1999) d = 100;
        if (mode == PLAYBACK_MODE_REVERSE_SLOW) d *= 2;
        if (mode == PLAYBACK_MODE_2XREVERSE) d /= 2;
        if (mode == PLAYBACK_MODE_4XREVERSE) d /= 4;
        if (mode == PLAYBACK_MODE_END_FILL) d = 5;
        *pDelay = d;
        R.curTime = 0;
        R.curOffset = 0;
        T_MMC_vUpdateViewParameters(nullptr, mode);
        R.delay[beam] = R.blankDelay[beam];
        p->Beam = static_cast<U8>(beam);
        return READ_RESULT_BLANK;
    }
    switch (mode) {
    case PLAYBACK_MODE_BEGIN:
        if (T_N_HISTORY_vPrepareForPlayback) T_N_HISTORY_vPrepareForPlayback();
        publish_u(kCPSP, PLAYBACK_MODE_PAUSED_BEGIN);
        T_MMC_vSetPlaybackTransducer(nullptr, TRUE);
        T_MMC_vUpdateViewParameters(nullptr, mode);
        *pDelay = 300;
        return READ_RESULT_NONE;
    case PLAYBACK_MODE_END:
        publish_u(kCPSP, PLAYBACK_MODE_END_FILL);
        if (!s_bRegistered) mmc_set_status(BUSY_ENDFILL, nullptr, true);
        T_MMC_vUpdateViewParameters(nullptr, mode);
        *pDelay = 50;
        return READ_RESULT_NONE;
    case PLAYBACK_MODE_4XREVERSE:
    case PLAYBACK_MODE_2XREVERSE:
    case PLAYBACK_MODE_REVERSE:
    case PLAYBACK_MODE_REVERSE_SLOW:
    case PLAYBACK_MODE_END_FILL:
        p->bReversePing = TRUE;
        break;
    case PLAYBACK_MODE_FORWARD_SLOW:
    case PLAYBACK_MODE_FORWARD:
    case PLAYBACK_MODE_2XFORWARD:
    case PLAYBACK_MODE_4XFORWARD:
        p->bReversePing = FALSE;
        break;
    default:
        T_MMC_vUpdateViewParameters(nullptr, mode);
        *pDelay = 300;
        return READ_RESULT_NONE;
    }
    const bool reverse = reverse_mode(mode);
    const S32 before = chosen;
    FILE* ix = R.idx[beam];
    FILE* sn = R.son[beam];
    for (int bad = 0;; ++bad) {
        U8 e[4];
        const long sonSize = R.sonSize[beam];
        if (fread(e, 1, 4, ix) != 4) {
            publish_u(kCPSP, PLAYBACK_MODE_PAUSED);
            *pDelay = 300;
            return READ_RESULT_NONE;
        }
        const U32 offset = be32(e);
        if (static_cast<long>(offset) >= sonSize || fseek(sn, offset, SEEK_SET) != 0) {
            publish_u(kCPSP, PLAYBACK_MODE_PAUSED);
            *pDelay = 300;
            return READ_RESULT_NONE;
        }
        R.curOffset = offset;
        const S32 thisTime = R.next[beam];
        U8 t[4];
        bool have_next;
        if (!reverse) {
            have_next = fread(t, 1, 4, ix) == 4;
            if (!have_next) {
                p->Beam = static_cast<U8>(beam);
                *pDelay = 10;
                R.delay[beam] = -1;
                return READ_RESULT_END;
            }
        } else {
            have_next = fseek(ix, -16, SEEK_CUR) == 0 && fread(t, 1, 4, ix) == 4;
            if (!have_next) R.blank[beam] = true;
        }
        if (have_next) {
            R.next[beam] = static_cast<S32>(be32(t));
            R.delay[beam] = clamp_s32(std::llabs(static_cast<S64>(R.next[beam]) - thisTime));
        } else {
            R.delay[beam] = R.blankDelay[beam];
        }
        R.curTime = thisTime;
        // The record itself.
        U8 magic[4];
        if (fread(magic, 1, 4, sn) != 4) {
            publish_u(kCPSP, PLAYBACK_MODE_PAUSED);
            *pDelay = 300;
            return READ_RESULT_NONE;
        }
        const U32 m = be32(magic);
        if (m != 0xC0DEAB21u && m != 0xC0DEAB20u && m != 0xC0DEABC0u && m != 0xC0DEABC1u) {
            if (bad >= 5) {
                log_me("playback: records with a wrong mark skipped (beam %d)", beam);
                *pDelay = 100;
                return READ_RESULT_NONE;
            }
            continue;
        }
        bool lat = false, lon = false, skipPing = false, samples = false;
        U32 heading = 0, speed = 0;
        for (;;) {
            int tag = fgetc(sn);
            if (tag == EOF) break;
            const int id = tag & 0x3F;
            if (id == 33) {
                U32 n = p->u32NumberOfSamples;
                if (n > RECORD_MAX_SAMPLES) n = RECORD_MAX_SAMPLES;
                size_t got = p->pu8RawSonarData ? fread(p->pu8RawSonarData, 1, n, sn) : 0;
                p->u32NumberOfSamples = static_cast<U32>(got);
                samples = true;
                break;
            }
            const int sizeClass = (tag >> 6) & 3;
            U8 v[8] = {};
            const size_t len = sizeClass == 0 ? 0 : sizeClass == 1 ? 1 : sizeClass == 2 ? 4 : 8;
            if (len && fread(v, 1, len, sn) != len) break;
            const U32 val = len == 4 ? be32(v) : v[0];
            switch (id) {
            case 0:
                p->u32PingIndex = val;
                break;
            case 1:
                p->u32TimeStampMilliSeconds = val;
                break;
            case 2:
                p->Location.s32LongitudeMM = static_cast<S32>(val);
                lon = true;
                break;
            case 3:
                p->Location.s32LatitudeMM = static_cast<S32>(val);
                lat = true;
                break;
            case 4:
                heading = val;
                break;
            case 5:
                speed = val;
                break;
            case 16:
                p->Beam = static_cast<U8>(val);
                break;
            case 17:
                p->u8Transducer = static_cast<U8>(val);
                break;
            case 18:
                p->u32TransmitFrequencyHertz = val;
                break;
            case 19:
                p->u8TransmitCycles = static_cast<U8>(val);
                if (beam < 4 && val != 0 &&
                    (mode == PLAYBACK_MODE_2XFORWARD || mode == PLAYBACK_MODE_2XREVERSE ||
                     mode == PLAYBACK_MODE_4XFORWARD || mode == PLAYBACK_MODE_4XREVERSE)) {
                    if (R.skip[beam] == 0) {
                        const bool x2 =
                            mode == PLAYBACK_MODE_2XFORWARD || mode == PLAYBACK_MODE_2XREVERSE;
                        R.skip[beam] = x2 ? 1 : 3;
                    } else {
                        --R.skip[beam];
                        skipPing = true;
                    }
                }
                break;
            case 20:
                p->u8TransmitPower = static_cast<U8>(val);
                break;
            case 21:
                p->u32SamplePeriodMicroSeconds = val;
                break;
            case 22:
                p->u8NoiseLevel = static_cast<U8>(val);
                break;
            case 23:
                p->u8PeakNoiseLevel = static_cast<U8>(val);
                break;
            case 32:
                p->u32NumberOfSamples = val;
                break;
            default:
                break;
            }
            if (skipPing) break;
        }
        if (skipPing) {
            *pDelay = 5;
            return READ_RESULT_NONE;
        }
        // A record cut off before its samples has none: the count it gave
        // describes bytes that are not in the buffer.
        if (!samples) p->u32NumberOfSamples = 0;
        p->bSimulated = FALSE;
        p->Location.bPositionValid = lat && lon ? TRUE : FALSE;
        p->bReversePing = reverse ? TRUE : FALSE;
        if (mode == PLAYBACK_MODE_END_FILL) {
            *pDelay = 5;
            return READ_RESULT_PING;
        }
        T_MMC_vSetPlaybackTransducer(p, FALSE);
        if (lat && lon) {
            H_DATABASE_bUpdateEverythingS32(kILAT, p->Location.s32LatitudeMM, P_NORMAL,
                                            D_POSITION_LAT_MM, nullptr, DB_NO_TIMEOUT);
            H_DATABASE_bUpdateEverythingS32(kILON, p->Location.s32LongitudeMM, P_NORMAL,
                                            D_POSITION_LON_MM, nullptr, DB_NO_TIMEOUT);
            publish_f(kILTD, meters_lat_to_deg(p->Location.s32LatitudeMM));
            publish_f(kILND, meters_lon_to_deg(p->Location.s32LongitudeMM));
        }
        if (heading & 0x10000u) publish_f(kIHDG, static_cast<F32>(heading & 0xFFFF) * 0.1f);
        if (speed & 0x10000u) {
            publish_f(kISPD, static_cast<F32>(speed & 0xFFFF) * 0.1f);
            publish_f(kISOG, static_cast<F32>(speed & 0xFFFF) * 0.1f);
        }
        U32 crst = 0;
        if (H_DATABASE_bFetchU32(kCRST, &crst, nullptr, nullptr))
            publish_u(kIDTM, crst + p->u32TimeStampMilliSeconds / 1000);
        S32 d = before < 0 ? 0 : (before > 2000 ? 2000 : before);
        if (mode == PLAYBACK_MODE_REVERSE_SLOW || mode == PLAYBACK_MODE_FORWARD_SLOW) d *= 2;
        if (mode == PLAYBACK_MODE_2XFORWARD || mode == PLAYBACK_MODE_2XREVERSE) d /= 2;
        if (mode == PLAYBACK_MODE_4XFORWARD || mode == PLAYBACK_MODE_4XREVERSE) d /= 4;
        const S32 took = static_cast<S32>(L_CLOCK_qwGetTimeInMillis() - started);
        d -= took;
        *pDelay = d < 0 ? 0 : d;
        T_MMC_vUpdateViewParameters(p, mode);
        return READ_RESULT_PING;
    }
}

void T_MMC_vSetPlaybackTransducer(PING_DESCRIPTOR* p, BOOLEAN bReset) {
    if (bReset) {
        s_tdReset = true;
        return;
    }
    if (!p) return;
    if (s_tdReset || p->u8Transducer != s_lastTransducer) {
        publish_u(kCPTS, p->u8Transducer);
        s_lastTransducer = p->u8Transducer;
    }
    const int b = p->Beam;
    if (b < 4 && (s_tdReset || s_lastFreq[b] != p->u32TransmitFrequencyHertz)) {
        s_lastFreq[b] = p->u32TransmitFrequencyHertz;
        publish_u(b == 0 ? kCPFL : b == 1 ? kCPF2 : kCPFS, p->u32TransmitFrequencyHertz);
    }
    s_tdReset = false;
}

void T_MMC_vCleanupDatabaseAfterPlayback(void) {
    for (FOURCHARID k : {kILAT, kILON, kILTD, kILND, kIHDG, kIDTM, kISOG, kISPD})
        H_DATABASE_vDeleteEntry(k);
}

void T_MMC_vSetEndFillDone(void) {
    if (s_eSuccess == BUSY_ENDFILL) s_eSuccess = BUSY_ENDFILL_DONE;
}

U32 T_MMC_u32LowBeamPinging(void) {
    U32 mask = 0;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchU32(kCSBP, &mask, &valid, nullptr) || !valid) return 255;
    for (U32 b = 0; b < 4; ++b)
        if (mask & (1u << b)) return b;
    return 255;
}
