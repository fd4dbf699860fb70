// The service discovery test task (task 48): run by setting ISLP.
#pragma once

void T_SLPTEST_vMain(void);
