// Whether two doubles are the same to the bit, as the tests that hold a value exactly compare them.
#ifndef SAMEBITS_H
#define SAMEBITS_H

#include <cstring>

// Unlike ==, this tells -0 from +0 and sees a NaN equal to the same NaN.
inline bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

#endif
