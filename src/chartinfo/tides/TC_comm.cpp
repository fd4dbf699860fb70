// Harmonic core: constituents, node factors from the sampled astronomical
// functions, and the sums of a station's constituents in 16.16 fixed point.

#include "chartinfo/tides/TC_comm.h"

#include "chartinfo/tides/tc_tables.h"

namespace {

enum { U_BASE = 43 }; // vector slot of nodal angle correction u[0]

struct SAMPLED {
    const S32* table;
    S32 slot;
};

// The functions sampled every 2^21 s, and those sampled every 2^19 s.
constexpr SAMPLED coefficient_table[13] = {
    {f73_table, 1}, {f75_table, 3},         {f76_table, 4},   {f77_table, 5},   {f78_table, 6},
    {f79_table, 7}, {f149_table, 8},        {f227_table, 11}, {f235_table, 12}, {xi_table, 37},
    {ni_table, 38}, {minus_ni_1_table, 40}, {ni_2_table, 42},
};
constexpr SAMPLED coefficient_large_table[4] = {
    {f206_table, 9}, {f215_table, 10}, {minus_ni_q_table, 39}, {xi_ni_r_table, 41}};

struct TRIPLE {
    S32 slot, a, b;
};

// Compound node factors f[slot] = f[a] * f[b], in this order.
constexpr TRIPLE coefficient_multiplication_table[19] = {
    {14, 3, 6},   {15, 14, 6},  {16, 14, 12}, {17, 15, 6},  {18, 6, 10},  {19, 6, 11}, {20, 6, 12},
    {21, 20, 12}, {22, 18, 12}, {25, 24, 10}, {26, 24, 11}, {27, 24, 12}, {29, 24, 6}, {30, 29, 10},
    {31, 29, 11}, {32, 29, 12}, {34, 33, 10}, {35, 33, 11}, {36, 29, 24},
};

// Compound nodal angles u[k] = u[a] + u[b], in this order.
constexpr TRIPLE coefficient_addition_table[26] = {
    {10, 2, 2},   {11, 6, 6},   {12, 1, 2},   {13, 8, 2},   {14, 13, 4}, {15, 13, 6},  {16, 15, 6},
    {17, 8, 8},   {18, 13, 8},  {19, 13, 13}, {20, 18, 6},  {21, 13, 7}, {22, 19, 4},  {23, 15, 13},
    {24, 7, 15},  {25, 19, 8},  {26, 19, 13}, {27, 19, 7},  {28, 26, 4}, {29, 19, 15}, {30, 26, 8},
    {31, 19, 19}, {32, 26, 14}, {33, 26, 7},  {34, 31, 13}, {35, 31, 7},
};

S32 sample(const S32* table, U32 t, U32 bits) {
    U32 i = t >> bits;
    S32 x = (S32)((t - (i << bits)) * (U32)(table[i + 1] - table[i]));
    S32 half = 1 << (bits - 1);
    if (x >= 0) return table[i] + ((x + half) >> bits);
    return table[i] - ((half - x) >> bits);
}

// Period fields of two rows brought to the coarser shift, rounded.
void common_precision(SINT a, SINT b, U32* pa, U32* pb) {
    U32 sa = constituent_table[a].shift, sb = constituent_table[b].shift;
    *pa = constituent_table[a].period;
    *pb = constituent_table[b].period;
    if (sa < sb) *pb = ((*pb >> (sb - sa - 1)) + 1) >> 1;
    if (sb < sa) *pa = ((*pa >> (sa - sb - 1)) + 1) >> 1;
}

} // namespace

