/*
 * Keeps the object editor's virtual sensors, their chart channels and their reports consistent
 * inside the in-memory `EditorDraft`. Each change sets the matching `draft_.changed` flags and
 * returns the `EditorParts` the editor must redraw; questions and refusals go through
 * `context_.prompt`. A new sensor's id comes from `nextVirtualId`, and its channels' first id from
 * `nextChannelId`. Each lies above both the database's largest id and every id already in the
 * draft, so rows not yet saved never collide.
 */
#include "window/virtual_sensor_list_model.h"

#include <algorithm>
#include <set>

#include "analysis/virtual_sensors.h"
#include "core/catalogue.h"
#include "core/translation.h"
#include "window/report_list_model.h"

namespace tv::window {

using core::PromptAnswer;
using core::PromptIcon;

bool VirtualSensorListModel::buttonsEnabled() const {
    // True as soon as one kind has two sensors with a nonzero serial that belong to it; sensors
    // without a serial never count.
    for (const int kind : core::VirtualMemberKinds()) {
        const auto n = std::count_if(
            draft_.sensors.begin(), draft_.sensors.end(),
            [&](const auto& s) { return s.serial && core::IsVirtualMember(s.code, kind); });
        if (n > 1) return true;
    }
    return false;
}

bool VirtualSensorListModel::mayCreate() {
    const auto real = std::count_if(draft_.sensors.begin(), draft_.sensors.end(),
                                    [](const auto& s) { return s.serial != 0; });
    // Without enough sensors, an information message is shown and the editor does not open.
    if (real >= 2 && buttonsEnabled()) return true;
    context_.prompt.message(PromptIcon::kInformation, core::Translate("Внимание!"),
                            core::Translate("Недостаточно реальных датчиков"));
    return false;
}

bool VirtualSensorListModel::mayEdit(std::optional<size_t> row) {
    if (row && *row < draft_.virtualSensors.size()) return true;
    context_.prompt.message(PromptIcon::kWarning, core::Translate("Внимание"),
                            core::Translate("Выберите датчик"));
    return false;
}

EditorParts VirtualSensorListModel::remove(std::optional<size_t> row) {
    // An empty or out-of-range selection shows an error and changes nothing; so does any answer
    // other than Yes.
    if (!row || *row >= draft_.virtualSensors.size()) {
        context_.prompt.message(PromptIcon::kError, core::Translate("Ошибка"),
                                core::Translate("Выберите датчик для удаления"));
        return EditorPart::kNone;
    }
    const store::DraftVirtualSensor v = draft_.virtualSensors[*row].sensor;
    if (context_.prompt.ask(PromptIcon::kWarning, core::Translate("Внимание!"),
                            core::TranslateFormat("Вы действительно хотите удалить ''{}''?",
                                                  v.Alias)) != PromptAnswer::kYes)
        return EditorPart::kNone;
    std::set<int64_t> ids;
    // The ids of the sensor's channels are gathered while those channels are erased, so that the
    // next step removes exactly the reports drawn from them.
    std::erase_if(draft_.channels, [&](const EditorChannelRow& c) {
        if (c.parameter.VSID != v.ID) return false;
        ids.insert(c.parameter.ID);
        return true;
    });
    std::erase_if(draft_.reports, [&](const auto& r) { return ids.count(r.report.VirtID) > 0; });
    draft_.virtualSensors.erase(draft_.virtualSensors.begin() + static_cast<long>(*row));
    // Three flags are set here, because a removal changes sensors, parameters and reports at once.
    draft_.changed.virtualSensors = draft_.changed.parameters = draft_.changed.reports = true;
    return EditorPart::kVirtual | EditorPart::kChannels | EditorPart::kReports;
}

EditorParts VirtualSensorListModel::added(EditorVirtualRow row,
                                          std::vector<EditorChannelRow> channels) {
    // The kind is read before `row` is moved into the list.
    const int kind = row.sensor.Type;
    draft_.virtualSensors.push_back(std::move(row));
    EditorParts parts = EditorPart::kVirtual | EditorPart::kChannels;
    // Report defaults are made from the new channels before those channels are moved into the
    // draft.
    parts |= ReportListModel(draft_, context_).addVirtualDefaults(kind, channels);
    for (EditorChannelRow& c : channels) draft_.channels.push_back(std::move(c));
    draft_.changed.virtualSensors = draft_.changed.parameters = true;
    return parts;
}

EditorParts VirtualSensorListModel::edited(size_t row, EditorVirtualRow changed) {
    if (row >= draft_.virtualSensors.size()) return EditorPart::kNone;
    EditorVirtualRow& was = draft_.virtualSensors[row];
    // The stored ID is kept whatever `changed` carries, so its channels (VSID) and reports still
    // point to it.
    changed.sensor.ID = was.sensor.ID;
    EditorParts parts = EditorPart::kVirtual;
    // Channels and reports are redrawn only when the name changed; a change of members or kind
    // redraws the virtual list alone.
    if (changed.sensor.Alias != was.sensor.Alias) {
        renameLines(changed.sensor.ID, was.sensor.Alias, changed.sensor.Alias);
        parts |= EditorPart::kChannels | EditorPart::kReports;
    }
    was = std::move(changed);
    draft_.changed.virtualSensors = true;
    return parts;
}

bool VirtualSensorListModel::mixedUnits(int kind, std::string_view members) const {
    if (kind != kFuelTankKind) return false;
    std::vector<uint32_t> serials;
    // The serial list runs parallel to `draft_.sensors`, so each index from ResolveMembers also
    // indexes a sensor.
    for (const EditorSensorRow& s : draft_.sensors) serials.push_back(s.serial);
    bool litres = false;
    bool raw = false;
    for (const size_t m : analysis::ResolveMembers(members, serials)) {
        const EditorSensorRow& tank = draft_.sensors[m];
        if (tank.serial == 0 || !core::IsVirtualMember(tank.code, kind)) continue;
        (tank.inLitres() ? litres : raw) = true;
    }
    // True only when at least one tank is in litres and at least one is not; all in litres or all
    // raw gives false.
    return litres && raw;
}

std::string VirtualSensorListModel::unitsNote() const {
    std::string names;
    for (const EditorVirtualRow& v : draft_.virtualSensors) {
        if (!mixedUnits(v.sensor.Type, v.sensor.VirtList)) continue;
        // Names come quoted and comma-separated, in list order: ''Баки'', ''Склад''.
        if (!names.empty()) names += ", ";
        names += "''" + v.sensor.Alias + "''";
    }
    if (names.empty()) return {};
    return core::TranslateFormat(
        "{}: баки в разных единицах, одни в литрах, другие без тарировки "
        "— сумма не считается. Задайте тарировку каждому баку.",
        names);
}

// The sensor's chart lines carry its name in brackets ("Сумма уровней топлива (Баки)"): they
// follow a new name, and so do the reports drawn from them. A line the user named otherwise keeps
// its name.
void VirtualSensorListModel::renameLines(int64_t id, const std::string& beforeName,
                                         const std::string& afterName) {
    const std::string before = " (" + beforeName + ")";
    const std::string after = " (" + afterName + ")";
    auto rename = [&](std::string& text) {
        // Only a text ending in " (old name)" changes: renaming Баки to Склад turns "Сумма уровней
        // топлива (Баки)" into "... (Склад)", while a title the user rewrote is left as it is.
        if (!text.ends_with(before)) return false;
        text.replace(text.size() - before.size(), before.size(), after);
        return true;
    };
    for (EditorChannelRow& c : draft_.channels) {
        if (c.parameter.VSID != id) continue;
        rename(c.title);
        // The alias is kept before renaming, because reports are matched on their source equal to
        // the old alias and on VirtID equal to the channel.
        const std::string oldAlias = c.parameter.Alias;
        if (!rename(c.parameter.Alias)) continue;
        for (EditorReportRow& r : draft_.reports)
            if (r.report.VirtID == c.parameter.ID && r.source == oldAlias)
                r.source = c.parameter.Alias;
        // Parameters are marked changed only when an alias was renamed; a change of title alone
        // does not set the flag.
        draft_.changed.parameters = true;
    }
}

std::optional<int64_t> VirtualSensorListModel::storedMax(const char* table,
                                                         const char* failureCode) {
    const int64_t stored = store::MaxValue(context_.paths, table, "ID");
    // A negative maximum means the query failed: the message carries `failureCode`, and the caller
    // gets nullopt.
    if (stored < 0) {
        context_.prompt.message(PromptIcon::kWarning, core::Translate("Ошибка!"),
                                core::TranslateFormat("Ошибка SQL. Код ошибки: {}", failureCode));
        return std::nullopt;
    }
    return stored;
}

std::optional<int64_t> VirtualSensorListModel::nextVirtualId(const char* failureCode) {
    auto top = storedMax("VSensors", failureCode);
    if (!top) return std::nullopt;
    // With the database at 7 and an unsaved draft sensor at 9, the next id is 10.
    for (const EditorVirtualRow& v : draft_.virtualSensors) top = std::max(*top, v.sensor.ID);
    return *top + 1;
}

std::optional<int64_t> VirtualSensorListModel::nextChannelId(const char* failureCode) {
    auto top = storedMax("SensData", failureCode);
    if (!top) return std::nullopt;
    // The editor numbers its new channels on from this value, so every channel in the draft must
    // lie below it.
    for (const EditorChannelRow& c : draft_.channels) top = std::max(*top, c.parameter.ID);
    return *top + 1;
}

}  // namespace tv::window
