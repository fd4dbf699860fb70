// Type descriptors: the standard operations, the descriptors of the core and
// the unit conversion.
//
// Wire form: little-endian, nothing padded. In memory, structures follow the
// host's C layout: every member sits at its ALIGN_STRUCT alignment, which for
// pointer-holding formats is the host's pointer alignment.
//
// Reading received bytes: every read is checked against *pnRemaining first,
// and every count or size from the wire is checked against the bytes left
// (DT_ERR_NO_ROOM) and against the largest block the allocator can give
// (DT_ERR_ALLOC) before anything is allocated, so a hostile message is
// refused, never followed.
#include "core/runtime/datatype.h"

#include "core/runtime/byte_cursor.h"
#include "core/runtime/gmsg_info.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_utils.h"

#include <bit>
#include <cstring>
#include <cwchar>

// Scalars go between memory and their little-endian wire form as they lie.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr int kPtrAlign = alignof(void*);

bool is_scalar(G_DATA_FORMAT f) {
    switch (f) {
    case G_DF_UNSIGNED64:
    case G_DF_SIGNED64:
    case G_DF_DOUBLE:
    case G_DF_UNSIGNED32:
    case G_DF_SIGNED32:
    case G_DF_ENUM:
    case G_DF_FLOAT:
    case G_DF_VOID_POINTER:
    case G_DF_BOOLEAN:
    case G_DF_UNSIGNED16:
    case G_DF_SIGNED16:
    case G_DF_UNSIGNED8:
    case G_DF_SIGNED8:
    case G_DF_OPAQUE:
        return true;
    default:
        return false;
    }
}

// Bytes a scalar takes on the wire.
int scalar_wire_size(const G_DATA_TYPE* t) {
    switch (t->eDataFormat) {
    case G_DF_UNSIGNED64:
    case G_DF_SIGNED64:
    case G_DF_DOUBLE:
        return 8;
    case G_DF_UNSIGNED32:
    case G_DF_SIGNED32:
    case G_DF_FLOAT:
    case G_DF_VOID_POINTER:
        return 4;
    case G_DF_BOOLEAN:
    case G_DF_UNSIGNED8:
    case G_DF_SIGNED8:
        return 1;
    case G_DF_UNSIGNED16:
    case G_DF_SIGNED16:
        return 2;
    case G_DF_ENUM:
    case G_DF_OPAQUE:
        return t->nSizeofType > 0 ? t->nSizeofType : 0;
    default:
        return -1;
    }
}

const G_DATA_TYPE* first_member(const G_DATA_TYPE* t) {
    return t->DataTypes != nullptr ? t->DataTypes[0] : nullptr;
}

// Fewest wire bytes any value of the descriptor can take: bounds the element
// count a received array can claim.
int min_wire_size(const G_DATA_TYPE* t, int depth = 0) {
    if (t == nullptr || depth > 16) return 0;
    if (is_scalar(t->eDataFormat)) return scalar_wire_size(t) > 0 ? scalar_wire_size(t) : 0;
    switch (t->eDataFormat) {
    case G_DF_STRING:
        return 1;
    case G_DF_WSTRING:
    case G_DF_BUFFER:
    case G_DF_DYNAMIC_ARRAY:
    case G_DF_NULL_TERM_PTR_ARRAY:
    case G_DF_POINTER_TO_TYPE:
        return 4;
    case G_DF_FIXED_ARRAY: {
        const G_DATA_TYPE* m = first_member(t);
        if (m == nullptr || m->nSizeofType <= 0) return 0;
        return (t->nSizeofType / m->nSizeofType) * min_wire_size(m, depth + 1);
    }
    case G_DF_STRUCT: {
        int n = 4;
        for (int i = 0; t->DataTypes != nullptr && t->DataTypes[i] != nullptr; ++i)
            n += min_wire_size(t->DataTypes[i], depth + 1);
        return n;
    }
    default:
        return 0;
    }
}

// Offset of the next member at the containing descriptor's struct alignment.
int align_up(int offset, int a) {
    return a > 1 ? (offset + a - 1) / a * a : offset;
}

int member_offset(const G_DATA_TYPE* container, const G_DATA_TYPE* m, int cursor) {
    int a = container->pfAlignment(ALIGN_STRUCT, m);
    return a > 0 ? align_up(cursor, a) : -1;
}

bool aligned(const void* p, const G_DATA_TYPE* t) {
    int a = t->pfAlignment(ALIGN_MEMORY, t);
    if (a <= 0) return false;
    return reinterpret_cast<uintptr_t>(p) % static_cast<uintptr_t>(a) == 0;
}

// Checked writer/reader steps on the running counters.
int put(U8* dst, const void* src, int n, int* pnRemaining, int* pnSize) {
    if (*pnRemaining < n) return DT_ERR_NO_ROOM;
    if (n > 0) std::memcpy(dst, src, static_cast<size_t>(n));
    *pnRemaining -= n;
    *pnSize += n;
    return n;
}

int take(void* dst, const U8* src, int n, int* pnRemaining, int* pnSize) {
    if (n < 0 || *pnRemaining < n) return DT_ERR_NO_ROOM;
    if (n > 0) std::memcpy(dst, src, static_cast<size_t>(n));
    *pnRemaining -= n;
    *pnSize += n;
    return n;
}

int put_u32(U8* dst, U32 v, int* pnRemaining, int* pnSize) {
    U8 b[4];
    ByteWriter(b, sizeof b).u32le(v);
    return put(dst, b, 4, pnRemaining, pnSize);
}

int take_u32(U32* v, const U8* src, int* pnRemaining, int* pnSize) {
    U8 b[4];
    int r = take(b, src, 4, pnRemaining, pnSize);
    if (r < 0) return r;
    *v = ByteReader(b, sizeof b).u32le();
    return r;
}

