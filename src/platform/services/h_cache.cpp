// Cache windows (no cache attribute exists under Linux: the drivers are empty).
#include "platform/services/dd_empty.h"
#include "platform/services/h_platform.h"

void H_CACHE_vSetNonCacheableArea(NON_CACHEABLE_AREA eArea, void* pAddress, U32 u32Size) {
    U8* start = static_cast<U8*>(pAddress);
    U8* end = start ? start + u32Size - 1 : nullptr;
    if (eArea == SONAR_AREA)
        DD_CACHE_vSetNonCacheableArea0(start, end);
    else if (eArea == ASSIGNABLE_AREA)
        DD_CACHE_vSetNonCacheableArea1(start, end);
}

void H_CACHE_vReinstateCacheableArea(NON_CACHEABLE_AREA eArea) {
    if (eArea == SONAR_AREA)
        DD_CACHE_vResetNonCacheableArea0();
    else if (eArea == ASSIGNABLE_AREA)
        DD_CACHE_vResetNonCacheableArea1();
}

void H_CACHE_vEnable(void) {}

void H_CACHE_vFlush(void) {
    DD_CACHE_vFlush();
}
