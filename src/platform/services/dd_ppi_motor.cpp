// Empty driver: this board has no such hardware (see dd_empty.h).
#include "platform/services/dd_empty.h"

#include <atomic>

namespace {

std::atomic<U32> s_steps{0};

} // namespace

void DD_PPI_MOTOR_vInitialize(void) {}
void DD_PPI_MOTOR_vStep(U8, U32) {
    s_steps.fetch_add(1, std::memory_order_relaxed);
}
U32 dd_ppi_motor_steps_made(void) {
    return s_steps.load(std::memory_order_relaxed);
}
void DD_PPI_MOTOR_vGoToHome(void) {}
void DD_PPI_MOTOR_vStartMSSISwitchControl(void) {}
void DD_PPI_MOTOR_vSetEN(BOOLEAN) {}
void DD_PPI_MOTOR_vSetupSteps(U32) {}
