// The main window's phone list without the toolkit, against the reference
// service: loading the account's phones, following another one, deleting
// one, what a failed change leaves behind, and clicks while a change runs.
#include <gtest/gtest.h>

#include "UiFixture.hpp"
#include "ui/PairedMobileDevicesListModel.hpp"

namespace corvane::testing {
namespace {

// Runs the list model against the in-process reference service from UiFixture, and counts each
// `changed` emission so tests can check how often a view would have to redraw.
class PairedMobileDevicesListModelTest : public UiFixture {
  protected:
    PairedMobileDevicesListModelTest() {
        // The connection is stored in `counting` so the fixture keeps hold of it, and `changes`
        // goes up once for each emission.
        counting = model.changed.connect([this] { ++changes; });
    }

    // The account holds the paired phone and a second one, this desktop
    // follows the first.
    void twoPhones() {
        signedUpAndRegistered();
        phonePaired({{"custom_name", "Ana's phone"}});
        workPhone = secondPhone({{"custom_name", "Work phone"}});
        // load() only sends the request. Running the virtual loop until idle delivers the answer
        // and lets the model settle.
        model.load();
        loop.runUntilIdle();
        // This order is what lets the next line take mobiles()[0] as the phone this desktop
        // follows. Because an ASSERT leaves only this helper, a failure here still returns to the
        // calling test.
        ASSERT_EQ(names(), (std::vector<std::string>{"Ana's phone", "Work phone"}));
        pairedPhone = model.mobiles()[0].id;
        // Forgetting the setup requests means paths() in each test lists only what the change
        // under test sent.
        http.requests.clear();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& phone : model.mobiles()) out.push_back(phone.displayName());
        return out;
    }
    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        // Cuts kBase off each URL, so kBase + "/devices/delete_mobile.php" becomes
        // "/devices/delete_mobile.php".
        for (const auto& r : http.requests) out.push_back(r.url.substr(std::string(kBase).size()));
        return out;
    }
    std::optional<std::string> pairedName() const {
        const auto phone = model.pairedMobile();
        // Yields std::nullopt when the model marks no phone, so tests can compare against nullopt
        // directly.
        return phone ? std::optional(phone->displayName()) : std::nullopt;
    }
    // Requests whose URL holds `path` find no service.
    void unreachable(const std::string& path) {
        // Replaces the transport's responder. A request whose URL contains `path` fails with a
        // cannot-connect error, and every other request still goes to the reference service.
        http.responder = [this, path](const HttpRequest& request) {
            if (request.url.find(path) != std::string::npos)
                return HttpResult(HttpError{HttpError::Kind::cannotConnect, "scripted"});
            return HttpResult(service.handle(request));
        };
    }

    PairedMobileDevicesListModel model{
        PairedMobileDevicesListModel::Collaborators{notifications, defaults, l10n, config}};
    // Both ids are filled in by twoPhones(). Tests that skip it leave them at zero.
    std::int64_t pairedPhone = 0;
    std::int64_t workPhone = 0;
    int changes = 0;
    Connection counting;
};

// Expects two changes from one load, one as loading starts and one as the list arrives.
TEST_F(PairedMobileDevicesListModelTest, LoadsTheAccountsPhonesAndMarksTheFollowedOne) {
    signedUpAndRegistered();
    phonePaired({{"custom_name", "Ana's phone"}});
    secondPhone({{"device_name", "Pixel de Ana"}});
    EXPECT_TRUE(model.mobiles().empty());
    model.load();
    EXPECT_TRUE(model.loading());
    loop.runUntilIdle();
    EXPECT_FALSE(model.loading());
    EXPECT_EQ(names(), (std::vector<std::string>{"Ana's phone", "Pixel de Ana"}));
    EXPECT_TRUE(model.isPaired(model.mobiles()[0]));
    EXPECT_FALSE(model.isPaired(model.mobiles()[1]));
    EXPECT_EQ(pairedName(), "Ana's phone");
    EXPECT_EQ(changes, 2) << "loading, then loaded";

    // The configuration names no phone any more: nothing is marked.
    defaults.set(MacDeviceConfigService::cachedPeripheralUUIDKey, "");
    // The model reacts to the notification, which is the third change. An empty cached UUID then
    // matches no listed phone.
    notifications.post(notification::peripheralUUIDChanged, nullptr);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(pairedName(), std::nullopt);
}

