#pragma once
// How many threads ish works with: as many as the processors it may run on,
// or what ISH_THREADS asks for (to measure with fewer), never more.

#include <optional>
#include <string_view>

namespace ish {

// From the processors allowed (`allowed`, at least 1) and the value of
// ISH_THREADS when it is set: a number from 1 up takes its place, capped at
// `allowed`; anything else is ignored.
unsigned thread_count_for(unsigned allowed, std::optional<std::string_view> setting);

// The count for this process.
unsigned thread_count();

}  // namespace ish
