#pragma once
// A program folder set up for a simulated fleet, and a reading run to its end as the window would
// run it: start, wait for the reading thread, finish, next object.
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "reading/archive_records.h"
#include "reading/controller.h"
#include "sim/fleet.h"
#include "support/sim_port.h"
#include "support/temp_dir.h"

namespace tv::test {

// Objects with IDs 1, 2, ... in fleet order, their sensors and sensor files.
void SetUpProgramFolder(const std::filesystem::path& home, const sim::Fleet& fleet);

// What a reading showed and decided.
struct ReadingRun {
    std::vector<reading::ReadingResult> results;                // per object read
    std::vector<std::pair<std::string, std::string>> messages;  // caption, text
    std::vector<std::string> objectTexts;
    std::map<uint32_t, std::vector<std::string>> sensorTexts;  // by object index * 1000 + sensor
    std::vector<report::NewDrain> newDrains;                   // of every object read
    bool started = false;
};

// Runs a reading to its end. `stopAfterMs` > 0 presses "stop" after that long.
ReadingRun RunReading(const std::filesystem::path& home, const std::string& port, bool all,
                      size_t selected, int stopAfterMs = 0, int searchTries = 1);

// Every database of the program folder (the main one and the sensor files) passes SQLite's
// integrity check (a transaction cut short is rolled back from its journal on opening).
void ExpectIntactDatabases(const std::filesystem::path& home);
// The same for a main database and a folder of sensor files anywhere (a backup's).
void ExpectIntactDatabases(const std::filesystem::path& mainDatabase,
                           const std::filesystem::path& sensorFolder);

// One stored row as text: "Dati|v1|v2|...".
std::vector<std::string> StoredRows(const std::filesystem::path& home, uint8_t code,
                                    uint32_t serial, const char* table);
// One record as the program stores it, "Dati|v1|v2|..."; empty for a record without a valid time.
std::string RecordRowText(uint8_t code, uint8_t archive, std::span<const uint8_t> record,
                          reading::DuplicateCounter& dup);
// The rows the device's records make, oldest first: `places` records back from the newest, as
// the program would store them.
std::vector<std::string> DeviceRows(sim::Reader& reader, uint8_t code, uint32_t serial,
                                    uint8_t archive, size_t places);

}  // namespace tv::test
