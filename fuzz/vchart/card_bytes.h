// The card accessors of the vector chart fuzz targets: the fuzzer's bytes
// are a whole card, and a read past their end throws chart_read_failed, as
// the block cache does for a short file.
#pragma once

#include <cstddef>
#include <cstdint>

// The card the accessors read until the next call.
void fuzz_card(const uint8_t* data, size_t size);
