// tankview-sim: a radio reader with a fleet of wireless sensors on a pseudo-terminal, for demos,
// for trying the program by hand and for the whole-system tests.
#include <CLI/CLI.hpp>

#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/datetime.h"
#include "sim/device.h"
#include "sim/firmware.h"
#include "sim/fleet.h"
#include "sim/mode_options.h"
#include "sim/pty_server.h"

namespace fs = std::filesystem;
using namespace tv::sim;

namespace {

// Prints the message with the program's prefix and returns 1, so callers can `return Fail(...)` as
// their exit code.
int Fail(const std::string& message) {
    std::cerr << "tankview-sim: " << message << "\n";
    return 1;
}

// Writes one document per object, each named from its index and the object count, truncating any
// file already there. Each path is printed once its file is written. The first failure stops the
// loop, and the files written before it stay. A directory that already exists is no error for
// create_directories.
int WriteConfig(const Fleet& fleet, const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return Fail("cannot make " + dir.string() + ": " + ec.message());
    for (size_t i = 0; i < fleet.objects.size(); ++i) {
        const fs::path file = dir / ObjectDocumentFileName(i, fleet.objects.size());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << ObjectDocumentJson(fleet.objects[i]) << "\n";
        // The flush is checked before the path is printed, so only files that were fully written
        // are listed.
        if (!out.flush()) return Fail("cannot write " + file.string());
        std::cout << file.string() << "\n";
    }
    return 0;
}

int MakeFirmware(const Fleet& fleet, const std::string& file, const std::string& version,
                 size_t size) {
    // By default the version is one minor above the reader's: a reader at 1.4 gives 1.5.
    unsigned major = fleet.reader.major, minor = fleet.reader.minor + 1u;
    // "%u.%u" must fill both numbers: "2.7" passes, while "2" fails. Each part must also fit in a
    // byte, since it is cast to uint8_t.
    if (!version.empty() &&
        (std::sscanf(version.c_str(), "%u.%u", &major, &minor) != 2 || major > 255 || minor > 255))
        return Fail("--firmware-version must be \"major.minor\"");
    // Sizes from 2 to 28662 pass: 28662 + 10 is 28672, while 28663 fails.
    if (size < 2 || size + 10 > 28672) return Fail("--firmware-size must be 2 to 28662");
    const auto bytes = BuildFirmwareFile(static_cast<uint8_t>(major), static_cast<uint8_t>(minor),
                                         size, fleet.seed);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) return Fail("cannot write " + file);
    // The size printed is bytes.size() of the whole built file, not --firmware-size.
    std::cout << file << ": firmware " << major << "." << minor << ", " << bytes.size()
              << " bytes\n";
    return 0;
}

// What the command line asked for.
struct Options {
    // Empty strings mean "not given". The optionals tell "not given" from zero, so the fleet's own
    // values are kept when an option is left out.
    std::string fleetFile, link, start, writeConfig, firmwareFile, firmwareVersion, dumpRings;
    std::optional<uint64_t> seed;
    std::optional<double> days;
    std::optional<int> vehicles;
    bool printFleet = false, wire = false, verbose = false;
    int radioMs = 0;
    size_t firmwareSize = 20000;
    // These two arrays run parallel to kFaultOptions and kDeviceOptions, index by index.
    std::array<GivenOption, kFaultOptions.size()> faults;
    std::array<GivenOption, kDeviceOptions.size()> device;
    std::vector<std::string> silent, wrongPassword, badClock, forbid, lowBattery, reset;
    std::string recordEvery, blockStart;
    std::string truth, road, tank;
    PhysicsOptions physics;
};

// The probability options' range.
const auto kProbability = CLI::Range(0.0, 1.0);

