#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Keychain.hpp"
#include "testing/GeneratedPassword.hpp"
#include "testing/LogCapture.hpp"

// What every Keychain must do, written once and run against each backend.
// A backend's test file supplies a World:
//
//   struct World {
//       Keychain& keychain();                  // made on first use
//       void destroyKeychain();
//       bool runUntil(std::function<bool()>);  // runs the loop, bounded
//       void runAWhile();                      // lets anything pending arrive
//       void lockCollection();                 // the store stays, locked
//       void removeService();                  // no secret store any more
//   };
//
// and instantiates the suite:
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, KeychainContract, World);
//
// Passwords are generated per run and compared, never printed: a failing
// comparison shows only whether they matched.

namespace corvane::testing {

template <typename World>
class KeychainContract : public ::testing::Test {
  protected:
    Keychain::Item sessionItem(const std::string& account = "alba") const {
        return {std::string(Keychain::sessionPasswordService), account};
    }
    Keychain::Item closeItem(const std::string& account = "alba") const {
        return {std::string(Keychain::closeProtectionService), account};
    }

    Keychain::Item secretItem(std::optional<std::string> scope) const {
        return {std::string(Keychain::sharedSecretService), "alba", std::move(scope)};
    }

    // Each call below asserts that its answer came, later, exactly once.
    std::optional<SecretText> load(const Keychain::Item& item) {
        std::vector<std::optional<SecretText>> answers;
        bool returned = false;
        world.keychain().load(item, [&](std::optional<SecretText> p) {
            EXPECT_TRUE(returned) << "answered inside the call";
            answers.push_back(std::move(p));
        });
        returned = true;
        EXPECT_TRUE(world.runUntil([&] { return !answers.empty(); })) << "no answer";
        return answers.empty() ? std::nullopt : std::move(answers.front());
    }
    bool save(const Keychain::Item& item, const SecretText& password) {
        return complete([&](auto reply) { world.keychain().save(item, password, reply); });
    }
    bool remove(const Keychain::Item& item) {
        return complete([&](auto reply) { world.keychain().remove(item, reply); });
    }

    // Whether `loaded` holds exactly `expected`, without printing either.
    static bool holds(const std::optional<SecretText>& loaded, const SecretText& expected) {
        return loaded && *loaded == expected;
    }

    bool logMentions(const SecretText& secret) const {
        for (const auto& line : log.lines()) {
            if (line.find(secret.reveal()) != std::string::npos) return true;
        }
        return false;
    }

    World world;
    LogCapture log;

