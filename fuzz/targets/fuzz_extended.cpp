// The software extended type against the x87, bit for bit.
//
// Input: a byte choosing the operation, then up to four 64-bit words (missing
// bytes are zero). The words are turned into operands the way the engine's
// differential test makes them (tests/engine/extended_operands.h): each
// operation's ties and near-ties, cancellation, overflow, underflow to the
// extended and to the double subnormals, and plain random values over the
// whole range. One operation runs on SoftExtended and on X87Extended; any
// difference in the result's bits is a crash.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "checks.h"
#include "extended_compare.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dentaku::testing;
    if (size == 0) return 0;
    const auto operation = static_cast<Operation>(data[0] % static_cast<unsigned>(Operation::Count));
    std::uint64_t words[4] = {};
    std::memcpy(words, data + 1, size - 1 < sizeof words ? size - 1 : sizeof words);
    const OperandPair pair = MakeOperands(operation, words[0], words[1], words[2], words[3]);
    const std::string difference = DescribeDifference(operation, pair.a, pair.b);
    dentaku::fuzz::Check(difference.empty(), "software and x87 differ", difference);
    return 0;
}
