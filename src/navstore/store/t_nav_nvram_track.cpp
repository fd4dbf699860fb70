// The current-track journal: each new step of the current track is appended
// to "track.2"; a full "track.2" becomes "track.1"; at start-up both are
// replayed into the ring. On a full store the file keeps to whole records
// and the steps it refused wait in memory until there is room.
#include "core/runtime/h_database.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/ls_fs.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_convert.h"
#include "host/base/host_board.h"
#include "lang/nav.h"
#include "nav/maths/nv_navig.h"
#include "nav/note/t_nav_note.h"
#include "navstore/codec/nav_codec.h"
#include "navstore/codec/nav_journal.h"
#include "navstore/store/t_nav_nvram.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Past this many bytes the next append rolls "track.2" over to "track.1".
constexpr S32 kRollOverBytes = 131019;
constexpr S16 kGapFirst = 0x7FFF;
constexpr S16 kGapSecond = static_cast<S16>(0x8000);

// Records that a full store refused, in order: the next append writes
// them first. Bounded: some 8000 steps, two hours and more of a point a second.
constexpr size_t kMostOwedBytes = 8192 * NAV_JOURNAL_DELTA_BYTES;

S32 s_currentTrackOffset = 0;
std::vector<U8> s_owed;
// A spell of refused writes is said and logged once, at its start.
bool s_refusing = false;

bool normal_run() {
    return db_stored_u32(FCID("CCST"), 0) == STATE_NORMAL_RUN;
}

std::string journal_path(const char* name) {
    return host_map_path(NAV_DIR_CURRENT_TRACK) + "/" + name;
}

U16 ring(S32 i) {
    return static_cast<U16>(((i % TRACK_MAX_DELTAS) + TRACK_MAX_DELTAS) % TRACK_MAX_DELTAS);
}

S32 wrap_x(S64 x) {
    while (x > NV_MAX_X)
        x -= NV_WORLD_WIDTH;
    while (x < -NV_MAX_X)
        x += NV_WORLD_WIDTH;
    return static_cast<S32>(x);
}

S32 clamp_y(S64 y) {
    return static_cast<S32>(y > NV_MAX_Y ? NV_MAX_Y : (y < -NV_MAX_Y ? -NV_MAX_Y : y));
}

bool is_marker(const TRACK_V3* t, S32 i) {
    const TRACK_DELTA_DEPTH_TRIPLE& a = t->aDelta[ring(i)];
    const TRACK_DELTA_DEPTH_TRIPLE& b = t->aDelta[ring(i + 1)];
    return a.x == kGapFirst && a.y == kGapFirst && b.x == kGapSecond && b.y == kGapSecond;
}

// The point that the step just written leads to: the newest point with the
// later steps undone (a gap marker pair moves nothing).
POINT start_point(const TRACK_V3* t, S32 stepIndex, U16 nLastDeltaIndex) {
    POINT p = t->sHeader.ptLast;
    if (nLastDeltaIndex == NAV_NO_ID) return p;
    S32 n = static_cast<S32>(nLastDeltaIndex) - stepIndex;
    if (n < 0) n += TRACK_MAX_DELTAS;
    S32 i = stepIndex + 1;
    while (n > 0) {
        if (n >= 2 && is_marker(t, i)) {
            i += 2;
            n -= 2;
            continue;
        }
        const TRACK_DELTA_DEPTH_TRIPLE& s = t->aDelta[ring(i)];
        p.x = wrap_x(static_cast<S64>(p.x) - s.x);
        p.y = clamp_y(static_cast<S64>(p.y) - s.y);
        ++i;
        --n;
    }
    return p;
}

// Reads the journal file whole; a journal holds at most about 128 KB.
bool read_file(const char* path, std::vector<U8>* out) {
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    U8 buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out->insert(out->end(), buf, buf + n);
    fclose(f);
    return true;
}

// Writes all n bytes or as many as the store takes; errno tells why not.
size_t write_all(int fd, const U8* p, size_t n) {
    size_t done = 0;
    while (done < n) {
        const ssize_t w = write(fd, p + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = ENOSPC;
            break;
        }
        done += static_cast<size_t>(w);
    }
    return done;
}

void roll_over(const std::string& one, const std::string& two) {
    unlink(one.c_str());
    rename(two.c_str(), one.c_str());
    s_currentTrackOffset = 0;
}

