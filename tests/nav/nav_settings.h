// Reading and writing settings items in the navigation tests (P_NORMAL;
// an unreadable integer item reads -999).
#pragma once

#include "core/runtime/h_database.h"

namespace navtest {

inline void set_s(const char (&k)[5], S32 v) {
    H_DATABASE_bUpdateValueS32(FCID(k), v, P_NORMAL);
}
inline void set_u(const char (&k)[5], U32 v) {
    H_DATABASE_bUpdateValueU32(FCID(k), v, P_NORMAL);
}
inline void set_b(const char (&k)[5], BOOLEAN v) {
    H_DATABASE_bUpdateValueBoolean(FCID(k), v, P_NORMAL);
}
inline void set_f(const char (&k)[5], F32 v) {
    H_DATABASE_bUpdateValueFloat(FCID(k), v, P_NORMAL);
}
inline S32 s(const char (&k)[5]) {
    S32 v = -999;
    H_DATABASE_bFetchS32(FCID(k), &v, nullptr, nullptr);
    return v;
}
inline U32 u(const char (&k)[5]) {
    return static_cast<U32>(s(k));
}

} // namespace navtest
