// The harmonic engine: primary tides and their high and low waters, primary
// currents with slack and strength, rotary currents, and secondary stations
// through a window of the reference station's events. Instants are unsigned
// seconds since 2000-01-01 in the station's reference time; values are
// integer internal units (millimetres, thousandths of the speed unit).
#pragma once

#include "chartinfo/tides/TC_comm.h"

// Event types of the searches.
enum : S32 {
    TC_HIGH = 0,
    TC_LOW = 1,
    TC_TIDE_NONE = 6,
    TC_FLOOD_MAX = 0,
    TC_EBB_MAX = 1,
    TC_SLACK_FLOOD = 2,
    TC_SLACK_EBB = 3,
    TC_CURRENT_NONE = 8,
};

typedef struct {
    S32 type;
    U32 time;
} TC_EVENT;

typedef struct {
    S32 type;
    U32 time;
    UINT direction;
    UINT speed;
} TC_ROTARY_EVENT;

// Call-backs of the zero search: set up the work storage at an instant, and
// evaluate the function whose zero is wanted.
typedef void (*TC_SETUP)(const void* context, const fixed* ratios, void* work, U32 t);
typedef fixed (*TC_EVALUATE)(const void* context, const fixed* ratios, void* work, U32 t);

// Work storage of a rotary station: the sums of both axes and their
// ratio-scaled copies for the derivative.
typedef struct {
    TIDE_PAIR a[TC_MAX_CONSTITUENTS];
    TIDE_PAIR b[TC_MAX_CONSTITUENTS];
    TIDE_PAIR da[TC_MAX_CONSTITUENTS];
    TIDE_PAIR db[TC_MAX_CONSTITUENTS];
} TC_ROTARY_WORK;

// ------------------------------------------------------------ primary tides
void compute_local_tide_data(const HARMONIC_STATION* station, TIDE_PAIR* work, U32 t);
S32 compute_primary_tide(const HARMONIC_STATION* station, U32 t);
void compute_primary_tide_array(const HARMONIC_STATION* station, U32 start, U32 step, SINT count,
                                S32* out);
void setup_derivative(const void* station, const fixed* ratios, void* work, U32 t);
fixed evaluate_tide_derivative(const void* station, const fixed* ratios, void* work, U32 t);
void next_primary_tide(TC_EVENT* result, const HARMONIC_STATION* station, U32 t0, fixed* ratios);
void previous_primary_tide(TC_EVENT* result, const HARMONIC_STATION* station, U32 t0,
                           fixed* ratios);
void search_next_tide_extreme(EXTREME* out, const void* station, U32 t, fixed* ratios);
void search_previous_tide_extreme(EXTREME* out, const void* station, U32 t, fixed* ratios);
U32 search_zero(const void* context, const fixed* ratios, void* work, U32 last, U32 lo, U32 hi,
                fixed f_lo, fixed f_hi, TC_SETUP setup, TC_EVALUATE evaluate);

// ---------------------------------------------------------- primary currents
fixed sum_current_components(const CURRENT_STATION* station, const TIDE_PAIR* work, U32 t);
S32 compute_primary_current(const CURRENT_STATION* station, U32 t);
void compute_primary_current_array(const CURRENT_STATION* station, U32 start, U32 step, SINT count,
                                   S32* out);
void setup_primary_current(const void* station, const fixed* ratios, void* work, U32 t);
fixed evaluate_primary_current(const void* station, const fixed* ratios, void* work, U32 t);
void next_primary_current(TC_EVENT* result, const CURRENT_STATION* station, U32 t0, fixed* ratios);
void search_next_current_extreme(EXTREME* out, const void* station, U32 t, fixed* ratios);
void search_previous_current_extreme(EXTREME* out, const void* station, U32 t, fixed* ratios);

// ------------------------------------------------------------ rotary currents
void compute_primary_rotary_data(const ROTARY_STATION* rotary, TIDE_PAIR* work_a, TIDE_PAIR* work_b,
                                 U32 t);
void compute_primary_rotary(current_data* out, const ROTARY_STATION* rotary, U32 t);
void compute_primary_rotary_array(const ROTARY_STATION* rotary, U32 start, U32 step, SINT count,
                                  current_data* out);
