#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace corvane {

// Keeps a Signal connection alive; disconnects when destroyed.
class Connection {
  public:
    Connection() = default;
    explicit Connection(std::shared_ptr<bool> alive) : alive_(std::move(alive)) {}
    Connection(Connection&&) noexcept = default;
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            disconnect();
            alive_ = std::move(other.alive_);
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { disconnect(); }

    void disconnect() {
        if (alive_) *alive_ = false;
        alive_.reset();
    }

  private:
    std::shared_ptr<bool> alive_;
};

// A minimal observer list for observable objects (settings, view models).
// Single-threaded. Slots connected while emitting are not called for that
// emission; slots disconnected while emitting are not called any more.
template <typename... Args>
class Signal {
  public:
    using Slot = std::function<void(Args...)>;

    [[nodiscard]] Connection connect(Slot slot) {
        auto alive = std::make_shared<bool>(true);
        slots_.push_back({alive, std::move(slot)});
        return Connection(std::move(alive));
    }

    void emit(Args... args) {
        const std::size_t count = slots_.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (*slots_[i].alive) {
                auto slot = slots_[i].slot;  // the vector may grow inside the call
                slot(args...);
            }
        }
        std::erase_if(slots_, [](const Entry& e) { return !*e.alive; });
    }

    std::size_t connectionCount() const {
        std::size_t n = 0;
        for (const auto& e : slots_) n += *e.alive ? 1 : 0;
        return n;
    }

  private:
    struct Entry {
        std::shared_ptr<bool> alive;
        Slot slot;
    };
    std::vector<Entry> slots_;
};

}  // namespace corvane
