#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvane {

// Other running copies of this program, so that only one of them scans for
// the phone at a time.
class RunningInstances {
public:
    virtual ~RunningInstances() = default;
    // An identity shared by every copy of this program in the same mode (a
    // demo and a real instance never match each other); none when this
    // process cannot tell what it is, in which case the rule is skipped.
    virtual std::optional<std::string> identity() const = 0;
    virtual int ownPid() const = 0;
    // Process ids of the other copies of this user, in ascending order.
    virtual std::vector<int> otherInstances() const = 0;
    // Ends the process at once. False when it could not be signalled (gone
    // already, or no longer the same program).
    virtual bool forceTerminate(int pid) = 0;
};

}  // namespace corvane
