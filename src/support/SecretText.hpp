#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string_view>

namespace corvane {

// A password held in memory: its bytes are wiped when it is cleared,
// replaced or destroyed, and it never writes itself out (streaming it gives
// a fixed mask). The text is reached only through `reveal()`, so every use
// of the secret itself is visible at the call site.
//
// Held in one heap block of exactly its size: a move hands the block over
// and no reallocation leaves a stray copy behind. The empty text is a valid
// password, distinct from "no password" (an empty optional).
class SecretText {
  public:
    SecretText() = default;
    explicit SecretText(std::string_view text);
    SecretText(const SecretText& other);
    SecretText& operator=(const SecretText& other);
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(SecretText&& other) noexcept;
    ~SecretText() { clear(); }

    // Wipes the bytes and leaves the empty text.
    void clear() noexcept;

    std::string_view reveal() const { return {bytes_.get(), size_}; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Compares the whole length whatever the contents, so the time taken
    // tells nothing about where two passwords first differ.
    friend bool operator==(const SecretText& a, const SecretText& b);

    // Tests only: called with each block right after it was wiped and
    // before it is freed, so a test can look at the bytes while they are
    // still valid memory. Null to stop.
    using WipeObserver = void (*)(const char* bytes, std::size_t size);
    static void observeWipesForTesting(WipeObserver observer);

  private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
};

// Writes a fixed mask, never the text or its length.
std::ostream& operator<<(std::ostream& out, const SecretText& secret);

}  // namespace corvane