// The first string unit of `unit` bytes (1 or 4) that is 0 within `room`
// bytes: the string's length with its terminator, or -1.
int terminated_length(const U8* src, int room, int unit) {
    ByteReader r(src, room > 0 ? static_cast<size_t>(room) : 0);
    while (r.remaining() >= static_cast<size_t>(unit))
        if ((unit == 1 ? r.u8() : r.u32le()) == 0) return static_cast<int>(r.pos());
    return -1;
}

size_t wstr_len(const U32* s) {
    size_t n = 0;
    while (s[n] != 0)
        ++n;
    return n;
}

// Receive-side allocations never wait: a hostile peer must not be able to
// park a task on an exhausted partition.
void* alloc_received(U64 n) {
    if (n == 0 || n > H_MEMORY_MAX_REQUEST) return nullptr;
    void* p = H_MEMORY_pvMallocNoWait(static_cast<U32>(n));
    if (p != nullptr) std::memset(p, 0, static_cast<size_t>(n));
    return p;
}

// Members of a structure: calls op(member, address) for each in order.
template <typename F> int walk_struct(const G_DATA_TYPE* t, U8* base, F&& op) {
    int cursor = 0;
    for (int i = 0; t->DataTypes != nullptr && t->DataTypes[i] != nullptr; ++i) {
        const G_DATA_TYPE* m = t->DataTypes[i];
        cursor = member_offset(t, m, cursor);
        if (cursor < 0) return DT_ERR_FORMAT;
        int r = op(m, base + cursor);
        if (r < 0) return r;
        cursor += m->nSizeofType > 0 ? m->nSizeofType : 0;
    }
    return 0;
}

int fixed_count(const G_DATA_TYPE* t, const G_DATA_TYPE* m) {
    if (m == nullptr || m->nSizeofType <= 0) return 0;
    int n = t->nSizeofType / m->nSizeofType;
    return n < 1 ? 0 : n;
}

} // namespace

// ---------------------------------------------------------------------------
// Standard operations
// ---------------------------------------------------------------------------

int DATATYPE_nStandardAlignment(ALIGN_TYPE eAlignType, const G_DATA_TYPE* t) {
    if (t == nullptr) return DT_ERR_FORMAT;
    const int L = eAlignType == ALIGN_STRUCT ? 8 : 4;
    if (t->DataTypes == nullptr) {
        switch (t->eDataFormat) {
        case G_DF_UNSIGNED64:
        case G_DF_SIGNED64:
        case G_DF_DOUBLE:
            return L;
        case G_DF_UNSIGNED32:
        case G_DF_SIGNED32:
        case G_DF_FLOAT:
        case G_DF_WSTRING:
            return 4;
        case G_DF_VOID_POINTER:
        case G_DF_BUFFER:
            // Hold a pointer in memory on this host.
            return eAlignType == ALIGN_STRUCT ? kPtrAlign : 4;
        case G_DF_ENUM:
            return t->nSizeofType < L ? (t->nSizeofType > 0 ? t->nSizeofType : 1) : L;
        case G_DF_OPAQUE:
        case G_DF_EXCLUDED:
            return t->nAlignment < L ? (t->nAlignment > 0 ? t->nAlignment : 1) : L;
        case G_DF_BOOLEAN:
        case G_DF_UNSIGNED8:
        case G_DF_SIGNED8:
        case G_DF_STRING:
            return 1;
        case G_DF_UNSIGNED16:
        case G_DF_SIGNED16:
            return 2;
        default:
            return DT_ERR_FORMAT;
        }
    }
    switch (t->eDataFormat) {
    case G_DF_FIXED_ARRAY: {
        const G_DATA_TYPE* m = first_member(t);
        return m != nullptr ? m->pfAlignment(eAlignType, m) : DT_ERR_FORMAT;
    }
    case G_DF_DYNAMIC_ARRAY:
    case G_DF_NULL_TERM_PTR_ARRAY:
    case G_DF_POINTER_TO_TYPE:
        return eAlignType == ALIGN_STRUCT ? kPtrAlign : 4;
    case G_DF_STRUCT: {
        int a = 1;
        for (int i = 0; t->DataTypes[i] != nullptr; ++i) {
            const G_DATA_TYPE* m = t->DataTypes[i];
            int ma = m->pfAlignment(eAlignType, m);
            if (ma < 0) return ma;
            if (ma > a) a = ma;
        }
        return a;
    }
    default:
        return DT_ERR_FORMAT;
    }
}

