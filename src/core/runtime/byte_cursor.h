// Bounded byte cursors: the one way the unit reads and writes a byte layout
// that comes from outside or goes out (files, cards, datagrams, device
// frames, message headers).
//
// Every field is read or written with its width and byte order spelled out.
// Every read, skip, seek and write is checked against the bytes there are
// before it happens: one that does not fit moves nothing, gives 0 (reads)
// and sets a sticky error flag. After the first error every later call
// fails the same way, so a parser reads a whole record field by field and
// tests ok() once at the end; no partial value ever comes out of a short
// buffer.
//
// A cursor does not own its bytes; it must not outlive them. Neither kind
// is thread-safe: one cursor belongs to one caller.
#pragma once

#include "core/runtime/types.h"

#include <bit>
#include <cstring>
#include <span>
#include <vector>

using ByteOrder = std::endian;

class ByteReader {
  public:
    ByteReader() = default;
    ByteReader(const void* data, size_t size)
        : data_(static_cast<const U8*>(data)), size_(data != nullptr ? size : 0) {}
    explicit ByteReader(std::span<const U8> data) : ByteReader(data.data(), data.size()) {}

    U8 u8() { return static_cast<U8>(uint(1, ByteOrder::little)); }
    U16 u16le() { return static_cast<U16>(uint(2, ByteOrder::little)); }
    U16 u16be() { return static_cast<U16>(uint(2, ByteOrder::big)); }
    U32 u24be() { return static_cast<U32>(uint(3, ByteOrder::big)); }
    U32 u32le() { return static_cast<U32>(uint(4, ByteOrder::little)); }
    U32 u32be() { return static_cast<U32>(uint(4, ByteOrder::big)); }
    U64 u64le() { return uint(8, ByteOrder::little); }
    U64 u64be() { return uint(8, ByteOrder::big); }

    // An unsigned field of 1 to 8 bytes in the given order; other widths fail.
    U64 uint(size_t width, ByteOrder order) {
        if (width == 0 || width > 8) {
            ok_ = false;
            return 0;
        }
        const U8* p = nullptr;
        if (!take(width, &p)) return 0;
        U64 v = 0;
        for (size_t i = 0; i < width; ++i)
            v = (v << 8) | p[order == ByteOrder::big ? i : width - 1 - i];
        return v;
    }

    // The next n bytes where they lie; empty (and the error set) when fewer
    // are left.
    std::span<const U8> span(size_t n) {
        const U8* p = nullptr;
        return take(n, &p) ? std::span<const U8>(p, n) : std::span<const U8>();
    }

    // Copies the next n bytes out; on failure dst is cleared instead.
    bool copy(void* dst, size_t n) {
        const U8* p = nullptr;
        const bool got = take(n, &p);
        if (n > 0) {
            if (got)
                std::memcpy(dst, p, n);
            else
                std::memset(dst, 0, n);
        }
        return got;
    }

    bool skip(size_t n) {
        const U8* p = nullptr;
        return take(n, &p);
    }

    // Moves to an absolute position, at most the end.
    bool seek(size_t pos) {
        if (!ok_ || pos > size_) {
            ok_ = false;
            return false;
        }
        pos_ = pos;
        return true;
    }

    size_t pos() const { return pos_; }
    size_t size() const { return size_; }
    size_t remaining() const { return size_ - pos_; }
    bool ok() const { return ok_; }
    // For a field that is there but whose value the parser refuses.
    void fail() { ok_ = false; }

  private:
    bool take(size_t n, const U8** p) {
        if (!ok_ || n > size_ - pos_) {
            ok_ = false;
            return false;
        }
        *p = data_ + pos_;
        pos_ += n;
        return true;
    }

    const U8* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    bool ok_ = true;
};

class ByteWriter {
  public:
    // Writes into a fixed buffer of `size` bytes.
    ByteWriter(void* data, size_t size)
        : data_(static_cast<U8*>(data)), size_(data != nullptr ? size : 0) {}
    explicit ByteWriter(std::span<U8> data) : ByteWriter(data.data(), data.size()) {}
    // Appends to `out`, starting at its end and growing it as needed; seek
    // and skip move within what it holds (skip past the end adds zeros).
    explicit ByteWriter(std::vector<U8>& out) : out_(&out), pos_(out.size()) {}

    void u8(U8 v) { uint(v, 1, ByteOrder::little); }
    void u16le(U16 v) { uint(v, 2, ByteOrder::little); }
    void u16be(U16 v) { uint(v, 2, ByteOrder::big); }
    void u24be(U32 v) { uint(v, 3, ByteOrder::big); }
    void u32le(U32 v) { uint(v, 4, ByteOrder::little); }
    void u32be(U32 v) { uint(v, 4, ByteOrder::big); }
    void u64le(U64 v) { uint(v, 8, ByteOrder::little); }
    void u64be(U64 v) { uint(v, 8, ByteOrder::big); }

    // The low `width` bytes (1 to 8) of v in the given order.
    void uint(U64 v, size_t width, ByteOrder order) {
        if (width == 0 || width > 8) {
            ok_ = false;
            return;
        }
        U8* p = nullptr;
        if (!take(width, &p)) return;
        for (size_t i = 0; i < width; ++i)
            p[order == ByteOrder::big ? width - 1 - i : i] = static_cast<U8>(v >> (8 * i));
    }

    void write(const void* src, size_t n) {
        U8* p = nullptr;
        if (take(n, &p) && n > 0) std::memcpy(p, src, n);
    }
    void write(std::span<const U8> src) { write(src.data(), src.size()); }
    void fill(U8 value, size_t n) {
        U8* p = nullptr;
        if (take(n, &p) && n > 0) std::memset(p, value, n);
    }

    bool skip(size_t n) {
        U8* p = nullptr;
        return take(n, &p);
    }
    bool seek(size_t pos) {
        if (!ok_ || pos > end()) {
            ok_ = false;
            return false;
        }
        pos_ = pos;
        return true;
    }

    size_t pos() const { return pos_; }
    bool ok() const { return ok_; }
    void fail() { ok_ = false; }

  private:
    size_t end() const { return out_ != nullptr ? out_->size() : size_; }

    bool take(size_t n, U8** p) {
        if (!ok_ || n > (out_ != nullptr ? out_->max_size() : size_) - pos_) {
            ok_ = false;
            return false;
        }
        if (out_ != nullptr) {
            if (pos_ + n > out_->size()) out_->resize(pos_ + n);
            *p = out_->data() + pos_;
        } else {
            *p = data_ + pos_;
        }
        pos_ += n;
        return true;
    }

    U8* data_ = nullptr;
    size_t size_ = 0;
    std::vector<U8>* out_ = nullptr;
    size_t pos_ = 0;
    bool ok_ = true;
};
