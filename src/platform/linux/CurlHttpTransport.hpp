#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/HttpTransport.hpp"
#include "support/RunLoop.hpp"

namespace corvane {

// HTTP over libcurl. One worker thread drives every transfer through a multi
// handle, so a slow reply never holds up the next request; each outcome is
// posted to the main run loop. Certificates and host names are verified;
// only http and https are spoken and redirects are not followed. The one
// header sent besides what HTTP itself needs is the request's Content-Type
// (curl's default Accept and Expect headers are removed).
//
// Destroying the transport abandons transfers in flight: their completions
// are never called.
class CurlHttpTransport final : public HttpTransport {
public:
    struct Options {
        // Extra trust anchor (a PEM file) on top of the system's; tests use
        // it for a service with a self-signed certificate.
        std::string caFile;
    };

    explicit CurlHttpTransport(RunLoop& loop) : CurlHttpTransport(loop, Options{}) {}
    CurlHttpTransport(RunLoop& loop, Options options);
    ~CurlHttpTransport() override;
    CurlHttpTransport(const CurlHttpTransport&) = delete;
    CurlHttpTransport& operator=(const CurlHttpTransport&) = delete;

    void send(HttpRequest request, Completion completion) override;

private:
    struct Transfer;
    void run();
    void start(std::unique_ptr<Transfer> transfer);
    void finish(void* easy, int code);

    RunLoop& loop_;
    Options options_;
    void* multi_ = nullptr;  // CURLM, owned by the worker once it runs

    std::mutex mutex_;
    std::vector<std::unique_ptr<Transfer>> incoming_;
    bool stopping_ = false;

    std::map<void*, std::unique_ptr<Transfer>> active_;  // worker thread only
    std::thread worker_;
};

}  // namespace corvane