// The flag of one option of a table (mode_options.h), storing what is given in `given`.
template <class Modes>
CLI::Option* AddTableOption(CLI::App& group, const ModeOption<Modes>& option, GivenOption& given) {
    // option.field is a variant of member pointers, and the type of the member chosen picks the
    // option kind: double stores into given.number, int into given.whole, and anything else
    // becomes a flag into given.on. `if constexpr` keeps each visit instantiating only its own
    // branch.
    CLI::Option* added = std::visit(
        [&](auto member) {
            using Field = std::remove_reference_t<decltype(std::declval<Modes&>().*member)>;
            if constexpr (std::is_same_v<Field, double>)
                return group.add_option(option.flags, given.number, option.help);
            else if constexpr (std::is_same_v<Field, int>)
                return group.add_option(option.flags, given.whole, option.help);
            else
                return group.add_flag(option.flags, given.on, option.help);
        },
        option.field);
    if (option.typeName) added->type_name(option.typeName);
    // Each check kind adds its validator at parse time; kCount allows 0 to 1000000.
    switch (option.check) {
        case OptionCheck::kAny:
            break;
        case OptionCheck::kProbability:
            added->check(kProbability);
            break;
        case OptionCheck::kNonNegative:
            added->check(CLI::NonNegativeNumber);
            break;
        case OptionCheck::kCount:
            added->check(CLI::Range(0, 1000000));
            break;
    }
    return added;
}

// The flags of a table's options, in its order: into `group`, or `firmware` for those the help
// lists with the firmware. An option of the fleet file only has none.
template <class Modes, size_t N>
void AddTableOptions(CLI::App& group, CLI::App& firmware,
                     const std::array<ModeOption<Modes>, N>& table,
                     std::array<GivenOption, N>& given) {
    // Entries without flags are skipped. The index is shared, so the value for table[i] always
    // lands in given[i].
    for (size_t i = 0; i < N; ++i)
        if (table[i].flags)
            AddTableOption(table[i].firmware ? firmware : group, table[i], given[i]);
}

// The fleet, the records and what is written besides the port.
void AddFleetOptions(CLI::App& app, Options& o) {
    // ExistingFile rejects a missing fleet file while parsing, before BuildFleet opens it.
    app.add_option("--fleet", o.fleetFile, "fleet file (JSON); the demo fleet when left out")
        ->type_name("FILE")
        ->check(CLI::ExistingFile);
    app.add_flag("--print-fleet", o.printFleet,
                 "print the fleet as JSON and exit: a start for a fleet file of your own");
    app.add_option("--write-config", o.writeConfig,
                   "write one JSON document per object into DIR, for `tankview-cli object add`, "
                   "and exit")
        ->type_name("DIR");
    app.add_option("--link", o.link, "keep a symlink to the reader's port at PATH while running")
        ->type_name("PATH");
    app.add_option("--seed", o.seed, "seed of the records and the faults (default: the fleet's)");
    // The range is checked at parse time; GrowFleet may still refuse the count later.
    app.add_option("--vehicles", o.vehicles,
                   "a fleet of N vehicles taking turns at the fleet's kinds (bus, lorry, refuse "
                   "truck, tractor unit in the demo), channels 1 to 16 in turn")
        ->check(CLI::Range(1, kMaxVehicles));
    app.add_option("--days", o.days, "days of records before now (default: the fleet's, 3)");
    app.add_option("--start", o.start, "first moment of the records, \"dd.mm.yyyy hh:nn:ss\"")
        ->type_name("TIME");
    app.add_option("--dump-rings", o.dumpRings,
                   "on ending write the records every archive holds to FILE, one JSON line each "
                   "(serial, archive, dati), oldest first")
        ->type_name("FILE");

    app.add_option("--truth", o.truth,
                   "on ending write what really happened to FILE, one JSON line each: every trip, "
                   "stop, refuelling and drain with its litres for each fuel sensor (of the tank "
                   "it reads), every hole in its records and run of wild values, and each trip's "
                   "driving events for each sensor that counts them")
        ->type_name("FILE");
}

