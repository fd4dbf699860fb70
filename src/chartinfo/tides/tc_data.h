// Records of the tide and current library: the station table kept in the
// caller's BPTABLE, the work record of one harmonic query, the stations of
// both prediction methods, and the result records and codes of the library.
#pragma once

#include "chartinfo/tides/fixed.h"
#include "chartinfo/tides/tc_external.h"

// ------------------------------------------------------------------ codes
enum : ERRORCODE {
    TC_SUCCESS = 0x80000000u,
    TC_ERR_NO_TABLE = 0x10011u,    // no such table or station (daily currents)
    TC_ERR_INTERVAL = 0x10018u,    // event time outside every standard-time interval
    TC_ERR_NO_CONVERGE = 0x1001Cu, // altitude search did not converge
    TC_ERR_UNEXPECTED = 0x1001Du,  // bad direction, event kind or axis code
    TC_ERR_TOO_MANY = 0x1001Eu,    // more than 150 constituent pairs
    TC_ERR_METHOD = 0x1001Fu,      // method bits not handled
    TC_ERR_DATE = 0x10021u,        // a date or time that does not convert
    TC_ERR_REF_METHOD = 0x10023u,  // reference station of the wrong method
    TC_ERR_STEP = 0x10024u,        // series step 0
    TC_ERR_MISSING = 0x10010017u,  // no station, or a needed value missing
    TC_ERR_NO_SUNRISE = 0x10010018u,
    TC_ERR_NO_SUNSET = 0x10010019u,
    TC_ERR_NO_SUN = 0x1001001Au,
    TC_ERR_NO_MOONRISE = 0x1001001Bu,
    TC_ERR_NO_MOONSET = 0x1001001Cu,
    TC_ERR_NO_MOON = 0x1001001Du,
    TC_ERR_EARLY_DATE = 0x1001001Eu,  // before 1 February 2000
    TC_ERR_OFFSETS = 0x1001001Fu,     // stream table offsets coincide
    TC_ERR_EQUAL_NEAPS = 0x10010021u, // all neap rates equal
};

// --------------------------------------------------------------- results
typedef struct {
    UCHAR Type; // 0 high, 1 low, 2 value >= 0, 3 value < 0, 6 none
    UT_TIMEOFS Time;
    FLOAT Intensity; // metres
} TIDE;

typedef struct {
    UCHAR Type; // 0 max flood, 1 max ebb, 2/3 slack before flood/ebb, 4 flood, 5 ebb, 6, 7, 8 none
    UT_TIMEOFS Time;
    FLOAT Direction; // degrees
    FLOAT Intensity; // knots
} CURRENT;

typedef struct {
    TIDE Tide[5];
} DAILY_TIDES;

typedef struct {
    CURRENT Curr[11];
} DAILY_CURRENTS;

// ---------------------------------------------------- harmonic station data
enum { TC_MAX_CONSTITUENTS = 150, TC_BLOCK = 256 };

typedef struct {
    fixed phase;      // phase lag, turns
    UINT16 amplitude; // internal units
    UINT16 index;     // constituent row
} tide_component;

typedef struct {
    UINT direction; // arc-minutes 0 .. 21599
    UINT speed;
} current_data;

typedef struct tag_HarmonicInfoTable {
    SINT first_year;
    SINT num_epochs;
    SINT max_cst;
    SINT num_cst;
    SLONG LocalTimeOffset; // seconds east of UTC
    FLOAT MagneticVariation;
    struct {
        tide_component HarmonicComponentA[TC_MAX_CONSTITUENTS];
        tide_component HarmonicComponentB[TC_MAX_CONSTITUENTS];
        union {
            struct {
                fixed Fixed[512];
                UINT Enum[TC_BLOCK];
                SINT Sint[TC_BLOCK];
            } Vect;
            struct {
                fixed Fixed[512];
                UINT Enum[TC_BLOCK];
                current_data CurrentData[TC_BLOCK];
            } El;
        } Buffer;
    } MHC;
    UC_BUFFER UC_Buffer;
} HARMONICINFOTABLE;

// The time corrections below are 32-bit: a local zone more than about nine
// hours from a station's time meridian does not fit 16 bits.
typedef struct {
    SINT16 datum; // mean level, internal units
    SINT num_components;
    tide_component* components;
    SLONG time_offset;     // the record's time meridian, seconds
    SLONG time_correction; // LocalTimeOffset - time_offset
} HARMONIC_STATION;

