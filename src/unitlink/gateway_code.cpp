// The gateway's firmware stand-in, computed by the compiler.
#include "unitlink/t_gateway_internal.h"

#include <array>

namespace {

constexpr U32 kSeed = 0x4757'3033u;

constexpr std::array<U8, GATEWAY_CODE_SIZE> make_image() {
    std::array<U8, GATEWAY_CODE_SIZE> a{};
    U32 s = kSeed;
    for (size_t i = 0; i < a.size(); ++i) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        a[i] = static_cast<U8>(s);
    }
    return a;
}

} // namespace

constinit const std::array<U8, GATEWAY_CODE_SIZE> s_u8gateway_code = make_image();
