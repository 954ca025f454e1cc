#pragma once

#include <memory>

#include "lock/LockCountdownView.hpp"

namespace corvane {

class Localization;
class LockCountdownPanel;

// The countdown before an automatic lock as a floating panel at the top
// centre of the main screen, its top edge 60 pixels below the screen's.
// The panel is made on the first show and reused afterwards.
class QtLockCountdownView final : public LockCountdownView {
  public:
    static constexpr int topOffset = 60;

    explicit QtLockCountdownView(const Localization& localization);
    ~QtLockCountdownView() override;

    void show(int secondsShown) override;
    void hide() override;

    // None until the first show.
    LockCountdownPanel* panel() const { return panel_.get(); }

  private:
    void place();

    const Localization& localization_;
    std::unique_ptr<LockCountdownPanel> panel_;
};

}  // namespace corvane
