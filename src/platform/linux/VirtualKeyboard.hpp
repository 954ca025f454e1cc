#pragma once

#include <cstdint>
#include <vector>

namespace corvane {

// A keyboard made up by this process that the kernel (and so the
// compositor) sees as one more input device.
class VirtualKeyboard {
  public:
    // One input event as the kernel takes it (EV_KEY / EV_SYN).
    struct Event {
        std::uint16_t type = 0;
        std::uint16_t code = 0;
        std::int32_t value = 0;

        friend bool operator==(const Event&, const Event&) = default;
    };

    virtual ~VirtualKeyboard() = default;
    // Delivers the events in order; false when the device refused them.
    virtual bool write(const std::vector<Event>& events) = 0;
};

}  // namespace corvane