  private:
    template <typename Call>
    bool complete(Call call) {
        std::vector<bool> answers;
        bool returned = false;
        call([&](bool ok) {
            EXPECT_TRUE(returned) << "answered inside the call";
            answers.push_back(ok);
        });
        returned = true;
        EXPECT_TRUE(world.runUntil([&] { return !answers.empty(); })) << "no answer";
        return !answers.empty() && answers.front();
    }
};

TYPED_TEST_SUITE_P(KeychainContract);

TYPED_TEST_P(KeychainContract, PasswordsOfEveryShapeRoundTrip) {
    struct Case {
        const char* name;
        SecretText password;
    };
    const std::vector<Case> cases = {
        {"plain letters", generatedPassword()},
        {"the empty text", SecretText("")},
        {"beyond U+FFFF", generatedPassword("\xF0\x9F\x94\x91\xF0\x9D\x84\x9E-")},
        {"accents and spaces", generatedPassword("contraseña añeja ")},
        {"control and non-UTF-8 bytes", generatedPassword("\x01\x1f\x7f\xc3\x28\xff\xfe")},
        {"long", generatedPassword(std::string(2000, 'x'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(this->save(this->sessionItem(), c.password));
        EXPECT_TRUE(this->holds(this->load(this->sessionItem()), c.password));
    }
}

TYPED_TEST_P(KeychainContract, SavingReplacesTheOneItem) {
    const auto first = generatedPassword();
    const auto second = generatedPassword();
    ASSERT_TRUE(this->save(this->sessionItem(), first));
    ASSERT_TRUE(this->save(this->sessionItem(), second));
    EXPECT_TRUE(this->holds(this->load(this->sessionItem()), second));
    // One removal leaves nothing: there was only ever one item.
    ASSERT_TRUE(this->remove(this->sessionItem()));
    EXPECT_FALSE(this->load(this->sessionItem()));
}

TYPED_TEST_P(KeychainContract, KindsAndAccountsAreSeparate) {
    const auto session = generatedPassword();
    const auto close = generatedPassword();
    const auto otherUser = generatedPassword();
    ASSERT_TRUE(this->save(this->sessionItem(), session));
    ASSERT_TRUE(this->save(this->closeItem(), close));
    ASSERT_TRUE(this->save(this->sessionItem("bruno"), otherUser));
    EXPECT_FALSE(this->load(this->closeItem("bruno")));

    ASSERT_TRUE(this->remove(this->sessionItem()));
    EXPECT_FALSE(this->load(this->sessionItem()));
    EXPECT_TRUE(this->holds(this->load(this->closeItem()), close));
    EXPECT_TRUE(this->holds(this->load(this->sessionItem("bruno")), otherUser));
}

// One item per desktop record: a scope is found only under itself, and an
// item without a scope is not any scoped one.
TYPED_TEST_P(KeychainContract, ScopesAreSeparateItems) {
    const auto first = generatedPassword();
    const auto second = generatedPassword();
    const auto unscoped = generatedPassword();
    ASSERT_TRUE(this->save(this->secretItem("12"), first));
    EXPECT_FALSE(this->load(this->secretItem(std::nullopt))) << "a scoped item found unscoped";
    ASSERT_TRUE(this->save(this->secretItem("13"), second));
    ASSERT_TRUE(this->save(this->secretItem(std::nullopt), unscoped));
    EXPECT_TRUE(this->holds(this->load(this->secretItem("12")), first));
    EXPECT_TRUE(this->holds(this->load(this->secretItem("13")), second));
    EXPECT_TRUE(this->holds(this->load(this->secretItem(std::nullopt)), unscoped));
    EXPECT_FALSE(this->load(this->secretItem("1")));

    ASSERT_TRUE(this->remove(this->secretItem(std::nullopt)));
    ASSERT_TRUE(this->remove(this->secretItem("12")));
    EXPECT_FALSE(this->load(this->secretItem("12")));
    EXPECT_FALSE(this->load(this->secretItem(std::nullopt)));
    EXPECT_TRUE(this->holds(this->load(this->secretItem("13")), second));
}

TYPED_TEST_P(KeychainContract, MissingItemIsNoneAndRemovingItSucceeds) {
    EXPECT_FALSE(this->load(this->sessionItem()));
    EXPECT_TRUE(this->remove(this->sessionItem()));
    EXPECT_TRUE(this->log.lines().empty()) << "a missing item is not a failure";
}

TYPED_TEST_P(KeychainContract, AnswersComeLaterInTheOrderOfTheCalls) {
    const auto password = generatedPassword();
    std::vector<std::string> order;
    bool loaded = false;
    auto& keychain = this->world.keychain();
    keychain.save(this->sessionItem(), password, [&](bool) { order.push_back("save"); });
    keychain.load(this->sessionItem(), [&](std::optional<SecretText> p) {
        order.push_back("load");
        loaded = this->holds(p, password);
    });
    keychain.remove(this->sessionItem(), [&](bool) { order.push_back("remove"); });
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(this->world.runUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<std::string>{"save", "load", "remove"}));
    EXPECT_TRUE(loaded) << "a load after a save sees what was saved";
}

TYPED_TEST_P(KeychainContract, DestroyedKeychainRunsNoLateAnswer) {
    bool answered = false;
    this->world.keychain().load(this->sessionItem(),
                                [&](std::optional<SecretText>) { answered = true; });
    this->world.keychain().save(this->sessionItem(), generatedPassword(),
                                [&](bool) { answered = true; });
    this->world.destroyKeychain();
    this->world.runAWhile();
    EXPECT_FALSE(answered);
}

TYPED_TEST_P(KeychainContract, LockedCollectionReadsAsNothingAndRefusesWrites) {
    const auto saved = generatedPassword();
    const auto refused = generatedPassword();
    ASSERT_TRUE(this->save(this->sessionItem(), saved));
    this->world.lockCollection();

    EXPECT_FALSE(this->load(this->sessionItem()));
    EXPECT_FALSE(this->load(this->sessionItem()));
    EXPECT_FALSE(this->save(this->sessionItem(), refused));
    EXPECT_FALSE(this->remove(this->sessionItem()));
    EXPECT_EQ(this->log.lines().size(), 1u) << "one line for one kind of failure";
    EXPECT_FALSE(this->logMentions(refused));
}

TYPED_TEST_P(KeychainContract, NoSecretStoreReadsAsNothingAndRefusesWrites) {
    const auto refused = generatedPassword();
    this->world.removeService();

    EXPECT_FALSE(this->load(this->sessionItem()));
    EXPECT_FALSE(this->save(this->sessionItem(), refused));
    EXPECT_FALSE(this->remove(this->sessionItem()));
    EXPECT_FALSE(this->load(this->sessionItem()));
    EXPECT_EQ(this->log.lines().size(), 1u) << "one line for one kind of failure";
    EXPECT_FALSE(this->logMentions(refused));
}

REGISTER_TYPED_TEST_SUITE_P(KeychainContract, PasswordsOfEveryShapeRoundTrip,
                            SavingReplacesTheOneItem, KindsAndAccountsAreSeparate,
                            ScopesAreSeparateItems, MissingItemIsNoneAndRemovingItSucceeds,
                            AnswersComeLaterInTheOrderOfTheCalls, DestroyedKeychainRunsNoLateAnswer,
                            LockedCollectionReadsAsNothingAndRefusesWrites,
                            NoSecretStoreReadsAsNothingAndRefusesWrites);

}  // namespace corvane::testing
