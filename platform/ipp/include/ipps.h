// The memory functions of the signal-processing kit that the engine core allocates through.
// Blocks are 64-byte aligned; lengths are signed 32-bit counts, and a length of 0 or less
// gives a null block. Only the five operations the engine calls are offered.
#pragma once

#include <cstdint>

typedef unsigned char Ipp8u;
typedef int IppStatus;

enum : IppStatus {
    ippStsNoErr = 0,
    ippStsNullPtrErr = -8,
    ippStsSizeErr = -6,
};

extern "C" {
Ipp8u* ippsMalloc_8u(int len);
void ippsFree(void* ptr);
IppStatus ippsCopy_8u(const Ipp8u* src, Ipp8u* dst, int len);
IppStatus ippsSet_8u(Ipp8u val, Ipp8u* dst, int len);
IppStatus ippsZero_8u(Ipp8u* dst, int len);
}
