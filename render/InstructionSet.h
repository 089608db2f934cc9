// The instruction sets the effect's vector rows are built for, each in translation units of
// its own with its own target flags, and the choice among them: the widest the processor
// offers, read once per frame into the frame's plan. A linked test hook caps the choice, so
// that a machine with the widest set also proves the narrower twins; the effect never sets it.
#pragma once

#include <cstdint>

namespace HXFilter {

enum class InstructionSet : int32_t {
  Plain,    // the scalar rows only
  Baseline, // SSE2, which every x86-64 processor has
  AVX2,
  AVX512, // AVX-512 F, BW, DQ and VL
};

// Whether this processor runs code built for the set (Plain and Baseline always).
bool processorHas(InstructionSet set);

// The widest set the processor has, within the test cap.
InstructionSet chosenInstructionSet();

// For tests of the linked code: the widest set frames may choose (InstructionSet::AVX512 lifts
// the cap, InstructionSet::Plain keeps every frame on the scalar rows). It is the conversion
// library's cap (IR_TestCapInstructionSet), so it narrows the conversions too.
void RenderTestCapInstructionSet(InstructionSet cap);

const char *instructionSetName(InstructionSet set);

} // namespace HXFilter
