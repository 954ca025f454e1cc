/*
 * Sets up a demo's preferences folder and embedded reference service, and through ready reports
 * which of the two failed.
 */
#include "demo/DemoStage.hpp"

#include "support/Log.hpp"

namespace corvane {

// Members initialise in declaration order, so scratch_ exists before folder_ reads its path, and
// service_ before serviceURL_ asks for its URL.
DemoStage::DemoStage(const std::filesystem::path& preferencesFolder)
    : scratch_("corvane-demo"),
      folder_(preferencesFolder.empty() ? scratch_.path() : preferencesFolder),
      serviceURL_(service_.baseURL()) {}

bool DemoStage::ready() const {
    if (folder_.empty()) {
        logLine("Demo: no se pudo crear una carpeta temporal para las preferencias");
        return false;
    }
    if (!serviceURL_) {
        logLine("Demo: no se pudo abrir el servicio de referencia en loopback");
        return false;
    }
    return true;
}

// Dereferences serviceURL_, so call it only after ready has returned true.
void DemoStage::describe(const std::string& what) const {
    logLine("Demo: " + what + "; preferencias en " + folder_.string());
    logLine("Demo: servicio de referencia en " + *serviceURL_);
}

}  // namespace corvane
