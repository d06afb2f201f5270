#pragma once
// The forms of the non-kana line decoder, each with the contract of
// decode_nonkana: the walk (step by step, every processor) and the wide
// form (every step start found at once, with AVX2 and BMI2, only where the
// processor has them). decode_nonkana picks the fastest the processor runs.

#include <string_view>

#include "ishformat/codec/nonkana.h"

namespace ish {

bool decode_nonkana_walk(std::string_view line, NonKanaRecord& record);

// True where decode_nonkana_wide may be called.
bool nonkana_wide_available();
// Only where nonkana_wide_available(); elsewhere it decodes as the walk.
bool decode_nonkana_wide(std::string_view line, NonKanaRecord& record);

}  // namespace ish
