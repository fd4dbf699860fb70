// Internals of the flash record files that the store's tests reach: the
// start-up end of an interrupted replacement, and seams that stand for a
// full flash, for a power cut and for a kill in the middle of a replacement.
#pragma once

// Carries a replacement whose switch marker is on the flash to its end, or
// drops a staged set without one (run by T_NAV_NVRAM_vInit).
void finish_or_drop_replacement(void);
// Record writes fail from the n-th one after this call on (counting the
// switch marker), as on a full flash; 0 ends it.
void nav_nvram_fail_writes_from(int n);
// Forgets every record that waits for a write, as a power cut does.
void nav_nvram_power_cut(void);
// The next replacement stops after this step of its end, as a kill there
// would (1: the staged set synced, 2: the switch marker written, then each
// rename of a folder swap, then the old folders removed); 0 ends it.
void nav_nvram_stop_replacement_after(int step);
