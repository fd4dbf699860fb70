// A unit's settings store in a process of its own, for the restart and
// power-cut tests: it runs the real NVRAM task over KORVID_CWD.
//
//   nvram_probe set KEY=VALUE...  write the items, then shut down (the task saves)
//   nvram_probe get KEY...        print KEY=VALUE (or KEY=absent) and whether
//                                 the value is held at P_NORMAL; the words
//                                 "sonar" and "personal" print the block's
//                                 16-bit value (or "mixed", or "absent")
//   nvram_probe churn N BASE      for k = 1, 2, ...: write N keys with BASE+k,
//                                 save, write both blocks filled with the low
//                                 16 bits of BASE+k, print "saved <value>";
//                                 never ends
#include "core/runtime/h_database.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/t_nvram.h"
#include "core/runtime/u_system.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

FOURCHARID key_of(const char* s) {
    return MAKE_FOURCHARID(s[0], s[1], s[2], s[3]);
}

void start_nvram() {
    H_DATABASE_vInit();
    L_MBOX_DefineSema(M_NVRAM, SEMA_MBOX_NVRAM);
    H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
    L_TASK_Start(NVRTASK);
    while (db_task_mailbox(FCID("TNVR")) == 0)
        L_CLOCK_Sleep(2);
}

template <typename Block> void fill(Block& b, U16 v) {
    for (U16& w : b.au16Data)
        w = v;
}

// The one value every word of a block holds.
template <typename Block> void print_block(const char* name, BOOLEAN (*read)(Block*)) {
    Block b;
    if (!read(&b)) {
        printf("%s=absent\n", name);
        return;
    }
    for (U16 w : b.au16Data) {
        if (w != b.au16Data[0]) {
            printf("%s=mixed\n", name);
            return;
        }
    }
    printf("%s=%u normal\n", name, static_cast<unsigned>(b.au16Data[0]));
}

FOURCHARID churn_key(int i) {
    return MAKE_FOURCHARID('S', 'Q', static_cast<char>('0' + i / 10),
                           static_cast<char>('0' + i % 10));
}

} // namespace

int main(int argc, char** argv) {
    opt_nolog = TRUE;
    if (argc < 2) return 2;
    const std::string mode = argv[1];
    start_nvram();
    if (mode == "set") {
        for (int i = 2; i < argc; ++i) {
            const char* eq = strchr(argv[i], '=');
            if (!eq || eq - argv[i] != 4) return 2;
            H_DATABASE_bUpdateValueU32(key_of(argv[i]),
                                       static_cast<U32>(strtoul(eq + 1, nullptr, 0)), P_NORMAL);
        }
        U_SHUTDOWN_vShutdown(nullptr);
        return 0;
    }
    if (mode == "get") {
        for (int i = 2; i < argc; ++i) {
            if (strcmp(argv[i], "sonar") == 0) {
                print_block<SONAR_DATA_BLOCK>("sonar", H_NVRAM_bReadSonarData);
                continue;
            }
            if (strcmp(argv[i], "personal") == 0) {
                print_block<PERSONALIZATION_DATA_BLOCK>("personal",
                                                        H_NVRAM_bReadPersonalizationData);
                continue;
            }
            U32 v = 0;
            if (!H_DATABASE_bFetchU32(key_of(argv[i]), &v, nullptr, nullptr)) {
                printf("%.4s=absent\n", argv[i]);
                continue;
            }
            // Held at P_NORMAL: refused from a weaker source, taken from an equal one.
            const bool weaker_refused =
                H_DATABASE_bUpdateValueU32(key_of(argv[i]), v + 1, P_DEFAULT_SETTING);
            printf("%.4s=%u %s\n", argv[i], static_cast<unsigned>(v),
                   weaker_refused ? "normal" : "weak");
        }
        return 0;
    }
    if (mode == "churn" && argc == 4) {
        const int n = atoi(argv[2]);
        const U32 base = static_cast<U32>(strtoul(argv[3], nullptr, 0));
        for (U32 k = 1;; ++k) {
            for (int i = 0; i < n; ++i)
                H_DATABASE_bUpdateValueU32(churn_key(i), base + k, P_NORMAL);
            T_NVRAM_vHandleDataSave();
            SONAR_DATA_BLOCK sonar;
            PERSONALIZATION_DATA_BLOCK personal;
            fill(sonar, static_cast<U16>(base + k));
            fill(personal, static_cast<U16>(base + k));
            H_NVRAM_bWriteSonarData(&sonar);
            H_NVRAM_bWritePersonalizationData(&personal);
            printf("saved %u\n", static_cast<unsigned>(base + k));
            fflush(stdout);
        }
    }
    return 2;
}
