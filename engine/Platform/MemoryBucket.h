#pragma once
// Fixed-size element pools: pages of PoolSize bytes cut into ElementSize elements, free elements chained
// through their first word. No lock of their own: the user guards them (the memory manager with its
// lock; the value-cell pool is main-thread only).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Platform/MemoryManager.h"

class CBucketBase;

// Every pool page starts with this, then the element area.
struct PoolPageHead {
    PoolPageHead* next; // older page of the same pool
    CBucketBase* owner;
};
constexpr uintptr_t PageHeadSize = sizeof(PoolPageHead);

// A page's bytes from the C heap; never null (running out goes to the out-of-memory path).
void* PoolPage_Alloc(size_t bytes);

// Told of every page a pool adds: its first and last byte.
using PoolPageNotice = void (*)(uintptr_t first, uintptr_t last);

class CBucketBase {
  public:
    virtual void Reset() = 0;
    // False when an element on the free list lies outside the pool's pages.
    virtual bool CheckFreeList() const = 0;
    virtual uint32_t GetElementSize() const = 0;
    virtual bool ReleaseBlock(void* element) = 0;
    virtual void* Alloc(bool clear) = 0;
    virtual MemoryPoolStats Stats() const = 0;

  protected:
    constexpr CBucketBase() = default;
    ~CBucketBase() = default;
};

template <uint32_t ElementSize, uint32_t PoolSize, int Flag> class CBucket final : public CBucketBase {
    static_assert(ElementSize >= sizeof(void*), "free elements are chained through their first word");
    static_assert((ElementSize & (ElementSize - 1)) == 0, "elements are aligned to their size");
    static constexpr uint32_t ElementsPerPage = PoolSize / ElementSize - 1;
    static constexpr size_t PageBytes = PageHeadSize + PoolSize + ElementSize;

  public:
    constexpr explicit CBucket(PoolPageNotice notice = nullptr) : m_notice(notice) {}

    void Reset() override {
        m_pages = nullptr;
        m_free = nullptr;
        m_used = 0;
    }

    bool CheckFreeList() const override {
        for (void* element = m_free; element; element = NextFree(element))
            if (!Owns(element)) return false;
        return true;
    }

    uint32_t GetElementSize() const override { return ElementSize; }

    bool ReleaseBlock(void* element) override {
        *static_cast<void**>(element) = m_free;
        m_free = element;
        --m_used;
        ++m_freeCount;
        return true;
    }

    void* Alloc(bool clear) override {
        if (!m_free) Grow();
        void* element = m_free;
        m_free = NextFree(element);
        --m_freeCount;
        ++m_used;
        if (clear) memset(element, 0, ElementSize);
        return element;
    }

    MemoryPoolStats Stats() const override {
        int32_t pages = 0;
        for (const PoolPageHead* page = m_pages; page; page = page->next)
            ++pages;
        return {m_used, m_freeCount, pages};
    }

    // Whether the address lies in the element area of one of the pool's pages.
    bool Owns(const void* element) const {
        const uintptr_t address = reinterpret_cast<uintptr_t>(element);
        for (const PoolPageHead* page = m_pages; page; page = page->next) {
            const uintptr_t area = reinterpret_cast<uintptr_t>(page) + PageHeadSize;
            if (address >= area && address < area + PoolSize) return true;
        }
        return false;
    }

    int32_t Used() const { return m_used; }

  private:
    static void* NextFree(void* element) { return *static_cast<void**>(element); }

    // Pushing the elements in ascending order hands out the highest address first.
    void Grow() {
        auto* page = static_cast<uint8_t*>(PoolPage_Alloc(PageBytes));
        memset(page + PageHeadSize, 0x78, PageBytes - PageHeadSize);
        auto* head = reinterpret_cast<PoolPageHead*>(page);
        head->next = m_pages;
        m_pages = head;
        const uintptr_t start = reinterpret_cast<uintptr_t>(page);
        if (m_notice) m_notice(start, start + PageBytes - 1);
        head->owner = this;
        // Every element is aligned to its own size; one element's room goes to that alignment.
        const uintptr_t first = (start + PageHeadSize + ElementSize) & ~uintptr_t{ElementSize - 1};
        for (uint32_t i = 0; i < ElementsPerPage; ++i) {
            void* element = reinterpret_cast<void*>(first + uintptr_t{i} * ElementSize);
            *static_cast<void**>(element) = m_free;
            m_free = element;
            ++m_freeCount;
        }
    }

    PoolPageNotice m_notice;
    PoolPageHead* m_pages = nullptr;
    void* m_free = nullptr;
    int32_t m_used = 0;
    int32_t m_freeCount = 0;
};
