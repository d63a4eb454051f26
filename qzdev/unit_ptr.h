// Owning pointer to a unit. Destroying a unit closes it first, so that its
// threads have ended before any of its parts go.
#pragma once

#include <memory>

namespace qzdev {

class Unit;

struct UnitDeleter {
    void operator()(Unit* unit) const;
};
using UnitPtr = std::unique_ptr<Unit, UnitDeleter>;

}  // namespace qzdev
