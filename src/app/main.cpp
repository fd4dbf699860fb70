// The program entry: the command-line switches, then the unit.
#include "core/runtime/l_utils.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// Decimal; text that is no number reads as 0.
long number(const char* s) {
    return strtol(s, nullptr, 10);
}

void set_tasks(const char* list, BOOLEAN disabled) {
    const char* p = list;
    while (*p) {
        char* end;
        long n = strtol(p, &end, 10);
        if (end == p) {
            ++p;
            continue;
        }
        // Numbers outside the table's 69 tasks have no flag to set.
        if (n >= 1 && n <= 69) task_disabled[n - 1] = disabled;
        p = end;
        if (*p == ',') ++p;
    }
}

} // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    log_me("%s start", model_string);
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) bail_out("specifier required for argument %s", a);
            return argv[++i];
        };
        if (strcmp(a, "task_flush") == 0) {
            for (BOOLEAN& d : task_disabled)
                d = TRUE;
        } else if (strcmp(a, "task_add") == 0) {
            set_tasks(value(), FALSE);
        } else if (strcmp(a, "task_rem") == 0) {
            set_tasks(value(), TRUE);
        } else if (strcmp(a, "quit_sec") == 0) {
            quit_seconds = static_cast<U64>(number(value())) * 1000;
        } else if (strcmp(a, "fake_key") == 0) {
            opt_fakekey = static_cast<S32>(number(value()));
        } else if (strcmp(a, "debug_sec") == 0) {
            debug_seconds = static_cast<S32>(number(value()));
        } else if (strcmp(a, "sleeper") == 0) {
            opt_sleeper = static_cast<U64>(number(value())) * 1000;
        } else if (strcmp(a, "fake_transducer") == 0) {
            opt_fake_transducer = TRUE;
        } else if (strcmp(a, "no_log") == 0) {
            opt_nolog = TRUE;
        } else if (strcmp(a, "no_adc") == 0) {
            opt_noadc = TRUE;
        } else if (strcmp(a, "fsync") == 0) {
            opt_fsync = TRUE;
        } else if (strcmp(a, "nodisclaimer") == 0) {
            opt_nodisclaimer = TRUE;
        } else if (strcmp(a, "notone") == 0) {
            opt_notone = TRUE;
        } else {
            bail_out("invalid argument %s", a);
        }
    }
    Main();
    log_me("main exited");
    return 0;
}
