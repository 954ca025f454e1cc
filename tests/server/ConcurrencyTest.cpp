// Requests running side by side: a login held up inside the password hash
// delays no one else (in the router, and through the HTTP front end), the
// throttle cannot be outrun by parallel logins, two registrations of one
// e-mail do not both succeed, polls and writes on many threads all get
// through, and readers neither wait for nor see a write in progress. The database is a file, so readers get connections of their own
// as in production.

#include <httplib.h>
#include <stdlib.h>

#include <condition_variable>
#include <filesystem>
#include <future>
#include <thread>

#include "RouterFixture.hpp"
#include "http/HttpFrontEnd.hpp"

namespace corvane::server::testing {
namespace {

// Every wait in these tests is bounded by this; a test that hits it fails
// instead of hanging.
constexpr auto kPatience = std::chrono::seconds(10);
constexpr const char* kFormType = "application/x-www-form-urlencoded";

// The real argon2id hasher (at minimal cost) with a gate in front: while the
// gate is closed, each hash or verify waits at it until it opens.
class GatedHasher final : public PasswordHasher {
 public:
  GatedHasher() : PasswordHasher(PasswordHasher::minimal()) {}

  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  void open() {
    {
      std::lock_guard lock(mutex_);
      closed_ = false;
    }
    changed_.notify_all();
  }
  // True once `count` calls are waiting at the gate.
  [[nodiscard]] bool waitUntilHeld(int count) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return held_ >= count; });
  }

  std::string hash(const std::string& password) const override {
    pass();
    return PasswordHasher::hash(password);
  }
  bool verify(const std::string& encodedHash, const std::string& password) const override {
    pass();
    return PasswordHasher::verify(encodedHash, password);
  }
  // The most calls that were ever waiting at the gate at once.
  [[nodiscard]] int mostHeld() const {
    std::lock_guard lock(mutex_);
    return mostHeld_;
  }

 private:
  void pass() const {
    std::unique_lock lock(mutex_);
    if (!closed_) return;
    ++held_;
    mostHeld_ = std::max(mostHeld_, held_);
    changed_.notify_all();
    changed_.wait_for(lock, kPatience, [&] { return !closed_; });
    --held_;
  }

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool closed_ = false;
  mutable int held_ = 0;
  mutable int mostHeld_ = 0;
};

// A fresh directory for the database file, removed afterwards. A base class
// ahead of RouterFixture, so it exists before the storage opens and goes
// after the storage has closed.
struct DatabaseDirectory {
  DatabaseDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-service-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~DatabaseDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
  std::shared_ptr<GatedHasher> gate = std::make_shared<GatedHasher>();
};

class SideBySide : protected DatabaseDirectory, public RouterFixture {
 protected:
  explicit SideBySide(RouterOptions options = fastOptions())
      : RouterFixture((path / "service.db").string(), gate, options) {}

  // Starts `call` on a thread of its own.
  template <typename Call>
  static std::future<Response> onAnotherThread(Call call) {
    return std::async(std::launch::async, std::move(call));
  }

  // The response of `pending`, or a failed test if it does not arrive in time.
  static std::optional<Response> within(std::future<Response>& pending) {
    if (pending.wait_for(kPatience) != std::future_status::ready) return std::nullopt;
    return pending.get();
  }

  Response loginForm(const std::string& password) {
    return postForm("/login.php", "email=ana@example.com&password=" + password);
  }
};

// The requests that hash or verify a password; each succeeds once let go.
struct SlowRequest {
  const char* name;
  const char* path;
  const char* body;
  const char* contentType;
};

class PasswordWork : public SideBySide, public ::testing::WithParamInterface<SlowRequest> {};

TEST_P(PasswordWork, HeldUpInTheHashItDelaysNeitherPollsNorWrites) {
  const auto userId = registerUser();
  const auto mac = registerMac(userId);
  gate->close();
  const auto& slowRequest = GetParam();
  auto slow = onAnotherThread([&] { return post(slowRequest.path, slowRequest.body, slowRequest.contentType); });
  ASSERT_TRUE(gate->waitUntilHeld(1));

  // While it waits inside the hash: a poll, a status report (a write) and
  // a phone-side read all complete.
  auto poll = onAnotherThread([&] { return get("/devices/get_config.php?mac_device_id=" + std::to_string(mac.id)); });
  auto report = onAnotherThread(
      [&] { return postJson("/devices/report_status.php", {{"mac_device_id", mac.id}, {"status", "locked"}}); });
  auto phones =
      onAnotherThread([&] { return get("/devices/list_mobiles.php?user_id=" + std::to_string(userId)); });
  for (auto* pending : {&poll, &report, &phones}) {
    const auto response = within(*pending);
    ASSERT_TRUE(response) << "a request waited for the password hash";
    EXPECT_EQ(response->status, 200) << response->body;
  }
  EXPECT_TRUE(gate->waitUntilHeld(1)) << "the slow request left the hash before it was let go";

  gate->open();
  const auto done = within(slow);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->status, 200) << done->body;
}

