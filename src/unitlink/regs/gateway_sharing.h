// The rules of the sensor and position sharing that need no task: which
// registers of a sensor block a transfer covers, the choice of position
// source, and the local depth average. Pure functions of their arguments.
#pragma once

#include "core/runtime/types.h"

// One shared sensor: its block's base register, the data request bit, and
// its bits in the attention and pending words.
struct GwSensor {
    U16 base;
    U16 requestBit;
    U16 attnOwnSetting;    // own alarm setting changed by the linked unit
    U16 attnOwnCancel;     // own alarm cancelled on the linked unit
    U16 attnRemoteSetting; // the alarm on the linked unit's sensor changed
    U16 attnRemoteCancel;  // that alarm cancelled
    U16 pendOwnSetting;
    U16 pendRemoteSetting;
    U16 pendOwnCancel;
    U16 pendRemoteCancel;
    U16 attnMask() const {
        return attnOwnSetting | attnOwnCancel | attnRemoteSetting | attnRemoteCancel;
    }
    U16 pendMask() const {
        return pendOwnSetting | pendRemoteSetting | pendOwnCancel | pendRemoteCancel;
    }
};

extern const GwSensor kGwDepth;
extern const GwSensor kGwTemp;
extern const GwSensor kGwAuxTemp;

// A register range; empty when last < first.
struct GwRange {
    U16 first;
    U16 last;
    bool empty() const { return last < first; }
    int count() const { return empty() ? 0 : last - first + 1; }
};

// The registers a sensor block write covers, from what the linked unit asks
// for (R), what this unit asks for (L) and the pending bits.
GwRange gw_sensor_write_range(const GwSensor& s, U16 R, U16 L, U16 pending);
// The registers a sensor block read covers, from R, L and the attention bits.
GwRange gw_sensor_read_range(const GwSensor& s, U16 R, U16 L, U16 attention);

// The choice of position source. sources: bit i set while source i is
// available; sgpp the user's choice (ignored unless bSgppValid); override
// the link source read now (0 for none); request this unit's data request.
struct GwSourceChoice {
    U32 override;
    U16 request;
};
GwSourceChoice gw_choose_source(U32 sources, BOOLEAN bSgppValid, U32 sgpp, U32 override,
                                U16 request);

// The local depth average: the previous average counts as one sample of
// the next.
struct GwDepthAverage {
    F32 sum = 0;
    int count = 0;
    BOOLEAN valid = FALSE;
    F32 average = 0;
    void start(bool bValid, F32 fDepth);
    void sample(bool bValid, F32 fDepth);
    void tick();
};