int DATATYPE_nStandardSerializedLength(void* pvStruct, const G_DATA_TYPE* t) {
    if (t == nullptr || pvStruct == nullptr) return DT_ERR_FORMAT;
    const G_DATA_FORMAT f = t->eDataFormat;
    if (is_scalar(f)) return t->DataTypes != nullptr ? DT_ERR_FORMAT : scalar_wire_size(t);
    U8* p = static_cast<U8*>(pvStruct);
    switch (f) {
    case G_DF_STRING:
        return static_cast<int>(std::strlen(reinterpret_cast<const char*>(p))) + 1;
    case G_DF_WSTRING:
        return static_cast<int>(wstr_len(reinterpret_cast<const U32*>(p)) + 1) * 4;
    case G_DF_BUFFER: {
        const C_BUFFER* b = reinterpret_cast<const C_BUFFER*>(p);
        return 4 + (b->nSize > 0 ? b->nSize : 0);
    }
    case G_DF_EXCLUDED:
        return 0;
    case G_DF_FIXED_ARRAY: {
        const G_DATA_TYPE* m = first_member(t);
        if (m == nullptr) return DT_ERR_FORMAT;
        int total = 0;
        for (int i = 0, n = fixed_count(t, m); i < n; ++i) {
            int r = m->pfLength(p + static_cast<size_t>(i) * m->nSizeofType, m);
            if (r < 0) return r;
            total += r;
        }
        return total;
    }
    case G_DF_DYNAMIC_ARRAY: {
        const G_DATA_TYPE* m = first_member(t);
        if (m == nullptr) return DT_ERR_FORMAT;
        const DYNAMIC_ARRAY* a = reinterpret_cast<const DYNAMIC_ARRAY*>(p);
        int total = 4;
        for (int i = 0; i < a->nMembers && a->pData != nullptr; ++i) {
            int r = m->pfLength(
                static_cast<U8*>(a->pData) + static_cast<size_t>(i) * m->nSizeofType, m);
            if (r < 0) return r;
            total += r;
        }
        return total;
    }
    case G_DF_NULL_TERM_PTR_ARRAY: {
        const G_DATA_TYPE* m = first_member(t);
        if (m == nullptr || m->eDataFormat != G_DF_POINTER_TO_TYPE) return DT_ERR_FORMAT;
        void** arr = *reinterpret_cast<void***>(p);
        int total = 4;
        for (int i = 0; arr != nullptr && arr[i] != nullptr; ++i) {
            int r = m->pfLength(&arr[i], m);
            if (r < 0) return r;
            total += r;
        }
        return total;
    }
    case G_DF_POINTER_TO_TYPE: {
        const G_DATA_TYPE* m = first_member(t);
        if (m == nullptr) return DT_ERR_FORMAT;
        void* pointee = *reinterpret_cast<void**>(p);
        if (pointee == nullptr) return 4;
        int r = m->pfLength(pointee, m);
        return r < 0 ? r : 4 + r;
    }
    case G_DF_STRUCT: {
        int total = 4;
        int r = walk_struct(t, p, [&](const G_DATA_TYPE* m, U8* at) {
            int n = m->pfLength(at, m);
            if (n >= 0) total += n;
            return n;
        });
        return r < 0 ? r : total;
    }
    default:
        return DT_ERR_FORMAT;
    }
}

int DATATYPE_nStandardSerializer(void* pvStruct, void** ppvSerialized, int* pnRemaining,
                                 int* pnSize, const G_DATA_TYPE* t) {
    if (t == nullptr || pvStruct == nullptr || ppvSerialized == nullptr || pnRemaining == nullptr ||
        pnSize == nullptr)
        return DT_ERR_FORMAT;
    if (t->eDataFormat == G_DF_UNDEFINED || t->eDataFormat >= G_DF_CUSTOM) return DT_ERR_FORMAT;
    if (!aligned(pvStruct, t)) return DT_ERR_ALIGNMENT;
    const int length = t->pfLength(pvStruct, t);
    if (length < 0) return length;
    bool allocated = false;
    if (*ppvSerialized == nullptr) {
        *ppvSerialized = H_MEMORY_pvMalloc(static_cast<U32>(length > 0 ? length : 1));
        *pnRemaining = length;
        *pnSize = 0;
        allocated = true;
    }
    auto fail = [&](int code) {
        if (allocated) {
            H_MEMORY_vFree(*ppvSerialized);
            *ppvSerialized = nullptr;
        }
        return code;
    };
    if (*pnRemaining < length) return fail(DT_ERR_NO_ROOM);

    U8* const dst = static_cast<U8*>(*ppvSerialized);
    U8* const p = static_cast<U8*>(pvStruct);
    const int start = *pnSize;
    auto cur = [&]() { return dst + (*pnSize - start); };
    // A member writes at the cursor through its own operation.
    auto member = [&](const G_DATA_TYPE* m, void* value) {
        void* at = cur();
        return m->pfSerialize(value, &at, pnRemaining, pnSize, m);
    };

    int r = 0;
    const G_DATA_FORMAT f = t->eDataFormat;
    if (f == G_DF_VOID_POINTER) {
        // Carried as a 32-bit number.
        r = put_u32(cur(), static_cast<U32>(*reinterpret_cast<uintptr_t*>(p)), pnRemaining, pnSize);
    } else if (is_scalar(f)) {
        r = put(cur(), p, scalar_wire_size(t), pnRemaining, pnSize);
    } else {
        switch (f) {
        case G_DF_STRING:
            r = put(cur(), p, length, pnRemaining, pnSize);
            break;
        case G_DF_WSTRING: {
            const U32* s = reinterpret_cast<const U32*>(p);
            for (int i = 0; r >= 0 && i < length / 4; ++i)
                r = put_u32(cur(), s[i], pnRemaining, pnSize);
            break;
        }
        case G_DF_BUFFER: {
            const C_BUFFER* b = reinterpret_cast<const C_BUFFER*>(p);
            const int n = b->nSize > 0 ? b->nSize : 0;
            r = put_u32(cur(), static_cast<U32>(n), pnRemaining, pnSize);
            if (r >= 0 && n > 0) r = put(cur(), b->pData, n, pnRemaining, pnSize);
            break;
        }
        case G_DF_EXCLUDED:
            break;
        case G_DF_FIXED_ARRAY: {
            const G_DATA_TYPE* m = first_member(t);
            for (int i = 0, n = fixed_count(t, m); r >= 0 && i < n; ++i)
                r = member(m, p + static_cast<size_t>(i) * m->nSizeofType);
            break;
        }
        case G_DF_DYNAMIC_ARRAY: {
            const G_DATA_TYPE* m = first_member(t);
            const DYNAMIC_ARRAY* a = reinterpret_cast<const DYNAMIC_ARRAY*>(p);
            const int n = (a->nMembers > 0 && a->pData != nullptr) ? a->nMembers : 0;
            r = put_u32(cur(), static_cast<U32>(n), pnRemaining, pnSize);
            for (int i = 0; r >= 0 && i < n; ++i)
                r = member(m, static_cast<U8*>(a->pData) + static_cast<size_t>(i) * m->nSizeofType);
            break;
        }
        case G_DF_NULL_TERM_PTR_ARRAY: {
            const G_DATA_TYPE* m = first_member(t);
            void** arr = *reinterpret_cast<void***>(p);
            int n = 0;
            while (arr != nullptr && arr[n] != nullptr)
                ++n;
            r = put_u32(cur(), static_cast<U32>(n), pnRemaining, pnSize);
            for (int i = 0; r >= 0 && i < n; ++i)
                r = member(m, &arr[i]);
            break;
        }
        case G_DF_POINTER_TO_TYPE: {
            void* pointee = *reinterpret_cast<void**>(p);
            r = put_u32(cur(), pointee == nullptr ? 0u : DT_POINTER_MARKER, pnRemaining, pnSize);
            if (r >= 0 && pointee != nullptr) r = member(first_member(t), pointee);
            break;
        }
        case G_DF_STRUCT:
            r = put_u32(cur(), static_cast<U32>(t->nVersion), pnRemaining, pnSize);
            if (r >= 0)
                r = walk_struct(t, p, [&](const G_DATA_TYPE* m, U8* at) { return member(m, at); });
            break;
        default:
            r = DT_ERR_FORMAT;
            break;
        }
    }
    if (r < 0) return fail(r);
    const int written = *pnSize - start;
    if (written != length) return fail(DT_ERR_LENGTH);
    return written;
}

