// Fitting a looked-up text into a parameter's 32-byte name field.
#pragma once

#include <string>

namespace HXFilter {

// The host's text as the effect keeps it: a missing text is empty, and a text longer than
// limit bytes is cut to fit. The cut never splits a UTF-8 sequence, since hosts may return
// translated names.
std::string fitText(const char *text, std::size_t limit);

} // namespace HXFilter
