/*
 * Drives BLECentralService's rotating-code verification against a simulated central and phone on a
 * virtual run loop, where time moves only when a test advances it. Each test hears the phone's
 * advertisement, calls verifyRotatingCode with a completion that writes into an Outcome, and then
 * checks how often the completion ran, its result and reason, and what is left of the connection.
 * Scripting one reply of the phone reaches each GATT step: connect, service and characteristic
 * discovery, subscribe and the code value. Other tests cover the 8 s limit, refusals at start, and
 * late or stray values.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/sim/SimBluetoothCentral.hpp"
#include "platform/sim/SimPhone.hpp"
#include "proximity/BLECentralService.hpp"
#include "support/VirtualRunLoop.hpp"
#include "testing/LogCapture.hpp"

namespace corvane {
namespace {

using Op = SimOperation;

// The same UUID identifies the simulated phone and is passed to configure() as the service's
// target.
constexpr std::string_view kPhone = "6E400001-B5A3-F393-E0A9-E50E24DCCA9E";
// The phone and the service share this secret, so an unscripted phone sends codes the service
// accepts.
constexpr std::string_view kSecret =
    "5ec2e7a1b0c4d9f8e7a6b5c4d3e2f10011223344556677889900aabbccddeeff";

// calls counts completion runs, so a test can tell a single end from a double one or none.
struct Outcome {
    int calls = 0;
    bool authenticated = false;
    std::optional<std::string> reason;
};

class VerificationTest : public ::testing::Test {
  protected:
    // Runs work queued while the members were built, before the target, the thresholds and the
    // secret are applied.
    void SetUp() override {
        loop.runUntilIdle();
        service.configure(kPhone, -75.0, -60.0);
        service.setAuthSharedSecretHex(std::string(kSecret));
    }
    // The completion holds a reference to outcome, so outcome must outlive the verification; each
    // call overwrites it, keeping only the last result.
    BLECentralService::AuthCompletion record(Outcome& outcome) {
        return [&outcome](bool authenticated, std::optional<std::string> reason) {
            ++outcome.calls;
            outcome.authenticated = authenticated;
            outcome.reason = std::move(reason);
        };
    }
    // The phone is heard and its report has arrived.
    void hear() {
        // runUntilIdle lets the advertisement reach the service before a verification starts; with
        // no phone heard, verifyRotatingCode refuses at once.
        phone.advertise(-50);
        loop.runUntilIdle();
    }
    // Starts a verification after the phone has been heard and lets it run
    // well past its time limit.
    Outcome verify() {
        hear();
        Outcome outcome;
        service.verifyRotatingCode(record(outcome));
        // Ten seconds covers the 8 s limit, so the verification has ended by the time the outcome
        // is returned.
        loop.advanceSeconds(10);
        return outcome;
    }

    // Members are built in this order, so loop and center exist before the central, phone and
    // service that take references to them, and are destroyed after them.
    VirtualRunLoop loop;
    NotificationCenter center;
    SimBluetoothCentral central{loop};
    // The phone gets the loop twice and the same secret as the service, so its codes agree with
    // what the service expects.
    SimPhone phone{
        central, loop, loop, "phone", *BluetoothUuid::parse(kPhone), std::string(kSecret)};
    BLECentralService service{central, center, loop, loop};
};

// XOR with 0x5A changes every byte and keeps the length, so the value is 8 bytes long but is not
// the code.
Bytes flipped(Bytes code) {
    for (auto& b : code) b ^= 0x5A;
    return code;
}

// Appends second to a copy of first: two 8-byte codes give 16 bytes.
Bytes joined(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// A row that sets only a reason expects failure with that reason; Honest sets only authenticated,
// so its reason must be empty.
struct Row {
    const char* name;
    // Scripts the phone's replies; none for an honest phone.
    std::function<void(SimPhone&)> script = {};
    bool authenticated = false;
    std::optional<std::string> reason = std::nullopt;
};

// Captures the operation and the reply by value, so the function can be stored in a Row and
// applied later to the fixture's phone.
std::function<void(SimPhone&)> next(Op operation, SimReply reply) {
    return [operation, reply](SimPhone& phone) { phone.scriptNext(operation, reply); };
}

// Takes a function of the phone rather than bytes, because the code depends on the phone's secret
// and steps and can only be worked out once the fixture's phone exists.
std::function<void(SimPhone&)> sendsCode(std::function<Bytes(const SimPhone&)> code) {
    return
        [code](SimPhone& phone) { phone.scriptNext(Op::sendCode, SimReply::sending(code(phone))); };
}

class VerificationOutcomeTest : public VerificationTest,
                                public ::testing::WithParamInterface<Row> {};

TEST_P(VerificationOutcomeTest, EndsOnceWithTheReasonAndLeavesNoConnection) {
    // The script is applied before hear() and the start, so it is in place before the operation it
    // changes runs.
    if (GetParam().script) GetParam().script(phone);
    // Capture starts before the verification, so every line logged during it is checked for the
    // secret.
    testing::LogCapture log;
    const Outcome outcome = verify();

    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.authenticated, GetParam().authenticated);
    EXPECT_EQ(outcome.reason, GetParam().reason);
    EXPECT_FALSE(service.isVerifying());
    EXPECT_EQ(central.connectionState(phone.id()), PeripheralConnectionState::disconnected);
    EXPECT_FALSE(log.contains(std::string(kSecret)));
    // Confirms the scripted reply was consumed, so the failure came from the step the row names
    // and not from an earlier one.
    EXPECT_TRUE(phone.allScriptedRepliesUsed());
}

// ClockOneStepAhead passes and ClockTwoStepsAhead fails because matches() accepts only the steps
// next to the current one; the mismatch reason quotes the length read, 8 or 16 bytes.
INSTANTIATE_TEST_SUITE_P(
    Phone, VerificationOutcomeTest,
    ::testing::Values(
        Row{.name = "Honest", .authenticated = true},
        Row{.name = "ClockOneStepAhead",
            .script = sendsCode([](const SimPhone& p) { return p.codeAt(1); }),
            .authenticated = true},
        Row{.name = "ClockTwoStepsAhead",
            .script = sendsCode([](const SimPhone& p) { return p.codeAt(2); }),
            .reason = "el código leído (8 bytes) no coincide con ningún HMAC esperado"},
        Row{.name = "WrongCode",
            .script = sendsCode([](const SimPhone& p) { return flipped(p.codeAt(0)); }),
            .reason = "el código leído (8 bytes) no coincide con ningún HMAC esperado"},
        Row{.name = "SixteenBytes",
            .script = sendsCode([](const SimPhone& p) { return joined(p.codeAt(0), p.codeAt(1)); }),
            .reason = "el código leído (16 bytes) no coincide con ningún HMAC esperado"},
        Row{.name = "EmptyValue",
            .script = next(Op::sendCode, SimReply::nothing()),
            .reason = "sin datos en la característica (vacía)"},
        Row{.name = "RefusesConnection",
            .script = next(Op::connect, SimReply::failing("el periférico rechazó la conexión")),
            .reason = "fallo al conectar por GATT: el periférico rechazó la conexión"},
        Row{.name = "NoService",
            .script = next(Op::discoverServices, SimReply::nothing()),
            .reason = "el móvil no expone ningún servicio GATT (sin servicios)"},
        Row{.name = "NoCharacteristic",
            .script = next(Op::discoverCharacteristics, SimReply::nothing()),
            .reason = "el servicio no tiene la característica de código rotatorio esperada"},
        Row{.name = "RefusesSubscription",
            .script = next(Op::subscribe, SimReply::failing("escritura no permitida")),
            .reason = "no se pudo suscribir a la característica (escritura no permitida)"},
        Row{.name = "DisconnectsMidway",
            .script = next(Op::sendCode, SimReply::droppingLink("el periférico cerró la conexión")),
            .reason = "desconectado antes de terminar: el periférico cerró la conexión"},
        Row{.name = "NeverAnswers",
            .script = next(Op::sendCode, SimReply::silent()),
            .reason = "tiempo agotado esperando el código del móvil (8s)"}),
    [](const ::testing::TestParamInfo<Row>& row) { return row.param.name; });

// Nothing has been heard yet, so the completion runs inside verifyRotatingCode with a refusal and
// no connection is attempted.
TEST_F(VerificationTest, CannotStartBeforeThePhoneWasHeard) {
    Outcome outcome;
    service.verifyRotatingCode(record(outcome));
    EXPECT_EQ(outcome.calls, 1);  // synchronously, before the start returns
    EXPECT_EQ(outcome.reason, "sin peripheral descubierto todavía");
    EXPECT_EQ(central.connectCount(), 0);
}

// An absent and an empty secret are refused the same way, and neither attempt connects.
TEST_F(VerificationTest, CannotStartWithoutASecret) {
    hear();
    for (auto secret : {std::optional<std::string>(), std::optional<std::string>("")}) {
        service.setAuthSharedSecretHex(secret);
        Outcome outcome;
        service.verifyRotatingCode(record(outcome));
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.reason,
                  "sin secreto compartido (el Mac no lo ha recibido de get_config.php)");
    }
    EXPECT_EQ(central.connectCount(), 0);
}

// The refused second start must not reset or end the first, which still completes after the run,
// with one connection in all.
TEST_F(VerificationTest, ASecondStartIsRefusedAndTheFirstGoesOnUndisturbed) {
    hear();
    Outcome first, second;
    service.verifyRotatingCode(record(first));
    service.verifyRotatingCode(record(second));
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.reason, "verificación anterior todavía en curso");
    EXPECT_EQ(first.calls, 0);

    loop.advanceSeconds(10);
    EXPECT_EQ(first.calls, 1);
    EXPECT_TRUE(first.authenticated);
    EXPECT_EQ(central.connectCount(), 1);
}

// At 7.9 s the link is up and subscribed while waiting; the 8 s timer ends the verification,
// cancels the connection once and leaves it disconnected.
TEST_F(VerificationTest, TimeoutCancelsTheConnection) {
    phone.scriptNext(Op::sendCode, SimReply::silent());
    hear();
    Outcome outcome;
    service.verifyRotatingCode(record(outcome));
    loop.advanceSeconds(7.9);
    EXPECT_EQ(outcome.calls, 0);
    EXPECT_EQ(central.connectionState(phone.id()), PeripheralConnectionState::connected);
    EXPECT_TRUE(central.isNotifying(phone.id()));

    loop.advanceSeconds(0.1);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(central.connectionState(phone.id()), PeripheralConnectionState::disconnected);
    EXPECT_EQ(central.cancelConnectionCount(), 1);
}

TEST_F(VerificationTest, CompletionRunsOnceWhenTheCodeArrivesAsTheTimerFires) {
    // Connect, services, characteristics, then the value two steps later:
    // five answer delays of 1.6 s land the value exactly at the 8 s limit.
    phone.answerDelay = seconds(1.6);
    // A single call carrying the timeout reason shows the timer is handled first and the value
    // arriving at that same instant is then ignored.
    const Outcome outcome = verify();
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.reason, "tiempo agotado esperando el código del móvil (8s)");
}

// The late value uses the code characteristic's UUID, so only the ended verification keeps it from
// being checked.
TEST_F(VerificationTest, ALateValueAfterTheEndChangesNothing) {
    const Outcome outcome = verify();
    ASSERT_EQ(outcome.calls, 1);
    central.notifyValue(phone.id(), GattCharacteristic{"late", phone.codeCharacteristic()},
                        Bytes{1});
    loop.advanceSeconds(1);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.authenticated);
}

// The secret is read again when the code arrives, not only at the start, so clearing it in between
// fails with a reason unlike the start-time refusal.
TEST_F(VerificationTest, SecretWithdrawnWhileWaitingForTheCode) {
    hear();
    Outcome outcome;
    service.verifyRotatingCode(record(outcome));
    service.setAuthSharedSecretHex(std::nullopt);
    loop.advanceSeconds(10);
    EXPECT_EQ(outcome.reason, "sin secreto compartido al momento de verificar");
}

// Clearing the target UUID while the connection is being made fails at connect time and still
// leaves the phone disconnected.
TEST_F(VerificationTest, PhoneClearedBeforeTheConnectionCompletes) {
    hear();
    Outcome outcome;
    service.verifyRotatingCode(record(outcome));
    service.configure(std::nullopt, -75.0, -60.0);
    loop.advanceSeconds(10);
    EXPECT_EQ(outcome.reason, "sin UUID objetivo al conectar");
    EXPECT_EQ(central.connectionState(phone.id()), PeripheralConnectionState::disconnected);
}

// The phone stays silent, so the stray value is the only one delivered; a value on another
// characteristic counts as no data and ends the verification at once, long before the 8 s limit.
TEST_F(VerificationTest, ValueOfAnotherCharacteristicFails) {
    phone.scriptNext(Op::sendCode, SimReply::silent());
    hear();
    Outcome outcome;
    service.verifyRotatingCode(record(outcome));
    loop.advanceSeconds(1);
    // A well-formed value with no error: only the characteristic is wrong.
    central.notifyValue(phone.id(), GattCharacteristic{"battery", *BluetoothUuid::parse("2A19")},
                        phone.codeAt(0));
    loop.runUntilIdle();
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.authenticated);
    EXPECT_EQ(outcome.reason, "sin datos en la característica (vacía)");
}

}  // namespace
}  // namespace corvane
