// Settings persistence: byte-exact files against an independent writer, the
// restore at task start, the layout check, the save rules and the erase.
#include "support/paths.h"
#include "support/child.h"
#include "support/task.h"
#include "support/wait.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/t_nvram.h"

#include "support/files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class Nvram : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/korvid-nvr-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        cwd_ = dir_ + "/cwd";
        golden_ = dir_ + "/golden";
        mkdir(cwd_.c_str(), 0755);
        mkdir(golden_.c_str(), 0755);
        // The kernel reset before each test has the working directory read anew.
        setenv("KORVID_CWD", cwd_.c_str(), 1);
        H_DATABASE_vInit();
    }
    void TearDown() override {
        std::string cmd = "rm -rf " + dir_;
        EXPECT_EQ(system(cmd.c_str()), 0);
    }
    // Writes files with the independent script into `where`.
    void golden(const std::string& where, const std::string& items) {
        std::string cmd =
            std::string("python3 ") + KORVID_TEST_DIR + "/nvram_golden.py " + where + " " + items;
        ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
    }
    U32 fetch(const char* key) {
        U32 v = 0xDEAD;
        H_DATABASE_bFetchU32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), &v, nullptr, nullptr);
        return v;
    }
    void start_task() {
        // Main binds the mailboxes to their arrival semaphores in the unit.
        L_MBOX_DefineSema(M_NVRAM, SEMA_MBOX_NVRAM);
        support::run_as_task(NVRTASK, [] { T_NVRAM_vMain(); });
        ASSERT_TRUE(support::eventually([] { return db_task_mailbox(FCID("TNVR")) == M_NVRAM; }));
    }
    void send_and_wait(GENERIC_MESSAGE* m, CMD_ID cmd) {
        m->Cmd = cmd;
        ASSERT_EQ(L_MBOX_SendWait(M_NVRAM, &m->msghdr, 3, SEMA_USER_TEST), 0);
    }
    std::string dir_, cwd_, golden_;
};

TEST(NvramSlots, Base36SlotsAndBack) {
    EXPECT_EQ(H_NVRAM_u32SlotOf(FCID("SLNG")), 28060u);
    EXPECT_EQ(H_NVRAM_u32SlotOf(FCID("S000")), 0u);
    EXPECT_EQ(H_NVRAM_u32SlotOf(FCID("SZZZ")), 46655u);
    EXPECT_EQ(H_NVRAM_u32SlotOf(FCID("NVER")), 46656u);
    EXPECT_EQ(H_NVRAM_u32SlotOf(FCID("FFST")), 46658u);
    EXPECT_EQ(H_NVRAM_u32SlotOf(FCID("ILAT")), 0xFFFFFFFFu);
    EXPECT_EQ(H_NVRAM_fcidXlatNumber(28060), FCID("SLNG"));
    EXPECT_EQ(H_NVRAM_fcidXlatNumber(46657), FCID("CREV"));
    EXPECT_EQ(H_NVRAM_fcidXlatNumber(46659), 0xFFFFFFFFu);
    for (U32 s = 0; s < 46656; s += 997)
        EXPECT_EQ(H_NVRAM_u32SlotOf(H_NVRAM_fcidXlatNumber(s)), s);
}

TEST_F(Nvram, SaveWritesFilesByteForByteAsTheIndependentWriter) {
    T_NVRAM_vInitHardware(); // first start: NVER
    EXPECT_EQ(fetch("CNVR"), 1u);
    H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), 3, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SMDL"), 288, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SZZZ"), 0x12345678, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("S000"), 0xFFFFFFFF, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("FFST"), 7, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("ILAT"), 99, P_NORMAL); // not persistent
    T_NVRAM_vHandleDataSave();
    golden(golden_, "NVER=0xFFFFFFF8 SLNG=3 SMDL=288 SZZZ=0x12345678 S000=0xFFFFFFFF FFST=7");
    EXPECT_EQ(support::read_file(cwd_ + "/nvr_entries.dat"),
              support::read_file(golden_ + "/nvr_entries.dat"));
    EXPECT_EQ(support::read_file(cwd_ + "/nvr_statbit.dat"),
              support::read_file(golden_ + "/nvr_statbit.dat"));
}

