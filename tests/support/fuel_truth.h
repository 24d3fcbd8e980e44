#pragma once
// What really happened in the simulator's world (its --truth file) set against what a report of
// the same vehicle lists: the drains and refuellings found and missed, the volumes, the fuel used
// and the driving events. Used by the accuracy benchmark and the end-to-end test of the fuel
// reports; it reads what the report found, its volumes to the tenth as the tables show them.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "report/report_assembly.h"

namespace tv::test {

struct TruthLine {
    std::string kind;  // refuel, drain, trip, stop, events; hole, wild (a fuel sensor's faults)
    uint32_t serial = 0;
    core::DateTime start = 0, end = 0;
    double litres = 0;
    std::array<uint64_t, 4> events{};  // pothole, acceleration, braking, turn
};

inline std::vector<TruthLine> ReadTruth(const std::filesystem::path& file) {
    std::vector<TruthLine> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const auto j = nlohmann::json::parse(line);
        TruthLine t;
        t.kind = j.at("kind").get<std::string>();
        t.serial = j.at("serial").get<uint32_t>();
        t.start = core::ParseDati(j.at("start").get<std::string>());
        t.end = core::ParseDati(j.at("end").get<std::string>());
        if (j.contains("litres")) t.litres = j.at("litres").get<double>();
        const char* names[] = {"pothole", "acceleration", "braking", "turn"};
        for (size_t k = 0; k < 4; ++k)
            if (j.contains(names[k])) t.events[k] = j.at(names[k]).get<uint64_t>();
        out.push_back(t);
    }
    return out;
}

struct Listed {
    core::DateTime start = 0, end = 0;
    double litres = 0;
};

// What the report of one fuel sensor (or one sum of tanks) lists.
struct ReportFindings {
    std::vector<Listed> refuels, drains;
    double withDrains = 0, withoutDrains = 0;  // "Общий расход топлива", both columns
    std::array<uint64_t, 4> events{};          // the driving-quality rows, in their order
};

// A vehicle with two tanks, or a sum of tanks: the truth lines of its fuel sensors as one tank's.
// The trips and stops stay as they are (what each tank burnt adds up); refuellings and drains of
// the tanks whose spans overlap or come within `touchMinutes` of each other are one event with the
// litres of all (a stop at the pump fills one tank after the other); a theft from one tank stays
// one event. The holes and wild values of each tank's sensor stay as they are, driving events are
// left out.
inline std::vector<TruthLine> MergeTanks(const std::vector<TruthLine>& tanks,
                                         double touchMinutes = 5.0) {
    std::vector<TruthLine> out, flows, faults;
    for (const TruthLine& t : tanks) {
        if (t.kind == "trip" || t.kind == "stop") out.push_back(t);
        if (t.kind == "refuel" || t.kind == "drain") flows.push_back(t);
        if (t.kind == "hole" || t.kind == "wild") faults.push_back(t);
    }
    std::sort(flows.begin(), flows.end(), [](const TruthLine& a, const TruthLine& b) {
        return a.kind != b.kind ? a.kind < b.kind : a.start < b.start;
    });
    const double touch = touchMinutes / (24.0 * 60.0);
    for (const TruthLine& t : flows) {
        TruthLine* last = out.empty() ? nullptr : &out.back();
        if (last && last->kind == t.kind && t.start <= last->end + touch) {
            last->end = std::max(last->end, t.end);
            last->litres += t.litres;
        } else {
            out.push_back(t);
        }
    }
    out.insert(out.end(), faults.begin(), faults.end());
    return out;
}

// The refuellings or the drains of one section: start, end and litres as the report shows them.
inline std::vector<Listed> ListedOf(const std::vector<analysis::FuelEvent>& events) {
    std::vector<Listed> out;
    for (const analysis::FuelEvent& e : events)
        out.push_back({e.start, e.end, core::RoundedQuantity(e.volume)});
    return out;
}

// The driving-quality counters of each sensor that counts driving events, in the order of the
// object's sensors.
inline std::vector<std::array<uint64_t, 4>> DrivingEventBlocks(const report::ObjectReport& report) {
    std::vector<std::array<uint64_t, 4>> blocks;
    for (const report::SensorFindings& f : report.findings)
        if (f.drivingEvents) blocks.push_back(*f.drivingEvents);
    return blocks;
}

// The findings of the section named `sensor` (a fuel sensor's name, or a sum's) in a report, read
// off what the report found, the volumes as its cells show them; the driving events are those of
// the first sensor that counts them.
inline ReportFindings FindingsOf(const report::ObjectReport& report, const std::string& sensor) {
    ReportFindings f;
    for (const report::SensorFindings& found : report.findings) {
        if (found.name != sensor || !found.fuel) continue;
        f.refuels = ListedOf(found.fuel->refuels);
        f.drains = ListedOf(found.fuel->drains);
        const analysis::Consumption& c = found.fuel->consumption;
        f.withDrains = core::RoundedQuantity(c.consumption + c.drains);
        f.withoutDrains = core::RoundedQuantity(c.consumption);
        break;
    }
    if (const auto blocks = DrivingEventBlocks(report); !blocks.empty()) f.events = blocks.front();
    return f;
}

