#pragma once

namespace corvane {

// The owner both demos make an account for, and her phone's service UUID.
// The password is made up for the demo; its test fails if it is printed.
struct DemoOwner {
    static constexpr const char* name = "Ana";
    static constexpr const char* email = "ana@demo.corvane.invalid";
    static constexpr const char* password = "paseo&vuelta=+1";
    static constexpr const char* phoneServiceUUID = "6E400001-B5A3-F393-E0A9-E50E24DCCA9E";
};

}  // namespace corvane
