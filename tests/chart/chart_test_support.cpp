#include "chart_test_support.h"

#include "support/files.h"
#include "support/task.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace chart_test {
namespace {

const std::string s_root = support::make_program_root("korvid-chart");

} // namespace

const std::string& root() {
    return s_root;
}

std::string host(const std::string& unit_path) {
    return s_root + unit_path;
}

unsigned char pattern_byte(unsigned long i) {
    return static_cast<unsigned char>((i * 131u + (i >> 9) * 17u + 7u) & 0xFF);
}

std::vector<unsigned char> pattern(const std::string& unit_path, unsigned long size) {
    std::vector<unsigned char> bytes(size);
    for (unsigned long i = 0; i < size; ++i)
        bytes[i] = pattern_byte(i);
    write_file(unit_path, bytes);
    return bytes;
}

void write_file(const std::string& unit_path, const std::vector<unsigned char>& bytes) {
    const std::filesystem::path p = host(unit_path);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

bool in_task(TASK task, std::function<void()> body) {
    support::run_as_task(task, std::move(body));
    return support::wait_task_done(task);
}

} // namespace chart_test
