#include "platform/linux/UinputVirtualKeyboard.hpp"

#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "support/Log.hpp"

namespace corvane {

namespace {

void logFailure(const std::string& what) {
    logLine("Teclado: no se puede crear el teclado virtual (" + what + ": " + std::strerror(errno) +
            ")");
}

// Every key code up to 255, which holds every key a layout puts a
// character on.
bool enableKeys(int fd) {
    if (ioctl(fd, UI_SET_EVBIT, EV_KEY) < 0 || ioctl(fd, UI_SET_EVBIT, EV_SYN) < 0) return false;
    for (int code = KEY_ESC; code <= 255; ++code) {
        if (ioctl(fd, UI_SET_KEYBIT, code) < 0) return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<VirtualKeyboard> UinputVirtualKeyboard::create(const std::filesystem::path& device,
                                                               Duration settle) {
    const int fd = ::open(device.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        logFailure(device.string());
        return nullptr;
    }
    uinput_setup setup{};
    setup.id.bustype = BUS_VIRTUAL;
    std::strncpy(setup.name, "Corvane virtual keyboard", UINPUT_MAX_NAME_SIZE - 1);
    if (!enableKeys(fd) || ioctl(fd, UI_DEV_SETUP, &setup) < 0 || ioctl(fd, UI_DEV_CREATE) < 0) {
        logFailure("uinput");
        ::close(fd);
        return nullptr;
    }
    std::this_thread::sleep_for(settle);
    return std::unique_ptr<VirtualKeyboard>(new UinputVirtualKeyboard(fd));
}

UinputVirtualKeyboard::~UinputVirtualKeyboard() {
    ioctl(fd_, UI_DEV_DESTROY);
    ::close(fd_);
}

bool UinputVirtualKeyboard::write(const std::vector<Event>& events) {
    std::vector<input_event> raw(events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        raw[i].type = events[i].type;
        raw[i].code = events[i].code;
        raw[i].value = events[i].value;
    }
    const auto bytes = raw.size() * sizeof(input_event);
    const auto written = ::write(fd_, raw.data(), bytes);
    // The codes spell the password: wipe them before the memory goes.
    explicit_bzero(raw.data(), bytes);
    return written == static_cast<ssize_t>(bytes);
}

}  // namespace corvane
