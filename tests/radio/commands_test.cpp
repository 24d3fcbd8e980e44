#include "radio/commands.h"

#include <gtest/gtest.h>

#include "support/sim_port.h"

namespace tv::radio {
namespace {

using test::SimSensor;

core::DateTime At(int day, int hour, int minute = 0) {
    return *core::EncodeDateTime({2024, 5, day, hour, minute, 0, 0});
}

constexpr uint32_t kFuel = 310001, kTemp = 310002, kDiscrete = 310003, kRefused = 310004,
                   kAbsent = 999999;

// Channel 5: a fuel sensor with a clock 10 minutes fast and a low battery, a temperature sensor
// (clock set by parameter), a discrete input sensor (clock set directly) and one that refuses.
sim::Fleet Fleet() {
    sim::Fleet f;
    f.seed = 3;
    f.start = At(1, 0);
    sim::ObjectConfig o;
    o.name = "Самосвал";
    o.channel = 5;
    auto fuel = SimSensor(15, kFuel, 11111);
    fuel.clockOffsetSec = 600;
    fuel.batteryLow = true;
    fuel.signal = 77;
    auto refused = SimSensor(51, kRefused, 44444);
    refused.wrongPassword = true;
    o.sensors = {fuel, SimSensor(28, kTemp, 22222), SimSensor(29, kDiscrete, 33333), refused};
    f.objects = {o};
    return f;
}

class Commands : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(sim_.ready()) << sim_.error();
        ASSERT_TRUE(link_.readReaderInfo(sim_.path()));
        radio_.setChannel(4);
    }
    test::SimPort sim_{Fleet(), At(3, 12)};
    RadioLink link_;
    SensorCommands radio_{link_};
    const SensorAddress fuel_{kFuel, 11111, 15}, temp_{kTemp, 22222, 28},
        discrete_{kDiscrete, 33333, 29};
};

TEST_F(Commands, ReaderIdentity) {
    EXPECT_EQ(link_.readerSerial(), sim_.reader().serial());
    EXPECT_EQ(link_.readerVersion(), sim_.reader().version());
}

TEST_F(Commands, SearchFindsAllOrListsTheMissing) {
    const SearchEntry fuel{fuel_}, temp{temp_};
    EXPECT_EQ(radio_.searchSensors({fuel, temp}).result, 2);

    const SearchEntry refused{{kRefused, 44444, 51}}, absent{{kAbsent, 1, 15}};
    const auto r = radio_.searchSensors({fuel, refused, absent});
    EXPECT_EQ(r.result, 1);
    ASSERT_EQ(r.notFound.size(), 2u);
    EXPECT_EQ(r.notFound[0].serial, kRefused);
    EXPECT_EQ(r.notFound[0].reason, 2);
    EXPECT_EQ(r.notFound[1].serial, kAbsent);
    EXPECT_EQ(r.notFound[1].reason, 1);

    // A sensor read earlier in this reading is not listed again.
    EXPECT_EQ(radio_.searchSensors({fuel, {{kAbsent, 1, 15}, true}}).result, 2);
    // On another channel nobody answers.
    radio_.setChannel(0);
    EXPECT_EQ(radio_.searchSensors({fuel}).result, 1);
}

TEST_F(Commands, IdentificationSignalAndBattery) {
    const auto info = radio_.readSensorInfo(fuel_);
    ASSERT_TRUE(info);
    EXPECT_NE((*info)[0], 0);  // a text
    EXPECT_EQ(radio_.signalLevel(), 77);
    EXPECT_FALSE(radio_.batteryOk());
    ASSERT_TRUE(radio_.readSensorInfo(temp_));
    EXPECT_TRUE(radio_.batteryOk());
    EXPECT_FALSE(radio_.readSensorInfo({kRefused, 44444, 51}));
    EXPECT_FALSE(radio_.readSensorInfo({kAbsent, 1, 15}));
}

TEST_F(Commands, ClocksAreReadAndSetByBothMethods) {
    const auto fast = radio_.readSensorClock(fuel_);
    ASSERT_TRUE(fast);
    EXPECT_EQ(core::WholeMinutesBetween(*fast, sim_.now()), 10);
    for (const auto& s : {fuel_, temp_, discrete_}) {
        const core::DateTime target = At(3, 12, 30);
        ASSERT_TRUE(radio_.setSensorClock(s, target)) << s.serial;
        const auto read = radio_.readSensorClock(s);
        ASSERT_TRUE(read) << s.serial;
        // The sensor keeps running from the time it was given.
        EXPECT_LE(core::WholeMinutesBetween(*read, target), 1) << s.serial;
    }
    // Refused without sending: no password, or a code outside the tables.
    EXPECT_FALSE(radio_.setSensorClock({kFuel, 0, 15}, At(3, 12)));
    EXPECT_FALSE(radio_.setSensorClock({kFuel, 11111, 12}, At(3, 12)));
}

