// Sonar recording writer and reader.
#include "platform/services/t_mmc_record.h"

#include "core/runtime/byte_cursor.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/ls_fs.h"
#include "core/runtime/log_limit.h"
#include "core/runtime/lsvc.h"
#include "host/devices/host_cards.h"
#include "platform/services/t_mmc_internal.h"
#include "platform/record_parse/t_mmc_record_parse.h"
#include "platform/services/u_mmc.h"
#include "platform/services/u_platform_ui.h"
#include "ui/framework/t_view.h"
#include "ui/client/u_keyboard.h"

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

// An index entry: the record's time stamp and its offset in the ".SON" file.
constexpr long kIndexEntry = 8;

// Reads the big-endian U32 at the file's position; false at its end.
bool read_u32(FILE* f, U32* v) {
    U8 b[4];
    if (fread(b, 1, sizeof b, f) != sizeof b) return false;
    *v = ByteReader(b, sizeof b).u32be();
    return true;
}

// Reads a whole index entry at the file's position; false at its end.
bool read_entry(FILE* ix, U32* stamp) {
    U8 e[kIndexEntry];
    if (fread(e, 1, sizeof e, ix) != sizeof e) return false;
    *stamp = ByteReader(e, sizeof e).u32be(); // then the record's offset
    return true;
}
// Time stamps come from the card's index files and may be anything: their
// differences are taken in 64 bits and kept within an S32.
S32 clamp_s32(S64 v) {
    return static_cast<S32>(std::clamp<S64>(v, INT32_MIN, INT32_MAX));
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
        H_DATABASE_bUpdateEverythingFloat(k, v, P_NORMAL, D_FLOAT, nullptr, DB_NO_TIMEOUT);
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
    // What each beam's files hold so far, for the room they take on the card.
    U64 sonBytes[kBeams] = {}, idxBytes[kBeams] = {};
    U32 totalKB = 0, freeKB = 0;
    U32 blockBytes = 0;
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

// False when a file's last bytes did not reach the card.
bool close_writer_files() {
    bool ok = true;
    for (int b = 0; b < kBeams; ++b) {
        if (W.son[b] && LS_fclose(W.son[b]) != 0) ok = false;
        W.son[b] = nullptr;
        if (W.idx[b] && U_MMC_nBufferedClose(W.idx[b]) != 0) ok = false;
        W.idx[b] = nullptr;
    }
    return ok;
}

void write_error(SAVE_STATUS status) {
    log_me("recording: write failed after %u pings, stopped", static_cast<unsigned>(W.recordIndex));
    mmc_set_status(status, nullptr, true);
    T_MMC_vCloseSonarMMCFiles(FALSE);
    H_DATABASE_bUpdateValueBoolean(kCSRE, FALSE, P_NORMAL);
}

U64 blocks_of(U64 bytes, U32 block) {
    return (bytes + block - 1) / block;
}

// The kilobytes the recording takes on the card: every beam's files in
// whole blocks, and the block the header takes when it is written at the
// end. Counting only the ping bytes left the index out, which grows by 8
// bytes a ping and on a large card by megabytes; the card then filled
// before the recording stopped, and neither index nor header found room.
U64 recorded_kb() {
    U64 blocks = blocks_of(64, W.blockBytes);
    for (int b = 0; b < kBeams; ++b)
        blocks += blocks_of(W.sonBytes[b], W.blockBytes) + blocks_of(W.idxBytes[b], W.blockBytes);
    return blocks * W.blockBytes / 1024;
}

// True when the card keeps no more than 200 KB beside the recording.
bool card_nearly_full() {
    return W.blockKnown && static_cast<S64>(W.freeKB) - static_cast<S64>(recorded_kb()) <= 200;
}

// Stops the recording while its index and header still have room: it is
// whole on the card, and plays up to here.
void stop_on_full_card() {
    log_me("recording: card full after %u pings, stopped", static_cast<unsigned>(W.recordIndex));
    mmc_set_status(MMC_FULL, nullptr, true);
    // A header or index that does not reach the card turns this into the
    // write error.
    T_MMC_vCloseSonarMMCFiles(FALSE);
    H_DATABASE_bUpdateValueBoolean(kCSRE, FALSE, P_NORMAL);
    platform_ui().pfSetSRViewState(SR_VIEW_THUMBNAILS);
}

void encode_header(U8* raw, const SONAR_RECORD_THUMB_HEADER& h) {
    ByteWriter w(raw, 64);
    w.u8(h.u8Version);
    w.u8(h.u8WaterType);
    w.u8(h.u8BatteryVoltage);
    w.u8(h.bWaypointValid);
    w.u32be(h.u32ModelNumber);
    w.u32be(h.u32Temperature);
    w.u32be(h.u32Pressure);
    w.u8(h.RecordingStartWaypoint.u8Status);
    w.u8(h.RecordingStartWaypoint.u8Icon);
    w.u16be(h.RecordingStartWaypoint.u16Depth);
    w.u32be(h.RecordingStartWaypoint.u32DateTime);
    w.u32be(static_cast<U32>(h.RecordingStartWaypoint.x));
    w.u32be(static_cast<U32>(h.RecordingStartWaypoint.y));
    w.write(h.RecordingStartWaypoint.cName, 11);
    w.u8(0); // the name always ends within its field
    w.u32be(h.u32NumberOfPings);
    w.u32be(h.u32TotalTimeMs);
    w.u32be(h.u32PingSizeBytes);
    w.u32be(h.u32FirstPingPeriodMs);
    w.u32be(h.u32BeamMask);
}

U32 tagged_heading() {
    F32 hdg = 0;
    if (!db_read_valid_f32(kIHDG, &hdg)) return 0;
    F32 c = 0;
    BOOLEAN v = FALSE;
    if (H_DATABASE_bFetchFloat(kIHDC, &c, &v, nullptr)) hdg = c;
    return (static_cast<U32>(static_cast<S32>(hdg * 10.0f)) & 0xFFFF) | 0x10000u;
}

U32 tagged_speed() {
    F32 s = 0;
    if (!db_read_valid_f32(kISPD, &s)) return 0;
    return (static_cast<U32>(static_cast<S32>(s * 10.0f)) & 0xFFFF) | 0x10000u;
}

// Builds one ping record into `out` (RECORD_FIXED_BYTES and the samples).
U32 build_record(U8* out, const PING_DESCRIPTOR* p, U32 index, U32 stamp) {
    ByteWriter w(out, RECORD_FIXED_BYTES + p->u32NumberOfSamples);
    w.u32be(p->bSimulated ? RECORD_MAGIC_SIMULATED : RECORD_MAGIC);
    auto f4 = [&w](U8 tag, U32 v) {
        w.u8(tag);
        w.u32be(v);
    };
    auto f1 = [&w](U8 tag, U8 v) {
        w.u8(tag);
        w.u8(v);
    };
    f4(0x80, index);
    f4(0x81, stamp);
    f4(0x82, static_cast<U32>(p->Location.s32LongitudeMM));
    f4(0x83, static_cast<U32>(p->Location.s32LatitudeMM));
    f4(0x84, tagged_heading());
    f4(0x85, tagged_speed());
    F32 depth = 0;
    f4(0x87,
       db_read_valid_f32(kIDEP, &depth) ? static_cast<U32>(static_cast<S32>(depth * 10.0f)) : 0);
    f1(0x50, p->Beam);
    f1(0x51, p->u8Transducer);
    f4(0x92, p->u32TransmitFrequencyHertz);
    f1(0x53, p->u8TransmitCycles);
    f1(0x54, p->u8TransmitPower);
    f4(0x95, p->u32SamplePeriodMicroSeconds);
    f1(0x56, p->u8NoiseLevel);
    f1(0x57, p->u8PeakNoiseLevel);
    f4(0xA0, p->u32NumberOfSamples);
    w.u8(0x21);
    w.write(p->pu8RawSonarData, p->u32NumberOfSamples);
    return static_cast<U32>(w.pos());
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
        U32 stamp = 0;
        if (R.firstPositioning) {
            // A fifth of the time the first five pings took.
            U32 fifth = 0;
            if (fseek(ix, 0, SEEK_SET) == 0 && read_entry(ix, &stamp) &&
                fseek(ix, 5 * kIndexEntry, SEEK_SET) == 0 && read_entry(ix, &fifth))
                R.blankDelay[b] = static_cast<S32>((fifth - stamp) / 5);
            else
                R.blankDelay[b] = 300;
        }
        if (end) {
            long size = 0;
            if (fseek(ix, 0, SEEK_END) == 0) size = ftell(ix);
            const long last = (size / kIndexEntry - 1) * kIndexEntry;
            if (size >= kIndexEntry && fseek(ix, last, SEEK_SET) == 0 && read_entry(ix, &stamp)) {
                R.next[b] = static_cast<S32>(stamp);
                fseek(ix, last + 4, SEEK_SET); // at the entry's offset field
                if (R.next[b] > latest) latest = R.next[b];
            }
        } else if (!stamps) {
            if (fseek(ix, 0, SEEK_SET) == 0 && read_u32(ix, &stamp)) {
                R.next[b] = static_cast<S32>(stamp);
                R.delay[b] = R.next[b];
                if (reverse_mode(mode)) R.blank[b] = true;
            }
        } else {
            S32 want = b < 4 ? stamps[b] : -1;
            if (want < 0) continue;
            fseek(ix, 0, SEEK_SET);
            while (read_entry(ix, &stamp)) {
                S32 t = static_cast<S32>(stamp);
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

void T_MMC_vRemoveDirectory(const char* path) {
    if (!path) return;
    // Only the files a recording is made of, by name: whatever else is in
    // the folder is someone else's and keeps the folder.
    for (int b = 0; b < kBeams; ++b) {
        for (const char* ext : {"SON", "IDX"}) {
            char file[300];
            beam_path(file, sizeof file, path, b, ext);
            FS_Remove(file);
        }
    }
    FS_RemoveDir(path);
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
        if (FS_MakeDir((dir + "/" + name).c_str()) == 0) {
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
    W.header = fs_open_regular(W.headerPath.c_str(), "wb");
    if (!W.header) {
        T_MMC_vCloseSonarMMCFiles(TRUE);
        return FALSE;
    }
    struct statvfs v;
    char root[128];
    if (mmc_card_root(static_cast<U32>(W.slot), root, sizeof root) && host_statvfs(root, &v) == 0) {
        W.blockKnown = v.f_bsize != 0;
        W.blockBytes = static_cast<U32>(v.f_bsize);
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
    h.u8WaterType = db_read_valid_u32(kYSWA, &u) ? static_cast<U8>(u) : 255;
    F32 f = 0;
    h.u8BatteryVoltage = db_read_valid_f32(kIVLT, &f) ? static_cast<U8>(f * 10.0f + 0.5f) : 0;
    S32 ilat = 0, ilon = 0;
    const bool latOk = db_read_valid_s32(kILAT, &ilat), lonOk = db_read_valid_s32(kILON, &ilon);
    h.bWaypointValid = latOk && lonOk ? 1 : 0;
    if (!H_DATABASE_bFetchU32(kSMDL, &h.u32ModelNumber, nullptr, nullptr)) h.u32ModelNumber = 0;
    h.u32Temperature = db_read_valid_f32(kITMP, &f) ? static_cast<U32>(f + 0.5f) : 0;
    h.u32Pressure = db_read_valid_f32(kIBAR, &f) ? static_cast<U32>(f + 0.5f) : 0;
    h.RecordingStartWaypoint.u32DateTime = db_read_valid_u32(kIDTM, &u) ? u : 0;
    h.RecordingStartWaypoint.x = ilon;
    h.RecordingStartWaypoint.y = ilat;
    snprintf(h.RecordingStartWaypoint.cName, 12, "%s.SON", base);
    V.restart = true;
    view_start_mail(base);
    POINT pt{0, 0};
    BOOLEAN valid = FALSE;
    mmc_mark(base, 28, &pt, &valid);
    return TRUE;
}

namespace {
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
        W.son[b] = fs_open_regular(path, "wb");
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
    W.sonBytes[b] = static_cast<U64>(pos) + size;
    W.idxBytes[b] += kIndexEntry;
    W.lastRel = stamp;
    ++W.recordIndex;
    U8 e[kIndexEntry];
    ByteWriter entry(e, sizeof e);
    entry.u32be(stamp);
    entry.u32be(static_cast<U32>(pos)); // of the record in the ".SON" file
    if (U_MMC_nBufferedWrite(e, sizeof e, W.idx[b]) != sizeof e) {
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
    // After every ping, whichever beam: a recording of one beam has only
    // low-beam pings.
    if (card_nearly_full()) stop_on_full_card();
}

void T_MMC_vCloseSonarMMCFiles(BOOLEAN bRemove) {
    // A recording the writer ended itself (a write error, a full card) is
    // closed once: the processing task's close on CSRE going FALSE finds
    // nothing open and leaves the status told.
    if (W.recPath.empty() && !W.header) return;
    const bool closed = close_writer_files();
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
        if (LS_fclose(W.header) != 0) complete = false;
        W.header = nullptr;
    }
    // Pings without a header are files no review lists and only "Delete
    // All Recordings" would remove: they would keep the card full for good.
    const bool lost = W.recordIndex > 0 && !complete;
    if (bRemove || lost) {
        if (!W.headerPath.empty()) FS_Remove(W.headerPath.c_str());
        if (!folder.empty()) T_MMC_vRemoveDirectory(folder.c_str());
    }
    if (!bRemove && (!closed || lost)) {
        // The last pings or the header never reached the card: the
        // recording is not whole, and the person is told so.
        if (lost) {
            log_me("recording: header not written, recording removed");
            T_MMC_vInvalidateThumbNailList();
        }
        mmc_set_status(MMC_WRITE_ERROR, nullptr, true);
    } else if (!bRemove && complete) {
        T_MMC_vInvalidateThumbNailList();
        platform_ui().pfRecordingSaveComplete();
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
    // The review names a recording by the unit's own card path; its folder
    // is the file name without its extension. Only the file name's "." is
    // the card's: the folders above it (a host root) may hold any.
    std::string folder = card_host_path(header);
    const size_t name = folder.rfind('/');
    const size_t dot = folder.find('.', name == std::string::npos ? 0 : name);
    if (dot != std::string::npos) folder.resize(dot);
    bool any = false;
    for (int b = 0; b < kBeams; ++b) {
        char path[300];
        beam_path(path, sizeof path, folder, b, "SON");
        FILE* s = fs_open_regular(path, "rb");
        beam_path(path, sizeof path, folder, b, "IDX");
        FILE* i = fs_open_regular(path, "rb");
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
    // A seek asked for while another recording played belongs to that one.
    R.seekPending = false;
    V.restart = true;
    return any ? TRUE : FALSE;
}

void T_MMC_vSeekPingsInPlaybackFile(const S32* stamps) {
    if (!stamps) return;
    for (int b = 0; b < 4; ++b)
        R.seek[b] = stamps[b];
    R.seekPending = true;
}

namespace {

// Damaged records on a card: a flood of them is counted, not logged each.
LOG_LIMIT s_badRecordLog = {"playback: damaged records", 0, 0, 0};

// A call skips at most this many records with another mark.
constexpr int kBadRecordsPerCall = 5;

// Starts a call: a new mode restarts the speed skipping, and an end fill
// shown in any other mode is over. Returns the stopwatch's start.
U64 start_call(PLAYBACK_MODE_TYPE mode) {
    if (mode != R.lastMode) {
        for (U32& s : R.skip)
            s = 0;
        R.lastMode = mode;
    }
    if (s_eSuccess == BUSY_ENDFILL && mode != PLAYBACK_MODE_END_FILL)
        s_eSuccess = BUSY_ENDFILL_DONE;
    return L_CLOCK_qwGetTimeInMillis();
}

// Positions the beams as this call needs: at the beginning after opening,
// at the seek times when a seek is pending, and at the beginning or end for
// those modes. False (with the delay set) while the caller waits for a seek.
bool position_beams(PLAYBACK_MODE_TYPE mode, BOOLEAN* pNeedSeek, S32* pDelay) {
    if (R.needInitialPosition) {
        R.needInitialPosition = false;
        set_file_position(nullptr, false, mode);
    } else if (R.seekPending) {
        R.seekPending = false;
        set_file_position(R.seek, false, mode);
        if (pNeedSeek) *pNeedSeek = FALSE;
    } else if (pNeedSeek && *pNeedSeek) {
        *pDelay = 100;
        return false;
    }
    if (mode == PLAYBACK_MODE_BEGIN) {
        set_file_position(nullptr, false, mode);
    } else if (mode == PLAYBACK_MODE_END) {
        set_file_position(nullptr, true, mode);
    }
    return true;
}

// The beam whose ping is due first (the pause modes keep the last one), with
// the delay it had; the other beams' delays move on by that much.
int choose_beam(PLAYBACK_MODE_TYPE mode, S32* pChosen) {
    int beam;
    S32 chosen;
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
            U32 hist[4] = {0, 0, 0, 0};
            mmc_history_column_ping_times(FALSE, hist);
            R.reverseOffset =
                beam == 4
                    ? 0
                    : (R.blank[beam] ? static_cast<S32>(hist[beam])
                                     : clamp_s32(static_cast<S64>(hist[beam]) - R.next[beam]));
        }
    }
    R.lastBeam = beam;
    *pChosen = chosen;
    return beam;
}

// A blank ping of a beam in blank mode.
U32 play_blank(int beam, PLAYBACK_MODE_TYPE mode, PING_DESCRIPTOR* p, S32* pDelay) {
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

// Modes that read no record answer here (true, with the result); the
// playing modes set the ping's direction and go on (false).
bool answer_without_record(PLAYBACK_MODE_TYPE mode, PING_DESCRIPTOR* p, S32* pDelay, U32* pResult) {
    *pResult = READ_RESULT_NONE;
    switch (mode) {
    case PLAYBACK_MODE_BEGIN:
        mmc_history_prepare_for_playback();
        publish_u(kCPSP, PLAYBACK_MODE_PAUSED_BEGIN);
        T_MMC_vSetPlaybackTransducer(nullptr, TRUE);
        T_MMC_vUpdateViewParameters(nullptr, mode);
        *pDelay = 300;
        return true;
    case PLAYBACK_MODE_END:
        publish_u(kCPSP, PLAYBACK_MODE_END_FILL);
        if (!s_bRegistered) mmc_set_status(BUSY_ENDFILL, nullptr, true);
        T_MMC_vUpdateViewParameters(nullptr, mode);
        *pDelay = 50;
        return true;
    case PLAYBACK_MODE_4XREVERSE:
    case PLAYBACK_MODE_2XREVERSE:
    case PLAYBACK_MODE_REVERSE:
    case PLAYBACK_MODE_REVERSE_SLOW:
    case PLAYBACK_MODE_END_FILL:
        p->bReversePing = TRUE;
        return false;
    case PLAYBACK_MODE_FORWARD_SLOW:
    case PLAYBACK_MODE_FORWARD:
    case PLAYBACK_MODE_2XFORWARD:
    case PLAYBACK_MODE_4XFORWARD:
        p->bReversePing = FALSE;
        return false;
    default:
        T_MMC_vUpdateViewParameters(nullptr, mode);
        *pDelay = 300;
        return true;
    }
}

enum class NextRecord { Found, DataEnds, LastPassed };

// Takes the beam's next index entry and puts the ".SON" file at its record;
// reads the time of the entry after it in the playback direction (reverse:
// the one before), which sets the beam's delay to its following ping.
NextRecord next_record(int beam, bool reverse) {
    FILE* ix = R.idx[beam];
    U32 offset = 0;
    if (!read_u32(ix, &offset) || static_cast<long>(offset) >= R.sonSize[beam] ||
        fseek(R.son[beam], offset, SEEK_SET) != 0)
        return NextRecord::DataEnds;
    R.curOffset = offset;
    const S32 thisTime = R.next[beam];
    U32 following = 0;
    bool have_next;
    if (!reverse) {
        have_next = read_u32(ix, &following);
        if (!have_next) return NextRecord::LastPassed;
    } else {
        // Back over this entry to the time stamp of the one before.
        have_next = fseek(ix, -2 * kIndexEntry, SEEK_CUR) == 0 && read_u32(ix, &following);
        if (!have_next) R.blank[beam] = true;
    }
    if (have_next) {
        R.next[beam] = static_cast<S32>(following);
        R.delay[beam] = clamp_s32(std::llabs(static_cast<S64>(R.next[beam]) - thisTime));
    } else {
        R.delay[beam] = R.blankDelay[beam];
    }
    R.curTime = thisTime;
    return NextRecord::Found;
}

// In 2x modes every second ping, in 4x modes three of every four pings of
// beams 0 to 3 are dropped; a ping without transmit cycles never is.
bool skip_for_speed(int beam, PLAYBACK_MODE_TYPE mode, U32 cycles) {
    const bool x2 = mode == PLAYBACK_MODE_2XFORWARD || mode == PLAYBACK_MODE_2XREVERSE;
    const bool x4 = mode == PLAYBACK_MODE_4XFORWARD || mode == PLAYBACK_MODE_4XREVERSE;
    if (beam >= 4 || cycles == 0 || (!x2 && !x4)) return false;
    if (R.skip[beam] == 0) {
        R.skip[beam] = x2 ? 1 : 3;
        return false;
    }
    --R.skip[beam];
    return true;
}

// Why a recorded ping cannot be played, or nullptr: what the processing
// chain refuses, and a time stamp other than its index entry's (the two are
// written together) or beyond what the reader's times hold.
const char* record_refusal(const PING_DESCRIPTOR* p) {
    if (const char* why = ping_refusal(p, false)) return why;
    if (R.curTime < 0 || p->u32TimeStampMilliSeconds != static_cast<U32>(R.curTime))
        return "time stamp not its index entry's";
    return nullptr;
}

// What a played ping tells the rest of the unit: position, heading, speed
// and the time of day.
void publish_ping(const PING_DESCRIPTOR* p, const RecordNotes& notes) {
    if (notes.lat && notes.lon) {
        H_DATABASE_bUpdateEverythingS32(kILAT, p->Location.s32LatitudeMM, P_NORMAL,
                                        D_POSITION_LAT_MM, nullptr, DB_NO_TIMEOUT);
        H_DATABASE_bUpdateEverythingS32(kILON, p->Location.s32LongitudeMM, P_NORMAL,
                                        D_POSITION_LON_MM, nullptr, DB_NO_TIMEOUT);
        publish_f(kILTD, meters_lat_to_deg(p->Location.s32LatitudeMM));
        publish_f(kILND, meters_lon_to_deg(p->Location.s32LongitudeMM));
    }
    if (notes.heading & 0x10000u) publish_f(kIHDG, static_cast<F32>(notes.heading & 0xFFFF) * 0.1f);
    if (notes.speed & 0x10000u) {
        publish_f(kISPD, static_cast<F32>(notes.speed & 0xFFFF) * 0.1f);
        publish_f(kISOG, static_cast<F32>(notes.speed & 0xFFFF) * 0.1f);
    }
    U32 crst = 0;
    if (H_DATABASE_bFetchU32(kCRST, &crst, nullptr, nullptr))
        publish_u(kIDTM, crst + p->u32TimeStampMilliSeconds / 1000);
}

// The wait before the next call: the beam's delay before this ping (at most
// 2 s) scaled by the playback speed, less the time this call took.
S32 ping_delay(S32 before, PLAYBACK_MODE_TYPE mode, U64 started) {
    S32 d = before < 0 ? 0 : (before > 2000 ? 2000 : before);
    if (mode == PLAYBACK_MODE_REVERSE_SLOW || mode == PLAYBACK_MODE_FORWARD_SLOW) d *= 2;
    if (mode == PLAYBACK_MODE_2XFORWARD || mode == PLAYBACK_MODE_2XREVERSE) d /= 2;
    if (mode == PLAYBACK_MODE_4XFORWARD || mode == PLAYBACK_MODE_4XREVERSE) d /= 4;
    const S32 took = static_cast<S32>(L_CLOCK_qwGetTimeInMillis() - started);
    d -= took;
    return d < 0 ? 0 : d;
}

} // namespace

U32 T_MMC_u32ReadPingFromMMC(PING_DESCRIPTOR* p, S32* pDelay, PLAYBACK_MODE_TYPE mode,
                             BOOLEAN* pNeedSeek) {
    if (!p || !pDelay) return READ_RESULT_NONE;
    const U64 started = start_call(mode);
    if (!position_beams(mode, pNeedSeek, pDelay)) return READ_RESULT_NONE;
    S32 chosen = -1;
    const int beam = choose_beam(mode, &chosen);
    if (!R.son[beam] || !R.idx[beam]) {
        *pDelay = 100;
        return READ_RESULT_NONE;
    }
    if (R.blank[beam]) return play_blank(beam, mode, p, pDelay);
    U32 result = READ_RESULT_NONE;
    if (answer_without_record(mode, p, pDelay, &result)) return result;

    const bool reverse = reverse_mode(mode);
    const PING_DESCRIPTOR cleared = *p;
    for (int bad = 0;; ++bad) {
        const NextRecord next = next_record(beam, reverse);
        if (next == NextRecord::LastPassed) {
            p->Beam = static_cast<U8>(beam);
            *pDelay = 10;
            R.delay[beam] = -1;
            return READ_RESULT_END;
        }
        U32 magic = 0;
        if (next == NextRecord::DataEnds || !read_u32(R.son[beam], &magic)) {
            publish_u(kCPSP, PLAYBACK_MODE_PAUSED);
            *pDelay = 300;
            return READ_RESULT_NONE;
        }
        if (!mmc_record_mark_known(magic)) {
            if (bad >= kBadRecordsPerCall) {
                log_limited(&s_badRecordLog,
                            "playback: records with a wrong mark skipped (beam %d)", beam);
                *pDelay = 100;
                return READ_RESULT_NONE;
            }
            continue;
        }
        const RecordNotes notes = mmc_record_parse(R.son[beam], p, [beam, mode](U32 cycles) {
            return skip_for_speed(beam, mode, cycles);
        });
        if (notes.skipped) {
            *pDelay = 5;
            return READ_RESULT_NONE;
        }
        // A record cut off before its samples has none: the count it gave
        // describes bytes that are not in the buffer.
        if (!notes.samples) p->u32NumberOfSamples = 0;
        if (const char* why = record_refusal(p)) {
            log_limited(&s_badRecordLog, "playback: ping %u of beam %d skipped: %s",
                        static_cast<unsigned>(p->u32PingIndex), beam, why);
            // The next record starts from the descriptor as it came, not
            // from this one's fields.
            *p = cleared;
            if (bad >= kBadRecordsPerCall) {
                *pDelay = 100;
                return READ_RESULT_NONE;
            }
            continue;
        }
        p->bSimulated = FALSE;
        p->Location.bPositionValid = notes.lat && notes.lon ? TRUE : FALSE;
        p->bReversePing = reverse ? TRUE : FALSE;
        if (mode == PLAYBACK_MODE_END_FILL) {
            *pDelay = 5;
            return READ_RESULT_PING;
        }
        T_MMC_vSetPlaybackTransducer(p, FALSE);
        publish_ping(p, notes);
        *pDelay = ping_delay(chosen, mode, started);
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