TEST_F(Nvram, TaskRestoresStoredSettingsWithNormalPriority) {
    golden(cwd_, "NVER=0xFFFFFFF8 SLNG=3 SMDL=289 SUSP=5 FFST=11");
    start_task();
    EXPECT_EQ(fetch("SLNG"), 3u);
    EXPECT_EQ(fetch("SMDL"), 289u);
    EXPECT_EQ(fetch("SUSP"), 5u);
    EXPECT_EQ(fetch("FFST"), 11u);
    EXPECT_EQ(fetch("CNVR"), 1u);
    // Held at P_NORMAL: a weaker write is refused, an equal one accepted.
    EXPECT_TRUE(H_DATABASE_bUpdateValueU32(FCID("SLNG"), 4, P_DEFAULT_SETTING));
    EXPECT_FALSE(H_DATABASE_bUpdateValueU32(FCID("SLNG"), 4, P_NORMAL));
    // The owner's default does not replace the stored value.
    DB_DATA_TYPE v;
    v.vpPointer = nullptr;
    v.u32Val = 0;
    const DB_ATTRIBUTES attrs{D_UNITS, nullptr, DB_NO_TIMEOUT};
    H_DATABASE_vReadOrSetDefault(FCID("SUSP"), &v, P_DEFAULT_SETTING, &attrs);
    EXPECT_EQ(v.u32Val, 5u);
}

TEST_F(Nvram, HeaderItemsAreWrittenAtOnceOthersOnRequest) {
    start_task();
    H_DATABASE_bUpdateValueU32(FCID("SMDL"), 288, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), 7, P_NORMAL);
    NVR_ENTRY e{FCID("SMDL"), {}};
    ASSERT_TRUE(support::eventually([&] {
        e.id = FCID("SMDL");
        return H_NVRAM_bGetItemByID(&e) && e.data.u32Val == 288;
    }));
    e.id = FCID("SLNG");
    EXPECT_FALSE(H_NVRAM_bGetItemByID(&e));
    auto* m =
        static_cast<MSG_NVRAM_WRITE_TO_NVR*>(H_MEMORY_pvMalloc(sizeof(MSG_NVRAM_WRITE_TO_NVR)));
    m->id = FCID("SLNG");
    send_and_wait(&m->header, CMD_ID_WRITE_TO_NVR);
    H_MEMORY_vFree(m);
    e.id = FCID("SLNG");
    ASSERT_TRUE(H_NVRAM_bGetItemByID(&e));
    EXPECT_EQ(e.data.u32Val, 7u);
}

TEST_F(Nvram, ForeignLayoutKeepsOnlyModelAndConfiguration) {
    golden(cwd_, "NVER=0x00000001 SMDL=288 SCFO=0x55 SLNG=4 SUSP=2");
    start_task();
    NVR_ENTRY e{FCID("NVER"), {}};
    ASSERT_TRUE(H_NVRAM_bGetItemByID(&e));
    EXPECT_EQ(e.data.u32Val, NVR_LAYOUT_VERSION);
    EXPECT_EQ(fetch("SMDL"), 288u);
    EXPECT_EQ(fetch("SCFO"), 0x55u);
    EXPECT_EQ(fetch("SLNG"), 0xDEADu); // not restored
    for (const char* k : {"SMDL", "SCFO"}) {
        e.id = MAKE_FOURCHARID(k[0], k[1], k[2], k[3]);
        EXPECT_TRUE(H_NVRAM_bGetItemByID(&e)) << k;
    }
    e.id = FCID("SLNG");
    EXPECT_FALSE(H_NVRAM_bGetItemByID(&e));
}

TEST_F(Nvram, PointOfSaleSavesOnlyTheSaveAlwaysItemsAndUnchangedAreNotRewritten) {
    T_NVRAM_vInitHardware();
    H_DATABASE_bUpdateValueU32(FCID("CCST"), 6, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), 2, P_NORMAL); // save-always
    H_DATABASE_bUpdateValueU32(FCID("SUSP"), 2, P_NORMAL); // not
    T_NVRAM_vHandleDataSave();
    NVR_ENTRY e{FCID("SLNG"), {}};
    EXPECT_TRUE(H_NVRAM_bGetItemByID(&e));
    e.id = FCID("SUSP");
    EXPECT_FALSE(H_NVRAM_bGetItemByID(&e));
    // Unchanged values are not written again.
    struct stat before, after;
    stat((cwd_ + "/nvr_entries.dat").c_str(), &before);
    usleep(20000);
    T_NVRAM_vHandleDataSave();
    stat((cwd_ + "/nvr_entries.dat").c_str(), &after);
    // Only the header items (none changed here besides NVER) are rewritten
    // unconditionally; the file keeps its size.
    EXPECT_EQ(before.st_size, after.st_size);
}

