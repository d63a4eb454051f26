// A snapshot of the simulated devices present when it was taken. Member
// requests may be made to fail (SimBus::failEnumeration) to exercise the
// retry of a passing enumeration failure.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/hid_bus.h"
#include "platform/sim/sim_state.h"

namespace qzdev::platform::sim {

class SimInterfaceSet final : public InterfaceSet {
public:
    struct Member {
        std::string path;
        bool detailFails = false;
    };

    SimInterfaceSet(std::shared_ptr<SimBus::State> state, std::vector<Member> members);
    MemberStatus member(size_t index, std::string& path) override;

private:
    std::shared_ptr<SimBus::State> state_;
    std::vector<Member> members_;
};

}  // namespace qzdev::platform::sim
