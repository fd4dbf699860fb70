// Units, the model table, file and device names, file-system helpers.
#include "support/task.h"
#include "support/wait.h"

#include "core/runtime/dd_util.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/ls_fs.h"
#include "core/runtime/model_features.h"
#include "core/runtime/u_convert.h"
#include "core/runtime/u_file.h"
#include "host/base/host_board.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class Units : public ::testing::Test {
  protected:
    void SetUp() override {
        H_DATABASE_vInit();
        U_CONVERT_vInitialiseConversionUtility();
    }
};

TEST_F(Units, ConversionsWithTheUnitsOwnConstants) {
    struct Case {
        double v;
        DATA_TYPE type;
        UNIT_TYPE unit;
        double internal;
    } cases[] = {
        {10, D_SPEED, U_KNOTS, 5.144456},
        {212, D_TEMPERATURE, U_FAHRENHEIT, 100},
        {32, D_TEMPERATURE, U_FAHRENHEIT, 0},
        {1, D_DISTANCE, U_STAT_MILES, 1609.3472},
        {1, D_DEPTH, U_FATHOMS, 1.8288036},
        {100, D_SPEED, U_KPH, 100 / 3.6},
        {29.92, D_PRESSURE, U_INCHESHG, 29.92 * 33.8639},
    };
    for (const Case& c : cases) {
        const double in = dConvertToInternal(c.v, c.type, c.unit);
        EXPECT_NEAR(in, c.internal, 1e-4 * std::max(1.0, std::fabs(c.internal))) << c.v;
        EXPECT_NEAR(dConvertFromInternal(in, c.type, c.unit), c.v, 1e-4) << c.v;
    }
    EXPECT_NEAR(dConvertFromInternal(3, D_DEPTH, U_FATHOMS), 1.6404, 1e-4);
    // The internal unit passes unchanged, whatever the factor table says.
    EXPECT_EQ(dConvertToInternal(7.25, D_DEPTH, U_METRES), 7.25);
    // The stored single-precision factor, not the exact knot.
    EXPECT_EQ(dGenericConvert(1, U_KNOTS, U_MPS), static_cast<double>(0.5144456f));
    EXPECT_TRUE(std::isinf(dGenericConvert(1, U_METRES, U_LATLON)));
}

TEST_F(Units, CurrentUnitsLanguageAndLabels) {
    EXPECT_EQ(H_DATABASE_CurrentUnits(D_DEPTH), U_NONE);
    H_DATABASE_bUpdateValueU32(FCID("YUDP"), U_FEET, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SUTE"), U_FAHRENHEIT, P_NORMAL);
    EXPECT_EQ(H_DATABASE_CurrentUnits(D_DEPTH), U_FEET);
    EXPECT_EQ(H_DATABASE_CurrentUnits(D_TEMPERATURE_OFFSET), U_FAHRENHEIT);
    EXPECT_EQ(H_DATABASE_CurrentUnits(D_VOLTAGE), U_NONE);
    EXPECT_EQ(nCurrentLanguage, 0);
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), 5, P_NORMAL);
    EXPECT_EQ(nCurrentLanguage, 5);
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), 25, P_NORMAL);
    EXPECT_EQ(nCurrentLanguage, 0);
    EXPECT_STREQ(H_DATABASE_pcUnitsString(U_KNOTS, 0), "kts");
    EXPECT_STREQ(H_DATABASE_pcUnitsString(U_INCHESHG, 21), "In.Hg");
    EXPECT_STREQ(H_DATABASE_pcUnitsString(U_CELSIUS, 3), "\xBA"
                                                         "C");
    EXPECT_STREQ(H_DATABASE_pcUnitsString(U_MPS, 0), "");
}

