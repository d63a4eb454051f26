// The library's one process-wide state.
#pragma once

#include "registry.h"

namespace qzdev {

struct LibraryState {
    Registry registry;
    void* instanceHandle = nullptr;
};

LibraryState& Library();

}  // namespace qzdev
