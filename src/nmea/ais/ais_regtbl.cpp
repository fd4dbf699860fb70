// Flag state of an AIS target from the Maritime Identification Digits of
// its MMSI, and the library's number-text helpers it reads them with.
#include "nmea/ais/ais_types.h"

namespace {

struct RegRow {
    U32 mid;
    char code[10];    // a short country code, not used by the look-up
    char country[30]; // English name
};

// Searched in this order; the last row answers every MID not found.
constexpr RegRow regTable[] = {
    {201, "ALB", "Albania"},
    {202, "AND", "Andorra"},
    {203, "AUT", "Austria"},
    {204, "PRT", "Azores"},
    {205, "BEL", "Belgium"},
    {206, "BLR", "Belarus"},
    {207, "BGR", "Bulgaria"},
    {208, "VAT", "Vatican"},
    {209, "CYP", "Cyprus"},
    {210, "CYP", "Cyprus"},
    {208, "VAT", "Vatican"},
    {209, "CYP", "Cyprus"},
    {210, "CYP", "Cyprus"},
    {211, "DEU", "Germany"},
    {212, "CYP", "Cyprus"},
    {213, "GEO", "Georgia"},
    {214, "MDA", "Moldova"},
    {215, "MLT", "Malta"},
    {218, "DEU", "Germany"},
    {219, "DNK", "Denmark"},
    {220, "DNK", "Denmark"},
    {224, "ESP", "Spain"},
    {225, "ESP", "Spain"},
    {226, "FRA", "France"},
    {227, "FRA", "France"},
    {228, "FRA", "France"},
    {230, "FIN", "Finland"},
    {231, "FRO", "Faroe Is"},
    {232, "GBR", "United Kingdom"},
    {233, "GBR", "United Kingdom"},
    {234, "GBR", "United Kingdom"},
    {235, "GBR", "United Kingdom"},
    {236, "GIB", "Gibraltar"},
    {237, "GRC", "Greece"},
    {238, "HRV", "Croatia"},
    {239, "GRC", "Greece"},
    {240, "GRC", "Greece"},
    {242, "MAR", "Morocco"},
    {243, "HUN", "Hungary"},
    {244, "NLD", "Netherlands"},
    {245, "NLD", "Netherlands"},
    {246, "NLD", "Netherlands"},
    {247, "ITA", "Italy"},
    {248, "MLT", "Malta"},
    {249, "MLT", "Malta"},
    {250, "IRL", "Ireland"},
    {251, "ISL", "Iceland"},
    {252, "LIE", "Liechtenstein"},
    {253, "LUX", "Luxembourg"},
    {254, "MCO", "Monaco"},
    {255, "PRT", "Madeira"},
    {256, "MLT", "Malta"},
    {257, "NOR", "Norway"},
    {258, "NOR", "Norway"},
    {259, "NOR", "Norway"},
    {261, "POL", "Poland"},
    {263, "PRT", "Portugal"},
    {264, "ROU", "Romania"},
    {265, "SWE", "Sweden"},
    {266, "SWE", "Sweden"},
    {267, "SVK", "Slovakia"},
    {268, "SMR", "San Marino"},
    {269, "CHE", "Switzerland"},
    {270, "CZE", "Czech Rep"},
    {271, "TUR", "Turkey"},
    {272, "UKR", "Ukraine"},
    {273, "RUS", "Russia"},
    {274, "MKD", "FYR Macedonia"},
    {275, "LVA", "Latvia"},
    {276, "EST", "Estonia"},
    {277, "LTU", "Lithuania"},
    {278, "SVN", "Slovenia"},
    {279, "SCG", "Serbia Montenegro"},
    {301, "AIA", "Anguilla"},
    {303, "USA", "Alaska"},
    {304, "ATG", "Antigua Barbuda"},
    {306, "ANT", "Neth.Antilles"},
    {307, "ABW", "Aruba"},
    {308, "BHS", "Bahamas"},
    {309, "BHS", "Bahamas"},
    {310, "BMU", "Bermuda"},
    {311, "BHS", "Bahamas"},
    {312, "BLZ", "Belize"},
    {314, "BRB", "Barbados"},
    {316, "CAN", "Canada"},
    {319, "CYM", "Cayman Is"},
    {321, "CRI", "Costa Rica"},
    {323, "CUB", "Cuba"},
    {325, "DMA", "Dominica"},
    {327, "DOM", "Dominican Rep"},
    {329, "GLP", "Guadeloupe"},
    {330, "GRD", "Grenada"},
    {331, "GRL", "Greenland"},
    {332, "GTM", "Guatemala"},
    {334, "HND", "Honduras"},
    {336, "HTI", "Haiti"},
    {338, "USA", "USA"},
    {339, "JAM", "Jamaica"},
    {341, "KNA", "St Kitts Nevis"},
    {343, "LCA", "St Lucia"},
    {345, "MEX", "Mexico"},
    {347, "MTQ", "Martinique"},
    {348, "MSR", "Montserrat"},
    {350, "NIC", "Nicaragua"},
    {351, "PAN", "Panama"},
    {352, "PAN", "Panama"},
    {353, "PAN", "Panama"},
    {354, "PAN", "Panama"},
    {355, "PAN", "Panama"},
    {356, "PAN", "Panama"},
    {357, "PAN", "Panama"},
    {358, "PRI", "Puerto Rico"},
    {359, "SLV", "El Salvador"},
    {361, "SPM", "St Pierre Miquelon"},
    {362, "TTO", "Trinidad Tobago"},
    {364, "TCA", "Turks Caicos Is"},
    {366, "USA", "USA"},
    {367, "USA", "USA"},
    {368, "USA", "USA"},
    {369, "USA", "USA"},
    {375, "VCT", "St Vincent Grenadines"},
    {376, "VCT", "St Vincent Grenadines"},
    {377, "VCT", "St Vincent Grenadines"},
    {378, "VGB", "British Virgin Is"},
    {379, "VIR", "US Virgin Is"},
    {401, "AFG", "Afghanistan"},
    {403, "SAU", "Saudi Arabia"},
    {405, "BGD", "Bangladesh"},
    {408, "BHR", "Bahrain"},
    {410, "BTN", "Bhutan"},
    {412, "CHN", "China"},
    {413, "CHN", "China"},
    {416, "TWN", "Taiwan"},
    {417, "LKA", "Sri Lanka"},
    {419, "IND", "India"},
    {422, "IRN", "Iran"},
    {423, "AZE", "Azerbaijan"},
    {425, "IRQ", "Iraq"},
    {428, "ISR", "Israel"},
    {431, "JPN", "Japan"},
    {432, "JPN", "Japan"},
    {434, "TKM", "Turkmenistan"},
    {436, "KAZ", "Kazakhstan"},
    {437, "UZB", "Uzbekistan"},
    {438, "JOR", "Jordan"},
    {440, "KOR", "Korea"},
    {441, "KOR", "Korea"},
    {443, "PSE", "Palestine"},
    {445, "PRK", "DPR Korea"},
    {447, "KWT", "Kuwait"},
    {450, "LBN", "Lebanon"},
    {455, "MDV", "Maldives"},
    {457, "MNG", "Mongolia"},
    {459, "NPL", "Nepal"},
    {461, "OMN", "Oman"},
    {463, "PAK", "Pakistan"},
    {466, "QAT", "Qatar"},
    {468, "SYR", "Syria"},
    {470, "ARE", "UAE"},
    {473, "YEM", "Yemen"},
    {475, "YEM", "Yemen"},
    {477, "HKG", "Hongkong"},
    {501, "ATF", "Adelie Land"},
    {503, "AUS", "Australia"},
    {506, "MMR", "Myanmar"},
    {508, "BRN", "Brunei"},
    {510, "FSM", "Micronesia"},
    {511, "PLW", "Palau"},
    {512, "NZL", "New Zealand"},
    {514, "KHM", "Cambodia"},
    {515, "KHM", "Cambodia"},
    {516, "CXR", "Christmas Is"},
    {518, "COK", "Cook Is"},
    {520, "FJI", "Fiji"},
    {523, "CCK", "Cocos Is"},
    {525, "IDN", "Indonesia"},
    {529, "KIR", "Kiribati"},
    {531, "LAO", "Laos"},
    {533, "MYS", "Malaysia"},
    {536, "MNP", "N Mariana Is"},
    {538, "MHL", "Marshall Is"},
    {540, "NCL", "New Caledonia"},
    {542, "NIU", "Niue"},
    {544, "NRU", "Nauru"},
    {546, "PYF", "French Polynesia"},
    {548, "PHL", "Philippines"},
    {553, "PNG", "Papua New Guinea"},
    {555, "PCN", "Pitcairn Is"},
    {557, "SLB", "Solomon Is"},
    {559, "ASM", "American Samoa"},
    {561, "WSM", "Samoa"},
    {563, "SGP", "Singapore"},
    {564, "SGP", "Singapore"},
    {567, "THA", "Thailand"},
    {570, "TON", "Tonga"},
    {572, "TUV", "Tuvalu"},
    {574, "VNM", "Viet Nam"},
    {576, "VUT", "Vanuatu"},
    {578, "WLF", "Wallis Futuna Is"},
    {601, "ZAF", "South Africa"},
    {603, "AGO", "Angola"},
    {605, "DZA", "Algeria"},
    {607, "ATF", "St Paul Amsterdam Is"},
    {608, "SHN", "Ascension Is"},
    {609, "BDI", "Burundi"},
    {610, "BEN", "Benin"},
    {611, "BWA", "Botswana"},
    {612, "CAF", "Cen Afr Rep"},
    {613, "CMR", "Cameroon"},
    {615, "COG", "Congo"},
    {616, "COM", "Comoros"},
    {617, "CPV", "Cape Verde"},
    {618, "ATF", "Crozet Arch"},
    {619, "CIV", "Ivory Coast"},
    {621, "DJI", "Djibouti"},
    {622, "EGY", "Egypt"},
    {624, "ETH", "Ethiopia"},
    {625, "ERI", "Eritrea"},
    {626, "GAB", "Gabon"},
    {627, "GHA", "Ghana"},
    {629, "GMB", "Gambia"},
    {630, "GNB", "Guinea-Bissau"},
    {631, "GNQ", "Equ. Guinea"},
    {632, "GIN", "Guinea"},
    {633, "BFA", "Burkina Faso"},
    {634, "KEN", "Kenya"},
    {635, "ATF", "Kerguelen Is"},
    {636, "LBR", "Liberia"},
    {637, "LBR", "Liberia"},
    {642, "LBY", "Libya"},
    {644, "LSO", "Lesotho"},
    {645, "MUS", "Mauritius"},
    {647, "MDG", "Madagascar"},
    {649, "MLI", "Mali"},
    {650, "MOZ", "Mozambique"},
    {654, "MRT", "Mauritania"},
    {655, "MWI", "Malawi"},
    {656, "NER", "Niger"},
    {657, "NGA", "Nigeria"},
    {659, "NAM", "Namibia"},
    {660, "REU", "Reunion"},
    {661, "RWA", "Rwanda"},
    {662, "SDN", "Sudan"},
    {663, "SEN", "Senegal"},
    {664, "SYC", "Seychelles"},
    {665, "SHN", "St Helena"},
    {666, "SOM", "Somalia"},
    {667, "SLE", "Sierra Leone"},
    {668, "STP", "Sao Tome Principe"},
    {669, "SWZ", "Swaziland"},
    {670, "TCD", "Chad"},
    {671, "TGO", "Togo"},
    {672, "TUN", "Tunisia"},
    {674, "TZA", "Tanzania"},
    {675, "UGA", "Uganda"},
    {676, "COD", "DR Congo"},
    {677, "TZA", "Tanzania"},
    {678, "ZMB", "Zambia"},
    {679, "ZWE", "Zimbabwe"},
    {701, "ARG", "Argentina"},
    {710, "BRA", "Brazil"},
    {720, "BOL", "Bolivia"},
    {725, "CHL", "Chile"},
    {730, "COL", "Colombia"},
    {735, "ECU", "Ecuador"},
    {740, "FLK", "Falkland Is"},
    {745, "GUF", "Guiana"},
    {750, "GUY", "Guyana"},
    {755, "PRY", "Paraguay"},
    {760, "PER", "Peru"},
    {765, "SUR", "Suriname"},
    {770, "URY", "Uruguay"},
    {775, "VEN", "Venezuela"},
    {1000, "UKN", "UnKnown"},
};
static_assert(sizeof regTable / sizeof regTable[0] == 274);

} // namespace