TEST_F(Units, ValidUnitsAreEnforcedOnDomesticModelsOnly) {
    const UNIT_TYPE valid[] = {U_FEET, U_FATHOMS};
    H_DATABASE_bUpdateValueU32(FCID("SMDL"), MODEL_K414R_INTL, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("YUDP"), U_METRES, P_NORMAL);
    H_DATABASE_vCheckForValidUnits(FCID("YUDP"), valid, 2, U_FEET);
    EXPECT_EQ(H_DATABASE_CurrentUnits(D_DEPTH), U_METRES);
    H_DATABASE_bUpdateValueU32(FCID("SMDL"), MODEL_K414R, P_NORMAL);
    H_DATABASE_vCheckForValidUnits(FCID("YUDP"), valid, 2, U_FEET);
    EXPECT_EQ(H_DATABASE_CurrentUnits(D_DEPTH), U_FEET);
}

TEST(UnitsDeath, UnknownUnitsResets) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(H_DATABASE_pcUnitsString(U_MINUTES, 0), ::testing::ExitedWithCode(10), "");
    EXPECT_EXIT(H_DATABASE_pcUnitsString(static_cast<UNIT_TYPE>(37), 0),
                ::testing::ExitedWithCode(10), "");
}

TEST(Model, FeatureQueries) {
    H_DATABASE_vInit();
    struct Case {
        const char* smdl; // nullptr: missing
        U32 model;
        const char* simt;
        U32 variant;
        BOOLEAN domestic, intl1, intl2;
    } cases[] = {
        {nullptr, 0, nullptr, 0, FALSE, TRUE, FALSE},
        {"set", 289, "set", 2, FALSE, FALSE, TRUE},
        {"set", 288, nullptr, 0, TRUE, FALSE, FALSE},
        {"set", 9999, nullptr, 0, TRUE, FALSE, FALSE},
    };
    for (const Case& c : cases) {
        H_DATABASE_vInit();
        if (c.smdl) H_DATABASE_bUpdateValueU32(FCID("SMDL"), c.model, P_NORMAL);
        if (c.simt) H_DATABASE_bUpdateValueU32(FCID("SIMT"), c.variant, P_NORMAL);
        EXPECT_EQ(MODEL_bDomesticModel(), c.domestic) << c.model;
        EXPECT_EQ(MODEL_bInternationalModel1(), c.intl1) << c.model;
        EXPECT_EQ(MODEL_bInternationalModel2(), c.intl2) << c.model;
        EXPECT_FALSE(MODEL_bInternationalModel3());
    }
    EXPECT_FALSE(MODEL_bIsColor()); // 9999: no features
    EXPECT_FALSE(MODEL_bRegisterModel(287));
    EXPECT_TRUE(MODEL_bRegisterModel(288));
    EXPECT_TRUE(MODEL_bRegisterModel(289));
    EXPECT_STREQ(MODEL_pcFetchModelText(0), "     ");
    EXPECT_STREQ(MODEL_pcFetchModelText(9999), "     ");
}

TEST(Base36, SlotCharacters) {
    EXPECT_EQ(DD_UTIL_XlatCapNumeric('0'), 0u);
    EXPECT_EQ(DD_UTIL_XlatCapNumeric('Z'), 35u);
    EXPECT_EQ(DD_UTIL_XlatCapNumeric('a'), 0u);
    EXPECT_EQ(DD_UTIL_XlatCapNumeric('A' | 0x80), 10u);
    for (U32 v = 0; v < 36; ++v)
        EXPECT_EQ(DD_UTIL_XlatCapNumeric(static_cast<U8>(DD_UTIL_FormCapNumeric(v))), v);
    EXPECT_EQ(DD_UTIL_EndianSwap(0x11223344u), 0x44332211u);
}

