#pragma once
// The link faults and the device modes that are one number or one switch, each listed once: its
// key in the fleet file, its flag and help in tankview-sim, and the field it sets. The fleet file's
// reading and writing and tankview-sim's flags all go through these tables, so that a new option
// is one line here. What is more than one value (--record-every, --reset, --block-start) is read
// on its own beside them.
#include <array>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <variant>

#include "sim/fleet.h"

namespace tv::sim {

// What a value given to the flag must be.
enum class OptionCheck : uint8_t {
    kAny,
    kProbability,  // 0 to 1
    kNonNegative,
    kCount,  // 0 to 1 000 000
};

template <class Modes>
struct ModeOption {
    const char* key;    // in the fleet file's "faults" or "device"
    const char* flags;  // tankview-sim's names ("--split-gap-ms,--gap-ms"); nullptr: the file only
    const char* help;
    // The field set. A switch (bool) is turned on by its flag, which takes no value.
    std::variant<double Modes::*, int Modes::*, bool Modes::*> field;
    OptionCheck check = OptionCheck::kAny;
    const char* typeName = nullptr;  // the value's name in the help, when not the type's
    bool firmware = false;           // the help lists it with the firmware options
};

inline constexpr std::array<ModeOption<FaultPlan>, 10> kFaultOptions{{
    {"lost", "--lost", "the answer never comes", &FaultPlan::lost, OptionCheck::kProbability},
    {"corrupt", "--corrupt", "the answer's checksum is wrong", &FaultPlan::corrupt,
     OptionCheck::kProbability},
    {"split", "--split", "the answer comes in two writes with a pause", &FaultPlan::split,
     OptionCheck::kProbability},
    {"late", "--late", "the answer comes after the command's time-out", &FaultPlan::late,
     OptionCheck::kProbability},
    {"wrong_sequence", "--wrong-seq", "the answer carries another sequence number",
     &FaultPlan::wrongSequence, OptionCheck::kProbability},
    {"not_answer", "--not-answer", "a status 0x80 frame comes first, the answer after a pause",
     &FaultPlan::notAnswer, OptionCheck::kProbability},
    {"gap_ms", "--split-gap-ms,--gap-ms", "pause inside a split answer and after 0x80 (20)",
     &FaultPlan::gapMs, OptionCheck::kNonNegative},
    {"late_extra_ms", "--late-ms", "how long after the time-out a late answer comes (50)",
     &FaultPlan::lateExtraMs, OptionCheck::kNonNegative},
    {"unplug_after", "--unplug-after",
     "after serving N requests the reader is unplugged: the port closes", &FaultPlan::unplugAfter,
     OptionCheck::kNonNegative},
    {"replug_ms", "--replug-ms", "plug it back in after N ms on a new port (2000; -1 never)",
     &FaultPlan::replugMs},
}};

inline constexpr std::array<ModeOption<DeviceModes>, 7> kDeviceOptions{{
    // Both given on the command line by --record-every FRAMES[:COUNT].
    {"record_every_frames", nullptr, "", &DeviceModes::recordEveryFrames},
    {"record_every_count", nullptr, "", &DeviceModes::recordEveryCount},
    {"short_blocks", "--short-blocks",
     "probability that a block answer carries only the first few records asked for",
     &DeviceModes::shortBlocks, OptionCheck::kProbability},
    {"hold_writepos", "--hold-writepos",
     "count blocks from the WritePos of the last status request, not the live one",
     &DeviceModes::holdWritePos},
    {"status_unanswered", "--status-unanswered",
     "every sensor leaves the first K status requests of each archive unanswered",
     &DeviceModes::statusUnanswered, OptionCheck::kCount, "K"},
    {"block_unanswered", "--block-unanswered",
     "every sensor leaves its block request number N (from 1) unanswered once",
     &DeviceModes::blockUnanswered, OptionCheck::kCount, "N"},
    {"refuse_firmware", "--refuse-firmware",
     "the reader answers every step of a firmware update and keeps the firmware it had",
     &DeviceModes::refuseFirmware, OptionCheck::kAny, nullptr, true},
}};

// A probability and a count check a number's field; a switch takes no check.
template <class Modes, size_t N>
constexpr bool ChecksFitFields(const std::array<ModeOption<Modes>, N>& table) {
    for (const auto& option : table) {
        const bool isDouble = std::holds_alternative<double Modes::*>(option.field);
        const bool isInt = std::holds_alternative<int Modes::*>(option.field);
        if (option.check == OptionCheck::kProbability && !isDouble) return false;
        if (option.check == OptionCheck::kCount && !isInt) return false;
        if (option.check != OptionCheck::kAny && !isDouble && !isInt) return false;
    }
    return true;
}
static_assert(ChecksFitFields(kFaultOptions) && ChecksFitFields(kDeviceOptions));

// What the command line gave for one option, in its field's type; what was not given stays empty
// (a switch: off) and leaves the fleet's value.
struct GivenOption {
    std::optional<double> number;
    std::optional<int> whole;
    bool on = false;
};

// Sets each field the command line gave, over what the fleet file or the demo had. `given` is in
// the table's order.
template <class Modes, size_t N>
void ApplyGivenOptions(Modes& modes, const std::array<ModeOption<Modes>, N>& table,
                       const std::array<GivenOption, N>& given) {
    for (size_t i = 0; i < N; ++i) {
        const GivenOption& g = given[i];
        std::visit(
            [&](auto member) {
                using Field = std::remove_reference_t<decltype(modes.*member)>;
                if constexpr (std::is_same_v<Field, double>) {
                    if (g.number) modes.*member = *g.number;
                } else if constexpr (std::is_same_v<Field, int>) {
                    if (g.whole) modes.*member = *g.whole;
                } else {
                    if (g.on) modes.*member = true;
                }
            },
            table[i].field);
    }
}

}  // namespace tv::sim
