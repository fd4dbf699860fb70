// The reader of one current-track journal file: bytes in, the start point
// and the steps out, in the order the replay adds them to the track.
//
// A file is a start record (10 bytes) and steps of 6 bytes. A write that
// the store cut short leaves part of a record; the writer cuts such a part
// off again at once, so a journal of ours ends in one only after a power
// cut in its last write. Journals written before then may hold one in
// their middle, where the store filled, with whole records after it. The
// reader finds the cut (see nav_read_journal) and passes over its bytes, so
// that the records after it are read in step. Pure and thread-safe.
#pragma once

#include "core/runtime/types.h"

#include <cstddef>
#include <vector>

// One step as the replay applies it: the gap marker pair is folded into the
// step after it (gap set); a lone first half of the marker stays an
// ordinary step of 32767 each way with depth 0.
struct NavJournalStep {
    S16 dx, dy;
    U16 depth;
    bool gap;
};

struct NavJournalFile {
    bool hasStart = false; // false: shorter than a start record
    S32 x = 0, y = 0;      // the start record: the file's first point
    U16 depth = 0;
    std::vector<NavJournalStep> steps;
    // Where the next record goes: the end of the last whole record. Bytes
    // past it are a cut record at the end (or a marker pair still waiting
    // for its step) and are to be cut off before appending.
    size_t end = 0;
    // A cut record passed over in the middle: its first byte and its
    // length (0 when there is none).
    size_t cutAt = 0;
    size_t cutBytes = 0;
};

// Reads a journal file of `size` bytes. The records before a cut lie in
// step with the start record, those after it in step with the file's end;
// the length says how many bytes the cut took (its remainder over 6), not
// where. Of every place it may lie, the reader takes the one whose records
// read as the smoothest track: a real track's fields (steps and depths)
// change little from record to record, whereas records read out of step
// mix the fields or the bytes of neighbouring ones, and the wrong place
// adds at least one more such jump. On a tie the later place is taken (a
// cut at the end, as a power cut leaves it). Two or more cuts whose lengths
// add up to whole records cannot be seen and read as records.
void nav_read_journal(const U8* data, size_t size, NavJournalFile* out);

// The file that `journal` was read from as whole records: without the cut
// passed over and without what follows its end. It reads as the same
// start and steps; a file appended to is kept in this form, so that what
// later appends add cannot move the place of the cut.
std::vector<U8> nav_journal_whole_records(const U8* data, const NavJournalFile& journal);
