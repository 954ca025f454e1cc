#pragma once

#include <string>
#include <vector>

#include "platform/RunningApplications.hpp"
#include "support/RunLoop.hpp"
#include "support/WeakGuard.hpp"

namespace corvane {

// A scripted list of running applications, answered on a later turn.
class SimRunningApplications final : public RunningApplications {
  public:
    explicit SimRunningApplications(RunLoop& loop) : loop_(loop) {}

    std::vector<std::string> running;
    // How often the list was asked for (the lock decision asks only when
    // it has to).
    int listRequests = 0;

    void list(Answer answer) override {
        ++listRequests;
        loop_.post(guard_([this, answer = std::move(answer)] { answer(running); }));
    }

  private:
    RunLoop& loop_;
    WeakGuard guard_;
};

}  // namespace corvane
