#include "platform/linux/CurlHttpTransport.hpp"

#include <curl/curl.h>
#include <pthread.h>

#include <chrono>

#include "support/Log.hpp"

namespace corvane {

namespace {

std::once_flag curlInitialised;

// The longest the worker sleeps with nothing to do. curl shortens the wait
// to its own next deadline while a transfer runs, and send() and the
// destructor wake it, so an idle worker needs no wakeups of its own: a
// shorter wait here only costs the process a wakeup each time it ends.
constexpr int kIdleWaitMs = 60 * 60 * 1000;

HttpError::Kind kindOf(CURLcode code, bool tooLarge) {
    switch (code) {
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return HttpError::Kind::cannotConnect;
        case CURLE_OPERATION_TIMEDOUT:
            return HttpError::Kind::timedOut;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return HttpError::Kind::secureConnection;
        case CURLE_WRITE_ERROR:
            return tooLarge ? HttpError::Kind::replyTooLarge : HttpError::Kind::other;
        default:
            return HttpError::Kind::other;
    }
}

}  // namespace

struct CurlHttpTransport::Transfer {
    HttpRequest request;
    Completion completion;
    std::string body;
    bool tooLarge = false;
    curl_slist* headers = nullptr;
    char error[CURL_ERROR_SIZE] = {};

    ~Transfer() { curl_slist_free_all(headers); }

    static size_t write(char* data, size_t size, size_t count, void* self) {
        auto* transfer = static_cast<Transfer*>(self);
        const size_t bytes = size * count;
        if (transfer->body.size() + bytes > HttpTransport::maxReplyBytes) {
            transfer->tooLarge = true;
            return 0;  // makes curl end the transfer with CURLE_WRITE_ERROR
        }
        transfer->body.append(data, bytes);
        return bytes;
    }
};

CurlHttpTransport::CurlHttpTransport(RunLoop& loop, Options options)
    : loop_(loop), options_(std::move(options)) {
    std::call_once(curlInitialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
    worker_ = std::thread([this] { run(); });
}

CurlHttpTransport::~CurlHttpTransport() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
    if (worker_.joinable()) worker_.join();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void CurlHttpTransport::send(HttpRequest request, Completion completion) {
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::move(request);
    transfer->completion = std::move(completion);
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        incoming_.push_back(std::move(transfer));
    }
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void CurlHttpTransport::start(std::unique_ptr<Transfer> transfer) {
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
        loop_.post([completion = std::move(transfer->completion)] {
            completion(HttpError{HttpError::Kind::other, "curl_easy_init failed"});
        });
        return;
    }
    const HttpRequest& r = transfer->request;
    curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // A proxy from the environment must never see loopback traffic.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    if (!options_.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, options_.caFile.c_str());
    const auto timeoutMs = std::chrono::duration_cast<std::chrono::milliseconds>(r.timeout).count();
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
    if (r.method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    transfer->headers = curl_slist_append(transfer->headers, "Accept:");
    transfer->headers = curl_slist_append(transfer->headers, "Expect:");
    if (r.contentType) {
        const std::string header = "Content-Type: " + *r.contentType;
        transfer->headers = curl_slist_append(transfer->headers, header.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error);
    curl_multi_add_handle(static_cast<CURLM*>(multi_), easy);
    active_.emplace(easy, std::move(transfer));
}

void CurlHttpTransport::finish(void* easy, int code) {
    auto it = active_.find(easy);
    if (it == active_.end()) return;
    std::unique_ptr<Transfer> transfer = std::move(it->second);
    active_.erase(it);
    HttpResult result;
    const auto curlCode = static_cast<CURLcode>(code);
    if (curlCode == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(static_cast<CURL*>(easy), CURLINFO_RESPONSE_CODE, &status);
        result = HttpResponse{static_cast<int>(status), std::move(transfer->body)};
    } else {
        std::string detail = transfer->error[0] != '\0' ? transfer->error : curl_easy_strerror(curlCode);
        result = HttpError{kindOf(curlCode, transfer->tooLarge), std::move(detail)};
    }
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(easy));
    curl_easy_cleanup(static_cast<CURL*>(easy));
    loop_.post([completion = std::move(transfer->completion), result = std::move(result)] {
        completion(result);
    });
}

void CurlHttpTransport::run() {
    pthread_setname_np(pthread_self(), "corvane-http");
    auto* multi = static_cast<CURLM*>(multi_);
    for (;;) {
        std::vector<std::unique_ptr<Transfer>> arrived;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            arrived.swap(incoming_);
        }
        for (auto& transfer : arrived) start(std::move(transfer));
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE) finish(message->easy_handle, message->data.result);
        }
        curl_multi_poll(multi, nullptr, 0, kIdleWaitMs, nullptr);
    }
    for (auto& [easy, transfer] : active_) {
        curl_multi_remove_handle(multi, static_cast<CURL*>(easy));
        curl_easy_cleanup(static_cast<CURL*>(easy));
    }
    active_.clear();
}

}  // namespace corvane
