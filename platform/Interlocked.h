// Atomic increment and decrement of a 32-bit count, returning the value after the change.
#pragma once

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#endif

namespace zeb {

#ifdef _WIN32
inline int32_t AtomicIncrement(volatile int32_t* value) {
    return InterlockedIncrement(reinterpret_cast<volatile LONG*>(value));
}
inline int32_t AtomicDecrement(volatile int32_t* value) {
    return InterlockedDecrement(reinterpret_cast<volatile LONG*>(value));
}
#else
inline int32_t AtomicIncrement(volatile int32_t* value) {
    return __atomic_add_fetch(value, 1, __ATOMIC_ACQ_REL);
}
inline int32_t AtomicDecrement(volatile int32_t* value) {
    return __atomic_sub_fetch(value, 1, __ATOMIC_ACQ_REL);
}
#endif

}  // namespace zeb
