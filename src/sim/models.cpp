#include "sim/models.h"

#include <array>

namespace tv::sim {
namespace {

struct CodeRow {
    uint8_t code;
    Behaviour behaviour;
    std::string_view model;
    uint8_t clockRead;
    uint8_t clockWrite;
    bool direct;
};

// Clock parameters and the clock function differ from model to model; these are the ones the
// sensors were built with.
constexpr std::array kCodes{
    CodeRow{11, Behaviour::kFuelFull, "QX-110", 28, 13, false},
    CodeRow{13, Behaviour::kFuelFull, "QX-130", 28, 13, false},
    CodeRow{14, Behaviour::kFuelLevel, "QX-140", 6, 8, true},
    CodeRow{15, Behaviour::kFuelFull, "QX-145", 27, 12, true},
    CodeRow{16, Behaviour::kFuelLevel, "QX-150", 6, 8, true},
    CodeRow{17, Behaviour::kFuelLevel, "QX-170", 7, 8, true},
    CodeRow{19, Behaviour::kPassenger, "QP-210", 5, 6, false},
    CodeRow{26, Behaviour::kTilt, "QN-230", 15, 6, false},
    CodeRow{27, Behaviour::kContainer, "QC-250", 10, 11, false},
    CodeRow{28, Behaviour::kTemperature, "QT-260", 14, 15, false},
    CodeRow{29, Behaviour::kDiscrete, "QD-270", 21, 20, true},
    CodeRow{31, Behaviour::kExcavator, "QE-240", 17, 6, false},
    CodeRow{42, Behaviour::kJammer, "QR-220", 5, 6, false},
    CodeRow{51, Behaviour::kTemperature, "QU-310", 14, 15, false},
    CodeRow{52, Behaviour::kRotation, "QU-310", 17, 17, false},
    CodeRow{53, Behaviour::kEngineHours, "QU-310", 8, 8, false},
    CodeRow{55, Behaviour::kTilt, "QU-310", 16, 16, false},
    CodeRow{56, Behaviour::kExcavator, "QU-310", 18, 14, false},
    CodeRow{57, Behaviour::kContainer, "QU-310", 11, 11, false},
    CodeRow{61, Behaviour::kTemperature, "QU-320", 15, 15, true},
    CodeRow{62, Behaviour::kRotation, "QU-320", 17, 17, true},
    CodeRow{63, Behaviour::kEngineHours, "QU-320", 8, 8, true},
    CodeRow{65, Behaviour::kTilt, "QU-320", 16, 16, true},
    CodeRow{66, Behaviour::kExcavator, "QU-320", 18, 14, true},
    CodeRow{67, Behaviour::kContainer, "QU-320", 11, 11, true},
    CodeRow{68, Behaviour::kDrivingQuality, "QU-320", 8, 9, true},
    CodeRow{81, Behaviour::kTemperature, "QU-325", 16, 16, true},
    CodeRow{82, Behaviour::kRotation, "QU-325", 18, 18, true},
    CodeRow{83, Behaviour::kEngineHours, "QU-325", 9, 9, true},
    CodeRow{85, Behaviour::kTilt, "QU-325", 17, 17, true},
    CodeRow{86, Behaviour::kExcavator, "QU-325", 19, 15, true},
    CodeRow{87, Behaviour::kContainer, "QU-325", 12, 12, true},
    CodeRow{88, Behaviour::kDrivingQuality, "QU-325", 9, 10, true},
};

// Ring sizes follow the flash of each model: the fuel archives keep about a week of two-minute
// records, the event archives less.
std::vector<ArchiveSpec> ArchivesOf(Behaviour b) {
    switch (b) {
        case Behaviour::kFuelFull:
            return {{1, 10, 6000}, {2, 13, 6000}, {3, 6, 1000}};
        case Behaviour::kFuelLevel:
            return {{1, 10, 6000}};
        case Behaviour::kDrivingQuality:
            return {{2, 13, 6000}, {3, 6, 1000}};
        case Behaviour::kPassenger:
        case Behaviour::kJammer:
        case Behaviour::kEngineHours:
            return {{1, 6, 4000}};
        case Behaviour::kRotation:
            return {{1, 8, 4000}};
        case Behaviour::kTilt:
        case Behaviour::kContainer:
        case Behaviour::kTemperature:
        case Behaviour::kDiscrete:
        case Behaviour::kExcavator:
            return {{1, 7, 4000}};
    }
    return {};
}

}  // namespace

std::optional<ModelSpec> FindModel(uint8_t dataCode) {
    for (const auto& row : kCodes) {
        if (row.code != dataCode) continue;
        ModelSpec m;
        m.dataCode = row.code;
        m.behaviour = row.behaviour;
        m.model = row.model;
        m.identParameter = (row.code == 11 || row.code == 13 || row.code == 15) ? 18 : 0;
        m.clockReadParameter = row.clockRead;
        m.clockWriteParameter = row.clockWrite;
        m.directClock = row.direct;
        m.archives = ArchivesOf(row.behaviour);
        return m;
    }
    return std::nullopt;
}

const std::vector<uint8_t>& KnownDataCodes() {
    static const std::vector<uint8_t> codes = [] {
        std::vector<uint8_t> v;
        for (const auto& row : kCodes) v.push_back(row.code);
        return v;
    }();
    return codes;
}

}  // namespace tv::sim
