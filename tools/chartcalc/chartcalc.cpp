// chartcalc: the chart library's calendar, number output and field
// computation, one request a line on standard input:
//
//   date2time OFFSET DATE TIME    ->  CODE SECONDS
//   time2date SECONDS OFFSET      ->  CODE DATE TIME
//   sprintf VALUE FORMAT          ->  N [TEXT]      (FORMAT: the rest of the line)
//   calcfield A B C D             ->  RESULT VALUE  (%.9g)
//   distance LAT1 LON1 LAT2 LON2  ->  RESULT NM     (%.9g; the rhumb line
//                                     between the degrees' map metres)
//
// A line it does not understand prints "bad line".

#include "vchart/Gp2Chart.h"
#include "vchart/gp_util.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

namespace {

std::string name(ERRORCODE e) {
    if (const char* n = gp_error_name(e)) return n;
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", e);
    return hex;
}

void answer(const std::string& line) {
    std::istringstream in(line);
    std::string op;
    in >> op;
    if (op == "date2time") {
        long long offset, date, time;
        if (in >> offset >> date >> time) {
            SLONG s = 0;
            const SINT code = ut_date2time(static_cast<SLONG>(offset), static_cast<UT_DATE>(date),
                                           static_cast<UT_TIME>(time), &s);
            std::printf("%d %d\n", code, s);
            return;
        }
    } else if (op == "time2date") {
        long long seconds, offset;
        if (in >> seconds >> offset) {
            UT_DATE d = 0;
            UT_TIME t = 0;
            const SINT code =
                ut_time2date(static_cast<SLONG>(seconds), &d, &t, static_cast<SLONG>(offset));
            std::printf("%d %06u %06u\n", code, d, t);
            return;
        }
    } else if (op == "sprintf") {
        std::string value;
        if (in >> value) {
            std::string format;
            std::getline(in, format);
            if (!format.empty() && format[0] == ' ') format.erase(0, 1);
            // Room for a double's 309 integer digits, nine decimals and the
            // format's own text.
            std::string buffer(format.size() + 340, '\0');
            const SINT n =
                ut_sprintf(buffer.data(), format.c_str(), std::strtod(value.c_str(), nullptr));
            if (n > 0)
                std::printf("%d %s\n", n, buffer.substr(0, static_cast<size_t>(n)).c_str());
            else
                std::printf("%d\n", n);
            return;
        }
    } else if (op == "calcfield") {
        long long a, b, c, d;
        if (in >> a >> b >> c >> d) {
            FLOAT f = 0;
            const ERRORCODE e = ch2_CalcField(static_cast<SLONG>(a), static_cast<SLONG>(b),
                                              static_cast<SINT>(c), static_cast<SINT>(d), &f);
            std::printf("%s %.9g\n", name(e).c_str(), f);
            return;
        }
    } else if (op == "distance") {
        POSITION a{}, b{};
        if (in >> a.lat >> a.lon >> b.lat >> b.lon) {
            POINT ma{0, 0}, mb{0, 0};
            nv_DegrToMeter(&a, &ma);
            nv_DegrToMeter(&b, &mb);
            DOUBLE nm = 0;
            const ERRORCODE e = ch2_LinearDistance(nullptr, ma, mb, TRUE, &nm);
            std::printf("%s %.9g\n", name(e).c_str(), nm);
            return;
        }
    }
    std::printf("bad line\n");
}

} // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line))
        if (!line.empty()) answer(line);
    return 0;
}
