#include "support/SecretText.hpp"

#include <atomic>
#include <cstring>
#include <ostream>
#include <utility>

namespace corvane {

namespace {

std::atomic<SecretText::WipeObserver> wipeObserver{nullptr};

}  // namespace

SecretText::SecretText(std::string_view text) {
    if (text.empty()) return;
    bytes_ = std::make_unique<char[]>(text.size());
    text.copy(bytes_.get(), text.size());
    size_ = text.size();
}

SecretText::SecretText(const SecretText& other) : SecretText(other.reveal()) {}

SecretText& SecretText::operator=(const SecretText& other) {
    if (this != &other) *this = SecretText(other);
    return *this;
}

SecretText::SecretText(SecretText&& other) noexcept
    : bytes_(std::move(other.bytes_)), size_(std::exchange(other.size_, 0)) {}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
    if (this != &other) {
        clear();
        bytes_ = std::move(other.bytes_);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void SecretText::clear() noexcept {
    if (!bytes_) return;
    // explicit_bzero is not removed as a dead store before the free.
    ::explicit_bzero(bytes_.get(), size_);
    if (const auto observer = wipeObserver.load()) observer(bytes_.get(), size_);
    bytes_.reset();
    size_ = 0;
}

bool operator==(const SecretText& a, const SecretText& b) {
    if (a.size_ != b.size_) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size_; ++i) {
        difference |= static_cast<unsigned char>(a.bytes_[i] ^ b.bytes_[i]);
    }
    return difference == 0;
}

void SecretText::observeWipesForTesting(WipeObserver observer) {
    wipeObserver.store(observer);
}

std::ostream& operator<<(std::ostream& out, const SecretText&) {
    return out << "(oculto)";
}

}  // namespace corvane