int DATATYPE_nStandardDeserializer(void** ppvStruct, void* pvSerialized, int* pnRemaining,
                                   int* pnSize, const G_DATA_TYPE* t) {
    if (t == nullptr || ppvStruct == nullptr || pnRemaining == nullptr || pnSize == nullptr)
        return DT_ERR_FORMAT;
    const G_DATA_FORMAT f = t->eDataFormat;
    if (f == G_DF_UNDEFINED || f >= G_DF_CUSTOM) return DT_ERR_FORMAT;
    if (is_scalar(f) && t->DataTypes != nullptr) return DT_ERR_FORMAT;
    if (pvSerialized == nullptr && *pnRemaining > 0) return DT_ERR_FORMAT;
    const U8* const src = static_cast<const U8*>(pvSerialized);
    const int start = *pnSize;
    auto cur = [&]() { return src + (*pnSize - start); };
    bool allocated = false;

    // Strings allocated here take exactly their length.
    if (*ppvStruct == nullptr && (f == G_DF_STRING || f == G_DF_WSTRING)) {
        const int n = terminated_length(src, *pnRemaining, f == G_DF_STRING ? 1 : 4);
        if (n < 0) return DT_ERR_NO_ROOM;
        U8* s = static_cast<U8*>(alloc_received(static_cast<U64>(n)));
        if (s == nullptr) return DT_ERR_ALLOC;
        int r = take(s, src, n, pnRemaining, pnSize);
        if (r < 0) {
            H_MEMORY_vFree(s);
            return r;
        }
        *ppvStruct = s;
        return n;
    }

    if (*ppvStruct == nullptr) {
        if (t->nSizeofType <= 0) return DT_ERR_FORMAT;
        *ppvStruct = alloc_received(static_cast<U64>(t->nSizeofType));
        if (*ppvStruct == nullptr) return DT_ERR_ALLOC;
        allocated = true;
    } else if (!aligned(*ppvStruct, t)) {
        return DT_ERR_ALIGNMENT;
    }
    U8* const v = static_cast<U8*>(*ppvStruct);
    auto member = [&](const G_DATA_TYPE* m, void* at) {
        void* target = at;
        return m->pfDeserialize(&target, const_cast<U8*>(cur()), pnRemaining, pnSize, m);
    };

    int r = 0;
    if (f == G_DF_VOID_POINTER) {
        U32 w = 0;
        r = take_u32(&w, cur(), pnRemaining, pnSize);
        if (r >= 0) *reinterpret_cast<uintptr_t*>(v) = w;
    } else if (is_scalar(f)) {
        r = take(v, cur(), scalar_wire_size(t), pnRemaining, pnSize);
    } else {
        switch (f) {
        case G_DF_STRING:
        case G_DF_WSTRING: {
            // Into the caller's memory: the string must fit it.
            const int n = terminated_length(cur(), *pnRemaining, f == G_DF_STRING ? 1 : 4);
            if (n < 0 || n > t->nSizeofType)
                r = DT_ERR_NO_ROOM;
            else
                r = take(v, cur(), n, pnRemaining, pnSize);
            break;
        }
        case G_DF_BUFFER: {
            C_BUFFER* b = reinterpret_cast<C_BUFFER*>(v);
            U32 n = 0;
            b->nSize = 0;
            b->pData = nullptr;
            r = take_u32(&n, cur(), pnRemaining, pnSize);
            if (r < 0) break;
            if (n > static_cast<U32>(*pnRemaining)) {
                r = DT_ERR_NO_ROOM;
                break;
            }
            if (n > 0) {
                b->pData = alloc_received(n);
                if (b->pData == nullptr) {
                    r = DT_ERR_ALLOC;
                    break;
                }
                b->nSize = static_cast<int>(n);
                r = take(b->pData, cur(), static_cast<int>(n), pnRemaining, pnSize);
            }
            break;
        }
        case G_DF_EXCLUDED:
            if (t->nSizeofType > 0) std::memset(v, 0, static_cast<size_t>(t->nSizeofType));
            break;
        case G_DF_FIXED_ARRAY: {
            const G_DATA_TYPE* m = first_member(t);
            if (m == nullptr) {
                r = DT_ERR_FORMAT;
                break;
            }
            for (int i = 0, n = fixed_count(t, m); r >= 0 && i < n; ++i)
                r = member(m, v + static_cast<size_t>(i) * m->nSizeofType);
            break;
        }
        case G_DF_DYNAMIC_ARRAY: {
            const G_DATA_TYPE* m = first_member(t);
            DYNAMIC_ARRAY* a = reinterpret_cast<DYNAMIC_ARRAY*>(v);
            a->nMembers = 0;
            a->pData = nullptr;
            if (m == nullptr || m->nSizeofType <= 0) {
                r = DT_ERR_FORMAT;
                break;
            }
            U32 count = 0;
            r = take_u32(&count, cur(), pnRemaining, pnSize);
            if (r < 0 || static_cast<S32>(count) <= 0) break;
            const int w = min_wire_size(m);
            if (w > 0 && count > static_cast<U32>(*pnRemaining / w)) {
                r = DT_ERR_NO_ROOM;
                break;
            }
            a->pData = alloc_received(static_cast<U64>(count) * static_cast<U64>(m->nSizeofType));
            if (a->pData == nullptr) {
                r = DT_ERR_ALLOC;
                break;
            }
            a->nMembers = static_cast<int>(count);
            for (U32 i = 0; r >= 0 && i < count; ++i)
                r = member(m, static_cast<U8*>(a->pData) + static_cast<size_t>(i) * m->nSizeofType);
            break;
        }
        case G_DF_NULL_TERM_PTR_ARRAY: {
            const G_DATA_TYPE* m = first_member(t);
            void*** slot = reinterpret_cast<void***>(v);
            *slot = nullptr;
            if (m == nullptr || m->eDataFormat != G_DF_POINTER_TO_TYPE) {
                r = DT_ERR_FORMAT;
                break;
            }
            U32 count = 0;
            r = take_u32(&count, cur(), pnRemaining, pnSize);
            if (r < 0 || static_cast<S32>(count) <= 0) break;
            if (count > static_cast<U32>(*pnRemaining / 4)) {
                r = DT_ERR_NO_ROOM;
                break;
            }
            void** arr =
                static_cast<void**>(alloc_received((static_cast<U64>(count) + 1) * sizeof(void*)));
            if (arr == nullptr) {
                r = DT_ERR_ALLOC;
                break;
            }
            *slot = arr;
            // A NULL element on the wire would end the list early in memory
            // (and hide the elements behind it): it is left out.
            U32 kept = 0;
            for (U32 i = 0; r >= 0 && i < count; ++i) {
                r = member(m, &arr[kept]);
                if (r >= 0 && arr[kept] != nullptr) ++kept;
            }
            break;
        }
        case G_DF_POINTER_TO_TYPE: {
            const G_DATA_TYPE* m = first_member(t);
            void** pp = reinterpret_cast<void**>(v);
            *pp = nullptr;
            if (m == nullptr) {
                r = DT_ERR_FORMAT;
                break;
            }
            U32 marker = 0;
            r = take_u32(&marker, cur(), pnRemaining, pnSize);
            if (r < 0 || marker == 0) break;
            void* pointee = nullptr;
            r = m->pfDeserialize(&pointee, const_cast<U8*>(cur()), pnRemaining, pnSize, m);
            if (r >= 0) *pp = pointee;
            break;
        }
        case G_DF_STRUCT: {
            U32 version = 0;
            r = take_u32(&version, cur(), pnRemaining, pnSize);
            if (r < 0) break;
            if (static_cast<int>(version) == t->nVersion) {
                r = walk_struct(t, v, [&](const G_DATA_TYPE* m, U8* at) { return member(m, at); });
                break;
            }
            const G_DATA_TYPE* old = t->pPreviousVersionType;
            while (old != nullptr && old->nVersion != static_cast<int>(version))
                old = old->pPreviousVersionType;
            if (old == nullptr || old->pfVersionConvert == nullptr || old->nSizeofType <= 0) {
                r = DT_ERR_VERSION;
                break;
            }
            U8* tmp = static_cast<U8*>(alloc_received(static_cast<U64>(old->nSizeofType)));
            if (tmp == nullptr) {
                r = DT_ERR_ALLOC;
                break;
            }
            r = walk_struct(old, tmp, [&](const G_DATA_TYPE* m, U8* at) { return member(m, at); });
            if (r < 0) {
                old->pfDeallocate(tmp, TRUE, old);
                break;
            }
            // The converter takes over what the old value owns.
            int c = old->pfVersionConvert(v, tmp, t, old);
            H_MEMORY_vFree(tmp);
            if (c < 0) r = c;
            break;
        }
        default:
            r = DT_ERR_FORMAT;
            break;
        }
    }
    if (r < 0) {
        if (allocated) {
            t->pfDeallocate(v, TRUE, t);
            *ppvStruct = nullptr;
        }
        return r;
    }
    return *pnSize - start;
}

