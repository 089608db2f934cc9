// Acquiring and releasing host suites with the effect's uniform error report.
#pragma once

#include <cstdint>

#include "interface/HostInterface.h"

namespace HXFilter {

// Acquires a suite into *slot (which the caller has set to null). 0 when a table came back;
// otherwise sets the error flag, writes message (or the default text) and returns 516.
int32_t AcquireSuiteChecked(HostInput *input, HostOutput *output, const char *suiteName,
                            int32_t version, const char *message, const void **slot);

// Releases a suite. 0 when the host offers suite services (the host's result is ignored);
// otherwise sets the error flag, writes message (or the default text) and returns 516.
int32_t ReleaseSuiteChecked(HostInput *input, HostOutput *output, const char *suiteName,
                            int32_t version, const char *message);

} // namespace HXFilter