void AddPhysicsOptions(CLI::App& app, Options& o) {
    // The option group's description is shown as the --help text for the whole physics group.
    auto* physics = app.add_option_group(
        "Vehicle physics (for every vehicle, over the fleet file; all off by default)",
        "--road sets all of them but the sensor faults, for a 200 l tank as below and in "
        "proportion for others; the options after it override it, as given.\n"
        "  calm:  slosh 1.5 l settling in 1 min, slow slosh 1 l over 2 min, tilt 1 l\n"
        "  rough: slosh 8 l settling in 5 min, slow slosh 6 l over 4 min, tilt 4 l\n"
        "  both:  thermal lag 180 min, short trips 0.25 of 5-15 min, idle stops 0.15, pump 20-50 "
        "l/min with pauses 0.2, thefts 0.04 per stop of 20-60 l at 3-15 l/min at every place\n"
        "The sensor faults (wild values, holes) stay off unless asked for; --slow-slosh 0 gives a "
        "road as it was before the slow slosh.");
    auto& ph = o.physics;
    // Only "calm" and "rough" pass. The string is kept apart from o.physics and turned into
    // physics.road in BuildFleet.
    physics->add_option("--road", o.road, "calm or rough: every setting below at once")
        ->check(CLI::IsMember({"calm", "rough"}));
    physics
        ->add_option("--slosh", ph.sloshLiters,
                     "litres the level sloshes either way while driving, each record on its own")
        ->check(CLI::NonNegativeNumber);
    physics
        ->add_option("--slosh-settle", ph.sloshSettleMinutes,
                     "minutes the slosh takes to die away after the vehicle stops")
        ->check(CLI::NonNegativeNumber);
    physics
        ->add_option("--slow-slosh", ph.slowSloshLiters,
                     "litres (standard deviation) a climb, a braking or a bend holds the level off "
                     "for minutes while driving, one record much like the next; dies away after a "
                     "stop as the slosh does")
        ->type_name("LITRES")
        ->check(CLI::NonNegativeNumber);
    physics
        ->add_option("--slow-slosh-minutes", ph.slowSloshMinutes,
                     "the slow slosh's correlation time (default 4)")
        ->type_name("MIN");
    physics
        ->add_option("--tilt", ph.tiltLiters,
                     "litres either way a parking place tilts the level by, drawn for each stop")
        ->check(CLI::NonNegativeNumber);
    physics
        ->add_option("--thermal", ph.thermalLagMinutes,
                     "the fuel warms and cools with the air this many minutes late and the level "
                     "expands with it (diesel, 0.00083 per degree); 0 off")
        ->check(CLI::NonNegativeNumber);
    physics->add_option("--short-trips", ph.shortTripShare, "share of trips of 5 to 15 minutes")
        ->check(kProbability);
    physics
        ->add_option("--idle-stops", ph.idleStopShare,
                     "share of stops with the engine idling throughout")
        ->check(kProbability);
    // Range options show LOW:HIGH as their type name in --help.
    physics->add_option("--pump", ph.pumpLitersPerMinute, "refuel at LOW to HIGH litres a minute")
        ->type_name("LOW:HIGH");
    physics
        ->add_option("--refuel-pause", ph.refuelPauseChance,
                     "chance that a refuel at the pump stops for 1 to 4 minutes partway")
        ->check(kProbability);
    physics->add_option("--thefts", ph.theftChance, "chance per stop that a theft is planned")
        ->check(kProbability);
    physics->add_option("--theft-liters", ph.theftLiters, "litres a theft takes")
        ->type_name("LOW:HIGH");
    physics->add_option("--theft-lpm", ph.theftLitersPerMinute, "litres a minute a thief takes")
        ->type_name("LOW:HIGH");
    physics
        ->add_option("--theft-places", ph.theftPlaces,
                     "where thefts come, with weights: arrival (first minute or two of a stop), "
                     "middle (of a stop), night (in the night's parking), idling (in a stop with "
                     "the engine running); e.g. arrival=1,night=2")
        ->type_name("PLACE[=W],...");
    physics
        ->add_option("--wild-values", ph.wildValueRate,
                     "chance per level record of a fuel sensor that 1 to 3 records read 0, full "
                     "scale or far from the level")
        ->type_name("RATE")
        ->check(kProbability);
    physics
        ->add_option(
            "--night-holes", ph.nightHoleChance,
            "chance per night's parking that a fuel sensor goes dark and writes no record, "
            "ending at least 20 minutes before the morning's first trip")
        ->type_name("CHANCE")
        ->check(kProbability);
    physics->add_option("--night-hole-hours", ph.nightHoleHours, "how long, 1:6 unless given")
        ->type_name("LOW:HIGH");
    physics
        ->add_option("--hole-thefts", ph.holeTheftChance,
                     "chance that a thief takes 30 to 90 l from the dark sensor's tank inside a "
                     "night's hole, at --theft-lpm")
        ->type_name("CHANCE")
        ->check(kProbability);
    physics
        ->add_option("--trip-holes", ph.tripHoleChance,
                     "chance per trip that a fuel sensor goes dark for a few minutes inside it")
        ->type_name("CHANCE")
        ->check(kProbability);
    physics->add_option("--trip-hole-minutes", ph.tripHoleMinutes, "how long, 2:20 unless given")
        ->type_name("LOW:HIGH");
    // Only "linear" and "cylinder" pass, and BuildFleet parses the string into physics.tank.
    physics
        ->add_option("--tank", o.tank,
                     "give every fuel sensor the calibration table of a linear or lying-cylinder "
                     "tank of the size of the tank it reads")
        ->check(CLI::IsMember({"linear", "cylinder"}));
}

