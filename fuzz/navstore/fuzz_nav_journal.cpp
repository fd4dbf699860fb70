// A current-track journal file as the start reads it. What the reader
// gives must be what its bytes can hold, and the file kept in whole
// records (as the start leaves it for appends) must read as the same
// track, with nothing cut.
#include "navstore/codec/nav_codec.h"
#include "navstore/codec/nav_journal.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

bool same_steps(const NavJournalFile& a, const NavJournalFile& b) {
    if (a.steps.size() != b.steps.size()) return false;
    for (size_t i = 0; i < a.steps.size(); ++i) {
        const NavJournalStep &s = a.steps[i], &t = b.steps[i];
        if (s.dx != t.dx || s.dy != t.dy || s.depth != t.depth || s.gap != t.gap) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NavJournalFile j;
    nav_read_journal(data, size, &j);
    if (!j.hasStart) {
        if (size >= NAV_JOURNAL_START_BYTES || j.end != 0 || !j.steps.empty()) __builtin_trap();
        return 0;
    }
    // Whole records up to the end, the cut's bytes passed over among them.
    if (j.end > size || j.end < NAV_JOURNAL_START_BYTES) __builtin_trap();
    if (j.cutBytes >= NAV_JOURNAL_DELTA_BYTES) __builtin_trap();
    if ((j.end - NAV_JOURNAL_START_BYTES - j.cutBytes) % NAV_JOURNAL_DELTA_BYTES != 0)
        __builtin_trap();
    if (j.cutBytes != 0 && (j.cutAt < NAV_JOURNAL_START_BYTES || j.cutAt + j.cutBytes > j.end))
        __builtin_trap();
    if (j.steps.size() > (size - NAV_JOURNAL_START_BYTES) / NAV_JOURNAL_DELTA_BYTES)
        __builtin_trap();
    const std::vector<U8> whole = nav_journal_whole_records(data, j);
    if (whole.size() != j.end - j.cutBytes) __builtin_trap();
    NavJournalFile again;
    nav_read_journal(whole.data(), whole.size(), &again);
    if (!same_steps(j, again) || again.end != whole.size() || again.cutBytes != 0 ||
        again.x != j.x || again.y != j.y || again.depth != j.depth)
        __builtin_trap();
    return 0;
}