TEST(FileNames, DevicesComposeAndExtensions) {
    // A card's path is the unit's own, under the root folder where there is
    // one; KORVID_CWD names the working directory as the host has it.
    setenv("KORVID_CWD", "/usr/korvid", 1);
    struct Case {
        const char* device;
        int unit;
        const char* dir;
        bool underRoot;
    } cases[] = {{"mmc", 1, "/mnt/mmc1/", true},
                 {"mvn", 0, "/usr/korvid/", false},
                 {"mvn", 2, "/usr/korvid/data2/", false},
                 {"usb", 0, "/usr/korvid/usb0/", false}};
    for (const Case& c : cases) {
        char* d = U_FILE_psCreateDeviceName(c.device, c.unit);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(std::string(d), c.underRoot ? host_map_path(c.dir) : c.dir);
        H_MEMORY_vFree(d);
    }
    char* f = U_FILE_psComposeFileName("/mnt/mmc0/", "KORVID/DATA.QWR");
    EXPECT_STREQ(f, "/mnt/mmc0/KORVID/DATA.QWR");
    char name[32];
    U_FILE_vIsolateFileName(f, name);
    EXPECT_STREQ(name, "DATA.QWR");
    H_MEMORY_vFree(f);
    // Names that do not fit the 127-byte buffer are refused, not cut.
    EXPECT_EQ(U_FILE_psComposeFileName(std::string(100, 'd').c_str(), std::string(27, 'f').c_str()),
              nullptr);
    char* fits =
        U_FILE_psComposeFileName(std::string(100, 'd').c_str(), std::string(26, 'f').c_str());
    EXPECT_NE(fits, nullptr);
    H_MEMORY_vFree(fits);

    EXPECT_TRUE(U_FILE_bCheckExtension("R00001.DAT", "dat"));
    EXPECT_FALSE(U_FILE_bCheckExtension("DAT", "DAT"));
    EXPECT_FALSE(U_FILE_bCheckExtension("fileDAT", "DAT"));
    EXPECT_FALSE(U_FILE_bCheckExtension("a.DAT", ""));
    char ext[16] = "S00001";
    U_FILE_vAddExtension(ext, "PNG");
    EXPECT_STREQ(ext, "S00001.PNG");

    char p1[] = "/mnt/mmc1/charts/a.bin", p2[] = "/usr/korvid/wpts/3", p3[] = "relative/x",
         p4[] = "/mnt/nodigit";
    U_FILE_vMarkDeviceName(p1);
    U_FILE_vMarkDeviceName(p2);
    U_FILE_vMarkDeviceName(p3);
    U_FILE_vMarkDeviceName(p4);
    EXPECT_STREQ(p1, "/mnt/mmc1");
    EXPECT_STREQ(p2, "/");
    EXPECT_STREQ(p3, "relative/x");
    EXPECT_STREQ(p4, "/mnt/nodigit");
}

