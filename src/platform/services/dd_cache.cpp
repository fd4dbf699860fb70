// Empty driver: this board has no such hardware (see dd_empty.h).
#include "platform/services/dd_empty.h"

void DD_CACHE_vSetNonCacheableArea0(void*, void*) {}
void DD_CACHE_vResetNonCacheableArea0(void) {}
void DD_CACHE_vSetNonCacheableArea1(void*, void*) {}
void DD_CACHE_vResetNonCacheableArea1(void) {}
void DD_CACHE_vFlush(void) {}
void DD_CACHE_vEnable(void) {}
void DD_CACHE_vDisable(void) {}
