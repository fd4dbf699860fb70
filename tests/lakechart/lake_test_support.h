// Shared by the lake chart tests: a heap attached for one test, the fatal
// heap path turned into an exception, a lakecard card, small file writers.
#pragma once

#include "lakechart/lakechart_internal.h"

#include "support/files.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace laketest {

// A fatal heap error, thrown by the test hook in place of the reset.
struct HeapFatal : std::runtime_error {
    int location;
    HeapFatal(int loc, const char* message) : std::runtime_error(message), location(loc) {}
};

// Attaches a heap of `bytes` for the object's life, with the fatal path
// throwing HeapFatal; detaches it and restores the reset when it goes.
class Heap {
  public:
    explicit Heap(size_t bytes);
    ~Heap();
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;
    unsigned char* data() { return block_.data(); }
    size_t size() const { return block_.size(); }

  private:
    std::vector<unsigned char> block_;
};

// Writes lakecard's card into dir (dir/Tarnwl/...); false when lakecard
// failed.
bool write_lakecard(const std::string& dir, const std::string& extra = "");
void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes);
void write_text(const std::string& path, const std::string& text);

// The render of the lakecard card every render test starts from: the
// simulator's start, 2 m/px, heading 0, depth colours 4, all contours.
ClRenderChartParams base_params();

} // namespace laketest
