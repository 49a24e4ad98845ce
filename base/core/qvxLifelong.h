// An object that lives from its first use until its library goes away. It is
// built inside the library's own static storage and never destroyed: static
// destructors and calls that come late (a log line from a host's last
// callback) still find it whole, and when a host unloads the library nothing
// of it is left behind on the heap. For objects that own no heap memory (the
// locks); objects that do are plain statics, freed when the library goes.
#pragma once

#include <new>

template <typename T>
class qvxLifelong {
public:
    qvxLifelong() { new (m_storage) T(); }
    // Trivial on purpose: the object outlives every destructor.
    ~qvxLifelong() = default;
    qvxLifelong(const qvxLifelong&) = delete;
    qvxLifelong& operator=(const qvxLifelong&) = delete;

    T& get() { return *std::launder(reinterpret_cast<T*>(m_storage)); }

private:
    alignas(T) unsigned char m_storage[sizeof(T)];
};