// A store that was full took only part of the bytes (or none): what it
// took is cut off again, so that the file keeps to whole records, and the
// steps wait in memory for the next append that finds room. A fresh file
// owes nothing: the next append starts it again at the newest point.
void refused(int fd, off_t start, const std::string& two, const std::vector<U8>& bytes, int err) {
    if (fd >= 0 && ftruncate(fd, start) != 0)
        log_me("current track journal: %s cannot be cut back to %lld bytes: %s", two.c_str(),
               static_cast<long long>(start), strerror(errno));
    if (s_currentTrackOffset != 0) s_owed = bytes;
    if (!s_refusing) {
        s_refusing = true;
        log_me("current track journal: %s not written: %s (the track's steps wait in memory)",
               two.c_str(), strerror(err));
        T_NAV_ALARM_vSetNavUIRawNote(lang::No_Tracks[nCurrentLanguage]);
    }
    if (s_owed.size() > kMostOwedBytes) {
        // Past this the journal starts again from the newest point: the
        // older file goes (and its room with it), the file being appended
        // to becomes the older one, and the track stays whole up to the gap.
        log_me("current track journal: %zu bytes could not wait; the journal starts again",
               s_owed.size());
        s_owed.clear();
        roll_over(journal_path("track.1"), two);
    }
}

// Appends bytes (after what earlier appends still owe) to "track.2".
void append(const std::string& two, const U8* p, size_t n) {
    std::vector<U8> bytes(s_owed);
    bytes.insert(bytes.end(), p, p + n);
    const int fd = open(two.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
        refused(fd, 0, two, bytes, errno);
        return;
    }
    const off_t start = lseek(fd, 0, SEEK_END);
    // One write per call: a kill cuts at most the records of this write.
    const size_t w = write_all(fd, bytes.data(), bytes.size());
    const int err = errno;
    if (w < bytes.size()) {
        refused(fd, start, two, bytes, err);
    } else {
        s_currentTrackOffset += static_cast<S32>(bytes.size());
        if (s_refusing)
            log_me("current track journal: %s written again (%zu bytes had waited)", two.c_str(),
                   s_owed.size());
        s_refusing = false;
        s_owed.clear();
    }
    close(fd);
    LS_sync();
}

// Appends continue after the last whole record of "track.2": a cut one at
// its end is cut off, and a file with a cut record in its middle is
// written again without it (a new file renamed over the old, so that a
// kill leaves one or the other), else what later appends add could move
// where the next start finds the cut. `consumed` becomes the bytes kept.
void keep_in_whole_records(const std::string& two, S32* consumed) {
    std::vector<U8> data;
    if (!read_file(two.c_str(), &data)) return;
    NavJournalFile journal;
    nav_read_journal(data.data(), data.size(), &journal);
    if (journal.cutBytes == 0) {
        if (data.size() > static_cast<size_t>(*consumed) && truncate(two.c_str(), *consumed) != 0)
            log_me("[%d]%s: cannot cut %s back", __LINE__, "T_NAV_NVRAM_vScanCurrentTrack",
                   two.c_str());
        return;
    }
    const std::vector<U8> whole = nav_journal_whole_records(data.data(), journal);
    const std::string fresh = two + ".new";
    const int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool ok =
        fd >= 0 && write_all(fd, whole.data(), whole.size()) == whole.size() && fdatasync(fd) == 0;
    if (fd >= 0 && close(fd) != 0) ok = false;
    if (ok && rename(fresh.c_str(), two.c_str()) == 0) {
        *consumed = static_cast<S32>(whole.size());
        LS_sync();
        return;
    }
    log_me("[%d]%s: %s not written in whole records: %s", __LINE__, "T_NAV_NVRAM_vScanCurrentTrack",
           two.c_str(), strerror(errno));
    unlink(fresh.c_str());
}

} // namespace

