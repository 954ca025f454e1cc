// What one client can make the service's HTTP front end do: the real
// corvane-service on loopback, sent requests byte by byte. Heads and bodies
// past their limits, framing tricks and encoded bodies get a clear error and
// change nothing; slow and idle clients are cut off on time; one address
// cannot take every connection.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "RawConnection.hpp"
#include "ServiceProcess.hpp"
#include "TestCertificate.hpp"

namespace corvane::server::testing {
namespace {

using nlohmann::json;
using Millis = std::chrono::milliseconds;

constexpr const char* kUpdate = "/api/v1/devices/update_config.php";

// Builds a whole request whose Content-Length is taken from body.size(); each entry in `headers`
// must already end in \r\n, because it is joined straight onto the Host line and the
// Content-Length line.
std::string post(const std::string& path, const std::string& headers, const std::string& body) {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Frames each chunk as its size in lowercase hex, CRLF, the data, CRLF, then ends with the
// zero-size chunk; a 40000-byte chunk gets the size line "9c40". An empty string in `chunks` would
// write "0" early and end the body there.
std::string chunked(const std::string& path, const std::vector<std::string>& chunks) {
    std::string request = "POST " + path +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                          "Transfer-Encoding: chunked\r\n\r\n";
    for (const auto& chunk : chunks) {
        char size[32];
        // A size_t in hex takes at most 16 digits, so 32 bytes holds it with the CRLF and the
        // terminator.
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        request += size + chunk + "\r\n";
    }
    return request + "0\r\n\r\n";
}

// A poll of an unknown desktop whose head has `fields` header fields (at
// least two) and `headBytes` bytes in all.
std::string paddedPoll(std::size_t headBytes, std::size_t fields) {
    // The request line and Host line take 80 bytes; id 999 names no desktop, so a poll that gets
    // through answers 404 unknown_mac_device.
    std::string head =
        "GET /api/v1/devices/get_config.php?mac_device_id=999 HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    // Host is field 1 and X-Fill comes last, so numbered fields run from 2 up to fields-1.
    for (std::size_t i = 2; i < fields; ++i) head += "X-F" + std::to_string(i) + ": v\r\n";
    const std::string filler = "X-Fill: ";
    // The padding makes the head exactly `headBytes` long: the 4 is the two closing CRLFs. For
    // paddedPoll(200, 1) the padding is 200-80-8-4 = 108 bytes. `headBytes` must be larger than
    // the fixed lines plus 12, or the unsigned subtraction wraps.
    head += filler + std::string(headBytes - head.size() - filler.size() - 4, 'p') + "\r\n\r\n";
    return head;
}

// Parses without exceptions, so a non-JSON or empty body gives "" instead of throwing, as does an
// object with no "error" member.
std::string errorCode(const RawReply& reply) {
    const auto parsed = json::parse(reply.body, nullptr, false);
    return parsed.is_object() ? parsed.value("error", "") : "";
}

class FrontEnd : public ::testing::Test {
  protected:
    // Port 0 lets the system pick a free port, which start() reads back from the address the
    // service reports. Extra arguments go after the defaults.
    void start(std::vector<std::string> extra = {}) {
        std::vector<std::string> arguments = {"--db", ":memory:", "--listen", "127.0.0.1:0"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        service_ = std::make_unique<ServiceProcess>(arguments);
        const auto address = service_->start();
        ASSERT_TRUE(address) << service_->errorOutput();
        port_ = ServiceProcess::portOf(*address);
    }

    // Opens a new connection for each call, from `source`; nullopt means the connection or the
    // send failed, not that the reply was an error.
    std::optional<RawReply> exchange(const std::string& request,
                                     const std::string& source = "127.0.0.1") {
        RawConnection connection(port_, source);
        if (!connection.connected() || !connection.send(request)) return std::nullopt;
        return connection.readReply();
    }

    std::unique_ptr<ServiceProcess> service_;
    int port_ = 0;
};

struct Case {
    const char* name;
    std::string request;
    int status;
    const char* error;  // the reply's "error" member
};

// Makes gtest print only the case name, not requests that run to megabytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Each Case is run against a fresh service started by the test itself.
class Limits : public FrontEnd, public ::testing::WithParamInterface<Case> {};

TEST_P(Limits, AnswersAndKeepsServing) {
    start();
    const auto& c = GetParam();
    RawConnection connection(port_);
    ASSERT_TRUE(connection.connected());
    connection.send(c.request);  // may stop early once the service has answered
    const auto reply = connection.readReply();
    ASSERT_TRUE(reply) << "no reply";
    EXPECT_EQ(reply->status, c.status) << reply->head;
    EXPECT_EQ(errorCode(*reply), c.error) << reply->body;
    // The service is still there for the next client.
    const auto next = exchange(paddedPoll(200, 1));
    // A second client still gets the ordinary 404 for the unknown desktop, which shows the bad
    // request left the service serving.
    ASSERT_TRUE(next);
    EXPECT_EQ(next->status, 404);
}

const std::string kJsonType = "Content-Type: application/json\r\n";
const std::string kFormType = "Content-Type: application/x-www-form-urlencoded\r\n";
// The body is never valid multipart; only its size is checked against the upload limit of this
// alert path.
const std::string kMultipartType = "Content-Type: multipart/form-data; boundary=b\r\n";
// "name=Gz&email=gz%40example.com&password=longenough", gzip-compressed.
const std::string kGzippedRegistration(
    "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xcb\x4b\xcc\x4d\xb5\x75\xaf\x52\x4b\xcd\x4d\xcc\xcc"
    "\xb1\x4d"
    "\xaf\x52\x35\x31\x48\xad\x48\xcc\x2d\xc8\x49\xd5\x4b\xce\xcf\x55\x2b\x48\x2c\x2e\x2e\xcf\x2f"
    "\x4a\xb1"
    "\xcd\xc9\xcf\x4b\x4f\xcd\xcb\x2f\x4d\xcf\x00\x00\x4d\x24\xcc\xe3\x32\x00\x00\x00",
    70);

// Heads are limited to 16 KiB and 100 fields, bodies to 64 KiB (six MiB on the alert upload). Two
// 40000-byte chunks are each under the body limit but 80000 in all, so the total is what is
// checked. A Content-Length that is repeated or written as a list, or that comes with chunked
// framing, is refused rather than picked from. The gzip body is passed on raw, so the form parser
// finds no fields.
INSTANTIATE_TEST_SUITE_P(
    Requests, Limits,
    ::testing::Values(
        Case{"HeadJustUnderSixteenKiBIsRead", paddedPoll(16 * 1024 - 64, 1), 404,
             "unknown_mac_device"},
        Case{"HeadOverSixteenKiB", paddedPoll(16 * 1024 + 512, 1), 431, "headers_too_large"},
        Case{"HeadOfAMegabyte", paddedPoll(1024 * 1024, 1), 431, "headers_too_large"},
        Case{"HundredFieldsAreRead", paddedPoll(4096, 100), 404, "unknown_mac_device"},
        Case{"HundredAndOneFields", paddedPoll(4096, 101), 431, "headers_too_large"},
        Case{"LengthOverTheBodyLimit", post(kUpdate, kJsonType, std::string(64 * 1024 + 1, ' ')),
             413, "body_too_large"},
        Case{"ChunkedOverTheBodyLimit",
             chunked(kUpdate, {std::string(40000, ' '), std::string(40000, ' ')}), 413,
             "body_too_large"},
        Case{"ChunkedWithinTheLimitReachesTheRouter", chunked(kUpdate, {"{not", " json"}), 400,
             "invalid_json"},
        Case{"UploadOverTheUploadLimit",
             post("/api/v1/alerts/report_alert.php", kMultipartType,
                  std::string(6 * 1024 * 1024 + 1, 'x')),
             413, "body_too_large"},
        Case{"TwoDifferentLengths",
             "POST " + std::string(kUpdate) +
                 " HTTP/1.1\r\nHost: h\r\nContent-Length: 2\r\nContent-Length: "
                 "12\r\n\r\n{}{\"a\":1234}",
             400, "bad_request"},
        Case{"TheSameLengthTwice",
             "POST " + std::string(kUpdate) +
                 " HTTP/1.1\r\nHost: h\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\n{}",
             400, "bad_request"},
        Case{"LengthAsAList",
             "POST " + std::string(kUpdate) +
                 " HTTP/1.1\r\nHost: h\r\nContent-Length: 2, 2\r\n\r\n{}",
             400, "bad_request"},
        Case{"LengthAndChunked",
             "POST " + std::string(kUpdate) +
                 " HTTP/1.1\r\nHost: h\r\nContent-Length: 2\r\nTransfer-Encoding: "
                 "chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
             400, "bad_request"},
        Case{"GzipBodyIsNotInflated",
             post("/api/v1/register.php", kFormType + "Content-Encoding: gzip\r\n",
                  kGzippedRegistration),
             400, "missing_field"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a length or chunked framing a request has no body: what follows is
// read as the next request, never gathered up as a body.
TEST_F(FrontEnd, BytesAfterAHeadWithoutLengthAreTheNextRequest) {
    start();
    RawConnection connection(port_);
    // No Content-Length, so the POST has an empty body and the update endpoint answers
    // invalid_json. The 256 KiB of 'x' that follow have no line end, so they are read as a second
    // head that overruns 16 KiB.
    connection.send("POST " + std::string(kUpdate) + " HTTP/1.1\r\nHost: h\r\n" + kJsonType +
                    "\r\n" + std::string(256 * 1024, 'x'));
    const auto first = connection.readReply();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 400);
    EXPECT_EQ(errorCode(*first), "invalid_json");
    const auto second = connection.readReply();
    ASSERT_TRUE(second);
    EXPECT_EQ(errorCode(*second), "headers_too_large");
    // After the 431 the service drops the connection rather than read the rest.
    EXPECT_TRUE(connection.closedWithin(Millis(5000)));
}

TEST_F(FrontEnd, APostFollowedByAHalfCloseIsAppliedAndAnswered) {
    start();
    RawConnection connection(port_);
    ASSERT_TRUE(connection.send(post("/api/v1/register.php", kFormType,
                                     "name=H&email=h%40example.com&password=longenough")));
    // Closes only the sending side; the reply must still come back on the open read side.
    connection.shutdownWrite();
    const auto reply = connection.readReply();
    ASSERT_TRUE(reply) << "the request was read but never answered";
    EXPECT_EQ(reply->status, 200) << reply->body;
    EXPECT_TRUE(connection.closedWithin(Millis(5000)));

    // Registering the same email again gets 409 only if the first request was stored, not just
    // answered.
    const auto again = exchange(post("/api/v1/register.php", kFormType,
                                     "name=H&email=h%40example.com&password=longenough"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 409) << "the first registration was not stored: " << again->body;
}

TEST_F(FrontEnd, ExpectContinueGetsTheGoAheadBeforeTheBody) {
    start();
    RawConnection connection(port_);
    const std::string body = "{not json";
    // Only the head is sent; the body is held back until the service sends its interim reply.
    ASSERT_TRUE(connection.send(
        "POST " + std::string(kUpdate) + " HTTP/1.1\r\nHost: h\r\n" + kJsonType +
        "Expect: 100-continue\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n"));
    const auto goAhead = connection.readReply();
    ASSERT_TRUE(goAhead);
    // readReply returns the 100 reply as its own reply, before the final one.
    EXPECT_EQ(goAhead->status, 100);
    ASSERT_TRUE(connection.send(body));
    const auto reply = connection.readReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(errorCode(*reply), "invalid_json");
}

// Short timeouts so the test takes about a second; the defaults are 10 s,
// 60 s and 60 s.
class Timeouts : public FrontEnd {
  protected:
    // The head and body times are short enough to fall inside each test's 3 s wait, and the idle
    // time is long enough to outlast a 700 ms check.
    void SetUp() override {
        start({"--head-timeout", "300ms", "--body-timeout", "300ms", "--idle-timeout", "1500ms"});
    }
};

TEST_F(Timeouts, ANewConnectionThatSendsNothingIsClosed) {
    RawConnection connection(port_);
    // Nothing is ever sent, so the 300 ms head time runs out long before 3 s.
    EXPECT_TRUE(connection.closedWithin(Millis(3000)));
}

TEST_F(Timeouts, AHeadSentALineAtATimeIsCutOffAtItsDeadline) {
    RawConnection connection(port_);
    ASSERT_TRUE(connection.send("GET /api/v1/devices/get_config.php?mac_device_id=1 HTTP/1.1\r\n"));
    const auto started = std::chrono::steady_clock::now();
    bool closed = false;
    // Forty lines at 100 ms each would keep a per-line timer alive for 4 s. Closing well within 3
    // s shows the 300 ms deadline covers the whole head.
    for (int line = 0; line < 40 && !closed; ++line) {
        // Each line comes well within the deadline of the one before.
        closed = !connection.send("X-Slow: " + std::to_string(line) + "\r\n") ||
                 connection.closedWithin(Millis(100));
    }
    EXPECT_TRUE(closed);
    EXPECT_LT(std::chrono::steady_clock::now() - started, Millis(3000));
}

// Over TLS the handshake counts against the first head's time.
TEST_F(FrontEnd, ATlsClientThatNeverCompletesTheHandshakeIsClosed) {
    TestCertificate tls;
    ASSERT_TRUE(tls.made());
    // Only the head time is shortened; the TLS tests use the plain FrontEnd fixture.
    start({"--cert", tls.certificate(), "--key", tls.key(), "--head-timeout", "300ms"});
    RawConnection silent(port_);
    EXPECT_TRUE(silent.closedWithin(Millis(3000)));
    RawConnection stalled(port_);
    ASSERT_TRUE(
        stalled.send(std::string("\x16\x03\x01\x00\xff", 5)));  // a ClientHello header, no hello
    // A handshake that starts and then stops is cut off just like one that never starts.
    EXPECT_TRUE(stalled.closedWithin(Millis(3000)));
}

TEST_F(Timeouts, ABodyThatStopsComingIsCutOff) {
    RawConnection connection(port_);
    // Content-Length says 10 but only the 4 bytes {"a" follow, so the service waits on the body
    // until the 300 ms body time runs out.
    ASSERT_TRUE(connection.send("POST " + std::string(kUpdate) + " HTTP/1.1\r\nHost: h\r\n" +
                                kJsonType + "Content-Length: 10\r\n\r\n{\"a\""));
    EXPECT_TRUE(connection.closedWithin(Millis(3000)));
}

TEST_F(Timeouts, AnIdleKeptAliveConnectionLastsTheIdleTimeNotTheHeadTime) {
    RawConnection connection(port_);
    ASSERT_TRUE(connection.send(paddedPoll(200, 1)));
    ASSERT_TRUE(connection.readReply());
    // 700 ms is past the 300 ms head time but short of the 1500 ms idle time.
    EXPECT_FALSE(connection.closedWithin(Millis(700))) << "closed after the head time";
    EXPECT_TRUE(connection.closedWithin(Millis(3000)));
}

TEST_F(FrontEnd, ConnectionsAreCountedPerAddressAndInAll) {
    start({"--max-connections-per-address", "4", "--max-connections", "6"});
    auto served = [&](RawConnection& connection) {
        return connection.send(paddedPoll(200, 1)) && connection.readReply().has_value();
    };
    // The four connections stay open in the vector until the end of the test, so they keep their
    // slots.
    std::vector<RawConnection> first;
    for (int i = 0; i < 4; ++i) {
        first.emplace_back(port_, "127.0.0.2");
        ASSERT_TRUE(served(first.back())) << "connection " << i;
    }
    RawConnection fifth(port_, "127.0.0.2");
    EXPECT_TRUE(fifth.closedWithin(Millis(3000))) << "a fifth connection from one address was kept";

    RawConnection other(port_, "127.0.0.3");
    EXPECT_TRUE(served(other)) << "another address was refused";
    RawConnection sixth(port_, "127.0.0.3");
    EXPECT_TRUE(served(sixth));
    RawConnection seventh(port_, "127.0.0.4");
    EXPECT_TRUE(seventh.closedWithin(Millis(3000))) << "a seventh connection was kept";

    // A closed connection gives its slot back.
    first.front().close();
    bool reopened = false;
    const auto deadline = std::chrono::steady_clock::now() + Millis(3000);
    // The service may take a moment to notice the close, so the connection is retried until the
    // slot is free or 3 s pass.
    while (!reopened && std::chrono::steady_clock::now() < deadline) {
        RawConnection again(port_, "127.0.0.2");
        reopened = served(again);
    }
    EXPECT_TRUE(reopened);
}

}  // namespace
}  // namespace corvane::server::testing