int DATATYPE_nStandardDeallocator(void* pvStruct, BOOLEAN bTypeAllocated, const G_DATA_TYPE* t) {
    if (pvStruct == nullptr || t == nullptr) return 0;
    U8* p = static_cast<U8*>(pvStruct);
    switch (t->eDataFormat) {
    case G_DF_BUFFER: {
        C_BUFFER* b = reinterpret_cast<C_BUFFER*>(p);
        H_MEMORY_vFree(b->pData);
        b->pData = nullptr;
        break;
    }
    case G_DF_FIXED_ARRAY: {
        const G_DATA_TYPE* m = first_member(t);
        for (int i = 0, n = fixed_count(t, m); i < n; ++i)
            m->pfDeallocate(p + static_cast<size_t>(i) * m->nSizeofType, FALSE, m);
        break;
    }
    case G_DF_DYNAMIC_ARRAY: {
        const G_DATA_TYPE* m = first_member(t);
        DYNAMIC_ARRAY* a = reinterpret_cast<DYNAMIC_ARRAY*>(p);
        if (m != nullptr && a->pData != nullptr) {
            for (int i = 0; i < a->nMembers; ++i)
                m->pfDeallocate(
                    static_cast<U8*>(a->pData) + static_cast<size_t>(i) * m->nSizeofType, FALSE, m);
            H_MEMORY_vFree(a->pData);
        }
        a->pData = nullptr;
        break;
    }
    case G_DF_NULL_TERM_PTR_ARRAY: {
        const G_DATA_TYPE* m = first_member(t);
        void** arr = *reinterpret_cast<void***>(p);
        if (arr != nullptr && m != nullptr) {
            for (int i = 0; arr[i] != nullptr; ++i)
                m->pfDeallocate(&arr[i], FALSE, m);
            H_MEMORY_vFree(arr);
        }
        *reinterpret_cast<void***>(p) = nullptr;
        break;
    }
    case G_DF_POINTER_TO_TYPE: {
        const G_DATA_TYPE* m = first_member(t);
        void** pp = reinterpret_cast<void**>(p);
        if (*pp != nullptr && m != nullptr) m->pfDeallocate(*pp, TRUE, m);
        *pp = nullptr;
        break;
    }
    case G_DF_STRUCT:
        walk_struct(t, p,
                    [](const G_DATA_TYPE* m, U8* at) { return m->pfDeallocate(at, FALSE, m); });
        break;
    default:
        break;
    }
    if (bTypeAllocated) H_MEMORY_vFree(pvStruct);
    return 0;
}