typedef struct {
    HARMONIC_STATION* primary;
    SLONG hw_time_diff;
    SINT16 hw_height_diff;
    fixed hw_ratio;
    SLONG lw_time_diff;
    SINT16 lw_height_diff;
    fixed lw_ratio;
    SLONG time_offset;
    SLONG time_correction;
} SECONDARY_TIDE_DATA;

typedef struct {
    HARMONIC_STATION station;
    UINT16 direction_a; // arc-minutes
    UINT16 direction_b;
    SINT square_root;
} CURRENT_STATION;

typedef struct {
    CURRENT_STATION* axis_a;
    CURRENT_STATION* axis_b;
    UINT16 reference_direction;
    UINT16 direction_a;
    UINT16 direction_b;
} ROTARY_STATION;

typedef struct {
    CURRENT_STATION* reference; // single-axis reference
    ROTARY_STATION* rotary;     // two-axis reference (null otherwise)
    SLONG flood_time_diff;
    SINT16 flood_speed_offset;
    fixed flood_ratio;
    SLONG slack_flood_time_diff;
    SLONG ebb_time_diff;
    SINT16 ebb_speed_offset;
    fixed ebb_ratio;
    SLONG slack_ebb_time_diff;
    UINT16 flood_direction;
    UINT16 ebb_direction;
    SLONG time_offset;
    SLONG time_correction;
} SECONDARY_CURRENT_DATA;

typedef struct {
    BPTABLE* bptable;
    SLONG reference_offset;
    SLONG station_offset;
    SLONG local_correction;
    FLOAT datum_a;
    FLOAT datum_b;
    FLOAT secondary_raw[8];
    FLOAT direction_raw[2];
    FLOAT secondary_direction_raw[2];
    FLOAT station_heights[4];
    HARMONIC_STATION tide;
    SECONDARY_TIDE_DATA secondary_tide;
    CURRENT_STATION current;
    CURRENT_STATION current_b;
    SECONDARY_CURRENT_DATA secondary_current;
    ROTARY_STATION rotary;
} TC_GLOBALS;

// One primary event: at the reference station and moved to the secondary.
typedef struct {
    U32 time;
    U32 adjusted_time;
    S32 type;
    S32 value;
    S32 extra;
} EXTREME;

// ----------------------------------------------------------- BA stations
typedef struct {
    SINT16 level;
    SINT16 seasonal_level;
    fixed m2_phase;
    SINT16 m2_amplitude;
    fixed s2_phase;
    SINT16 s2_amplitude;
    fixed k1_phase;
    SINT16 k1_amplitude;
    fixed o1_phase;
    SINT16 o1_amplitude;
    fixed quarter_phase;
    SINT16 quarter_coefficient;
    fixed sixth_phase;
    SINT16 sixth_coefficient;
    SLONG time_offset;
    SLONG time_correction; // 32-bit, see HARMONIC_STATION
} BA_TIDE_PARAMETERS;

typedef struct {
    BPTABLE* bptable;
    BA_TIDE_PARAMETERS* parameters;
    U16 value_flags;
    SLONG time_offset;
    FLOAT harmonic[12][12]; // values 2..13, [value][month]
    FLOAT mean_level[10];
    FLOAT seasonal[12];
    FLOAT heights[4]; // MHWS, MHWN, MLWN, MLWS
    U16 reference_method;
    U16 secondary_method;
    FLOAT hw_times[2];
    FLOAT lw_times[2];
    FLOAT hw_differences[2];
    FLOAT lw_differences[2];
    FLOAT height_differences[4];
    FLOAT secondary_seasonal[12];
} BA_TIDE_STATION;

typedef struct {
    FLOAT kind;
    FLOAT direction;
    FLOAT neap_rate;
    FLOAT second_word;
    FLOAT spring_rate;
} BA_STREAM_HOUR;

typedef struct {
    BPTABLE* bptable;
    SLONG time_offset;
    BA_STREAM_HOUR hours[13];
} BA_CURRENT_STATION;

// Flag bits of BA values given per month.
enum : U16 {
    BA_FLAG_LEVEL = 0x0001,
    BA_FLAG_SEASONAL = 0x2000,
};
