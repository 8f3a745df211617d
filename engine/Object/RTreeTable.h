#pragma once
// An open-addressing hash table for the instance tree's lookups: one probe run in one array, so a lookup
// costs one cache miss where a node-based map costs three. Entries are never removed one by one; the
// owner empties their values and drops the empty ones all at once (Purge) when it sees fit.

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

template <typename Key, typename Value> class RTreeTable {
  public:
    Value* Find(Key key) {
        if (slots_.empty()) return nullptr;
        for (size_t at = Home(key);; at = (at + 1) & Mask()) {
            Slot& slot = slots_[at];
            if (!slot.used) return nullptr;
            if (slot.key == key) return &slot.value;
        }
    }
    const Value* Find(Key key) const { return const_cast<RTreeTable*>(this)->Find(key); }

    // The key's value, made empty when the key is new.
    Value& operator[](Key key) {
        if ((count_ + 1) * 4 > slots_.size() * 3) Grow();
        size_t at = Home(key);
        for (; slots_[at].used; at = (at + 1) & Mask())
            if (slots_[at].key == key) return slots_[at].value;
        ++count_;
        slots_[at] = Slot{key, Value{}, true};
        return slots_[at].value;
    }

    // Keeps only the entries that the predicate, given key and value, keeps.
    template <typename Keeps> void Purge(const Keeps& keeps) { Rehash(slots_.size(), keeps); }
    size_t Count() const { return count_; }

  private:
    struct Slot {
        Key key{};
        Value value{};
        bool used = false;
    };

    size_t Mask() const { return slots_.size() - 1; }
    static uint64_t Bits(Key key) {
        if constexpr (std::is_pointer_v<Key>)
            return reinterpret_cast<uintptr_t>(key);
        else
            return uint64_t(key);
    }
    size_t Home(Key key) const {
        const uint64_t bits = Bits(key) * 0x9E3779B97F4A7C15ull;
        return size_t(bits >> 32) & Mask();
    }
    void Grow() {
        Rehash(slots_.empty() ? 64 : slots_.size() * 2, [](const Key&, const Value&) { return true; });
    }
    template <typename Keeps> void Rehash(size_t capacity, const Keeps& keeps) {
        std::vector<Slot> old(capacity);
        old.swap(slots_);
        count_ = 0;
        for (Slot& slot : old) {
            if (!slot.used || !keeps(slot.key, slot.value)) continue;
            size_t at = Home(slot.key);
            while (slots_[at].used)
                at = (at + 1) & Mask();
            slots_[at] = std::move(slot);
            ++count_;
        }
    }

    std::vector<Slot> slots_;
    size_t count_ = 0;
};
