/*
 * Makes a private temporary folder, runs the openssl command line to write a one-day self-signed
 * certificate and key into it, and deletes the folder with the object. The constructor does all
 * the work. Callers check made() first; certificate() and key() only build paths inside the
 * folder.
 */
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace corvane::server::testing {

// A throw-away self-signed certificate for 127.0.0.1 and its key (P-256, so
// it is made in milliseconds), in a folder of its own removed afterwards.
class TestCertificate {
  public:
    TestCertificate() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvane-cert-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place in the string's buffer, so pattern becomes the real
        // folder name; on failure folder_ stays empty and made_ stays false.
        if (!mkdtemp(pattern.data())) return;
        folder_ = pattern;
        const std::string command =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
            "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
            key() + " -out " + certificate() + " >/dev/null 2>&1";
        made_ = std::system(command.c_str()) == 0;
    }
    ~TestCertificate() {
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    // Copies are deleted so that only one object removes the folder.
    TestCertificate(const TestCertificate&) = delete;
    TestCertificate& operator=(const TestCertificate&) = delete;

    [[nodiscard]] bool made() const { return made_; }
    [[nodiscard]] std::string certificate() const { return (folder_ / "cert.pem").string(); }
    [[nodiscard]] std::string key() const { return (folder_ / "key.pem").string(); }

  private:
    std::filesystem::path folder_;
    bool made_ = false;
};

}  // namespace corvane::server::testing