int DATATYPE_nStandardXmlWriter(void*, GXML_WRITER*, const char*, const G_DATA_TYPE*) {
    return DT_ERR_XML_WRITE;
}

int DATATYPE_nStandardXmlReader(void**, GXML_READER*, const G_DATA_TYPE*) {
    return DT_ERR_XML_READ;
}

BOOLEAN DATATYPE_bCompatibleTypes(const G_DATA_TYPE* a, const G_DATA_TYPE* b) {
    if (a == b) return TRUE;
    if (a == nullptr || b == nullptr) return FALSE;
    if (a->eDataFormat != b->eDataFormat) return FALSE;
    if (a->eDataFormat <= G_DF_UNDEFINED || a->eDataFormat >= G_DF_CUSTOM) return FALSE;
    switch (a->eDataFormat) {
    case G_DF_ENUM:
    case G_DF_OPAQUE:
    case G_DF_EXCLUDED:
        return a->nSizeofType == b->nSizeofType;
    case G_DF_FIXED_ARRAY:
    case G_DF_DYNAMIC_ARRAY:
    case G_DF_NULL_TERM_PTR_ARRAY:
    case G_DF_POINTER_TO_TYPE:
        return DATATYPE_bCompatibleTypes(first_member(a), first_member(b));
    case G_DF_STRUCT: {
        int i = 0;
        for (; a->DataTypes != nullptr && b->DataTypes != nullptr && a->DataTypes[i] != nullptr &&
               b->DataTypes[i] != nullptr;
             ++i)
            if (!DATATYPE_bCompatibleTypes(a->DataTypes[i], b->DataTypes[i])) return FALSE;
        const bool aEnd = a->DataTypes == nullptr || a->DataTypes[i] == nullptr;
        const bool bEnd = b->DataTypes == nullptr || b->DataTypes[i] == nullptr;
        return aEnd && bEnd ? TRUE : FALSE;
    }
    default:
        return TRUE;
    }
}

// ---------------------------------------------------------------------------
// Units
// ---------------------------------------------------------------------------

namespace {
struct UNIT_ROW {
    G_DATA_DIMENSION dimension;
    double ratio;  // to the dimension's base unit
    double offset; // added after the ratio
};

// Single-precision constants, as the unit tables were always kept.
constexpr UNIT_ROW s_DataConversionTable[G_DATA_UNIT_COUNT] = {
    {G_DD_SCALAR, 1.0f, 0.0f},
    {G_DD_DISTANCE_DEPTH_ALTITUDE, 1.0f, 0.0f},
    {G_DD_DISTANCE_DEPTH_ALTITUDE, 1609.347f, 0.0f},
    {G_DD_DISTANCE_DEPTH_ALTITUDE, 1852.0f, 0.0f},
    {G_DD_DISTANCE_DEPTH_ALTITUDE, 1000.0f, 0.0f},
    {G_DD_DISTANCE_DEPTH_ALTITUDE, 0.0254f, 0.0f},
    {G_DD_DISTANCE_DEPTH_ALTITUDE, 0.3048f, 0.0f},
    {G_DD_DISTANCE_DEPTH_ALTITUDE, 1.8288037f, 0.0f},
    {G_DD_SPEED, 1.0f, 0.0f},
    {G_DD_SPEED, 0.5144456f, 0.0f},
    {G_DD_SPEED, 0.44704f, 0.0f},
    {G_DD_SPEED, 0.2777778f, 0.0f},
    {G_DD_TIME, 1.0f, 0.0f},
    {G_DD_TIME, 60.0f, 0.0f},
    {G_DD_TIME, 3600.0f, 0.0f},
    {G_DD_TIME, 86400.0f, 0.0f},
    {G_DD_PRESSURE, 1.0f, 0.0f},
    {G_DD_PRESSURE, 1.0f, 0.0f},
    {G_DD_PRESSURE, 33.8639f, 0.0f},
    {G_DD_PRESSURE, 1.33322f, 0.0f},
    {G_DD_VOLUME, 1.0f, 0.0f},
    {G_DD_VOLUME, 0.001f, 0.0f},
    {G_DD_VOLUME, 0.0037854118f, 0.0f},
    {G_DD_VOLUME, 0.004546092f, 0.0f},
    {G_DD_POTENTIAL, 1.0f, 0.0f},
    {G_DD_CURRENT, 1.0f, 0.0f},
    {G_DD_CURRENT, 0.001f, 0.0f},
    {G_DD_TEMPERATURE, 1.0f, 0.0f},
    {G_DD_TEMPERATURE, 0.5555556f, -17.777779f},
    {G_DD_HEADING, 1.0f, 0.0f},
    {G_DD_RATEOFTURN, 1.0f, 0.0f},
    {G_DD_LATITUDE, 1.0f, 0.0f},
    {G_DD_LONGITUDE, 1.0f, 0.0f},
};
} // namespace

