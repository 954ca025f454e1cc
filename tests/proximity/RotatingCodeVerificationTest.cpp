#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/sim/SimBluetoothCentral.hpp"
#include "platform/sim/SimPhone.hpp"
#include "proximity/BLECentralService.hpp"
#include "support/VirtualRunLoop.hpp"
#include "testing/LogCapture.hpp"

namespace corvane {
namespace {

using Behaviour = SimPhone::Behaviour;

constexpr std::string_view kPhone = "6E400001-B5A3-F393-E0A9-E50E24DCCA9E";
constexpr std::string_view kSecret = "5ec2e7a1b0c4d9f8e7a6b5c4d3e2f10011223344556677889900aabbccddeeff";

struct Outcome {
    int calls = 0;
    bool authenticated = false;
    std::optional<std::string> reason;
};

class VerificationTest : public ::testing::Test {
protected:
    void SetUp() override {
        loop.runUntilIdle();
        service.configure(kPhone, -75.0, -60.0);
        service.setAuthSharedSecretHex(std::string(kSecret));
    }
    BLECentralService::AuthCompletion record(Outcome& outcome) {
        return [&outcome](bool authenticated, std::optional<std::string> reason) {
            ++outcome.calls;
            outcome.authenticated = authenticated;
            outcome.reason = std::move(reason);
        };
    }
    // Starts a verification after the phone has been heard and lets it run
    // well past its time limit.
    Outcome verify() {
        phone.advertise(-50);
        Outcome outcome;
        service.verifyRotatingCode(record(outcome));
        loop.advanceSeconds(10);
        return outcome;
    }

    VirtualRunLoop loop;
    NotificationCenter center;
    SimBluetoothCentral central{loop};
    SimPhone phone{central, loop, loop, "phone", *BluetoothUuid::parse(kPhone), std::string(kSecret)};
    BLECentralService service{central, center, loop, loop};
};

struct Row {
    const char* name;
    Behaviour behaviour;
    bool authenticated;
    std::optional<std::string> reason;
};

class VerificationOutcomeTest : public VerificationTest,
                                public ::testing::WithParamInterface<Row> {};

TEST_P(VerificationOutcomeTest, EndsOnceWithTheReasonAndLeavesNoConnection) {
    phone.behaviour = GetParam().behaviour;
    testing::LogCapture log;
    const Outcome outcome = verify();

    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.authenticated, GetParam().authenticated);
    EXPECT_EQ(outcome.reason, GetParam().reason);
    EXPECT_FALSE(service.isVerifying());
    EXPECT_EQ(central.connectionState(phone.id()), PeripheralConnectionState::disconnected);
    EXPECT_FALSE(log.contains(std::string(kSecret)));
}

INSTANTIATE_TEST_SUITE_P(
    Phone, VerificationOutcomeTest,
    ::testing::Values(
        Row{"Honest", Behaviour::honest, true, std::nullopt},
        Row{"ClockOneStepAhead", Behaviour::clockOneStepAhead, true, std::nullopt},
        Row{"ClockTwoStepsAhead", Behaviour::clockTwoStepsAhead, false,
            "el código leído (8 bytes) no coincide con ningún HMAC esperado"},
        Row{"WrongCode", Behaviour::wrongCode, false,
            "el código leído (8 bytes) no coincide con ningún HMAC esperado"},
        Row{"SixteenBytes", Behaviour::sendsSixteenBytes, false,
            "el código leído (16 bytes) no coincide con ningún HMAC esperado"},
        Row{"EmptyValue", Behaviour::sendsEmptyValue, false, "sin datos en la característica (vacía)"},
        Row{"RefusesConnection", Behaviour::refusesConnection, false,
            "fallo al conectar por GATT: el periférico rechazó la conexión"},
        Row{"NoService", Behaviour::noService, false,
            "el móvil no expone ningún servicio GATT (sin servicios)"},
        Row{"NoCharacteristic", Behaviour::noCharacteristic, false,
            "el servicio no tiene la característica de código rotatorio esperada"},
        Row{"RefusesSubscription", Behaviour::refusesSubscription, false,
            "no se pudo suscribir a la característica (escritura no permitida)"},
        Row{"DisconnectsMidway", Behaviour::disconnectsMidway, false,
            "desconectado antes de terminar: el periférico cerró la conexión"},
        Row{"NeverAnswers", Behaviour::neverAnswers, false,
            "tiempo agotado esperando el código del móvil (8s)"}),
    [](const ::testing::TestParamInfo<Row>& row) { return row.param.name; });

TEST_F(VerificationTest, CannotStartBeforeThePhoneWasHeard) {
    Outcome outcome;
    service.verifyRotatingCode(record(outcome));
    EXPECT_EQ(outcome.calls, 1);  // synchronously, before the start returns
    EXPECT_EQ(outcome.reason, "sin peripheral descubierto todavía");
    EXPECT_EQ(central.connectCount(), 0);
}

TEST_F(VerificationTest, CannotStartWithoutASecret) {
    phone.advertise(-50);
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

TEST_F(VerificationTest, ASecondStartIsRefusedAndTheFirstGoesOnUndisturbed) {
    phone.advertise(-50);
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

TEST_F(VerificationTest, TimeoutCancelsTheConnection) {
    phone.behaviour = Behaviour::neverAnswers;
    phone.advertise(-50);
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
    const Outcome outcome = verify();
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.reason, "tiempo agotado esperando el código del móvil (8s)");
}

TEST_F(VerificationTest, ALateValueAfterTheEndChangesNothing) {
    const Outcome outcome = verify();
    ASSERT_EQ(outcome.calls, 1);
    central.notifyValue(phone.id(), GattCharacteristic{"late", phone.codeCharacteristic()}, Bytes{1});
    loop.advanceSeconds(1);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.authenticated);
}

TEST_F(VerificationTest, SecretWithdrawnWhileWaitingForTheCode) {
    phone.advertise(-50);
    Outcome outcome;
    service.verifyRotatingCode(record(outcome));
    service.setAuthSharedSecretHex(std::nullopt);
    loop.advanceSeconds(10);
    EXPECT_EQ(outcome.reason, "sin secreto compartido al momento de verificar");
}

TEST_F(VerificationTest, PhoneClearedBeforeTheConnectionCompletes) {
    phone.advertise(-50);
    Outcome outcome;
    service.verifyRotatingCode(record(outcome));
    service.configure(std::nullopt, -75.0, -60.0);
    loop.advanceSeconds(10);
    EXPECT_EQ(outcome.reason, "sin UUID objetivo al conectar");
    EXPECT_EQ(central.connectionState(phone.id()), PeripheralConnectionState::disconnected);
}

TEST_F(VerificationTest, ValueOfAnotherCharacteristicFails) {
    phone.behaviour = Behaviour::neverAnswers;
    phone.advertise(-50);
    Outcome outcome;
    service.verifyRotatingCode(record(outcome));
    loop.advanceSeconds(1);
    central.notifyValue(phone.id(),
                        GattCharacteristic{"battery", *BluetoothUuid::parse("2A19")}, Bytes{0x50},
                        BluetoothError{"lectura no permitida"});
    loop.runUntilIdle();
    EXPECT_EQ(outcome.reason, "sin datos en la característica (lectura no permitida)");
}

}  // namespace
}  // namespace corvane
