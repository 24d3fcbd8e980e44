#pragma once
// Where the trips and stops of a fuel sensor that stores levels only come from. The tank rules
// look for refuellings and drains while the vehicle stands; a level-only sensor does not record
// whether it does, so the movement is taken from another sensor of the same vehicle that records
// it, or, where none does, read from the level itself: a driven tank sloshes, a parked one is
// quiet.
#include <cstdint>
#include <span>
#include <vector>

#include "core/datetime.h"

namespace tv::analysis {

// A movement series of another sensor: its times (ascending) and a movement byte at each
// (kMoving, kStanding or kNoMovement).
struct MovementSource {
    std::span<const core::DateTime> times;
    std::span<const uint8_t> movement;
};

// A neighbour's record stands for the moments up to this many minutes from it; further off, the
// neighbour says nothing (it was not read, or its records stop).
inline constexpr double kBorrowMinutes = 5.0;

// The movement at each of `times` from the first source that has a record within kBorrowMinutes
// of it: the state of a record of the same moment (within half a minute), else of those records,
// standing where the record before it says one state and the record after it the other (the two
// sensors' clocks cannot tell which came first, and a stop must not be cut short); kNoMovement
// where no source has. Empty when no source holds a movement
// value near any of the times.
std::vector<uint8_t> BorrowMovement(std::span<const core::DateTime> times,
                                    std::span<const MovementSource> sources);

// What the levels of one sensor tell of its vehicle's movement.
struct LevelSignatures {
    // How far a level lies off the line through its two neighbours: typical while parked (the
    // sensor's own noise) and while driving (the sloshing), in the level's units.
    double parked = 0;
    double driving = 0;
    // How far the level strays either way while driving: half the range of the few records about
    // a sloshing one. A record that averages its interval keeps only the slow part of the
    // sloshing, which strays far while each level lies close to its neighbours' line.
    double swing = 0;
    // The sloshing that a step of the level is measured against: the driving one, or what the
    // swing shows where the sloshing is slow.
    double reach = 0;
    // A level further off than this (between the two) counts for driving, one closer than a
    // third of it for standing.
    double threshold = 0;
    double quiet() const { return threshold / 3.0; }
    // Whether the series shows both: without sloshing to tell by, nothing is inferred.
    bool found = false;
};

// Learns the signatures from the series itself, as a sensor's parked noise differs from one
// sensor and tank to the next: the levels fall into a quiet group and a sloshing one, whatever
// share of the period the vehicle drove; without two groups far apart nothing is found.
LevelSignatures LearnSignatures(std::span<const float> levels,
                                std::span<const core::DateTime> times);

// Movement read from the levels (before any smoothing, which would hide the sloshing): kMoving
// while they slosh, kStanding while they are quiet; a refuelling or a theft, however fast, is a
// steady change and no sloshing. Runs too short to be a trip or a stop are absorbed by their
// neighbours. Empty when the signatures are not found.
std::vector<uint8_t> InferMovement(std::span<const float> levels,
                                   std::span<const core::DateTime> times);

}  // namespace tv::analysis