void T_NAV_NVRAM_vAddCurrentTrackPoint(const TRACK_V3* pTrack, U16 nDeltaIndex, U16 nLastDeltaIndex,
                                       BOOLEAN bGapPoint) {
    // A track of one point has no delta yet: its start record is all there
    // is to write, else the first point of every fresh track would be lost.
    const bool onlyFirst = nDeltaIndex == NAV_NO_ID && nLastDeltaIndex == NAV_NO_ID;
    if (nDeltaIndex >= TRACK_MAX_DELTAS && !onlyFirst) return;
    if (onlyFirst && s_currentTrackOffset != 0) return;
    const std::string two = journal_path("track.2");
    // What is owed goes to the file it was meant for.
    if (s_currentTrackOffset > kRollOverBytes && s_owed.empty())
        roll_over(journal_path("track.1"), two);
    U8 buf[NAV_JOURNAL_START_BYTES + 3 * NAV_JOURNAL_DELTA_BYTES];
    size_t n = 0;
    if (onlyFirst) {
        nav_put_journal_start(pTrack->sHeader.ptLast.x, pTrack->sHeader.ptLast.y, 0, buf);
        append(two, buf, NAV_JOURNAL_START_BYTES);
        return;
    }
    const S32 step = bGapPoint ? nDeltaIndex + 2 : nDeltaIndex;
    const TRACK_DELTA_DEPTH_TRIPLE& real = pTrack->aDelta[ring(step)];
    if (s_currentTrackOffset == 0) {
        const POINT p = start_point(pTrack, step, nLastDeltaIndex);
        nav_put_journal_start(p.x, p.y, real.u16Depth, buf);
        n = NAV_JOURNAL_START_BYTES;
        if (bGapPoint) {
            nav_put_journal_delta(kGapFirst, kGapFirst, real.u16Depth, buf + n);
            nav_put_journal_delta(kGapSecond, kGapSecond, real.u16Depth, buf + n + 6);
            nav_put_journal_delta(1, 1, real.u16Depth, buf + n + 12);
            n += 3 * NAV_JOURNAL_DELTA_BYTES;
        }
    } else {
        for (S32 i = nDeltaIndex; i <= step; ++i) {
            const TRACK_DELTA_DEPTH_TRIPLE& s = pTrack->aDelta[ring(i)];
            nav_put_journal_delta(s.x, s.y, s.u16Depth, buf + n);
            n += NAV_JOURNAL_DELTA_BYTES;
        }
    }
    append(two, buf, n);
}

S32 T_NAV_NVRAM_vScanCurrentTrackFile(TRACK_V3* pTrack, const char* pFullFileName) {
    std::vector<U8> data;
    if (!read_file(pFullFileName, &data)) return 0;
    NavJournalFile journal;
    nav_read_journal(data.data(), data.size(), &journal);
    if (!journal.hasStart) return 0;
    const POINT P{journal.x, journal.y};
    bool started = false;
    for (const NavJournalStep& s : journal.steps) {
        if (!started) {
            started = true;
            if (s.gap && s.dx == 1 && s.dy == 1) {
                U_NAV_vAddTrackPoint(pTrack, P.x, P.y, s.depth, TRUE);
                continue;
            }
            U_NAV_vAddTrackPoint(pTrack, P.x, P.y, s.depth, FALSE);
        }
        const TRACK_HEADER& h = pTrack->sHeader;
        U_NAV_vAddTrackPoint(pTrack, wrap_x(static_cast<S64>(h.ptLast.x) + s.dx),
                             clamp_y(static_cast<S64>(h.ptLast.y) + s.dy), s.depth,
                             s.gap ? TRUE : FALSE);
    }
    // A file that holds only its start record still holds a point.
    if (!started) U_NAV_vAddTrackPoint(pTrack, P.x, P.y, journal.depth, FALSE);
    if (journal.cutBytes != 0)
        log_me("[%d]%s: %s holds a cut record of %u bytes at byte %u, passed over", __LINE__,
               "T_NAV_NVRAM_vScanCurrentTrackFile", pFullFileName,
               static_cast<unsigned>(journal.cutBytes), static_cast<unsigned>(journal.cutAt));
    if (journal.end < data.size())
        log_me("[%d]%s: %s ends in a cut record (%u of %u bytes replayed)", __LINE__,
               "T_NAV_NVRAM_vScanCurrentTrackFile", pFullFileName,
               static_cast<unsigned>(journal.end), static_cast<unsigned>(data.size()));
    return static_cast<S32>(journal.end);
}

void T_NAV_NVRAM_vScanCurrentTrack(TRACK_V3* pTrack) {
    if (!normal_run()) return;
    U_NAV_vClearTrack(&pTrack->sHeader);
    // The track now comes from the files: steps that waited belong to the
    // one it replaces.
    s_owed.clear();
    T_NAV_NVRAM_vScanCurrentTrackFile(pTrack, journal_path("track.1").c_str());
    const std::string two = journal_path("track.2");
    S32 consumed = T_NAV_NVRAM_vScanCurrentTrackFile(pTrack, two.c_str());
    keep_in_whole_records(two, &consumed);
    s_currentTrackOffset = consumed;
}

void T_NAV_NVRAM_vEraseCurrentTrack(void) {
    if (!normal_run()) return;
    FS_Remove(journal_path("track.1").c_str());
    FS_Remove(journal_path("track.2").c_str());
    s_currentTrackOffset = 0;
    // A new journal: a store still full says so again, once.
    s_owed.clear();
    s_refusing = false;
}

S32 T_NAV_NVRAM_s32CurrentTrackOffset(void) {
    return s_currentTrackOffset;
}