TEST_F(PairedMobileDevicesListModelTest, UseThisWorksOnThePhoneThenReloadsWithTheNewMark) {
    twoPhones();
    model.useThis(workPhone);
    EXPECT_EQ(model.workingId(), workPhone);
    // A second useThis and a remove of the other phone arrive while the first change is still
    // running. The model must ignore both.
    model.useThis(workPhone);
    model.remove(pairedPhone);
    EXPECT_EQ(model.workingId(), workPhone) << "a second click while working does nothing";
    loop.runUntilIdle();

    EXPECT_EQ(model.workingId(), std::nullopt);
    // A successful switch sends exactly three requests in this order: the write, a configuration
    // poll that moves the mark, then a list reload.
    EXPECT_EQ(paths(),
              (std::vector<std::string>{
                  "/devices/set_paired_mobile.php",
                  "/devices/get_config.php?mac_device_id=" + std::to_string(config.macDeviceId()),
                  "/devices/list_mobiles.php?user_id=" + std::to_string(config.userId()),
              }));
    EXPECT_EQ(pairedName(), "Work phone") << "the poll that followed moved the mark";
    // Guards the back() call below, which would be undefined on an empty vector.
    ASSERT_FALSE(target.configurations.empty());
    EXPECT_EQ(target.configurations.back().uuid, kSecondPhone) << "the central follows it";
    EXPECT_EQ(model.errorText(), "");
}

// Neither the phone already followed nor an id missing from the list starts any work or sends a
// request.
TEST_F(PairedMobileDevicesListModelTest, UseThisOnTheFollowedPhoneSendsNothing) {
    twoPhones();
    model.useThis(pairedPhone);
    model.useThis(12345);  // not in the list
    EXPECT_EQ(model.workingId(), std::nullopt);
    loop.runUntilIdle();
    EXPECT_TRUE(http.requests.empty());
}

TEST_F(PairedMobileDevicesListModelTest, DeleteRemovesThePhoneFromTheList) {
    twoPhones();
    // remove() marks the phone as being worked on before any answer arrives.
    model.remove(workPhone);
    EXPECT_EQ(model.workingId(), workPhone);
    loop.runUntilIdle();
    EXPECT_EQ(model.workingId(), std::nullopt);
    EXPECT_EQ(names(), std::vector<std::string>{"Ana's phone"});
    EXPECT_EQ(paths().front(), "/devices/delete_mobile.php");
    EXPECT_EQ(pairedName(), "Ana's phone");
}

// A lost phone is deleted to stop it unlocking this desktop. The service
// then names no phone in its configuration, which alone would keep the
// cached one followed.
TEST_F(PairedMobileDevicesListModelTest, DeletingTheFollowedPhoneStopsFollowingIt) {
    twoPhones();
    // Clearing what the target recorded during setup means back() below reflects only what the
    // delete caused.
    target.configurations.clear();
    target.secrets.clear();
    model.remove(pairedPhone);
    loop.runUntilIdle();

    EXPECT_EQ(names(), std::vector<std::string>{"Work phone"});
    EXPECT_EQ(defaults.optionalString(MacDeviceConfigService::cachedPeripheralUUIDKey),
              std::nullopt);
    ASSERT_FALSE(target.configurations.empty());
    EXPECT_EQ(target.configurations.back().uuid, std::nullopt) << "the central follows no phone";
    ASSERT_FALSE(target.secrets.empty());
    EXPECT_EQ(target.secrets.back(), std::nullopt) << "and holds no secret to check one with";
    EXPECT_EQ(pairedName(), std::nullopt);

    // Deleting another phone leaves the followed one alone.
    model.useThis(workPhone);
    loop.runUntilIdle();
    ASSERT_EQ(target.configurations.back().uuid, kSecondPhone);
    // The third phone is registered directly on the service, so model.load() is needed before the
    // model can remove it.
    const auto third = service.registerPhone(service.phoneLogin(kEmail, kPassword),
                                             "33333333-4444-4555-8666-777777777777");
    model.load();
    loop.runUntilIdle();
    model.remove(third);
    loop.runUntilIdle();
    EXPECT_EQ(target.configurations.back().uuid, kSecondPhone);
    EXPECT_EQ(defaults.optionalString(MacDeviceConfigService::cachedPeripheralUUIDKey),
              kSecondPhone);
}

TEST_F(PairedMobileDevicesListModelTest, DeleteQuestionNamesThePhone) {
    twoPhones();
    // mobiles()[1] is the work phone, so the question body must start with its display name and a
    // newline.
    const auto question = model.deleteQuestion(model.mobiles()[1]);
    EXPECT_EQ(question.title, "Delete this phone?");
    EXPECT_TRUE(question.body.starts_with("Work phone\n")) << question.body;
    EXPECT_EQ(question.firstButton, "Delete");
    EXPECT_EQ(question.secondButton, "Cancel");
}

