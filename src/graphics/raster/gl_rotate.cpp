// Rotation contexts: the chart's rotation angle as a normalised angle, its
// quadrant and fixed-point sine, cosine and shear terms, and points turned
// by it and back.
#include "graphics/raster/gl_internal.h"

#include <cmath>

namespace {

constexpr double kRadPerDeg = 0.017453292520882225;

void set_angle(GP_ROTCONTEXT* rc, double a) {
    if (a > 360)
        a -= std::trunc(a / 360) * 360;
    else if (a <= -180)
        a += (std::trunc(-a / 360) + 1) * 360;
    if (a > 180) a -= 360;
    rc->AngleRad = a * kRadPerDeg;
    double norm;
    if (a >= -45 && a < 45) {
        rc->Quadrant = 1;
        norm = a;
    } else if (a >= 45 && a < 135) {
        rc->Quadrant = 2;
        norm = a - 90;
    } else if (a >= 135 || a < -135) {
        rc->Quadrant = 3;
        norm = a > 0 ? a - 180 : a + 180;
    } else {
        rc->Quadrant = 4;
        norm = a + 90;
    }
    rc->AngleNorm = norm * kRadPerDeg;
    rc->IntSinAngle = static_cast<SLONG>(std::trunc(std::sin(rc->AngleRad) * 1024));
    rc->IntCosAngle = static_cast<SLONG>(std::trunc(std::cos(rc->AngleRad) * 1024));
    rc->IntShearX = static_cast<SLONG>(std::trunc(std::tan(-rc->AngleNorm / 2) * 1024));
    rc->IntShearY = static_cast<SLONG>(std::trunc(std::sin(rc->AngleNorm) * 1024));
    if (rc->AngleRad == 0.0) rc->RotAreaDestOrg = {0, 0};
}

// v / 1024 rounded half away from zero.
SINT round1024(S64 v) {
    return static_cast<SINT>(v >= 0 ? (v + 512) / 1024 : (v - 512) / 1024);
}

} // namespace

ERRORCODE gr_SetRotationAngle(GP_ROTCONTEXT* rc, DOUBLE degrees) {
    if (!std::isfinite(degrees)) degrees = 0;
    set_angle(rc, degrees);
    return GR_OK;
}

ERRORCODE gr_StepRotationAngle(GP_ROTCONTEXT* rc, DOUBLE degrees) {
    double a = rc->AngleRad * 57.29577951 + degrees;
    if (!std::isfinite(a)) a = 0;
    set_angle(rc, a);
    return GR_OK;
}

ERRORCODE gr_ResetRotationContext(GP_ROTCONTEXT* rc) {
    set_angle(rc, 0);
    rc->CenterX = rc->CenterY = 0;
    rc->CurrX = rc->CurrY = 0;
    rc->PrevRotX = rc->PrevRotY = 0;
    rc->x = rc->y = 0;
    rc->xrot = rc->yrot = 0;
    rc->pSrcGC = nullptr;
    rc->RotAreaSrcOrg = {0, 0};
    rc->RotAreaDestOrg = {0, 0};
    rc->RotAreaDim = {0, 0};
    return GR_OK;
}

ERRORCODE gr_SetCenterOfRotation(GP_ROTCONTEXT* rc, SINT x, SINT y) {
    rc->CenterX = x;
    rc->CenterY = y;
    return GR_OK;
}

ERRORCODE gr_SetRotationAreaSource(GP_ROTCONTEXT* rc, GRCONTEXTPTR gc) {
    rc->pSrcGC = gc;
    return GR_OK;
}

ERRORCODE gr_SetRotationAreaDim(GP_ROTCONTEXT* rc, SINT width, SINT height) {
    rc->RotAreaDim = {width - 1, height - 1};
    return GR_OK;
}

ERRORCODE gr_SetRotationAreaSrcOrg(GP_ROTCONTEXT* rc, SINT x, SINT y) {
    rc->RotAreaSrcOrg = {x, y};
    return GR_OK;
}

ERRORCODE gr_SetRotationAreaDestOrg(GP_ROTCONTEXT* rc, SINT x, SINT y) {
    rc->RotAreaDestOrg = {x, y};
    return GR_OK;
}

ERRORCODE gr_RotatePoint(GP_ROTCONTEXT* rc, SINT x, SINT y, SINT* xo, SINT* yo) {
    const S64 s = rc->IntSinAngle, c = rc->IntCosAngle;
    *xo = round1024(x * c - y * s);
    *yo = round1024(x * s + y * c);
    return GR_OK;
}

ERRORCODE gr_PutStraightPoint(GP_ROTCONTEXT* rc, SINT x, SINT y, SINT* xo, SINT* yo) {
    const S64 s = rc->IntSinAngle, c = rc->IntCosAngle;
    *xo = round1024(x * c + y * s);
    *yo = round1024(y * c - x * s);
    return GR_OK;
}
