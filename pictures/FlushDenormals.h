// The floating-point mode every perturbed count runs in: subnormal doubles flushed to zero.
#ifndef FLUSHDENORMALS_H
#define FLUSHDENORMALS_H

#include <immintrin.h>

// Flush to zero and denormals are zero for the length of a count. Below widths of about 1e-154
// the product of two differences (dz^2, whole in (2 Z + dz) dz where a component of the orbit is
// 0, as everywhere on the axes) underflows, and every result or operand below 2^-1022 costs a
// microcode assist, many times the operation itself (README, "Deep zoom"). Such values lie far
// below a pixel and change no count; the mode is the same on every x86-64 processor and every
// count sets it, so counts stay the same on every machine and thread. The loops it governs are
// separate functions that are never inlined, so that no operation of theirs can be moved across
// the change of mode.
class FlushDenormals {
public:
    FlushDenormals() : saved(_mm_getcsr()) { _mm_setcsr(saved | flushtozero | denormalsarezero); }
    ~FlushDenormals() { _mm_setcsr(saved); }
    FlushDenormals(const FlushDenormals&) = delete;
    FlushDenormals& operator=(const FlushDenormals&) = delete;

private:
    static constexpr unsigned flushtozero = 0x8000;       // MXCSR.FTZ
    static constexpr unsigned denormalsarezero = 0x0040;  // MXCSR.DAZ
    unsigned saved;
};

#endif
