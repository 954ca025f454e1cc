// One look at this machine's /proc as the lock decision makes it: the user's
// processes named by their applications (the desktop entries already read),
// and whether another process holds a camera. The figures depend on how many
// processes run; they run on a worker thread, never on the main loop.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/linux/DesktopEntryIndex.hpp"
#include "platform/linux/ProcApplicationScan.hpp"
#include "platform/linux/ProcCameraActivity.hpp"

namespace {

using namespace corvane;

void BM_RunningApplications(benchmark::State& state) {
    ProcApplicationScan scan("/proc", DesktopEntryIndex::standardFolders(
                                          std::getenv("XDG_DATA_HOME"),
                                          std::getenv("XDG_DATA_DIRS"), std::getenv("HOME")));
    std::size_t ids = scan.run().size();  // reads the desktop entries once
    for (auto _ : state) {
        auto found = scan.run();
        ids = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["applications"] = static_cast<double>(ids);
}
BENCHMARK(BM_RunningApplications)->Unit(benchmark::kMicrosecond);

void BM_CameraInUse(benchmark::State& state) {
    const ProcTree proc("/proc");
    for (auto _ : state)
        benchmark::DoNotOptimize(ProcCameraActivity::otherProcessHoldsCamera(proc));
}
BENCHMARK(BM_CameraInUse)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
