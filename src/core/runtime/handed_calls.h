// A table of calls that an owner above a library hands in at start-up, and
// the answers of a unit without that owner until it does (or in a program
// that does not link it). The library calls through get(); the owner's
// hand_in() runs from a static initializer, before any task.
#pragma once

#include <atomic>

template <class Calls> class HandedCalls {
  public:
    constexpr explicit HandedCalls(const Calls& alone) : alone_(alone) {}
    HandedCalls(const HandedCalls&) = delete;
    HandedCalls& operator=(const HandedCalls&) = delete;

    // Held, not copied: *calls lives as long as the program.
    void hand_in(const Calls* calls) { handed_.store(calls); }
    const Calls& get() const {
        const Calls* p = handed_.load();
        return p ? *p : alone_;
    }

  private:
    const Calls& alone_;
    std::atomic<const Calls*> handed_{nullptr};
};
