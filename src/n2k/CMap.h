// The keyed table of the instrument classes: keys are small unsigned
// numbers (data items, alarm kinds, slots) below 333, each key holds at most
// one node, and walks go in insertion order.
#pragma once

#include "core/runtime/types.h"

#include <cstddef>

template <typename K, typename V> struct _mymap_base {
    K first;
    V second;
    _mymap_base* pNext;
};

template <typename K, typename V> class map {
  public:
    typedef _mymap_base<K, V> node;
    static constexpr U32 kKeys = 333;

    map() = default;
    map(const map&) = delete;
    map& operator=(const map&) = delete;
    ~map() { clear(); }

    // The value slot of the key, created (zero) and appended when absent.
    // Callers pass only keys below 333; a larger one is refused with the
    // scratch slot so a mistake cannot write past the index.
    V& operator[](K key) {
        const U32 k = static_cast<U32>(key);
        if (k >= kKeys) {
            m_scratch = V{};
            return m_scratch;
        }
        if (!pArray[k]) {
            node* n = new node{key, V{}, nullptr};
            pArray[k] = n;
            if (!pHead)
                pHead = n;
            else
                pEnd->pNext = n;
            pEnd = n;
            ++count;
        }
        return pArray[k]->second;
    }
    // The node of a key, null when absent.
    node* find(K key) const {
        const U32 k = static_cast<U32>(key);
        return k < kKeys ? pArray[k] : nullptr;
    }
    node* begin() const { return pHead; }
    U32 size() const { return count; }
    void clear() {
        for (U32 i = 0; i < kKeys; ++i) {
            delete pArray[i];
            pArray[i] = nullptr;
        }
        pHead = pEnd = pCurrent = nullptr;
        count = 0;
    }

    node* pArray[kKeys] = {};
    node* pHead = nullptr;
    node* pEnd = nullptr;
    node* pCurrent = nullptr;
    U32 count = 0;

  private:
    V m_scratch{};
};
