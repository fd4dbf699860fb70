// The page reader: pushes a page file into the parser block by block, so no
// buffer of the page's size exists.
#include "chartinfo/html/HTANSI.h"

namespace {

// A page past this is not read on: the model holds far less, and the task
// must not spend minutes on a stray huge file.
constexpr U32 kMostBytes = 16u << 20;
// Empty fills before the end is reported: a stream that neither gives bytes
// nor reports its end ends the page all the same.
constexpr int kMostEmptyFills = 4;

} // namespace

int HTANSIReader_read(HT_FILE* f, HT_PUT_BLOCK* put, void* user) {
    if (!f || !f->fileid || !put) return -1;
    char data[HT_BLOCK_SIZE];
    int empty = 0;
    U32 total = 0;
    for (;;) {
        U32 n = HT_BLOCK_SIZE;
        pb_readblock(data, &n, f);
        if (n > 0) {
            empty = 0;
            total += n;
            put(user, data, static_cast<int>(n));
            if (total >= kMostBytes) return HT_LOADED;
            continue;
        }
        if (f->end || ++empty >= kMostEmptyFills) return HT_LOADED;
    }
}
