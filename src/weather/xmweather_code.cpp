// The weather receiver's firmware stand-in, computed by the compiler.
#include "weather/xmweather_code.h"

namespace {

constexpr U32 kSeed = 0x5758'3734u;

constexpr std::array<U8, XMW_CODE_SIZE> make_image() {
    std::array<U8, XMW_CODE_SIZE> a{};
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

constinit const std::array<U8, XMW_CODE_SIZE> s_u8XMWeather_code = make_image();
