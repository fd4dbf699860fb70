// The current-track journal: each new step of the current track is appended
// to "track.2"; a full "track.2" becomes "track.1"; at start-up both are
// replayed into the ring.
#include "core/runtime/h_database.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/ls_fs.h"
#include "core/runtime/system_state.h"
#include "host/base/host_board.h"
#include "nav/maths/nv_navig.h"
#include "navstore/codec/nav_codec.h"
#include "navstore/store/t_nav_nvram.h"

#include <cerrno>
#include <cstdio>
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

S32 s_currentTrackOffset = 0;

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

struct Record {
    S16 dx, dy;
    U16 depth;
    bool is(S16 x, S16 y) const { return dx == x && dy == y; }
};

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

void append(int fd, const U8* p, size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        p += w;
        n -= static_cast<size_t>(w);
    }
}

} // namespace

void T_NAV_NVRAM_vAddCurrentTrackPoint(const TRACK_V3* pTrack, U16 nDeltaIndex, U16 nLastDeltaIndex,
                                       BOOLEAN bGapPoint) {
    // A track of one point has no delta yet: its start record is all there
    // is to write, else the first point of every fresh track would be lost.
    const bool onlyFirst = nDeltaIndex == NAV_NO_ID && nLastDeltaIndex == NAV_NO_ID;
    if (nDeltaIndex >= TRACK_MAX_DELTAS && !onlyFirst) return;
    if (onlyFirst && s_currentTrackOffset != 0) return;
    const std::string one = journal_path("track.1");
    const std::string two = journal_path("track.2");
    if (s_currentTrackOffset > kRollOverBytes) {
        unlink(one.c_str());
        rename(two.c_str(), one.c_str());
        s_currentTrackOffset = 0;
    }
    const int fd = open(two.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return;
    // One write per call: a kill cuts at most the records of this call.
    U8 buf[NAV_JOURNAL_START_BYTES + 3 * NAV_JOURNAL_DELTA_BYTES];
    size_t n = 0;
    if (onlyFirst) {
        nav_put_journal_start(pTrack->sHeader.ptLast.x, pTrack->sHeader.ptLast.y, 0, buf);
        n = NAV_JOURNAL_START_BYTES;
        append(fd, buf, n);
        close(fd);
        LS_sync();
        s_currentTrackOffset += static_cast<S32>(n);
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
    append(fd, buf, n);
    close(fd);
    LS_sync();
    s_currentTrackOffset += static_cast<S32>(n);
}

S32 T_NAV_NVRAM_vScanCurrentTrackFile(TRACK_V3* pTrack, const char* pFullFileName) {
    std::vector<U8> data;
    if (!read_file(pFullFileName, &data)) return 0;
    if (data.size() < NAV_JOURNAL_START_BYTES) return 0;
    S32 x, y;
    U16 depth0;
    nav_get_journal_start(data.data(), &x, &y, &depth0);
    const POINT P{x, y};
    size_t pos = NAV_JOURNAL_START_BYTES;
    size_t consumed = pos;
    bool started = false;
    auto next = [&](Record* r) {
        if (pos + NAV_JOURNAL_DELTA_BYTES > data.size()) return false;
        nav_get_journal_delta(data.data() + pos, &r->dx, &r->dy, &r->depth);
        pos += NAV_JOURNAL_DELTA_BYTES;
        return true;
    };
    auto add = [&](const Record& r, bool gap) {
        const TRACK_HEADER& h = pTrack->sHeader;
        U_NAV_vAddTrackPoint(pTrack, wrap_x(static_cast<S64>(h.ptLast.x) + r.dx),
                             clamp_y(static_cast<S64>(h.ptLast.y) + r.dy), r.depth,
                             gap ? TRUE : FALSE);
    };
    for (;;) {
        Record r;
        if (!next(&r)) break;
        bool gap = false;
        if (r.is(kGapFirst, kGapFirst)) {
            Record second;
            if (!next(&second)) break;
            if (second.is(kGapSecond, kGapSecond)) {
                if (!next(&r)) break;
                gap = true;
            } else {
                // A lone first half is an ordinary step of 32767 each way.
                if (!started) U_NAV_vAddTrackPoint(pTrack, P.x, P.y, 0, FALSE);
                started = true;
                add(Record{kGapFirst, kGapFirst, 0}, false);
                r = second;
            }
        }
        if (!started) {
            started = true;
            if (gap && r.is(1, 1)) {
                U_NAV_vAddTrackPoint(pTrack, P.x, P.y, r.depth, TRUE);
                consumed = pos;
                continue;
            }
            U_NAV_vAddTrackPoint(pTrack, P.x, P.y, r.depth, FALSE);
        }
        add(r, gap);
        consumed = pos;
    }
    // A file that holds only its start record still holds a point.
    if (!started) U_NAV_vAddTrackPoint(pTrack, P.x, P.y, depth0, FALSE);
    if (consumed < data.size())
        log_me("[%d]%s: %s ends in a cut record (%u of %u bytes replayed)", __LINE__,
               "T_NAV_NVRAM_vScanCurrentTrackFile", pFullFileName, static_cast<unsigned>(consumed),
               static_cast<unsigned>(data.size()));
    return static_cast<S32>(consumed);
}

void T_NAV_NVRAM_vScanCurrentTrack(TRACK_V3* pTrack) {
    if (!normal_run()) return;
    U_NAV_vClearTrack(&pTrack->sHeader);
    T_NAV_NVRAM_vScanCurrentTrackFile(pTrack, journal_path("track.1").c_str());
    const std::string two = journal_path("track.2");
    const S32 consumed = T_NAV_NVRAM_vScanCurrentTrackFile(pTrack, two.c_str());
    // Appends continue after the last whole record: a cut one is dropped so
    // that the records after it are read in step.
    struct stat st;
    if (stat(two.c_str(), &st) == 0 && st.st_size > consumed) {
        if (truncate(two.c_str(), consumed) != 0)
            log_me("[%d]%s: cannot cut %s back", __LINE__, "T_NAV_NVRAM_vScanCurrentTrack",
                   two.c_str());
    }
    s_currentTrackOffset = consumed;
}

void T_NAV_NVRAM_vEraseCurrentTrack(void) {
    if (!normal_run()) return;
    FS_Remove(journal_path("track.1").c_str());
    FS_Remove(journal_path("track.2").c_str());
    s_currentTrackOffset = 0;
}

S32 T_NAV_NVRAM_s32CurrentTrackOffset(void) {
    return s_currentTrackOffset;
}