const char* const gDATATYPE_DataFormatString[G_DATA_FORMAT_COUNT] = {
    "Undefined", "Unsigned64", "Signed64",     "Double",           "Unsigned32",    "Signed32",
    "Enum",      "Float",      "VoidPointer",  "Boolean",          "Unsigned16",    "Signed16",
    "Unsigned8", "Signed8",    "String",       "WideString",       "Buffer",        "Opaque",
    "Excluded",  "FixedArray", "DynamicArray", "NullTermPtrArray", "PointerToType", "Struct",
    "Custom",
};

const char* const gDATATYPE_DataUnitString[G_DATA_UNIT_COUNT] = {
    "Scalar",
    "Meters",
    "StatuteMiles",
    "NauticalMiles",
    "Kilometers",
    "Inches",
    "Feet",
    "Fathoms",
    "MetersPerSecond",
    "Knots",
    "MilesPerHour",
    "KilometersPerHour",
    "Seconds",
    "Minutes",
    "Hours",
    "Days",
    "Hectopascals",
    "Millibars",
    "InchesOfMercury",
    "MillimetersOfMercury",
    "Cubic_Meters",
    "Liters",
    "GallonsUS",
    "GallonsUK",
    "Volts",
    "Amperes",
    "Milliamperes",
    "DegreesCelcius",
    "DegreesFahrenheit",
    "DegreesTrue",
    "DegreesPerMinute",
    "DegreesLatitude",
    "DegreesLongitude",
};

const char* const gDATATYPE_DataDimensionString[G_DATA_DIMENSION_COUNT] = {
    "Scalar",      "DistanceDepthAltitude",
    "Speed",       "Time",
    "Pressure",    "Volume",
    "Potential",   "Current",
    "Temperature", "Heading",
    "RateOfTurn",  "Latitude",
    "Longitude",
};

const G_DATA_UNIT gDATATYPE_BaseDataUnit[G_DATA_DIMENSION_COUNT] = {
    G_DU_NONE,          G_DU_METERS,         G_DU_MPS,
    G_DU_SECONDS,       G_DU_HECTOPASCALS,   G_DU_M3,
    G_DU_VOLTS,         G_DU_AMPERES,        G_DU_CELSIUS,
    G_DU_DEG_TRUE,      G_DU_DEG_PER_MINUTE, G_DU_DEG_LATITUDE,
    G_DU_DEG_LONGITUDE,
};

double DATATYPE_dConvertUnitToUnit(double dValue, G_DATA_UNIT eFrom, G_DATA_UNIT eTo) {
    if (eFrom < 0 || eFrom >= G_DATA_UNIT_COUNT || eTo < 0 || eTo >= G_DATA_UNIT_COUNT ||
        s_DataConversionTable[eFrom].dimension != s_DataConversionTable[eTo].dimension) {
        log_me("DATATYPE_dConvertDataToUnit: Incompatible unit conversion - returning 0.0");
        return 0.0;
    }
    const UNIT_ROW& f = s_DataConversionTable[eFrom];
    const UNIT_ROW& t = s_DataConversionTable[eTo];
    return (dValue * f.ratio + f.offset - t.offset) / t.ratio;
}

double DATATYPE_dConvertDataToUnit(double dValue, const G_DATA_TYPE* pFrom, G_DATA_UNIT eTo) {
    return DATATYPE_dConvertUnitToUnit(
        dValue, pFrom != nullptr ? pFrom->eDataUnit : G_DATA_UNIT_COUNT, eTo);
}

double DATATYPE_dConvertUnitToData(double dValue, G_DATA_UNIT eFrom, const G_DATA_TYPE* pTo) {
    return DATATYPE_dConvertUnitToUnit(dValue, eFrom,
                                       pTo != nullptr ? pTo->eDataUnit : G_DATA_UNIT_COUNT);
}

// ---------------------------------------------------------------------------
// Descriptors
// ---------------------------------------------------------------------------