TEST_F(Commands, ArchiveStatusAndBlocksNewestFirst) {
    const auto st = radio_.readArchiveStatus(fuel_, 1);
    ASSERT_TRUE(st);
    const auto ring = sim_.reader().ringStatus(kFuel, 1);
    ASSERT_TRUE(ring);
    EXPECT_EQ(st->writePos, ring->writePos);
    EXPECT_EQ(st->capacity, ring->capacity);
    EXPECT_EQ(st->recordSize, 10);
    EXPECT_EQ(st->wrapped, ring->wrapped);
    EXPECT_EQ(st->wrapCount, ring->wrapCount);
    ASSERT_GE(st->writePos, 15);

    std::vector<uint8_t> block;
    ASSERT_TRUE(radio_.readArchiveBlock(fuel_, 1, 3, 12, 10, block));
    ASSERT_EQ(block.size(), 120u);
    for (size_t i = 0; i < 12; ++i) {
        const auto expected = sim_.reader().recordBefore(kFuel, 1, 3 + i);
        EXPECT_EQ(std::vector<uint8_t>(block.begin() + i * 10, block.begin() + (i + 1) * 10),
                  expected)
            << i;
    }
    EXPECT_FALSE(radio_.readArchiveBlock(fuel_, 1, 0, 13, 10, block));  // over 120 bytes: not sent
    EXPECT_FALSE(radio_.readArchiveStatus({kAbsent, 1, 15}, 1));
}

TEST_F(Commands, LostAnswersTimeOutAndTheStopEndsAWaitAtOnce) {
    sim::FaultPlan lost;
    lost.lost = 1.0;
    sim_.server().setFaults(lost);
    EXPECT_FALSE(radio_.readArchiveStatus(fuel_, 1));
    EXPECT_FALSE(link_.readReaderInfo(sim_.path()));

    std::jthread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        link_.requestStop();
    });
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(radio_.searchSensors({SearchEntry{fuel_}}).result, 0);  // a 16 s time-out otherwise
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(8));
    stopper.join();

    // The stop flag: commands that check it fail even on an answer, the clock-by-parameter
    // setting does not check it.
    sim_.server().setFaults({});
    EXPECT_FALSE(radio_.readArchiveStatus(fuel_, 1));
    EXPECT_TRUE(radio_.setClockByParameter(temp_, At(3, 12)));
    link_.clearStop();
    EXPECT_TRUE(radio_.readArchiveStatus(fuel_, 1));
}

}  // namespace
}  // namespace tv::radio

namespace tv::radio {
namespace {

// A relayed answer as a sensor sends it: head, `data`, then signal, a byte, flags.
Frame RelayAnswer(std::vector<uint8_t> data, uint8_t result = 1) {
    std::vector<uint8_t> payload = {0x01, 0x87, 0x01, 0x15, result};
    payload.insert(payload.end(), data.begin(), data.end());
    payload.insert(payload.end(), {80, 0, 2});
    return *BuildFrame(1, kStatusOk, payload);
}

TEST(AnswerDecoding, AnAnswerTooShortForWhatItMustCarryIsNoAnswer) {
    const std::vector<uint8_t> status = {0x2C, 0x01, 0xE8, 0x03, 10, 0x31};
    ASSERT_TRUE(DecodeArchiveStatus(RelayAnswer(status)));
    EXPECT_EQ(DecodeArchiveStatus(RelayAnswer(status))->writePos, 300);
    EXPECT_FALSE(DecodeArchiveStatus(RelayAnswer({0x2C, 0x01, 0xE8, 0x03, 10})));
    EXPECT_FALSE(DecodeSensorClock(RelayAnswer({0, 5, 7, 13, 12})));
    EXPECT_FALSE(DecodeSensorInfo(RelayAnswer(std::vector<uint8_t>(19, 'x'))));
    EXPECT_TRUE(DecodeSensorInfo(RelayAnswer(std::vector<uint8_t>(20, 'x'))));

    std::vector<uint8_t> records;
    EXPECT_TRUE(DecodeArchiveBlock(RelayAnswer(std::vector<uint8_t>(20, 7)), 2, 10, records));
    EXPECT_EQ(records.size(), 20u);
    // Part of a record, more records than asked, a refusal, and no record at all.
    EXPECT_FALSE(DecodeArchiveBlock(RelayAnswer(std::vector<uint8_t>(15, 7)), 2, 10, records));
    EXPECT_FALSE(DecodeArchiveBlock(RelayAnswer(std::vector<uint8_t>(30, 7)), 2, 10, records));
    EXPECT_FALSE(DecodeArchiveBlock(RelayAnswer(std::vector<uint8_t>(20, 7), 0), 2, 10, records));
    EXPECT_FALSE(DecodeArchiveBlock(RelayAnswer({}), 2, 10, records));
}

}  // namespace
}  // namespace tv::radio
