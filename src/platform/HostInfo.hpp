#pragma once

#include <optional>
#include <string>

namespace corvane {

// Facts about this machine and this program that the service is told.
class HostInfo {
public:
    virtual ~HostInfo() = default;
    // The name people know the machine by (a "pretty" host name where the
    // system has one); none when the system gives nothing usable.
    virtual std::optional<std::string> localizedHostName() const = 0;
    // The application's short version, such as "0.1.0"; none when unknown.
    virtual std::optional<std::string> applicationVersion() const = 0;
    // The short name of the user running this program: the account of the
    // items kept in the secret store.
    virtual std::string loginName() const = 0;
};

}  // namespace corvane
