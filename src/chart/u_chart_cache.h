// Card access of the chart libraries: the chart-file table and the shared
// cache of 512-byte card blocks through which the libraries read.
#pragma once

#include "core/types.h"

// Links every block into the free pool, clears the file table and marks no
// block loaded. Called once by the platform set-up, before any chart file is
// opened.
void U_CHART_CACHE_vInit(void);
