// The weather receiver's firmware as the unit carries it. Ours is a
// stand-in of the right size: deterministic pseudo-random bytes (a 32-bit
// xorshift from a fixed seed, one byte a step), written as a source at build
// time (tools/fwimage), so that a download can be checked byte for byte by a
// peer that makes the same bytes.
#pragma once

#include "weather/decode/XMWeather_registers.h"

#include <array>

extern const std::array<U8, XMW_CODE_SIZE> s_u8XMWeather_code;
