// Presses a unit's keys by writing key records into its keypad FIFO, as
// scripts/keys does, without starting a program for every press: the
// whole-unit tests press thousands of keys, and an interpreter started for
// each was half of what those tests cost the machine.
#pragma once

#include <chrono>
#include <string>

namespace support {

// When a unit's keys last moved up or down (or opened a menu): a menu takes
// no side key for half a second after such a move, so LEFT and RIGHT wait
// 650 ms from then, as a person looking at the menu would. (A key script
// that starts an interpreter for every call waited that long by accident.)
struct KeyPace {
    std::chrono::steady_clock::time_point vertical{};
};

// `names` is what scripts/keys takes: key names ("MENU", "ZOOM_IN" ...) each
// pressed and released, held 150 ms unless ":hold=MS" says otherwise, with
// 150 ms before each key, and "wait=MS" pauses. Returns "" when every key went
// to the FIFO under `root`, else why not.
// With `pace`, side keys keep the menu's quiet time after a vertical key.
std::string press_keys(const std::string& root, const std::string& names, KeyPace* pace = nullptr);

} // namespace support