INSTANTIATE_TEST_SUITE_P(
    Endpoints, PasswordWork,
    ::testing::Values(SlowRequest{"Login", "/login.php", "email=ana@example.com&password=correct+horse", kFormType},
                      SlowRequest{"Register", "/register.php", "name=Bo&email=bo@example.com&password=long+enough",
                                  kFormType},
                      SlowRequest{"PhoneLogin", "/mobile/login",
                                  R"({"email":"ana@example.com","password":"correct horse"})", "application/json"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SideBySide, ParallelWrongPasswordsCannotGetPastTheBackOff) {
  registerUser();
  gate->close();
  std::vector<std::future<Response>> guesses;
  for (int i = 0; i < 3; ++i) guesses.push_back(onAnotherThread([this] { return loginForm("wrong"); }));
  ASSERT_TRUE(gate->waitUntilHeld(3));

  // Three guesses are being checked: a fourth is refused before it is hashed.
  EXPECT_EQ(loginForm("another+guess").status, 429);

  gate->open();
  for (auto& guess : guesses) {
    const auto response = within(guess);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 401);
  }
  EXPECT_EQ(loginForm("correct+horse").status, 429);
  now += std::chrono::seconds(1);
  EXPECT_EQ(loginForm("correct+horse").status, 200);
}

RouterOptions twoHashesAtOnce() {
  auto options = RouterFixture::fastOptions();
  options.maxConcurrentHashes = 2;
  return options;
}

class FewHashSlots : public SideBySide {
 protected:
  FewHashSlots() : SideBySide(twoHashesAtOnce()) {}
};

TEST_F(FewHashSlots, ABurstOfRegistrationsHashesAFewAtATimeAndPollsGoOn) {
  const auto mac = registerMac(registerUser());
  gate->close();
  constexpr int kRegistrations = 32;
  std::vector<std::future<Response>> registrations;
  for (int i = 0; i < kRegistrations; ++i) {
    registrations.push_back(onAnotherThread([this, i] {
      auto request = *Request::fromTarget(
          "POST", "/api/v1/register.php",
          "name=N&email=n" + std::to_string(i) + "@example.com&password=long+enough", kFormType);
      request.remoteAddress = "10.1.0." + std::to_string(i);  // one each: no address limit in play
      return send(request);
    }));
  }
  ASSERT_TRUE(gate->waitUntilHeld(2));

  auto poll = onAnotherThread([&] { return get("/devices/get_config.php?mac_device_id=" + std::to_string(mac.id)); });
  const auto polled = within(poll);
  ASSERT_TRUE(polled) << "a poll waited behind the registrations";
  EXPECT_EQ(polled->status, 200);

  gate->open();
  for (auto& registration : registrations) {
    const auto response = within(registration);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200) << response->body;
  }
  EXPECT_EQ(gate->mostHeld(), 2);
}

TEST_F(SideBySide, TwoRegistrationsOfOneEmailWhileHashingOnlyOneSucceeds) {
  gate->close();
  auto first =
      onAnotherThread([this] { return postForm("/register.php", "name=A&email=x@example.com&password=first-one"); });
  auto second =
      onAnotherThread([this] { return postForm("/register.php", "name=B&email=X@example.com&password=second-one"); });
  // Both passed the first check for the e-mail and are hashing.
  ASSERT_TRUE(gate->waitUntilHeld(2));
  gate->open();
  const auto a = within(first);
  const auto b = within(second);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(std::min(a->status, b->status), 200);
  EXPECT_EQ(std::max(a->status, b->status), 409);
  EXPECT_EQ(json(a->status == 409 ? *a : *b).at("error"), "email_taken");
  // The account that exists logs in with its own password.
  const auto& winner = a->status == 200 ? "first-one" : "second-one";
  EXPECT_EQ(postForm("/login.php", std::string("email=x@example.com&password=") + winner).status, 200);
}

