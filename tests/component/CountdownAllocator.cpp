// One definition of the replaceable allocation functions for the whole test binary. Every form of
// operator new comes through the countdown (the nothrow forms answer null where the others throw);
// every operator delete frees with the C runtime.
#include "tests/component/CountdownAllocator.h"

#include <cstdlib>
#include <new>

namespace zeb::test {

namespace {

bool gArmed = false;
long gFailAt = -1;
long gMade = 0;
bool gFailed = false;
bool gFailRest = false;  // every allocation from gFailAt on fails: the heap is full

// Whether the allocation now being made is the one to fail; counts it while armed.
bool RefuseThisOne() {
    if (!gArmed) return false;
    const bool refuse = gFailRest ? gMade >= gFailAt : gMade == gFailAt;
    ++gMade;
    if (refuse) gFailed = true;
    return refuse;
}

void* Allocate(std::size_t size) {
    if (RefuseThisOne()) throw std::bad_alloc();
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    if (RefuseThisOne()) throw std::bad_alloc();
    const std::size_t align = static_cast<std::size_t>(alignment);
    const std::size_t rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
    if (void* block = std::aligned_alloc(align, rounded)) return block;
    throw std::bad_alloc();
}

}  // namespace

void FailAllocation(long index) {
    gArmed = true;
    gFailAt = index;
    gMade = 0;
    gFailed = false;
    gFailRest = false;
}

void FailAllocationsFrom(long index) {
    FailAllocation(index);
    gFailRest = true;
}

long DisarmAllocations() {
    gArmed = false;
    return gMade;
}

bool AllocationFailed() {
    return gFailed;
}

}  // namespace zeb::test

using zeb::test::Allocate;
using zeb::test::AllocateAligned;

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return AllocateAligned(size, alignment);
}

void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    std::free(block);
}
