// Table access for tests and tools: which deltas and ellipsoid a datum uses.
#pragma once

#include "nav/maths/datum.h"

// The row of the datum table for dp (the all-zero end row when dp has none),
// so callers and tests can see which deltas a datum uses.
const GEODETIC_DATUM* datum_Lookup(DATUM_PLANE dp);
// The parameters of an ellipsoid (the all-zero end row when unknown).
const ELLIPSOID_PARAM* datum_Ellipsoid(ELLIPSOID id);