const CONSTITUENT constituent_table[TC_CONSTITUENTS] = {
    {183149217, 12, 6, 24847, 13},   // 0 M2
    {176947200, 12, 0, 0, 0},        // 1 S2
    {88232029, 10, 11, 1816, 4},     // 2 K1
    {95180421, 10, 3, 23032, 8},     // 3 O1
    {31556925, 0, 0, 50968, 0},      // 4 SA
    {15778463, 0, 0, 36399, 0},      // 5 SSA
    {2380713, 0, 1, 23380, 0},       // 6 MM
    {5102886, 2, 6, 40689, 36},      // 7 MSF
    {4721169, 2, 2, 11552, 1},       // 8 MF
    {88473600, 10, 0, 32768, 0},     // 9 S1
    {99047510, 10, 3, 65188, 8},     // 10 Q1
    {88716498, 10, 0, 63720, 0},     // 11 P1
    {186654940, 12, 6, 1467, 13},    // 12 N2
    {186178010, 12, 6, 7539, 13},    // 13 NU2
    {176464057, 12, 12, 36399, 6},   // 14 K2
    {179772755, 12, 10, 15459, 7},   // 15 L2
    {190297490, 12, 6, 43623, 13},   // 16 2N2
    {189801789, 12, 6, 49695, 13},   // 17 MU2
    {177189753, 12, 0, 540, 0},      // 18 T2
    {366298434, 14, 24, 49695, 19},  // 19 M4
    {359989598, 14, 6, 24847, 13},   // 20 MS4
    {482757677, 15, 24, 49695, 19},  // 21
    {85150224, 10, 4, 25196, 2},     // 22 J1
    {91545287, 10, 9, 43972, 3},     // 23 M1
    {244198956, 13, 8, 4503, 39},    // 24 M3
    {488397912, 15, 29, 9006, 26},   // 25 M6
    {732596868, 16, 33, 33854, 31},  // 26 M8
    {82229112, 10, 5, 13368, 12},    // 27 OO1
    {103242139, 10, 3, 41808, 8},    // 28 2Q1
    {176705310, 12, 0, 32228, 0},    // 29 R2
    {353894400, 14, 0, 0, 0},        // 30 S4
    {471859200, 15, 0, 0, 0},        // 31 S6
    {180217393, 12, 6, 9388, 13},    // 32 LAM2
    {98511863, 10, 3, 5723, 8},      // 33 RHO
    {241153670, 13, 19, 26663, 14},  // 34 MK3
    {247322138, 13, 26, 47879, 40},  // 35 2MK3
    {369770923, 14, 24, 26315, 19},  // 36 MN4
    {171151465, 12, 6, 40689, 36},   // 37 2SM2
    {102660296, 10, 3, 47879, 8},    // 38
    {91087523, 10, 4, 50043, 2},     // 39
    {88960721, 10, 0, 64260, 0},     // 40
    {87991784, 10, 0, 1276, 0},      // 41
    {87752822, 10, 0, 38215, 0},     // 42
    {85550126, 10, 4, 19124, 2},     // 43
    {82649744, 10, 4, 42504, 2},     // 44
    {241604428, 13, 3, 23032, 8},    // 45
    {235714478, 13, 11, 1816, 4},    // 46
    {359488998, 14, 20, 61247, 15},  // 47
    {491474846, 15, 29, 51162, 26},  // 48
    {482307339, 15, 27, 20558, 23},  // 49
    {477246227, 15, 6, 24847, 13},   // 50
    {193569435, 12, 24, 26315, 19},  // 51
    {173327475, 12, 7, 59779, 10},   // 52
    {182631662, 12, 20, 61247, 15},  // 53
    {247322138, 13, 14, 47879, 18},  // 54
    {485763735, 15, 24, 26315, 19},  // 55
    {94623005, 10, 4, 26663, 2},     // 56
    {183669714, 12, 3, 21216, 8},    // 57
    {194150937, 12, 13, 55451, 17},  // 58
    {476806108, 15, 20, 61247, 15},  // 59
    {173793572, 12, 24, 23380, 0},   // 60
    {353410597, 14, 12, 36399, 6},   // 61
    {363342955, 14, 6, 1467, 13},    // 62
    {91545287, 10, 9, 43972, 2},     // 63
    {2748552, 0, 1, 17309, 0},       // 64
    {1, 0, 0, 0, 0},                 // 65
    {92066932, 10, 3, 7572, 8},      // 66
    {79546011, 10, 5, 36748, 12},    // 67
    {1, 0, 0, 0, 0},                 // 68
    {1, 0, 0, 0, 0},                 // 69
    {1, 0, 0, 0, 0},                 // 70
    {290835149, 14, 26, 51510, 22},  // 71
    {565921152, 15, 11, 1816, 4},    // 72
    {416373371, 15, 31, 10822, 28},  // 73
    {586077495, 16, 36, 58701, 34},  // 74
    {83074702, 10, 3, 38873, 9},     // 75
    {193569435, 12, 24, 26315, 19},  // 76
    {197489689, 12, 24, 2935, 19},   // 77
    {196955863, 12, 25, 41774, 27},  // 78
    {193056564, 12, 25, 65154, 27},  // 79
    {170699413, 12, 20, 11552, 37},  // 80
    {190923199, 12, 28, 42432, 41},  // 81
    {185643221, 12, 22, 11170, 24},  // 82
    {182117024, 12, 21, 32110, 16},  // 83
    {180721336, 12, 27, 5757, 5},    // 84
    {172863871, 12, 28, 30643, 11},  // 85
    {250498805, 13, 14, 24499, 18},  // 86
    {369302388, 14, 25, 65154, 27},  // 87
    {372832340, 14, 29, 9006, 26},   // 88
    {362890559, 14, 18, 40307, 21},  // 89
    {373309879, 14, 24, 2935, 19},   // 90
    {356697574, 14, 10, 15459, 7},   // 91
    {297528310, 14, 15, 49346, 25},  // 92
    {295275993, 14, 15, 7191, 25},   // 93
    {286843829, 14, 19, 26663, 14},  // 94
    {286525903, 14, 23, 30294, 38},  // 95
    {291162715, 14, 24, 47879, 19},  // 96
    {294939112, 14, 29, 10822, 26},  // 97
    {293019976, 14, 26, 28130, 22},  // 98
    {497321845, 15, 30, 43241, 33},  // 99
    {494590795, 15, 29, 27782, 26},  // 100
    {479788596, 15, 18, 40307, 21},  // 101
    {485359266, 15, 25, 65154, 27},  // 102
    {494171499, 15, 30, 1086, 33},   // 103
    {491060814, 15, 30, 24466, 33},  // 104
    {423188002, 15, 17, 8658, 30},   // 105
    {420865992, 15, 31, 29598, 28},  // 106
    {416708955, 15, 15, 7191, 25},   // 107
    {412267023, 15, 16, 18742, 20},  // 108
    {729629417, 16, 29, 51162, 26},  // 109
    {726233231, 16, 29, 9006, 26},   // 110
    {719979197, 16, 24, 49695, 19},  // 111
    {739541845, 16, 33, 52629, 31},  // 112
    {736052975, 16, 33, 10473, 31},  // 113
    {722868515, 16, 25, 65154, 27},  // 114
    {735588555, 16, 34, 49313, 35},  // 115
    {729173066, 16, 30, 24466, 33},  // 116
    {725723545, 16, 32, 45405, 29},  // 117
    {719478248, 16, 27, 20558, 23},  // 118
    {653903167, 16, 35, 54445, 32},  // 119
    {651174042, 16, 35, 12289, 32},  // 120
    {648467602, 16, 35, 35669, 32},  // 121
    {643476628, 16, 31, 10822, 28},  // 122
    {588287318, 16, 36, 35321, 34},  // 123
    {584176786, 16, 33, 10473, 31},  // 124
    {581997679, 16, 33, 33854, 31},  // 125
    {579834769, 16, 30, 24466, 33},  // 126
    {577974272, 16, 29, 9006, 26},   // 127
    {1055236460, 17, 35, 35669, 32}, // 128
    {974154524, 17, 36, 35321, 34},  // 129
    {971122832, 17, 36, 58701, 34},  // 130
    {968109952, 17, 34, 49313, 35},  // 131
    {965515354, 17, 33, 33854, 31},  // 132
};