// The time of a frame and the faults of the link; returns the group of the faults.
CLI::App& AddLinkOptions(CLI::App& app, Options& o) {
    auto* timing = app.add_option_group("Timing");
    timing->add_flag("--wire", o.wire, "add the time each frame takes at 230400 baud");
    timing->add_option("--radio-ms", o.radioMs, "add N ms for every radio exchange of the reader")
        ->check(CLI::NonNegativeNumber);

    // This group starts empty; AddOptions fills it with the flags of kFaultOptions.
    return *app.add_option_group("Link faults (probabilities 0 to 1 per answer)");
}

void AddSensorFaultOptions(CLI::App& app, Options& o) {
    // Each option is a vector, so it can be repeated, with one sensor per value.
    auto* sensors = app.add_option_group("Sensor faults (repeat for several sensors)");
    sensors
        ->add_option("--silent", o.silent, "the sensor stops answering (after N relayed requests)")
        ->type_name("SERIAL[:N]");
    sensors
        ->add_option("--wrong-password", o.wrongPassword,
                     "the sensor holds another password than the program")
        ->type_name("SERIAL");
    sensors
        ->add_option("--bad-clock", o.badClock,
                     "the sensor's clock cannot be read (with probability P)")
        ->type_name("SERIAL[:P]");
    sensors->add_option("--forbid", o.forbid, "reading the sensor's archives is forbidden")
        ->type_name("SERIAL");
    sensors->add_option("--low-battery", o.lowBattery, "the sensor reports a low battery")
        ->type_name("SERIAL");
}

// How the sensors behave while they are read: the options that are more than one value; returns
// their group.
CLI::App& AddDeviceOptions(CLI::App& app, Options& o) {
    auto* device = app.add_option_group("Sensors while they are read");
    device
        ->add_option("--record-every", o.recordEvery,
                     "after every FRAMES frames served each sensor writes a record into each "
                     "archive, a minute after its newest (COUNT times at most)")
        ->type_name("FRAMES[:COUNT]");
    device
        ->add_option("--reset", o.reset,
                     "the sensor's archives are erased at start (after FRAMES frames served)")
        ->type_name("SERIAL[:FRAMES]");
    device
        ->add_option("--block-start", o.blockStart,
                     "start 0 is the newest record (newest), or the slot at WritePos and start 1 "
                     "the newest (writepos)")
        ->check(CLI::IsMember({"newest", "writepos"}));
    // The group is returned so AddOptions can add kDeviceOptions' flags to it.
    return *device;
}

// Returns the group of the firmware options.
CLI::App& AddFirmwareOptions(CLI::App& app, Options& o) {
    auto* fw = app.add_option_group("Firmware");
    fw->add_option("--make-firmware", o.firmwareFile,
                   "write a firmware file the reader accepts to FILE, and exit")
        ->type_name("FILE");
    fw->add_option("--firmware-version", o.firmwareVersion,
                   "its version, \"major.minor\" (default: one minor above the reader's)");
    fw->add_option("--firmware-size", o.firmwareSize, "its body size in bytes (20000)");
    // This group also receives the table options marked as firmware options.
    return *fw;
}

// The calls run in help order, and the faults and device groups must exist before the table
// options are added to them.
void AddOptions(CLI::App& app, Options& o) {
    AddFleetOptions(app, o);
    AddPhysicsOptions(app, o);
    CLI::App& faults = AddLinkOptions(app, o);
    AddSensorFaultOptions(app, o);
    CLI::App& device = AddDeviceOptions(app, o);
    CLI::App& firmware = AddFirmwareOptions(app, o);
    AddTableOptions(faults, firmware, kFaultOptions, o.faults);
    AddTableOptions(device, firmware, kDeviceOptions, o.device);
    app.add_flag("-v,--verbose", o.verbose, "print every frame received and written");
}