// A change that fails keeps the list as it was, says why, and frees the
// phone for another try.
struct FailureCase {
    const char* name;
    // True tries useThis and false tries remove, both on the work phone.
    bool useThis;
    // "unreachable": the write finds no service; "unregistered": this
    // desktop lost its device id, so nothing can be sent.
    const char* cause;
    // The exact text errorText() must show after the failure.
    const char* error;
};

// Makes gtest print a failing row by its name rather than by its bytes.
void PrintTo(const FailureCase& row, std::ostream* out) {
    *out << row.name;
}

class ListModelFailureTest : public PairedMobileDevicesListModelTest,
                             public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ListModelFailureTest, KeepsTheListAndShowsWhy) {
    const auto& row = GetParam();
    twoPhones();
    const auto macId = config.macDeviceId();
    if (std::string(row.cause) == "unreachable") {
        unreachable(row.useThis ? "set_paired_mobile" : "delete_mobile");
    } else {
        // Without a stored device id the change fails before any request is made, which is the
        // "unregistered" cause.
        defaults.remove(MacDeviceConfigService::macDeviceIdKey);
    }
    // A copy taken before the change, so the list can be compared afterwards.
    const auto before = model.mobiles();
    row.useThis ? model.useThis(workPhone) : model.remove(workPhone);
    loop.runUntilIdle();

    EXPECT_EQ(model.workingId(), std::nullopt);
    EXPECT_EQ(model.mobiles(), before);
    EXPECT_EQ(pairedName(), "Ana's phone");
    EXPECT_EQ(model.errorText(), row.error);
    // A failed change is not followed by a list reload, unlike the success path, which ends with
    // list_mobiles.
    for (const auto& path : paths()) EXPECT_EQ(path.find("list_mobiles"), std::string::npos);

    // The next try starts clean.
    http.responder = [this](const HttpRequest& r) { return HttpResult(service.handle(r)); };
    defaults.set(MacDeviceConfigService::macDeviceIdKey, macId);
    model.remove(workPhone);
    // Starting a new change clears the previous error at once, before the loop runs.
    EXPECT_EQ(model.errorText(), "");
    loop.runUntilIdle();
    EXPECT_EQ(names(), std::vector<std::string>{"Ana's phone"});
}

// The last lambda names each instance after the row's `name`.
INSTANTIATE_TEST_SUITE_P(
    Changes, ListModelFailureTest,
    ::testing::Values(
        FailureCase{"UseThisUnanswered", true, "unreachable",
                    "Could not switch to that phone: the Corvane service did not answer. Try "
                    "again."},
        FailureCase{"DeleteUnanswered", false, "unreachable",
                    "Could not delete that phone: the Corvane service did not answer. Try again."},
        FailureCase{"UseThisUnregistered", true, "unregistered",
                    "This computer is not registered with your account yet, so it cannot change "
                    "your phones. Try again in a moment."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PairedMobileDevicesListModelTest, ARefusedChangeShowsTheServicesRealState) {
    twoPhones();
    // The phone was deleted elsewhere meanwhile: the service refuses, and
    // the list that follows no longer holds it.
    config.deleteMobile(workPhone, {});
    loop.runUntilIdle();
    ASSERT_EQ(names().size(), 2u);
    // The service refuses the switch. The list reload that follows drops the phone and shows no
    // error text.
    model.useThis(workPhone);
    loop.runUntilIdle();
    EXPECT_EQ(names(), std::vector<std::string>{"Ana's phone"});
    EXPECT_EQ(pairedName(), "Ana's phone");
    EXPECT_EQ(model.errorText(), "");
}

TEST_F(PairedMobileDevicesListModelTest, AnOvertakenListIsDropped) {
    twoPhones();
    // While `hold` is set the transport keeps responses back. They arrive only on releaseAll().
    http.hold = true;
    model.load();
    model.clear();  // logged out while the list was on its way
    http.hold = false;
    http.releaseAll();
    loop.runUntilIdle();
    // The late list answers a load that clear() overtook, so it is dropped: the list stays empty
    // and loading has ended.
    EXPECT_TRUE(model.mobiles().empty());
    EXPECT_FALSE(model.loading());
}

}  // namespace
}  // namespace corvane::testing