// A listed event matches a true one when their spans overlap, give or take a record step and the
// smoothing's spread.
inline constexpr double kMatchMinutes = 10.0;

inline bool Overlap(const Listed& l, const TruthLine& t) {
    const double slack = kMatchMinutes / (24.0 * 60.0);
    return l.start <= t.end + slack && l.end >= t.start - slack;
}

// Whether a true event lies wholly inside a hole of the sensor's records.
inline bool InHole(const TruthLine& t, const std::vector<TruthLine>& holes) {
    return std::any_of(holes.begin(), holes.end(),
                       [&](const TruthLine& h) { return h.start <= t.start && t.end <= h.end; });
}

// Counts over a fleet.
struct Score {
    size_t vehicles = 0;
    double months = 0;     // vehicle-months of the reports
    size_t bigDrains = 0;  // true drains of 20 l or more
    size_t bigDrainsFound = 0;
    size_t falseDrains = 0;            // listed drains that match no true one
    std::vector<double> volumeErrors;  // |listed − true| / true of the big drains found
    size_t refuels = 0, refuelsFound = 0, falseRefuels = 0;
    double burnt = 0, consumption = 0;  // true fuel burnt; "Без учета сливов"
    double worstConsumption = 0;        // the largest error of one vehicle, as a share
    uint64_t trueEvents = 0, listedEvents = 0;
    double worstEvents = 0;
    size_t eventVehicles = 0;  // vehicles whose truth counts driving events
    // The sensors' faults: the true drains of 20 l or more inside a hole of the sensor's records
    // (a thief who cut its supply first) and those of them found; the listed refuellings and
    // drains that match no true event and come within kMatchMinutes of a run of wild values; the
    // holes of an hour or more.
    size_t holeThefts = 0, holeTheftsFound = 0;
    size_t wildEvents = 0;
    size_t longHoles = 0;
    // What was missed or listed falsely, one line each, for a closer look.
    std::vector<std::string> notes;

    double drainShare() const { return bigDrains ? double(bigDrainsFound) / bigDrains : 1.0; }
    double falseDrainsPerMonth() const { return months > 0 ? falseDrains / months : 0.0; }
    double medianVolumeError() const {
        if (volumeErrors.empty()) return 0.0;
        std::vector<double> v = volumeErrors;
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    }
    double refuelShare() const { return refuels ? double(refuelsFound) / refuels : 1.0; }
    double falseRefuelsPerMonth() const { return months > 0 ? falseRefuels / months : 0.0; }
    double holeTheftShare() const {
        return holeThefts ? double(holeTheftsFound) / holeThefts : 1.0;
    }
    double consumptionError() const { return burnt > 0 ? (consumption - burnt) / burnt : 0.0; }
    double eventError() const {
        return trueEvents ? (double(listedEvents) - double(trueEvents)) / double(trueEvents) : 0.0;
    }
    // Adds the figures of another fleet's vehicles (another month of the same group).
    Score& operator+=(const Score& m) {
        vehicles += m.vehicles;
        months += m.months;
        bigDrains += m.bigDrains;
        bigDrainsFound += m.bigDrainsFound;
        falseDrains += m.falseDrains;
        volumeErrors.insert(volumeErrors.end(), m.volumeErrors.begin(), m.volumeErrors.end());
        refuels += m.refuels;
        refuelsFound += m.refuelsFound;
        falseRefuels += m.falseRefuels;
        burnt += m.burnt;
        consumption += m.consumption;
        worstConsumption = std::max(worstConsumption, m.worstConsumption);
        trueEvents += m.trueEvents;
        listedEvents += m.listedEvents;
        worstEvents = std::max(worstEvents, m.worstEvents);
        eventVehicles += m.eventVehicles;
        holeThefts += m.holeThefts;
        holeTheftsFound += m.holeTheftsFound;
        wildEvents += m.wildEvents;
        longHoles += m.longHoles;
        notes.insert(notes.end(), m.notes.begin(), m.notes.end());
        return *this;
    }
};

