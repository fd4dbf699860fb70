// tidecalc: tide and current predictions of the stations of a port-services
// card (a BP2 file, read as the chart-information task reads it), and sun
// and moon events for a place.
//
//   tidecalc [--zone MINUTES] --card FILE list
//   tidecalc [--zone MINUTES] --card FILE events STATION YYYY-MM-DD
//   tidecalc [--zone MINUTES] --card FILE series STATION YYYY-MM-DD [HH:MM]
//   tidecalc [--zone MINUTES] sun LATITUDE LONGITUDE YYYY-MM-DD
//
// STATION is a port code or the beginning of a station name. Times are local
// (--zone: minutes east of UTC, default 0); series are 25 hours at 15-minute
// steps.

#include "chartinfo/tides/gp_tc.h"
#include "tidecard.h"

#include "chart/access/u_chart_cache.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_utils.h"

#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

const char* const tide_names[] = {"high water", "low water", "", "", "rising", "falling", ""};
const char* const current_names[] = {
    "max flood", "max ebb", "slack, flood begins", "slack, ebb begins", "flood", "ebb", "",
    "slack",     ""};
const char* const phase_names[] = {"new moon", "first quarter", "full moon", "last quarter"};

int usage() {
    std::fprintf(stderr,
                 "usage: tidecalc [--zone MINUTES] --card FILE list\n"
                 "       tidecalc [--zone MINUTES] --card FILE events STATION YYYY-MM-DD\n"
                 "       tidecalc [--zone MINUTES] --card FILE series STATION YYYY-MM-DD [HH:MM]\n"
                 "       tidecalc [--zone MINUTES] sun LATITUDE LONGITUDE YYYY-MM-DD\n");
    return 2;
}

// The date as DDMMYY; a date the library cannot hold is left for the
// library to refuse, so that the refusal says why.
bool parse_date(const char* s, UT_DATE* out) {
    int y, m, d;
    if (std::sscanf(s, "%d-%d-%d", &y, &m, &d) != 3 || y < 2000 || y > 2069 || m < 1 || m > 12 ||
        d < 1 || d > 31)
        return false;
    *out = (UT_DATE)(d * 10000 + m * 100 + y % 100);
    return true;
}

bool parse_time(const char* s, UT_TIME* out) {
    int h, m;
    if (std::sscanf(s, "%d:%d", &h, &m) != 2 || h < 0 || h > 23 || m < 0 || m > 59) return false;
    *out = (UT_TIME)(h * 10000 + m * 100);
    return true;
}

std::string hhmm(S32 t) {
    char buf[32];
    bool neg = t < 0;
    if (neg) t = -t;
    std::snprintf(buf, sizeof buf, "%s%02d:%02d", neg ? "-" : "", t / 10000, (t / 100) % 100);
    return buf;
}

void fail(const char* what, ERRORCODE rc) {
    if (rc == TC_ERR_DATE) {
        UT_DATETIME last{};
        UT_TIME t;
        ut_time2date(TC_LAST_DATE, &last.Date, &t, 0);
        std::fprintf(stderr,
                     "tidecalc: %s refused (0x%08X): the date does not exist or is past "
                     "20%02u-%02u-%02u, the last date the tide library can hold (its times are "
                     "32-bit seconds since 1970, which end on 2038-01-19)\n",
                     what, rc, last.Date % 100, (last.Date / 100) % 100, last.Date / 10000);
        return;
    }
    if (rc == TC_ERR_EARLY_DATE) {
        std::fprintf(stderr,
                     "tidecalc: %s refused (0x%08X): dates before 2000-02-01 are not served\n",
                     what, rc);
        return;
    }
    std::fprintf(stderr, "tidecalc: %s failed (0x%08X)\n", what, rc);
}

const TC_CARD_SITE* find_site(const TC_CARD& card, const char* key) {
    char* end;
    long code = std::strtol(key, &end, 10);
    size_t n = std::strlen(key);
    for (const TC_CARD_SITE& s : card.sites) {
        if (*end == 0 && s.port == code) return &s;
        if (*end != 0 && s.name.compare(0, n, key) == 0) return &s;
    }
    return nullptr;
}

int sun(SLONG zone, double lat, double lon, UT_DATE date) {
    UT_TIME a = 0, b = 0;
    ERRORCODE rc = tc_GetSunriseSunset(zone, date, lat, lon, &a, &b);
    if (rc == TC_ERR_DATE || rc == TC_ERR_EARLY_DATE) {
        fail("sun", rc);
        return 1;
    }
    std::printf("sunrise  %s\n",
                rc == TC_SUCCESS || rc == TC_ERR_NO_SUNSET ? hhmm((S32)a).c_str() : "none");
    std::printf("sunset   %s\n",
                rc == TC_SUCCESS || rc == TC_ERR_NO_SUNRISE ? hhmm((S32)b).c_str() : "none");
    rc = tc_GetMoonriseMoonset(zone, date, lat, lon, &a, &b);
    std::printf("moonrise %s\n",
                rc == TC_SUCCESS || rc == TC_ERR_NO_MOONSET ? hhmm((S32)a).c_str() : "none");
    std::printf("moonset  %s\n",
                rc == TC_SUCCESS || rc == TC_ERR_NO_MOONRISE ? hhmm((S32)b).c_str() : "none");
    UT_DATETIME when{date, 120000};
    SINT phase = 0;
    if (tc_GetMoonPhase(zone, when, &phase) == TC_SUCCESS)
        std::printf("moon     after %s\n", phase_names[phase & 3]);
    when = UT_DATETIME{date, 0};
    if (tc_GetNextMoonPhase(zone, &when, &phase) == TC_SUCCESS)
        std::printf("next     %s on 20%02u-%02u-%02u %s\n", phase_names[phase & 3], when.Date % 100,
                    (when.Date / 100) % 100, when.Date / 10000, hhmm((S32)when.Time).c_str());
    return 0;
}