TEST(FileSystem, DirectoryIteratorAndStdioHelpers) {
    char dir[] = "/tmp/korvid-fs-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    KORVID_DIR* d = FS_OpenDir(dir);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(FS_ReadDir(d), nullptr); // only "." and ".."
    std::ofstream(std::string(dir) + "/a.txt") << "hello";
    ASSERT_EQ(mkdir((std::string(dir) + "/sub").c_str(), 0755), 0);
    // Entries that cannot be looked at are passed over, wherever the
    // listing meets them, and the rest is still listed.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(symlink("/nonexistent/korvid",
                          (std::string(dir) + "/dangling-" + std::to_string(i)).c_str()),
                  0);
    FS_RewindDir(d);
    std::set<std::string> names;
    while (KORVID_DIRENT* e = FS_ReadDir(d)) {
        char n[256];
        FS_DirEnt2Name(e, n);
        names.insert(n);
        U8 attr;
        FS_DirEnt2Attr(e, &attr);
        if (std::string(n) == "a.txt") {
            EXPECT_EQ(FS_DirEnt2Size(e), 5u);
            EXPECT_EQ(attr, 0);
            EXPECT_EQ(std::string(e->full_name), std::string(dir) + "/a.txt");
        } else {
            EXPECT_EQ(attr, FS_ATTR_DIRECTORY);
        }
    }
    FS_CloseDir(d);
    EXPECT_EQ(names, (std::set<std::string>{"a.txt", "sub"}));
    EXPECT_EQ(FS_GetFileAttributes((std::string(dir) + "/sub").c_str()), FS_ATTR_DIRECTORY);
    EXPECT_EQ(FS_GetFileAttributes((std::string(dir) + "/missing").c_str()), 255);
    EXPECT_EQ(FS_OpenDir((std::string(dir) + "/missing").c_str()), nullptr);
    EXPECT_EQ(FS_OpenDir(std::string(300, 'x').c_str()), nullptr);

    FILE* fp = fopen((std::string(dir) + "/a.txt").c_str(), "r");
    ASSERT_NE(fp, nullptr);
    fseek(fp, 3, SEEK_SET);
    EXPECT_EQ(FS_GetFileSize(fp), 5u);
    EXPECT_EQ(ftell(fp), 3);
    EXPECT_EQ(LS_feof(fp), 0);
    EXPECT_EQ(ftell(fp), 3);
    fseek(fp, 5, SEEK_SET);
    EXPECT_EQ(LS_feof(fp), 1);
    LS_fclose(fp);
    EXPECT_EQ(FS_Remove((std::string(dir) + "/a.txt").c_str()), 0);
    EXPECT_EQ(FS_GetFileAttributes((std::string(dir) + "/a.txt").c_str()), 255);
    std::string cmd = std::string("rm -rf ") + dir;
    EXPECT_EQ(system(cmd.c_str()), 0);
}

TEST(FileSystem, OutsideFilesOpenOnlyAsRegularFilesAndNeverWait) {
    char tmpl[] = "/tmp/korvid-fs-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    std::ofstream(dir + "/file") << "hello";
    std::ofstream(dir + "/target") << "keep";
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink((dir + "/target").c_str(), (dir + "/link").c_str()), 0);
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
    struct Case {
        const char* name;
        const char* mode;
        bool opens;
    } cases[] = {
        {"file", "rb", true},  {"file", "r+b", true},    {"new", "wb", true},
        {"new2", "ab", true},  {"missing", "rb", false}, {"fifo", "rb", false},
        {"fifo", "wb", false}, {"link", "rb", false},    {"link", "wb", false},
        {"sub", "rb", false},  {"file", "xb", false},
    };
    for (const Case& c : cases) {
        FILE* f = fs_open_regular((dir + "/" + c.name).c_str(), c.mode);
        EXPECT_EQ(f != nullptr, c.opens) << c.name << " " << c.mode;
        if (f) fclose(f);
    }
    EXPECT_EQ(fs_open_regular("/dev/null", "rb"), nullptr);
    // The link's target is untouched, the FIFO is still one.
    std::ifstream t(dir + "/target");
    std::string kept;
    t >> kept;
    EXPECT_EQ(kept, "keep");
    struct stat sb;
    ASSERT_EQ(lstat((dir + "/fifo").c_str(), &sb), 0);
    EXPECT_TRUE(S_ISFIFO(sb.st_mode));
    // Opened for writing, a regular file is emptied and the stream blocks
    // again as any stream does.
    FILE* w = fs_open_regular((dir + "/file").c_str(), "wb");
    ASSERT_NE(w, nullptr);
    EXPECT_GE(fputs("x", w), 0);
    fclose(w);
    ASSERT_EQ(stat((dir + "/file").c_str(), &sb), 0);
    EXPECT_EQ(sb.st_size, 1);
    EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

TEST(FileSystem, ManyClosesOneFlush) {
    LS_sync_vInit();
    const U32 before = LS_sync_u32Count();
    for (int i = 0; i < 10; ++i)
        LS_sync();
    ASSERT_TRUE(support::eventually([&] { return LS_sync_u32Count() > before; }, 10000));
    // The five-second pause after a flush merges the ten requests into one.
    EXPECT_EQ(LS_sync_u32Count(), before + 1);
}

} // namespace