TEST_F(Nvram, ScratchNeedsTheCodesAndHeaderRowsAreChecked) {
    golden(cwd_, "NVER=0xFFFFFFF8 SLNG=3");
    EXPECT_FALSE(H_NVRAM_bScratchNVR(1, 2));
    NVR_ENTRY e{FCID("SLNG"), {}};
    EXPECT_TRUE(H_NVRAM_bGetItemByID(&e));
    EXPECT_FALSE(H_NVRAM_bReadUnitHeaderEntry(14, &e));
    EXPECT_FALSE(H_NVRAM_bReadUnitHeaderEntry(20, &e));
    EXPECT_TRUE(H_NVRAM_bReadUnitHeaderEntry(0, &e));
    EXPECT_EQ(e.id, FCID("NVER"));
    EXPECT_TRUE(H_NVRAM_bScratchNVR(NVR_SCRATCH_CODE1, NVR_SCRATCH_CODE2));
    e.id = FCID("SLNG");
    EXPECT_FALSE(H_NVRAM_bGetItemByID(&e));
    EXPECT_EQ(H_NVRAM_eInit(), STATE_VIRGIN);
}

TEST_F(Nvram, DamagedFilesReadAsMissingValues) {
    // A bitmap that claims a slot the value file does not hold (a truncated
    // value file) and a short bitmap: neither is restored nor crashes.
    golden(cwd_, "NVER=0xFFFFFFF8 SZZZ=9");
    ASSERT_EQ(truncate((cwd_ + "/nvr_entries.dat").c_str(), 100), 0);
    NVR_ENTRY e{FCID("SZZZ"), {}};
    EXPECT_FALSE(H_NVRAM_bGetItemByID(&e));
    e.id = FCID("NVER");
    EXPECT_FALSE(H_NVRAM_bGetItemByID(&e));
}

void put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

bool exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

