// Large buffers that many units never use (a radar picture without a radar,
// the sonar columns of beams no transducer has): mapped from the kernel so
// that a page takes memory only once it is written, and emptied by handing
// whole pages back rather than by writing zeros over them.
#pragma once

#include <cstddef>

// A private anonymous mapping of `bytes`, reading as zeros. Fatal (logged,
// then abort) when the address space is exhausted. Never unmapped.
void* pages_map(size_t bytes, const char* what);

// Zeroes n bytes at p, which must lie inside one mapping from pages_map.
// Whole pages are given back to the kernel (they read as zero and take no
// memory until written again); only the partial pages at either end are
// written. Callers hold whatever lock guards the buffer.
void pages_zero(void* p, size_t n);
