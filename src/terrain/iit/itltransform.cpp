// The general 2 x 2 transform in Q14 and the scale-rotate built on it.
#include "terrain/iit/itl_internal.h"

#include <cmath>

using namespace itl;

void itlTransformImage(const ItlImage* src, ItlImage* dst, int srcCx, int srcCy, int dstCx,
                       int dstCy, float m0, float m1, float m2, float m3, int method) {
    auto q14 = [](float v) -> S64 { return (static_cast<int>(v * 32768.0f) + 1) >> 1; };
    map_image(src, dst, srcCx, srcCy, dstCx, dstCy,
              Mapping{q14(m0), q14(m1), q14(m2), q14(m3), 14, false}, method);
}

void itlScaleRotateImage(const ItlImage* src, ItlImage* dst, int srcCx, int srcCy, int dstCx,
                         int dstCy, float scaleX, float scaleY, float angle, int method) {
    const float a = angle * 0.017453292f;
    const float c = std::cos(a);
    const float s = std::sin(a);
    itlTransformImage(src, dst, srcCx, srcCy, dstCx, dstCy, c / scaleX, -s / scaleX, s / scaleY,
                      c / scaleY, method);
}
