// The type in which the engine computes: the 80-bit extended format, on the
// x87 or in integer arithmetic (DENTAKU_SOFT_EXTENDED). The engine's code is
// written once against it, so the two cannot give different results.
#pragma once

#if DENTAKU_SOFT_EXTENDED
#include "soft_extended.h"
namespace dentaku::detail {
using Extended = SoftExtended;
}
#else
#include "x87_extended.h"
namespace dentaku::detail {
using Extended = X87Extended;
}
#endif