void compute_global_tide_data(fixed* v, U32 t) {
    // The tables end with sample 768 (early 2051); later instants are held
    // at the last interval rather than read past the end.
    const U32 last = 768u << 21;
    if (t >= last) t = last - 1;
    for (const SAMPLED& s : coefficient_table)
        v[s.slot] = sample(s.table, t, 21);
    for (const SAMPLED& s : coefficient_large_table)
        v[s.slot] = sample(s.table, t, 19);

    fixed* f = v;
    f[0] = 0x10000;
    f[2] = fixed_multiply(65007, f[7]);
    f[13] = fixed_square(f[3]);
    f[24] = fixed_square(f[6]);
    f[33] = fixed_square(f[24]);
    f[14] = fixed_multiply(f[3], f[6]);
    for (const TRIPLE& m : coefficient_multiplication_table)
        f[m.slot] = fixed_multiply(f[m.a], f[m.b]);
    f[23] = fixed_multiply(f[19], fixed_square(f[11]));
    f[28] = fixed_square(f[20]);

    fixed* u = v + U_BASE;
    const fixed xi = v[37], nu = v[38];
    u[0] = 0;
    u[1] = fixed_subtract(0x10000, fixed_add(xi, xi));
    u[2] = fixed_subtract(0x10000, nu);
    u[3] = v[39];
    u[4] = v[40];
    u[5] = fixed_add(0x10000, v[42]);
    u[6] = fixed_subtract(0x10000, v[42]);
    u[7] = v[41];
    u[8] = fixed_subtract(fixed_add(0x10000, fixed_add(xi, xi)), nu);
    u[9] = fixed_subtract(0x20000, u[8]);
    for (const TRIPLE& a : coefficient_addition_table)
        u[a.slot] = fixed_add(u[a.a], u[a.b]);
    u[36] = fixed_subtract(0x30000, u[13]);
    u[37] = fixed_add(u[36], u[6]);
    u[38] = fixed_add(u[14], fixed_add(u[4], u[4]));
    u[39] = fixed_add(u[13], fixed_subtract(xi, nu));
    u[40] = fixed_subtract(fixed_add(0x20000, u[19]), u[4]);
    u[41] = fixed_subtract(fixed_add(0x10000, u[19]), u[11]);
}

