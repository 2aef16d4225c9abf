// Whether the processor runs the code the engine also builds for the
// x86-64-v3 level (reader_entry_points.inc). Asked on the first read, not at
// load time, so that a program that reads no number does not ask; the
// compiler's own dispatch would ask as the program is loaded.
#pragma once

#if DENTAKU_ISA_CLONES
#include <cpuid.h>

namespace dentaku::detail {

// The instructions of the x86-64-v2 and -v3 levels, and the system saving
// the AVX registers (XCR0's SSE and AVX state bits).
inline bool ProcessorIsX86_64V3() {
    unsigned eax, ebx, ecx, edx;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
    constexpr unsigned kLeaf1 = bit_SSE3 | bit_SSSE3 | bit_FMA | bit_CMPXCHG16B | bit_SSE4_1 | bit_SSE4_2 |
                                bit_MOVBE | bit_POPCNT | bit_XSAVE | bit_OSXSAVE | bit_AVX | bit_F16C;
    if ((ecx & kLeaf1) != kLeaf1) return false;
    unsigned xcr0, xcr0High;
    __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
    if ((xcr0 & 0x6) != 0x6) return false;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
    constexpr unsigned kLeaf7 = bit_BMI | bit_AVX2 | bit_BMI2;
    if ((ebx & kLeaf7) != kLeaf7) return false;
    if (__get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) == 0) return false;
    constexpr unsigned kExtended = bit_LAHF_LM | bit_ABM;  // ABM: LZCNT
    return (ecx & kExtended) == kExtended;
}

inline bool RunsNewerProcessorCode() {
    static const bool newer = ProcessorIsX86_64V3();
    return newer;
}

} // namespace dentaku::detail
#endif
