// Memory of the engine records that are made and dropped many times a tick
// (calls, frames, variables, stack nodes, Number temporaries) goes back to
// free lists of this copy of the engine instead of to the allocator, and the
// next record of a size class takes it from there.  Sanitizer builds skip
// the lists, so that a use after free is still caught.
#pragma once
#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define TQ_RECORD_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TQ_RECORD_POOL 0
#endif
#endif
#ifndef TQ_RECORD_POOL
#define TQ_RECORD_POOL 1
#endif

class recordpools {
public:
    // Size classes of 16 bytes up to the largest pooled record.
    static constexpr size_t granule = 16;
    static constexpr size_t classes = 4;
    // Blocks kept per class at most: enough for deep call chains, not a
    // hoard.
    static constexpr size_t keep = 4096;

    ~recordpools();

    // A block of at least size bytes; null only with nothrow and no memory.
    void* take(size_t size, bool nothrow) {
        if (size - 1 < granule * classes) {
            list& l = lists_[(size - 1) / granule];
            if (block* b = l.head) {
                l.head = b->next;
                --l.count;
                return b;
            }
            size = ((size - 1) / granule + 1) * granule;
        }
        return nothrow ? ::operator new(size, std::nothrow) : ::operator new(size);
    }
    void give(void* p, size_t size) {
        if (!p) return;
        if (size - 1 < granule * classes) {
            list& l = lists_[(size - 1) / granule];
            if (l.count < keep) {
                auto* b = static_cast<block*>(p);
                b->next = l.head;
                l.head = b;
                ++l.count;
                return;
            }
        }
        ::operator delete(p);
    }

private:
    struct block {
        block* next;
    };
    struct list {
        block* head = nullptr;
        size_t count = 0;
    };
    list lists_[classes];
};

// This copy's pools.
extern recordpools pooledrecords;

inline void* takerecord(size_t size, bool nothrow = false) {
#if TQ_RECORD_POOL
    return pooledrecords.take(size, nothrow);
#else
    return nothrow ? ::operator new(size, std::nothrow) : ::operator new(size);
#endif
}

inline void giverecord(void* p, size_t size) {
#if TQ_RECORD_POOL
    pooledrecords.give(p, size);
#else
    (void)size;
    ::operator delete(p);
#endif
}

// The class-wide operators new and delete of a pooled record class.
#define TQ_POOLED_RECORD(Class)                                                                              \
    void* Class::operator new(size_t size) { return takerecord(size); }                                    \
    void* Class::operator new(size_t size, const std::nothrow_t&) noexcept { return takerecord(size, true); } \
    void Class::operator delete(void* p, size_t size) { giverecord(p, size); }
