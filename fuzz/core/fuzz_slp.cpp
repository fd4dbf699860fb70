// libFuzzer target: SLP datagrams from the link, and search filters. The
// first byte chooses what the rest is.
#include "core/runtime/slp_wire.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const U8* rest = data + 1;
    const size_t n = size - 1;
    if (data[0] & 1) {
        slp::Message m;
        if (slp::decode(rest, n, &m)) {
            std::vector<U8> again = slp::encode(m);
            slp::Message back;
            if (!again.empty() && !slp::decode(again.data(), again.size(), &back)) __builtin_trap();
            slp::filter_match(m.predicate, "(service=ethhost),(port=50944),kw");
        }
    } else {
        const std::string text(reinterpret_cast<const char*>(rest), n);
        const size_t cut = text.find('\n');
        const std::string filter = text.substr(0, cut);
        const std::string attrs = cut == std::string::npos ? std::string() : text.substr(cut + 1);
        slp::filter_match(filter, attrs);
        std::string value;
        slp::attr_value(attrs, filter, &value);
        slp::attr_select(attrs, filter);
    }
    return 0;
}
