#pragma once
// How one attempt to start a file ended: the host reports it, the program
// search decides from it whether to go on.

namespace platform {

enum class StartOutcome {
  started,    // the program ran
  not_found,  // no such file or directory: the search goes on
  failed,     // any other failure: the search ends
};

}  // namespace platform
