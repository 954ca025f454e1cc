#include <functional>
#include <string>
#include <vector>

#include "platform/ScreenSessionContract.hpp"
#include "platform/SimContractTime.hpp"
#include "platform/sim/SimScreenSession.hpp"

namespace corvane {
namespace {

// The simulated lock screen on virtual time. It has one source, so the
// second source's report is the same change heard again.
class SimWorld : public testing::SimContractTime {
  public:
    ScreenSession& session() { return session_; }
    void startLocked() { session_.locked = true; }
    void userLocks() { session_.userLocks(); }
    void userUnlocks() { session_.userUnlocks(); }
    void otherSourceSignals(bool locked) { locked ? userLocks() : userUnlocks(); }
    int lockRequestsSeen() const { return session_.lockRequests; }
    int unlockRequestsSeen() const { return session_.unlockRequests; }
    std::vector<std::string> refuseLocks() {
        session_.nextLockError = "rechazado por la prueba";
        return {"rechazado por la prueba"};
    }

  private:
    SimScreenSession session_{loop_};
};

}  // namespace

namespace testing {
INSTANTIATE_TYPED_TEST_SUITE_P(Sim, ScreenSessionContract, SimWorld);
}  // namespace testing
}  // namespace corvane
