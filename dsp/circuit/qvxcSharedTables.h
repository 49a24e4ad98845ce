#pragma once
// qvxcSharedTables<Key, Value>: read-only values that many owners use, built
// once per key and shared while any owner holds one. The map keeps weak
// references only, so a value is freed with its last owner, on that owner's
// thread, without the map's lock; a key whose value is gone reads as absent.
//
// Owners look a key up, build on a miss without the lock held (two threads
// that miss the same key both build), and publish what they built: the first
// value published for a key is the one every owner gets. Lookups take a
// mutex: never on an audio thread.

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

template <typename Key, typename Value>
class qvxcSharedTables
{
public:
    using Shared = std::shared_ptr<const Value>;

    // The value held for key, or null.
    Shared find(const Key& key) const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const auto found = m_values.find(key);
        return found == m_values.end() ? Shared() : found->second.lock();
    }

    // built, or the value another owner published for key first. Clears the
    // keys whose values are gone.
    Shared publish(const Key& key, Shared built)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (auto it = m_values.begin(); it != m_values.end();)
            it = it->second.expired() ? m_values.erase(it) : std::next(it);
        auto& slot = m_values[key];
        if (Shared held = slot.lock())
            return held;
        slot = built;
        return built;
    }

    // How many values some owner holds.
    size_t live() const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        size_t n = 0;
        for (const auto& entry : m_values)
            n += entry.second.expired() ? 0 : 1;
        return n;
    }

private:
    mutable std::mutex m_lock;
    std::map<Key, std::weak_ptr<const Value>> m_values;
};
