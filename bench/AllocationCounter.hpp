#pragma once

#include <atomic>
#include <cstddef>

namespace corvane::bench {

// Counts every global operator new in the benchmark program (the
// replacement lives in AllocationCounter.cpp).
std::size_t allocationCount();

}  // namespace corvane::bench
