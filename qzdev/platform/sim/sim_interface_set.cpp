/*
 * Answers requests by index from the members fixed at construction, after using up any enumeration
 * failure pending in the bus state.
 */
#include "platform/sim/sim_interface_set.h"

namespace qzdev::platform::sim {

SimInterfaceSet::SimInterfaceSet(std::shared_ptr<SimBus::State> state, std::vector<Member> members)
    : state_(std::move(state)), members_(std::move(members)) {}

MemberStatus SimInterfaceSet::member(size_t index, std::string& path) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->enumerationFailures > 0) {
            // A pending count of 2 fails the next two requests, whatever their index.
            --state_->enumerationFailures;
            return MemberStatus::Error;
        }
    }
    if (index >= members_.size()) return MemberStatus::NoMoreItems;
    if (members_[index].detailFails) return MemberStatus::DetailFailed;
    path = members_[index].path;
    return MemberStatus::Ok;
}

}  // namespace qzdev::platform::sim
