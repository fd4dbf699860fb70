// The card accessors of the vector chart fuzz targets: the fuzzer's bytes
// are a whole card, and a read past their end throws chart_read_failed, as
// the block cache does for a short file. A photo card's image files are
// there when the index names them.
#pragma once

#include "vchart/Gp2Chart.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The card the accessors read until the next call.
void fuzz_card(const uint8_t* data, size_t size);
// The card's map directory, counted and loaded into room for at most
// `most` headers: the headers loaded. May throw chart_read_failed.
std::vector<MAPHEADER2> fuzz_directory(SINT most);