// The card's commands, run as the chart-information task: a card read that
// fails abandons the command there.
int card_command(const char* card_path, SLONG zone, int argc, char** argv, int i) {
    const std::string cmd = argv[i];
    TC_CARD card;
    std::string error;
    if (!tc_card_read_file(card_path, &card, &error)) {
        std::fprintf(stderr, "tidecalc: %s\n", error.c_str());
        return 1;
    }
    auto table = std::make_unique<BPTABLE>();
    tc_card_bind(table.get(), &card);
    table->HarmonicInfoTable.LocalTimeOffset = zone;
    if (cmd == "list") {
        for (const TC_CARD_SITE& s : card.sites)
            std::printf("%4d  %-7s %8.4f %9.4f  %s\n", s.port,
                        s.qualifier == 6 ? "current" : "tide", s.latitude, s.longitude,
                        s.name.c_str());
        return 0;
    }
    if (argc - i < 3) return usage();
    const TC_CARD_SITE* site = find_site(card, argv[i + 1]);
    UT_DATE date;
    if (site == nullptr) {
        std::fprintf(stderr, "tidecalc: no station \"%s\"\n", argv[i + 1]);
        return 1;
    }
    if (!parse_date(argv[i + 2], &date)) return usage();
    bool current = site->qualifier == 6;
    std::printf("%s\n", site->name.c_str());
    if (cmd == "events") {
        if (current) {
            DAILY_CURRENTS out;
            ERRORCODE rc = tc_DailyCurrentsByPortCode(table.get(), site->port, date, &out);
            if (rc != TC_SUCCESS) return fail("events", rc), 1;
            for (const CURRENT& c : out.Curr)
                if (c.Type != 8)
                    std::printf("%s  %-20s %6.2f kn %5.0f deg\n", hhmm(c.Time).c_str(),
                                current_names[c.Type], c.Intensity, c.Direction);
        } else {
            DAILY_TIDES out;
            ERRORCODE rc = tc_DailyTidesByPortCode(table.get(), site->port, date, &out);
            if (rc != TC_SUCCESS) return fail("events", rc), 1;
            for (const TIDE& t : out.Tide)
                if (t.Type != 6)
                    std::printf("%s  %-10s %6.2f m\n", hhmm(t.Time).c_str(), tide_names[t.Type],
                                t.Intensity);
        }
        return 0;
    }
    if (cmd == "series") {
        UT_TIME start = 0;
        if (argc - i > 3 && !parse_time(argv[i + 3], &start)) return usage();
        UT_DATETIME when{date, start};
        if (current) {
            CURRENT out[100];
            ERRORCODE rc = tc_GetCurrentsByPortCode(table.get(), site->port, when, 25, 5, out);
            if (rc != TC_SUCCESS) return fail("series", rc), 1;
            for (const CURRENT& c : out)
                std::printf("%s  %6.2f kn %5.0f deg %s\n", hhmm(c.Time).c_str(), c.Intensity,
                            c.Direction, current_names[c.Type < 9 ? c.Type : 8]);
        } else {
            TIDE out[100];
            ERRORCODE rc = tc_GetTidesByPortCode(table.get(), site->port, when, 25, 5, out);
            if (rc != TC_SUCCESS) return fail("series", rc), 1;
            for (const TIDE& t : out)
                std::printf("%s  %6.3f m\n", hhmm(t.Time).c_str(), t.Intensity);
        }
        return 0;
    }
    return usage();
}

struct JOB {
    const char* card;
    SLONG zone;
    int argc;
    char** argv;
    int i;
    int status = 1;
    std::atomic<bool> done{false};
};

JOB* s_job;

void chartinfo_task() {
    if (!chart_recover([] {
            s_job->status =
                card_command(s_job->card, s_job->zone, s_job->argc, s_job->argv, s_job->i);
        })) {
        std::fprintf(stderr, "tidecalc: a read of the card failed\n");
        s_job->status = 1;
    }
    std::fflush(stdout);
    s_job->done = true;
}

} // namespace

int main(int argc, char** argv) {
    SLONG zone = 0;
    const char* card_path = nullptr;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; i += 2) {
        if (i + 1 >= argc) return usage();
        if (std::strcmp(argv[i], "--zone") == 0)
            zone = std::atol(argv[i + 1]) * 60;
        else if (std::strcmp(argv[i], "--card") == 0)
            card_path = argv[i + 1];
        else
            return usage();
    }
    if (i >= argc) return usage();
    std::string cmd = argv[i];
    if (cmd == "sun") {
        UT_DATE date;
        if (argc - i != 4 || !parse_date(argv[i + 3], &date)) return usage();
        return sun(zone, std::atof(argv[i + 1]), std::atof(argv[i + 2]), date);
    }
    if (card_path == nullptr) return usage();
    static JOB job;
    job.card = card_path;
    job.zone = zone;
    job.argc = argc;
    job.argv = argv;
    job.i = i;
    s_job = &job;
    // The unit's log stays out of the predictions.
    opt_nolog = TRUE;
    L_TASK_vSetStartFunction(CHARTINFOTASK, chartinfo_task);
    if (L_TASK_Start(CHARTINFOTASK) != 0) {
        std::fprintf(stderr, "tidecalc: the chart-information task did not start\n");
        return 1;
    }
    while (!job.done.load())
        usleep(1000);
    std::fflush(stdout);
    // The task's thread may still be leaving.
    _exit(job.status);
}