TEST_F(SideBySide, PollsAndWritesOnManyThreadsAllGetThrough) {
  const auto mac = registerMac(registerUser());
  const auto target = "/devices/get_config.php?mac_device_id=" + std::to_string(mac.id);
  const auto setThresholds = [&](double lock) {
    return postJson("/devices/update_config.php", {{"mac_device_id", mac.id},
                                                   {"force", true},
                                                   {"rssi_lock_threshold", lock},
                                                   {"rssi_unlock_threshold", lock + 20}});
  };
  ASSERT_EQ(setThresholds(-80.0).status, 200);
  constexpr int kPollers = 4;
  constexpr int kRounds = 200;
  std::vector<std::future<Response>> workers;
  for (int p = 0; p < kPollers; ++p) {
    workers.push_back(onAnotherThread([&] {
      for (int i = 0; i < kRounds; ++i) {
        auto response = get(target);
        // Lock and unlock thresholds are always written together, 20 apart.
        const auto config = json(response).value("config", nlohmann::json::object());
        if (response.status != 200 ||
            config.value("rssi_unlock_threshold", 0.0) - config.value("rssi_lock_threshold", 0.0) != 20.0) {
          return response;
        }
      }
      return Response{200, "application/json", "{}"};
    }));
  }
  workers.push_back(onAnotherThread([&] {
    for (int i = 0; i < kRounds; ++i) {
      auto response = setThresholds(-90.0 + i % 30);
      if (response.status != 200) return response;
    }
    return Response{200, "application/json", "{}"};
  }));
  for (auto& worker : workers) {
    const auto outcome = within(worker);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, 200) << outcome->body;
  }
}

TEST_F(SideBySide, ReadersNeitherWaitForNorSeeAnOpenWrite) {
  UserRecord user{0, "Cy", "cy@example.com", "not-a-real-hash", "2025-03-14T09:00:00.000Z"};
  const auto readCy = [this] {
    return std::async(std::launch::async, [this] { return storage.begin(false)->findUserByEmail("cy@example.com"); });
  };
  // Declared first so that, should the reader be stuck behind the writer,
  // the writer ends before the test waits for the reader.
  std::future<std::optional<UserRecord>> during;
  {
    const auto writing = storage.begin(true);
    writing->insertUser(user);
    during = readCy();
    ASSERT_EQ(during.wait_for(kPatience), std::future_status::ready) << "a reader waited for the writer";
    EXPECT_FALSE(during.get());
    // Not committed: going out of scope rolls it back.
  }
  auto afterRollback = readCy();
  ASSERT_EQ(afterRollback.wait_for(kPatience), std::future_status::ready);
  EXPECT_FALSE(afterRollback.get());

  const auto writing = storage.begin(true);
  writing->insertUser(user);
  writing->commit();
  auto afterCommit = readCy();
  ASSERT_EQ(afterCommit.wait_for(kPatience), std::future_status::ready);
  EXPECT_TRUE(afterCommit.get());
}

// Through the real front end: before, every request went through one lock,
// so a poll waited for the login's hash.
TEST_F(SideBySide, OverHttpAPollIsAnsweredWhileALoginHashes) {
  const auto mac = registerMac(registerUser());
  HttpFrontEnd frontEnd(router(), std::nullopt, 4, 64 * 1024);
  const auto port = frontEnd.bind("127.0.0.1", 0);
  ASSERT_TRUE(port);
  std::thread serving([&] { frontEnd.run(); });
  struct Stop {
    HttpFrontEnd& frontEnd;
    std::thread& serving;
    ~Stop() {
      frontEnd.stop();
      serving.join();
    }
  } stop{frontEnd, serving};

  gate->close();
  auto login = std::async(std::launch::async, [&] {
    httplib::Client client("127.0.0.1", *port);
    client.set_read_timeout(kPatience);
    const auto reply = client.Post("/api/v1/login.php", "email=ana@example.com&password=correct+horse",
                                   "application/x-www-form-urlencoded");
    return reply ? reply->status : -1;
  });
  ASSERT_TRUE(gate->waitUntilHeld(1));

  httplib::Client client("127.0.0.1", *port);
  client.set_read_timeout(kPatience);
  const auto poll = client.Get("/api/v1/devices/get_config.php?mac_device_id=" + std::to_string(mac.id));
  ASSERT_TRUE(poll) << httplib::to_string(poll.error());
  EXPECT_EQ(poll->status, 200);
  EXPECT_TRUE(gate->waitUntilHeld(1)) << "the login left the hash before the poll was answered";

  gate->open();
  ASSERT_EQ(login.wait_for(kPatience), std::future_status::ready);
  EXPECT_EQ(login.get(), 200);
}

}  // namespace
}  // namespace corvane::server::testing