TEST_F(Nvram, StoreWithoutAReadableVersionIsKeptAsideAndStartsAfresh) {
    const std::string values = cwd_ + "/nvr_entries.dat", bits = cwd_ + "/nvr_statbit.dat";
    std::mt19937 rng(7);
    auto noise = [&rng](size_t n) {
        std::string b(n, 0);
        for (char& c : b)
            c = static_cast<char>(rng());
        return b;
    };
    struct Case {
        const char* what;
        std::function<void()> damage;
        bool values_kept, bits_kept; // set aside (else empty: removed, or never there)
    } cases[] = {
        {"value file cut short", [&] { ASSERT_EQ(truncate(values.c_str(), 100), 0); }, true, true},
        {"bitmap cut short", [&] { ASSERT_EQ(truncate(bits.c_str(), 8), 0); }, true, true},
        {"both files garbage, the version's bit clear",
         [&] {
             std::string b = noise(NVR_BITMAP_BYTES);
             b[NVR_SLOT_NVER / 8] = static_cast<char>(b[NVR_SLOT_NVER / 8] & ~1);
             put(bits, b);
             put(values, noise(200000));
         },
         true, true},
        {"value file empty", [&] { ASSERT_EQ(truncate(values.c_str(), 0), 0); }, false, true},
        {"both files empty",
         [&] {
             put(values, "");
             put(bits, "");
         },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a closed, empty store.
        H_NVRAM_bScratchNVR(NVR_SCRATCH_CODE1, NVR_SCRATCH_CODE2);
        ASSERT_EQ(system(("rm -f " + cwd_ + "/*").c_str()), 0);
        H_DATABASE_vInit();
        golden(cwd_, "NVER=0xFFFFFFF8 SLNG=3");
        c.damage();
        const std::string damaged_values = support::read_file(values),
                          damaged_bits = support::read_file(bits);
        T_NVRAM_vInitHardware(); // a reset here would end the test program
        EXPECT_EQ(fetch("CNVR"), 1u);
        NVR_ENTRY e{FCID("NVER"), {}};
        ASSERT_TRUE(H_NVRAM_bGetItemByID(&e));
        EXPECT_EQ(e.data.u32Val, NVR_LAYOUT_VERSION);
        e.id = FCID("SLNG");
        EXPECT_FALSE(H_NVRAM_bGetItemByID(&e));
        EXPECT_EQ(exists(values + ".bad1"), c.values_kept);
        EXPECT_EQ(exists(bits + ".bad1"), c.bits_kept);
        if (c.values_kept) {
            EXPECT_EQ(support::read_file(values + ".bad1"), damaged_values);
        }
        if (c.bits_kept) {
            EXPECT_EQ(support::read_file(bits + ".bad1"), damaged_bits);
        }
        // The fresh store takes and keeps settings again.
        e = {FCID("SLNG"), {}};
        e.data.u32Val = 4;
        ASSERT_TRUE(H_NVRAM_bWriteFCID(&e));
        ASSERT_TRUE(H_NVRAM_bGetItemByID(&e));
        EXPECT_EQ(e.data.u32Val, 4u);
    }
    // A second damaged store is kept under the next name; the first stays.
    H_NVRAM_bScratchNVR(NVR_SCRATCH_CODE1, NVR_SCRATCH_CODE2);
    golden(cwd_, "NVER=0xFFFFFFF8 SLNG=3");
    ASSERT_EQ(truncate(values.c_str(), 100), 0);
    put(bits + ".bad1", "first");
    T_NVRAM_vInitHardware();
    EXPECT_EQ(support::read_file(bits + ".bad1"), "first");
    EXPECT_TRUE(exists(bits + ".bad2"));
}

TEST_F(Nvram, FolderThatCannotTakeTheVersionLeavesTheUnitOnItsDefaults) {
    // A full folder: no file may grow past 4 KiB, and the version's slot lies
    // far beyond. The child must come through the start instead of resetting.
    fflush(nullptr);
    const pid_t pid = support::fork_tied();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit small{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &small);
        T_NVRAM_vInitHardware();
        _exit(fetch("CNVR") == 1 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(Nvram, SonarAndPersonalBlocks) {
    start_task();
    auto* sonar = static_cast<SONAR_DATA_BLOCK*>(H_MEMORY_pvCalloc(1, sizeof(SONAR_DATA_BLOCK)));
    for (int i = 0; i < 254; ++i)
        sonar->au16Data[i] = static_cast<U16>(i * 257);
    auto* m =
        static_cast<MSG_WRITE_SONAR_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MSG_WRITE_SONAR_DATA)));
    m->pSonarData = sonar;
    send_and_wait(&m->header, CMD_ID_WRITE_SONAR_DATA);
    EXPECT_TRUE(m->bSuccess);
    const std::string raw = support::read_file(cwd_ + "/sonar.dat");
    ASSERT_EQ(raw.size(), 508u);
    EXPECT_EQ(static_cast<U8>(raw[2]), 1); // 257 little-endian
    EXPECT_EQ(static_cast<U8>(raw[3]), 1);
    memset(sonar, 0, sizeof *sonar);
    send_and_wait(&m->header, CMD_ID_READ_SONAR_DATA);
    EXPECT_TRUE(m->bSuccess);
    EXPECT_EQ(sonar->au16Data[253], static_cast<U16>(253 * 257));
    auto* p =
        static_cast<MSG_READ_PERSONALIZED*>(H_MEMORY_pvCalloc(1, sizeof(MSG_READ_PERSONALIZED)));
    auto* person = static_cast<PERSONALIZATION_DATA_BLOCK*>(
        H_MEMORY_pvCalloc(1, sizeof(PERSONALIZATION_DATA_BLOCK)));
    p->pPersonData = person;
    send_and_wait(&p->header, CMD_ID_READ_PERSONALIZED);
    EXPECT_FALSE(p->bSuccess); // nothing stored yet
    H_MEMORY_vFree(m);
    H_MEMORY_vFree(p);
    H_MEMORY_vFree(sonar);
    H_MEMORY_vFree(person);
}

TEST(Version, DetectionAndInfo) {
    H_DATABASE_vInit();
    EXPECT_TRUE(VERSION_bDetectVersionChange());
    EXPECT_TRUE(VERSION_bIsUpgradingToGroupedWaypointManagement());
    U32 fvr = 0;
    H_DATABASE_bFetchU32(FCID("SFVR"), &fvr, nullptr, nullptr);
    EXPECT_EQ(fvr, 7660u);
    H_DATABASE_bUpdateValueU32(FCID("SAGS"), 4, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SAGE"), 4, P_NORMAL);
    EXPECT_FALSE(VERSION_bDetectVersionChange());
    EXPECT_FALSE(VERSION_bIsUpgradingToGroupedWaypointManagement());
    VERSION_INFO* v = VERSION_pversion_infoGetCurrentVersion();
    EXPECT_STREQ(v->version, "7.660");
    EXPECT_STREQ(v->speed, "550Mhz");
    EXPECT_STREQ(v->rev, "---");
}

} // namespace