// The fleet of the file or the demo with the options applied; empty after the message.
std::nullopt_t Failed(const std::string& message) {
    // std::nullopt converts to an empty optional<Fleet>, so BuildFleet can `return Failed(...)`.
    Fail(message);
    return std::nullopt;
}

// The fleet of the file or the demo with the options applied; nullopt after the message.
std::optional<Fleet> BuildFleet(const Options& o) {
    // The demo fleet is the base unless --fleet names a file, which then replaces it whole.
    Fleet fleet = DemoFleet();
    if (!o.fleetFile.empty()) {
        std::ifstream in(o.fleetFile, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        auto parsed = ParseFleetJson(text.str());
        // The parse error is prefixed with the file name.
        if (!parsed.fleet) return Failed(o.fleetFile + ": " + parsed.error);
        fleet = std::move(*parsed.fleet);
    }
    // Growing, seed, days and start come after the file, so the command line overrides the fleet
    // file.
    if (o.vehicles)
        if (auto e = GrowFleet(fleet, *o.vehicles); !e.empty()) return Failed("--vehicles: " + e);
    if (o.seed) fleet.seed = *o.seed;
    if (o.days) fleet.historyDays = *o.days;
    if (!o.start.empty()) {
        const auto t = tv::core::ParseDateTime(o.start);
        if (!t) return Failed("--start must be \"dd.mm.yyyy hh:nn:ss\"");
        fleet.start = *t;
    }
    ApplyGivenOptions(fleet.faults, kFaultOptions, o.faults);
    ApplyGivenOptions(fleet.device, kDeviceOptions, o.device);
    // Each override kind is paired with its repeated arguments, and the first argument refused
    // ends the build with its message.
    const std::pair<SensorOverride, const std::vector<std::string>*> overrides[] = {
        {SensorOverride::kSilent, &o.silent},
        {SensorOverride::kWrongPassword, &o.wrongPassword},
        {SensorOverride::kBadClock, &o.badClock},
        {SensorOverride::kForbidden, &o.forbid},
        {SensorOverride::kLowBattery, &o.lowBattery},
        {SensorOverride::kReset, &o.reset},
    };
    for (const auto& [what, args] : overrides)
        for (const auto& arg : *args)
            if (auto e = ApplySensorOverride(fleet, what, arg); !e.empty()) return Failed(e);
    auto& d = fleet.device;
    if (!o.recordEvery.empty())
        if (auto e = ApplyRecordEvery(d, o.recordEvery); !e.empty())
            return Failed("--record-every " + e);
    // The dereference relies on the IsMember check, which lets only "newest" or "writepos" reach
    // here.
    if (!o.blockStart.empty()) d.blockStart = *ParseBlockStart(o.blockStart);
    // The physics options are copied because `o` is const; the --road and --tank strings are
    // parsed into the copy.
    PhysicsOptions physics = o.physics;
    if (!o.road.empty()) physics.road = ParseRoad(o.road);
    if (!o.tank.empty()) physics.tank = ParseTankShape(o.tank);
    if (auto e = ApplyPhysics(fleet, physics); !e.empty()) return Failed(e);
    // Validation comes last, so it sees the fleet with every option applied.
    if (auto e = ValidateFleet(fleet); !e.empty()) return Failed(e);

    return fleet;
}

// Serves the fleet until SIGINT or SIGTERM.
int Serve(const Fleet& fleet, const Options& o) {
    // SIGINT and SIGTERM are taken by sigwait below; the serving thread inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // With no start set, records begin historyDays before now: three days gives now minus 3.
    // std::endl flushes, so the line shows while the Reader generates.
    std::cout << "Generating the records since "
              << tv::core::FormatDateTime(fleet.start != 0.0 ? fleet.start
                                                             : tv::core::Now() - fleet.historyDays)
              << "..." << std::endl;
    Reader reader(fleet, tv::core::Now());
    ServerOptions options;
    options.linkPath = o.link;
    options.timing = {o.wire, o.radioMs};
    options.faults = fleet.faults;
    options.seed = fleet.seed;
    // Lines starting "-> " or "<- " are frames and are shown only with --verbose. All other lines
    // always go to the standard error with a time stamp. rfind(x, 0) == 0 tests for a prefix.
    options.log = [verbose = o.verbose](const std::string& line) {
        const bool frame = line.rfind("-> ", 0) == 0 || line.rfind("<- ", 0) == 0;
        if (verbose || !frame) {
            const auto t = tv::core::FormatDateTime(tv::core::Now());
            std::fprintf(stderr, "%s %s\n", t.c_str(), line.c_str());
        }
    };
    PtyServer server(reader, options);
    std::string error;
    // A start failure exits with 1 and the server's error text.
    if (!server.start(&error)) return Fail(error);

    std::cout << "Reader " << reader.serial() << ", firmware " << reader.version() << ", on "
              << server.slavePath() << (o.link.empty() ? "" : " (link " + o.link + ")") << "\n";
    for (const auto& object : fleet.objects) {
        std::cout << "  channel " << object.channel << ": " << object.name << " —";
        for (const auto& s : object.sensors)
            std::cout << " " << s.serial << " (" << int(s.dataCode) << ")";
        std::cout << "\n";
    }
    // std::endl flushes, so a script reading the standard output gets the port at once.
    std::cout << "Run the program with TANKVIEW_PORTS="
              << (o.link.empty() ? server.slavePath() : o.link) << "\nCtrl+C stops." << std::endl;

    int signal = 0;
    // The main thread sleeps here until SIGINT or SIGTERM, which were blocked above.
    sigwait(&stopSignals, &signal);
    // Serving stops before the reader is advanced and dumped.
    server.stop();
    // The world went on while nobody read: the truth covers every minute up to the end, and so do
    // the rings dumped with it.
    if (!o.truth.empty()) reader.advanceTo(tv::core::Now());
    // The rings are dumped only if asked, and the truth is written only if that dump succeeded.
    // `error` keeps the first failure; the statistics are printed either way before the exit code
    // is decided.
    bool dumped = o.dumpRings.empty() || WriteRingDumpFile(reader, o.dumpRings, &error);
    if (dumped && !o.truth.empty()) dumped = WriteTruthFile(reader, o.truth, &error);
    const auto st = server.stats();
    std::cout << "\nStopped. Requests " << st.requests << ", answers " << st.answers
              << ", bytes dropped " << st.dropped << ", unplugged " << st.unplugs << " times; "
              << "faults: lost " << st.faults.lost << ", corrupted " << st.faults.corrupt
              << ", split " << st.faults.split << ", late " << st.faults.late << ", wrong sequence "
              << st.faults.wrongSequence << ", 0x80 first " << st.faults.notAnswer << "\n";
    if (!dumped) return Fail(error);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "A radio reader with a fleet of wireless sensors, simulated on a pseudo-terminal.\n"
        "Without options it serves the built-in demo fleet (a bus, a lorry, a refuse truck and a\n"
        "tractor unit with two tanks on channels 1 to 4) with three days of records, and keeps\n"
        "writing new ones while it runs.\n"
        "Point the program at it with TANKVIEW_PORTS=<the printed port or the --link path>."};
    // The version comes from the build's TANKVIEW_VERSION.
    app.set_version_flag("--version", std::string("tankview-sim ") + TANKVIEW_VERSION);

    Options o;
    AddOptions(app, o);
    // CLI11_PARSE returns from main itself on a parse error, --help or --version.
    CLI11_PARSE(app, argc, argv);

    const auto built = BuildFleet(o);
    // BuildFleet has already printed why it failed.
    if (!built) return 1;
    const Fleet& fleet = *built;
    // Only one action runs, in this order: printing the fleet, writing the documents, making
    // firmware, or else serving.
    if (o.printFleet) {
        std::cout << FleetToJson(fleet) << "\n";
        return 0;
    }
    if (!o.writeConfig.empty()) return WriteConfig(fleet, o.writeConfig);
    if (!o.firmwareFile.empty())
        return MakeFirmware(fleet, o.firmwareFile, o.firmwareVersion, o.firmwareSize);

    return Serve(fleet, o);
}