unsigned char* ut_ltoa(long value, unsigned char* out, int base) {
    if (!out || (base != 2 && base != 10 && base != 16)) return nullptr;
    // The magnitude without negating: -LONG_MIN does not fit a long. Bases
    // 2 and 16 write the value's bits as an unsigned number.
    const bool negative = base == 10 && value < 0;
    unsigned long v = static_cast<unsigned long>(value);
    if (negative) v = 0UL - v;
    char digits[sizeof(long) * 8];
    size_t n = 0;
    do {
        digits[n++] = "0123456789abcdef"[v % static_cast<unsigned>(base)];
        v /= static_cast<unsigned>(base);
    } while (v != 0);
    unsigned char* p = out;
    if (negative) *p++ = '-';
    while (n > 0)
        *p++ = static_cast<unsigned char>(digits[--n]);
    *p = '\0';
    return out;
}

int ut_atoi(unsigned char* text) {
    if (text == nullptr) return 0;
    const unsigned char* s = text;
    bool negative = false;
    if (*s == '-') {
        negative = true;
        ++s;
    }
    if (*s == '+') ++s;
    long v = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        if (v < 1000000000L) v = v * 10 + (*s - '0'); // saturates: no caller needs more
    if (*s != '\0') return 0;
    return static_cast<int>(negative ? -v : v);
}

const char* GetRegInfoFromMMSI(ULONG nMMSI) {
    // The MID is taken as the first three digits of the decimal text, also
    // for MMSIs whose MID does not lead (coast stations, group calls,
    // aircraft, aids to navigation).
    unsigned char text[sizeof(long) * 8 + 2];
    ut_ltoa(static_cast<long>(nMMSI), text, 10);
    text[3] = '\0';
    const U32 mid = static_cast<U32>(ut_atoi(text));
    constexpr size_t kRows = sizeof regTable / sizeof regTable[0];
    for (size_t i = 0; i + 1 < kRows; ++i)
        if (regTable[i].mid == mid) return regTable[i].country;
    return regTable[kRows - 1].country;
}