#define DT_PLAIN(name, fmt, unit, size)                                                            \
    const G_DATA_TYPE name = {                                                                     \
        #name, fmt, unit, 0, nullptr, nullptr, size, 4, DATATYPE_STANDARD_OPS, nullptr, nullptr};
#define DT_PTR(name, target)                                                                       \
    static const G_DATA_TYPE* const name##_MEMBER_LIST[] = {&target, nullptr};                     \
    const G_DATA_TYPE name = {#name,                                                               \
                              G_DF_POINTER_TO_TYPE,                                                \
                              G_DU_NONE,                                                           \
                              0,                                                                   \
                              nullptr,                                                             \
                              nullptr,                                                             \
                              static_cast<int>(sizeof(void*)),                                     \
                              4,                                                                   \
                              DATATYPE_STANDARD_OPS,                                               \
                              nullptr,                                                             \
                              name##_MEMBER_LIST};

DT_PLAIN(DT_DEFAULT, G_DF_UNDEFINED, G_DU_NONE, 0)
DT_PLAIN(DT_UNSIGNED64, G_DF_UNSIGNED64, G_DU_NONE, 8)
DT_PLAIN(DT_SIGNED64, G_DF_SIGNED64, G_DU_NONE, 8)
DT_PLAIN(DT_DOUBLE, G_DF_DOUBLE, G_DU_NONE, 8)
DT_PLAIN(DT_UNSIGNED32, G_DF_UNSIGNED32, G_DU_NONE, 4)
DT_PLAIN(DT_SIGNED32, G_DF_SIGNED32, G_DU_NONE, 4)
DT_PLAIN(DT_FLOAT, G_DF_FLOAT, G_DU_NONE, 4)
DT_PLAIN(DT_POINTER, G_DF_VOID_POINTER, G_DU_NONE, static_cast<int>(sizeof(void*)))
DT_PLAIN(DT_UNSIGNED16, G_DF_UNSIGNED16, G_DU_NONE, 2)
DT_PLAIN(DT_SIGNED16, G_DF_SIGNED16, G_DU_NONE, 2)
DT_PLAIN(DT_UNSIGNED8, G_DF_UNSIGNED8, G_DU_NONE, 1)
DT_PLAIN(DT_SIGNED8, G_DF_SIGNED8, G_DU_NONE, 1)
DT_PLAIN(DT_BOOLEAN, G_DF_BOOLEAN, G_DU_NONE, 1)
DT_PLAIN(DT_STRING, G_DF_STRING, G_DU_NONE, 4)
DT_PLAIN(DT_WSTRING, G_DF_WSTRING, G_DU_NONE, 8)
DT_PLAIN(DT_BUFFER, G_DF_BUFFER, G_DU_NONE, static_cast<int>(sizeof(C_BUFFER)))

DT_PTR(DT_PTR_TO_UNSIGNED64, DT_UNSIGNED64)
DT_PTR(DT_PTR_TO_UNSIGNED32, DT_UNSIGNED32)
DT_PTR(DT_PTR_TO_UNSIGNED16, DT_UNSIGNED16)
DT_PTR(DT_PTR_TO_UNSIGNED8, DT_UNSIGNED8)
DT_PTR(DT_PTR_TO_SIGNED64, DT_SIGNED64)
DT_PTR(DT_PTR_TO_SIGNED32, DT_SIGNED32)
DT_PTR(DT_PTR_TO_SIGNED16, DT_SIGNED16)
DT_PTR(DT_PTR_TO_SIGNED8, DT_SIGNED8)
DT_PTR(DT_PTR_TO_DOUBLE, DT_DOUBLE)
DT_PTR(DT_PTR_TO_FLOAT, DT_FLOAT)
DT_PTR(DT_PTR_TO_POINTER, DT_POINTER)
DT_PTR(DT_PTR_TO_BOOLEAN, DT_BOOLEAN)
DT_PTR(DT_PTR_TO_STRING, DT_STRING)
DT_PTR(DT_PTR_TO_WSTRING, DT_WSTRING)
DT_PTR(DT_PTR_TO_BUFFER, DT_BUFFER)

DT_PLAIN(DT_DISTANCE, G_DF_FLOAT, G_DU_METERS, 4)
DT_PLAIN(DT_DEPTH, G_DF_FLOAT, G_DU_METERS, 4)
DT_PLAIN(DT_ALTITUDE, G_DF_FLOAT, G_DU_METERS, 4)
DT_PLAIN(DT_SPEED, G_DF_FLOAT, G_DU_MPS, 4)
DT_PLAIN(DT_TIME, G_DF_FLOAT, G_DU_SECONDS, 4)
DT_PLAIN(DT_DATETIME, G_DF_UNSIGNED32, G_DU_SECONDS, 4)
DT_PLAIN(DT_PRESSURE, G_DF_FLOAT, G_DU_HECTOPASCALS, 4)
DT_PLAIN(DT_VOLUME, G_DF_FLOAT, G_DU_M3, 4)
DT_PLAIN(DT_POTENTIAL, G_DF_FLOAT, G_DU_VOLTS, 4)
DT_PLAIN(DT_CURRENT, G_DF_FLOAT, G_DU_AMPERES, 4)
DT_PLAIN(DT_TEMPERATURE, G_DF_FLOAT, G_DU_CELSIUS, 4)
DT_PLAIN(DT_HEADING, G_DF_FLOAT, G_DU_DEG_TRUE, 4)
DT_PLAIN(DT_MAGVAR, G_DF_FLOAT, G_DU_DEG_TRUE, 4)
DT_PLAIN(DT_RATEOFTURN, G_DF_FLOAT, G_DU_DEG_PER_MINUTE, 4)
DT_PLAIN(DT_LATITUDE, G_DF_FLOAT, G_DU_DEG_LATITUDE, 4)
DT_PLAIN(DT_LONGITUDE, G_DF_FLOAT, G_DU_DEG_LONGITUDE, 4)

const G_DATA_TYPE* const DT_GMSG_STATUS_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED32,
                                                         &DT_UNSIGNED64, nullptr};
const G_DATA_TYPE DT_GMSG_STATUS = {"DT_GMSG_STATUS",
                                    G_DF_STRUCT,
                                    G_DU_NONE,
                                    1,
                                    nullptr,
                                    nullptr,
                                    static_cast<int>(sizeof(GMSG_STATUS)),
                                    4,
                                    DATATYPE_STANDARD_OPS,
                                    nullptr,
                                    DT_GMSG_STATUS_MEMBER_LIST};

const G_DATA_TYPE* const DT_GSOCKET_ADDRESS_MEMBER_LIST[] = {
    &DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED32, nullptr};
const G_DATA_TYPE DT_GSOCKET_ADDRESS = {"DT_GSOCKET_ADDRESS",
                                        G_DF_STRUCT,
                                        G_DU_NONE,
                                        1,
                                        nullptr,
                                        nullptr,
                                        static_cast<int>(sizeof(GSOCKET_ADDRESS)),
                                        4,
                                        DATATYPE_STANDARD_OPS,
                                        nullptr,
                                        DT_GSOCKET_ADDRESS_MEMBER_LIST};

const G_DATA_TYPE* const DT_GMSG_ADDRESS_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_GSOCKET_ADDRESS,
                                                          nullptr};
const G_DATA_TYPE DT_GMSG_ADDRESS = {"DT_GMSG_ADDRESS",
                                     G_DF_STRUCT,
                                     G_DU_NONE,
                                     1,
                                     nullptr,
                                     nullptr,
                                     static_cast<int>(sizeof(GMSG_ADDRESS)),
                                     4,
                                     DATATYPE_STANDARD_OPS,
                                     nullptr,
                                     DT_GMSG_ADDRESS_MEMBER_LIST};
