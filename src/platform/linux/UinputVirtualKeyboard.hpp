#pragma once

#include <filesystem>
#include <memory>

#include "platform/linux/VirtualKeyboard.hpp"
#include "support/Time.hpp"

namespace corvane {

// A virtual keyboard made through /dev/uinput. Creating it blocks for
// `settle`: the compositor only hears of a new device once udev and its
// input library have seen it, and events written before that are lost.
// Meant for a worker thread.
class UinputVirtualKeyboard final : public VirtualKeyboard {
  public:
    // None (with the reason in the log) when the device cannot be made.
    static std::unique_ptr<VirtualKeyboard> create(const std::filesystem::path& device,
                                                   Duration settle);
    ~UinputVirtualKeyboard() override;
    UinputVirtualKeyboard(const UinputVirtualKeyboard&) = delete;
    UinputVirtualKeyboard& operator=(const UinputVirtualKeyboard&) = delete;

    bool write(const std::vector<Event>& events) override;

  private:
    explicit UinputVirtualKeyboard(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace corvane