void set_tide_data(const HARMONIC_STATION* station, const fixed* vector, TIDE_PAIR* work) {
    for (SINT i = 0; i < station->num_components; ++i) {
        const tide_component& c = station->components[i];
        const CONSTITUENT& row = constituent_table[c.index];
        work[i].amplitude = fixed_multiply_int(vector[row.node_factor_slot], c.amplitude);
        fixed angle = fixed_add(vector[U_BASE + row.nodal_angle_slot], row.v0);
        work[i].phase = fixed_subtract(fixed_add(0x10000, angle), c.phase);
    }
}

fixed period_fraction(U32 t, U32 period, U32 shift) {
    if (period <= 1) return 0;
    U32 d = t % period;
    for (U32 i = 0; i < shift; ++i) {
        d <<= 1;
        if (d >= period) d -= period;
    }
    return fixed_long_ratio(d, period);
}

fixed compute_angle(SINT row, fixed phase, U32 t) {
    const CONSTITUENT& c = constituent_table[row];
    return fixed_add(period_fraction(t, c.period, c.shift), phase);
}

fixed sum_variable_components(const HARMONIC_STATION* station, const TIDE_PAIR* work, U32 t) {
    fixed sum = 0;
    for (SINT i = 0; i < station->num_components; ++i) {
        fixed angle = compute_angle(station->components[i].index, work[i].phase, t);
        sum = fixed_add(sum, fixed_multiply(fixed_positive_cos(angle), work[i].amplitude));
    }
    return sum;
}

fixed sum_components(const HARMONIC_STATION* station, const TIDE_PAIR* work, U32 t) {
    return fixed_add(int_to_fixed(station->datum), sum_variable_components(station, work, t));
}

fixed compute_primary_derivative(const HARMONIC_STATION* station, const TIDE_PAIR* work, U32 t) {
    fixed sum = 0;
    for (SINT i = 0; i < station->num_components; ++i) {
        fixed angle = compute_angle(station->components[i].index, work[i].phase, t);
        sum = fixed_add(sum, fixed_multiply(fixed_positive_sin(angle), work[i].amplitude));
    }
    return sum;
}

SINT min_period_index(SINT a, SINT b) {
    U32 pa, pb;
    common_precision(a, b, &pa, &pb);
    if (pb < pa) return b;
    if (pb == pa && constituent_table[a].shift <= constituent_table[b].shift) return b;
    return a;
}

SINT search_min_period(const HARMONIC_STATION* station) {
    if (station->num_components <= 0) return 0;
    SINT best = station->components[0].index;
    for (SINT i = 1; i < station->num_components; ++i)
        best = min_period_index(best, station->components[i].index);
    return best;
}

void compute_component_ratios(const HARMONIC_STATION* station, SINT m, fixed* ratios) {
    for (SINT i = 0; i < station->num_components; ++i) {
        U32 pm, pc;
        common_precision(m, station->components[i].index, &pm, &pc);
        ratios[i] = pm >= pc ? 0x10000 : fixed_long_ratio(pm, pc);
    }
}
