#pragma once
// Routines that pass over whole files (hex, JSON string runs) have a form for the processor's
// AVX2 instructions beside the plain one; both give the same results. The wide form is taken
// where the processor has it, unless switched off (tests check the other form this way).
namespace zarnwick::lib {

bool use_avx2();
// No effect on a processor without AVX2.
void set_use_avx2(bool on);

}  // namespace zarnwick::lib
