#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "demo/EmbeddedReferenceService.hpp"
#include "platform/linux/ScratchFolder.hpp"

namespace corvane {

// What every demo stands on: a preferences folder of its own (a fresh
// temporary one, removed at the end, unless one is named) and the reference
// service on a loopback port of its own.
class DemoStage {
  public:
    explicit DemoStage(const std::filesystem::path& preferencesFolder);
    DemoStage(const DemoStage&) = delete;
    DemoStage& operator=(const DemoStage&) = delete;

    // Whether both are there; when not, one log line has said which is
    // missing.
    bool ready() const;
    const std::filesystem::path& preferencesFolder() const { return folder_; }
    // The service's base URL; only when ready.
    const std::string& serviceURL() const { return *serviceURL_; }
    server::InProcessService& phoneSide() { return service_.phoneSide(); }
    // Says in the log what runs ("Corvane en hardware simulado") and where
    // the two are.
    void describe(const std::string& what) const;

  private:
    ScratchFolder scratch_;
    std::filesystem::path folder_;
    EmbeddedReferenceService service_;
    std::optional<std::string> serviceURL_;
};

}  // namespace corvane