fixed compute_rotary_derivative(const ROTARY_STATION* rotary, const TC_ROTARY_WORK* work, U32 t);
void setup_rotary(const void* rotary, const fixed* ratios, void* work, U32 t);
fixed evaluate_rotary_current_derivative(const void* rotary, const fixed* ratios, void* work,
                                         U32 t);
void next_local_primary_rotary(TC_EVENT* result, const ROTARY_STATION* rotary, U32 t0,
                               fixed* ratios);
void previous_local_primary_rotary(TC_EVENT* result, const ROTARY_STATION* rotary, U32 t0,
                                   fixed* ratios);
void next_primary_rotary(TC_ROTARY_EVENT* result, const ROTARY_STATION* rotary, U32 t,
                         fixed* ratios);
void search_next_rotary_extreme(EXTREME* out, const void* rotary, U32 t, fixed* ratios);
void search_previous_rotary_extreme(EXTREME* out, const void* rotary, U32 t, fixed* ratios);
S32 identify_rotary_event(const TC_ROTARY_EVENT* event, const ROTARY_STATION* rotary,
                          fixed* ratios);
S32 identify_rotary(S32 type);

// --------------------------------------------------------- secondary stations
enum { TC_WINDOW = 12 };

struct tag_ExtremesWindow;
typedef void (*TC_SEARCH)(EXTREME* out, const void* station, U32 t, fixed* ratios);
typedef SINT (*TC_IS_NULL)(const EXTREME* event);
typedef void (*TC_COMPUTE_TIME)(struct tag_ExtremesWindow* window, SINT slot);
typedef void (*TC_AFTER_UPDATE)(struct tag_ExtremesWindow* window, const void* station,
                                fixed* ratios);

typedef struct tag_ExtremesWindow {
    EXTREME slots[TC_WINDOW];
    U32 current;
    U32 previous;
    S32 window_min;
    S32 window_max;
    U32 slack_time;
    U32 slack_adjusted_time;
    U32 search_offset;
    const void* corrections;
    TC_SEARCH search_next;
    TC_SEARCH search_previous;
    TC_IS_NULL is_null;
    TC_COMPUTE_TIME compute_time;
    TC_AFTER_UPDATE after_update;
} EXTREMES_WINDOW;

void load_extremes_array(EXTREMES_WINDOW* window, const void* station, U32 t, fixed* ratios);
void update_extremes_array(EXTREMES_WINDOW* window, const void* station, U32 t, fixed* ratios);
void update_extremes(EXTREMES_WINDOW* window, U32 t);
void compute_secondary_tide_time(EXTREMES_WINDOW* window, SINT slot);
void compute_secondary_current_time(EXTREMES_WINDOW* window, SINT slot);
void compute_secondary_rotary_time(EXTREMES_WINDOW* window, SINT slot);
void search_current_slack(EXTREMES_WINDOW* window, const void* station, fixed* ratios);
void skip_slack_search(EXTREMES_WINDOW* window, const void* station, fixed* ratios);
SINT is_null_tide_extreme(const EXTREME* event);
SINT is_null_rotary_extreme(const EXTREME* event);

// Secondary event records.
typedef struct {
    S32 type;
    U32 time;
    S32 value;
} TC_SECONDARY_EVENT;

void compute_secondary_tide_array(const SECONDARY_TIDE_DATA* data, U32 start, U32 step, SINT count,
                                  S32* out, fixed* ratios);
void next_secondary_tides(const SECONDARY_TIDE_DATA* data, U32 t, TC_SECONDARY_EVENT* out,
                          SINT count, fixed* ratios);
void compute_secondary_current_array(const SECONDARY_CURRENT_DATA* data, U32 start, U32 step,
                                     SINT count, S32* out, fixed* ratios);
void next_secondary_currents(const SECONDARY_CURRENT_DATA* data, U32 t, TC_SECONDARY_EVENT* out,
                             SINT count, fixed* ratios);
UINT secondary_rotary_direction(const EXTREMES_WINDOW* window, UINT flood_direction,
                                UINT ebb_direction, UINT direction);
void compute_secondary_rotary_array(const SECONDARY_CURRENT_DATA* data, U32 start, U32 step,
                                    SINT count, current_data* out, UINT* types, fixed* ratios);
void next_secondary_rotaries(const SECONDARY_CURRENT_DATA* data, U32 t, TC_ROTARY_EVENT* out,
                             SINT count, fixed* ratios);
