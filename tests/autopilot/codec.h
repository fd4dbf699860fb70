// Encoding and decoding through a payload descriptor, as the message layer
// does, for the autopilot link's tests.
#pragma once

#include "core/runtime/datatype.h"

#include <memory>
#include <vector>

namespace codec {

// The payload bytes of `value`; empty when the descriptor refuses.
inline std::vector<U8> encode(const G_DATA_TYPE& t, const void* value, int room = 8192) {
    std::vector<U8> buf(static_cast<size_t>(room));
    void* at = buf.data();
    int remaining = room, size = 0;
    const int n = t.pfSerialize(const_cast<void*>(value), &at, &remaining, &size, &t);
    if (n < 0) return {};
    buf.resize(static_cast<size_t>(n));
    return buf;
}

// The record decoded from `bytes` (a copy: envelopes decrypt in place), or
// null when the descriptor refuses; freed by the descriptor.
template <typename T> struct Freer {
    const G_DATA_TYPE* t;
    void operator()(T* p) const {
        if (p != nullptr) t->pfDeallocate(p, TRUE, t);
    }
};
template <typename T> using Decoded = std::unique_ptr<T, Freer<T>>;

template <typename T> Decoded<T> decode(const G_DATA_TYPE& t, std::vector<U8> bytes) {
    void* value = nullptr;
    int remaining = static_cast<int>(bytes.size()), size = 0;
    const int r = t.pfDeserialize(&value, bytes.data(), &remaining, &size, &t);
    if (r < 0) {
        if (value != nullptr) t.pfDeallocate(value, TRUE, &t);
        value = nullptr;
    }
    return Decoded<T>(static_cast<T*>(value), Freer<T>{&t});
}

inline U32 u32_at(const std::vector<U8>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<U32>(b[at + 3]) << 24);
}

} // namespace codec
