#include "support/kernel.h"

#include "support/task.h"

#include "core/runtime/l_reset.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace support {
namespace {

constexpr int kTaskEndLimitMs = 30000;

void reset(const char* when) {
    std::string stuck;
    if (!kernel_reset(kTaskEndLimitMs, stuck)) {
        // Tables cannot be reset under a running task: the rest of the
        // program would test leftovers.
        fprintf(stderr, "kernel reset %s: tasks did not end: %s\n", when, stuck.c_str());
        fflush(stderr);
        _Exit(1);
    }
    forget_tasks();
}

class KernelReset : public ::testing::EmptyTestEventListener {
  public:
    explicit KernelReset(void (*boot)()) : boot_(boot) {}

  private:
    void OnTestStart(const ::testing::TestInfo&) override {
        reset("before the test");
        if (boot_) boot_();
    }
    // No task may run on while the program's static objects are destroyed.
    void OnTestProgramEnd(const ::testing::UnitTest&) override { reset("at the end"); }
    void (*boot_)();
};

} // namespace

void reset_kernel_before_each_test(void (*boot)()) {
    ::testing::UnitTest::GetInstance()->listeners().Append(new KernelReset(boot));
}

} // namespace support
