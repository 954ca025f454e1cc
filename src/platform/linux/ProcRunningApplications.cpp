#include "platform/linux/ProcRunningApplications.hpp"

namespace corvane {

ProcRunningApplications::ProcRunningApplications(
    RunLoop& loop, std::filesystem::path procRoot,
    std::vector<std::filesystem::path> applicationFolders)
    : loop_(loop), scan_(std::move(procRoot), std::move(applicationFolders)) {}

void ProcRunningApplications::list(Answer answer) {
    worker_.submit([this, answer = guard_(std::move(answer))]() mutable {
        loop_.post(
            [answer = std::move(answer), ids = scan_.run()]() mutable { answer(std::move(ids)); });
    });
}

}  // namespace corvane
