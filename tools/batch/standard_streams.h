#pragma once

namespace dentaku::batch {

// Makes standard input and output carry the protocol's bytes unchanged and
// lets a lost output show as a write error, before the first read or write.
void PrepareStandardStreams();

} // namespace dentaku::batch
