// The reader of a current-track journal file (see nav_journal.h).
#include "navstore/codec/nav_journal.h"

#include "navstore/codec/nav_codec.h"

#include <cstdlib>

namespace {

constexpr S16 kGapFirst = 0x7FFF;
constexpr S16 kGapSecond = static_cast<S16>(0x8000);

// A step record as it lies in the file.
struct Raw {
    S16 dx, dy;
    U16 depth;
    bool is(S16 x, S16 y) const { return dx == x && dy == y; }
};

Raw raw_at(const U8* p) {
    Raw r;
    nav_get_journal_delta(p, &r.dx, &r.dy, &r.depth);
    return r;
}

// How far the fields move from one record to the next, each field taken as
// 16 bits that wrap: a record read out of step puts one field where another
// was, and this measure is the same whichever field lies where.
U32 jump(const Raw& a, const Raw& b) {
    const auto field = [](U16 from, U16 to) {
        return static_cast<U32>(std::abs(static_cast<S16>(static_cast<U16>(to - from))));
    };
    return field(static_cast<U16>(a.dx), static_cast<U16>(b.dx)) +
           field(static_cast<U16>(a.dy), static_cast<U16>(b.dy)) + field(a.depth, b.depth);
}

// The number of records before the cut of `cut` bytes (1 to 5) among the
// `m` records of `body`: records before it start at 6j, those after it at
// cut + 6j. The place that gives the smoothest track, the later one of
// equals.
size_t records_before_cut(const U8* body, size_t m, size_t cut) {
    const auto before = [&](size_t j) { return raw_at(body + NAV_JOURNAL_DELTA_BYTES * j); };
    const auto after = [&](size_t j) { return raw_at(body + cut + NAV_JOURNAL_DELTA_BYTES * j); };
    // The jumps of the records after the place c, read in step with the end.
    std::vector<U64> tail(m + 1, 0);
    for (size_t c = m - 1; c-- > 0;)
        tail[c] = tail[c + 1] + jump(after(c), after(c + 1));
    U64 head = 0; // the jumps of the records before c, in step with the start
    U64 best = 0;
    size_t at = 0;
    for (size_t c = 0; c <= m; ++c) {
        if (c >= 2) head += jump(before(c - 2), before(c - 1));
        const U64 seam = c > 0 && c < m ? jump(before(c - 1), after(c)) : 0;
        const U64 cost = head + seam + tail[c];
        if (c == 0 || cost <= best) {
            best = cost;
            at = c;
        }
    }
    return at;
}

} // namespace

void nav_read_journal(const U8* data, size_t size, NavJournalFile* out) {
    *out = NavJournalFile{};
    if (size < NAV_JOURNAL_START_BYTES) return;
    out->hasStart = true;
    nav_get_journal_start(data, &out->x, &out->y, &out->depth);
    out->end = NAV_JOURNAL_START_BYTES;
    const U8* body = data + NAV_JOURNAL_START_BYTES;
    const size_t bodyBytes = size - NAV_JOURNAL_START_BYTES;
    const size_t m = bodyBytes / NAV_JOURNAL_DELTA_BYTES;
    const size_t cut = bodyBytes % NAV_JOURNAL_DELTA_BYTES;
    const size_t c = cut != 0 && m > 0 ? records_before_cut(body, m, cut) : m;
    const auto offset = [&](size_t j) {
        return NAV_JOURNAL_START_BYTES + NAV_JOURNAL_DELTA_BYTES * j + (j < c ? 0 : cut);
    };
    out->steps.reserve(m);
    size_t j = 0;
    const auto next = [&](Raw* r) {
        if (j >= m) return false;
        *r = raw_at(data + offset(j++));
        return true;
    };
    for (;;) {
        Raw r;
        if (!next(&r)) break;
        bool gap = false;
        if (r.is(kGapFirst, kGapFirst)) {
            Raw second;
            if (!next(&second)) break;
            if (second.is(kGapSecond, kGapSecond)) {
                if (!next(&r)) break;
                gap = true;
            } else {
                // A lone first half is an ordinary step of 32767 each way.
                out->steps.push_back({kGapFirst, kGapFirst, 0, false});
                r = second;
            }
        }
        out->steps.push_back({r.dx, r.dy, r.depth, gap});
        out->end = offset(j - 1) + NAV_JOURNAL_DELTA_BYTES;
    }
    if (c < m && out->end > offset(c)) {
        out->cutAt = offset(c) - cut;
        out->cutBytes = cut;
    }
}

std::vector<U8> nav_journal_whole_records(const U8* data, const NavJournalFile& journal) {
    std::vector<U8> out;
    if (journal.cutBytes == 0) {
        out.assign(data, data + journal.end);
        return out;
    }
    out.assign(data, data + journal.cutAt);
    out.insert(out.end(), data + journal.cutAt + journal.cutBytes, data + journal.end);
    return out;
}
