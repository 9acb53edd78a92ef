// The x87 control word and the control bits of MXCSR, read field by field,
// so that a change a driver leaves says what it does to the caller's
// arithmetic: precision, rounding, which exceptions it unmasked.
#ifndef ZELCHECK_FLOAT_CONTROL_H
#define ZELCHECK_FLOAT_CONTROL_H

#include <stdint.h>

#include <string>

// Returns the fields that differ between two x87 control words, "; "
// between them: "precision 64-bit, now 53-bit", "rounding to nearest, now
// toward zero", "unmasked: invalid operation, zero divide", "masked:
// precision", "infinity control set"; "reserved bits only" when no field
// differs; "" for equal words.
std::string DescribeControlWordChange(uint16_t before, uint16_t after);

// The same for the control bits of MXCSR (rounding, the six masks,
// "flush-to-zero set", "denormals-are-zero cleared"); its exception flags
// (bits 0..5) are left out.
std::string DescribeMxcsrChange(uint32_t before, uint32_t after);

#endif
