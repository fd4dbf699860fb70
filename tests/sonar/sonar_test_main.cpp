// The sonar test program: a fresh root folder and settings database.
#include "support/child.h"
#include "sonar_test.h"

#include "support/boot.h"
#include "support/kernel.h"
#include "support/paths.h"

#include "core/runtime/h_database.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>

namespace stest {

const std::string& root() {
    static const std::string r = [] {
        char tmpl[] = "/tmp/korvid-sonar-XXXXXX";
        const char* d = mkdtemp(tmpl);
        return std::string(d ? d : "/tmp");
    }();
    return r;
}

std::string oracle(const std::string& args) {
    const std::string cmd =
        std::string("/usr/bin/python3 '") + KORVID_SONAR_TEST_DIR + "/sonar_oracle.py' " + args;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "";
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    return pclose(p) == 0 ? out : "";
}

std::vector<U8> read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<U8>(std::istreambuf_iterator<char>(f), {});
}

void write_file(const std::string& path, const std::vector<U8>& data) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

std::string hex(const std::vector<U8>& v) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (U8 b : v) {
        s += d[b >> 4];
        s += d[b & 15];
    }
    return s;
}

void set_u32(const char (&key)[5], U32 v) {
    H_DATABASE_bUpdateValueU32(FCID(key), v, P_NORMAL);
}

} // namespace stest

int main(int argc, char** argv) {
    support::tie_to_test_run();
    setenv("KORVID_ROOT", stest::root().c_str(), 1);
    setenv("KORVID_SCHED", "normal", 1);
    setenv("KORVID_NO_WINDOW", "1", 1);
    ::testing::InitGoogleTest(&argc, argv);
    support::reset_kernel_before_each_test(support::boot_kernel);
    const int rc = RUN_ALL_TESTS();
    if (stest::root().rfind("/tmp/korvid-sonar-", 0) == 0)
        (void)!system(("rm -rf '" + stest::root() + "'").c_str());
    _exit(rc);
}