// Adds one vehicle: its truth lines (of its fuel sensor) against its report over `days`.
inline void AddVehicle(const std::vector<TruthLine>& truth, const ReportFindings& found,
                       double days, Score& s) {
    ++s.vehicles;
    s.months += days / 30.0;
    std::vector<bool> drainUsed(found.drains.size()), refuelUsed(found.refuels.size());
    std::vector<TruthLine> holes, wild;
    for (const TruthLine& t : truth) {
        if (t.kind == "hole") holes.push_back(t);
        if (t.kind == "wild") wild.push_back(t);
    }
    for (const TruthLine& h : holes)
        if (h.end - h.start >= 1.0 / 24.0 - 1e-9) ++s.longHoles;
    double burnt = 0;
    uint64_t trueEvents = 0;
    for (const TruthLine& t : truth) {
        if (t.kind == "trip" || t.kind == "stop") burnt += t.litres;
        if (t.kind == "events")
            for (uint64_t e : t.events) trueEvents += e;
        if (t.kind != "drain" && t.kind != "refuel") continue;
        const bool drain = t.kind == "drain";
        const auto& list = drain ? found.drains : found.refuels;
        auto& used = drain ? drainUsed : refuelUsed;
        std::optional<size_t> match;
        for (size_t i = 0; i < list.size(); ++i)
            if (Overlap(list[i], t) && (!match || std::abs(list[i].litres - t.litres) <
                                                      std::abs(list[*match].litres - t.litres)))
                match = i;
        if (match) used[*match] = true;
        if (match && std::abs(list[*match].litres - t.litres) > 0.03 * t.litres)
            s.notes.push_back("off " + t.kind + " " + core::FormatDateTime(t.start) + " – " +
                              core::FormatDateTime(t.end) + " " + std::to_string(t.litres) +
                              " l, listed " + core::FormatDateTime(list[*match].start) + " – " +
                              core::FormatDateTime(list[*match].end) + " " +
                              std::to_string(list[*match].litres) + " l");
        const bool inHole = InHole(t, holes);
        if (!match)
            s.notes.push_back("missed " + t.kind + (inHole ? " in a hole " : " ") +
                              core::FormatDateTime(t.start) + " – " + core::FormatDateTime(t.end) +
                              " " + std::to_string(t.litres) + " l");
        if (drain && t.litres >= 20) {
            ++s.bigDrains;
            if (inHole) {
                ++s.holeThefts;
                if (match) ++s.holeTheftsFound;
            }
            if (match) {
                ++s.bigDrainsFound;
                s.volumeErrors.push_back(std::abs(list[*match].litres - t.litres) / t.litres);
            }
        } else if (!drain) {
            ++s.refuels;
            if (match) ++s.refuelsFound;
        }
    }
    for (size_t i = 0; i < found.drains.size(); ++i)
        if (!drainUsed[i])
            s.notes.push_back("false drain " + core::FormatDateTime(found.drains[i].start) + " – " +
                              core::FormatDateTime(found.drains[i].end) + " " +
                              std::to_string(found.drains[i].litres) + " l");
    for (size_t i = 0; i < found.refuels.size(); ++i)
        if (!refuelUsed[i])
            s.notes.push_back("false refuelling " + core::FormatDateTime(found.refuels[i].start) +
                              " – " + core::FormatDateTime(found.refuels[i].end) + " " +
                              std::to_string(found.refuels[i].litres) + " l");
    const auto atWild = [&](const Listed& l) {
        return std::any_of(wild.begin(), wild.end(),
                           [&](const TruthLine& w) { return Overlap(l, w); });
    };
    for (size_t i = 0; i < found.drains.size(); ++i)
        if (!drainUsed[i] && atWild(found.drains[i])) ++s.wildEvents;
    for (size_t i = 0; i < found.refuels.size(); ++i)
        if (!refuelUsed[i] && atWild(found.refuels[i])) ++s.wildEvents;
    s.falseDrains += static_cast<size_t>(std::count(drainUsed.begin(), drainUsed.end(), false));
    s.falseRefuels += static_cast<size_t>(std::count(refuelUsed.begin(), refuelUsed.end(), false));
    double refuelled = 0, drained = 0, listedRefuels = 0, listedDrains = 0;
    for (const TruthLine& t : truth) {
        if (t.kind == "refuel") refuelled += t.litres;
        if (t.kind == "drain") drained += t.litres;
    }
    for (const Listed& l : found.refuels) listedRefuels += l.litres;
    for (const Listed& l : found.drains) listedDrains += l.litres;
    s.notes.push_back("burnt " + std::to_string(burnt) + " l, listed " +
                      std::to_string(found.withoutDrains) + " l; refuelled " +
                      std::to_string(refuelled) + " l, listed " + std::to_string(listedRefuels) +
                      " l; drained " + std::to_string(drained) + " l, listed " +
                      std::to_string(listedDrains) + " l");
    s.burnt += burnt;
    s.consumption += found.withoutDrains;
    if (burnt > 0)
        s.worstConsumption =
            std::max(s.worstConsumption, std::abs(found.withoutDrains - burnt) / burnt);
    uint64_t listed = 0;
    for (uint64_t e : found.events) listed += e;
    if (std::any_of(truth.begin(), truth.end(),
                    [](const TruthLine& t) { return t.kind == "events"; }))
        ++s.eventVehicles;
    s.trueEvents += trueEvents;
    s.listedEvents += listed;
    if (trueEvents > 0)
        s.worstEvents = std::max(
            s.worstEvents, std::abs(double(listed) - double(trueEvents)) / double(trueEvents));
}

}  // namespace tv::test
