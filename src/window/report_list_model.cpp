/*
 * Keeps the reports page rows of the editor draft. Each row is a report kind named in the user's
 * language, drawn from a sensor (by serial, VirtID 0) or a virtual channel (by parameter ID,
 * Serial 0). Rows come from the store through loaded, from the menu through add, and through
 * addDefaults and addVirtualDefaults when sensors are added. sources lists a row's candidates and
 * chooseSource sets one, and both skip a source another row of the same kind already has (fed).
 * Rows still without a source go on leaving the page or on OK.
 */
#include "window/report_list_model.h"

#include <algorithm>

#include "core/catalogue.h"
#include "core/translation.h"

namespace tv::window {
namespace {

using core::PromptAnswer;
using core::PromptIcon;

// The report kinds are named in the user's language everywhere in the editor (the menu, the rows
// and the kinds they are matched against); the store keeps only their codes.

// The names of the report kinds a sensor of the code offers, in menu order.
std::vector<std::string> ReportKindsOf(int code) {
    // One translated name per entry of the code's menu, in menu order.
    std::vector<std::string> names;
    for (const auto& item : core::ReportMenu(code)) names.push_back(core::Translate(item.name));
    return names;
}

// The report code the store keeps for a kind's menu name (in the user's language or as the
// catalogue names it): the same for every kind that offers it.
int RepCodeOf(const std::string& name) {
    // Every code's menu is searched in turn and the first entry whose raw or translated name
    // matches gives the code, so a name given either way maps to the same report.
    for (const int code : core::AllCodes())
        for (const auto& item : core::ReportMenu(code))
            if (item.name == name || core::Translate(item.name) == name) return item.repCode;
    // A name no menu has falls back to code 1.
    return 1;
}

// The menu name of a stored report row.
std::string ReportRowName(int repCode, int code) {
    const auto menu = core::ReportMenu(code);
    // A menu of one entry names the row whatever its code; otherwise the entry with the row's code
    // names it, and failing that the catalogue's name for the code.
    for (const auto& item : menu)
        if (item.repCode == repCode || menu.size() == 1) return core::Translate(item.name);
    return core::Translate(core::ReportName(repCode, code));
}

}  // namespace

EditorReportRow ReportListModel::loaded(const EditorDraft& draft, const store::DraftReport& rep) {
    EditorReportRow row;
    row.report = rep;
    // VirtID 0 marks a sensor's row. A stored serial 0 matches no sensor, and a row whose sensor
    // is not in the draft gets an empty source, so it goes with the unsourced rows, and is named
    // as for code 0.
    if (rep.VirtID == 0) {
        const auto s = std::find_if(draft.sensors.begin(), draft.sensors.end(), [&](const auto& r) {
            return r.serial != 0 && r.serial == rep.Serial;
        });
        row.source = s != draft.sensors.end() ? s->serialCell : "";
        row.name = ReportRowName(rep.RepCode, s != draft.sensors.end() ? s->code : 0);
        return row;
    }
    // A virtual row finds its channel by parameter ID, then the channel's virtual sensor by VSID;
    // a missing channel or sensor names the row with type 11, and a missing channel also leaves
    // the source empty.
    const auto ch = std::find_if(draft.channels.begin(), draft.channels.end(),
                                 [&](const auto& c) { return c.parameter.ID == rep.VirtID; });
    row.source = ch != draft.channels.end() ? ch->parameter.Alias : "";
    const auto vs =
        ch != draft.channels.end()
            ? std::find_if(draft.virtualSensors.begin(), draft.virtualSensors.end(),
                           [&](const auto& v) { return v.sensor.ID == ch->parameter.VSID; })
            : draft.virtualSensors.end();
    row.name = ReportRowName(rep.RepCode, vs != draft.virtualSensors.end() ? vs->sensor.Type : 11);
    return row;
}

std::vector<std::string> ReportListModel::menu() const {
    // Every sensor's kinds are merged in the order first met, each name once.
    std::vector<std::string> menu;
    for (const EditorSensorRow& s : draft_.sensors)
        for (const std::string& k : ReportKindsOf(s.code))
            if (std::find(menu.begin(), menu.end(), k) == menu.end()) menu.push_back(k);
    return menu;
}

EditorParts ReportListModel::add(const std::string& kind) {
    const std::string name = core::Translate(kind);  // also when given as the catalogue names it
    // A row of that kind still waiting for its source is the one to fill.
    if (std::any_of(draft_.reports.begin(), draft_.reports.end(),
                    [&](const auto& r) { return r.name == name && r.source.empty(); }))
        return EditorPart::kNone;
    // The new row has no source yet; chooseSource later gives it a serial or a channel.
    EditorReportRow row;
    row.name = name;
    row.report.RepCode = RepCodeOf(name);
    draft_.reports.push_back(std::move(row));
    draft_.changed.reports = true;
    return EditorPart::kReports;
}

EditorParts ReportListModel::addDefaults() {
    EditorParts parts = EditorPart::kNone;
    for (EditorSensorRow& s : draft_.sensors) {
        // Skipped: sensors that already had their defaults, sensors loaded from the store, and
        // those without a serial or type. reportsGiven is set before the loop, so a sensor gets
        // its defaults once even when all of them are already fed.
        if (s.reportsGiven || s.loadedSerial != 0 || s.serial == 0 || s.code == 0) continue;
        s.reportsGiven = true;
        for (const int repCode : core::DefaultReportCodes(s.code)) {
            EditorReportRow row;
            row.name = ReportRowName(repCode, s.code);
            row.report.RepCode = repCode;
            row.report.Serial = s.serial;
            row.report.VirtID = 0;
            row.source = s.serialCell;
            // A default already drawn from this serial under the same name is not added twice.
            if (fed(row.name, s.serial, 0)) continue;
            draft_.reports.push_back(std::move(row));
            draft_.changed.reports = true;
            parts |= EditorPart::kReports;
        }
    }
    return parts;
}

EditorParts ReportListModel::addVirtualDefaults(int kind,
                                                const std::vector<EditorChannelRow>& lines) {
    // The first line that is visible, by Visible when set and by Graph otherwise; with none, no
    // report is added.
    const auto line = std::find_if(lines.begin(), lines.end(), [](const EditorChannelRow& c) {
        return c.parameter.Visible.value_or(c.parameter.Graph);
    });
    if (line == lines.end()) return EditorPart::kNone;
    EditorParts parts = EditorPart::kNone;
    for (const std::string& kindName : core::VirtualReportKinds(kind)) {
        EditorReportRow row;
        row.name = core::Translate(kindName);
        row.report.RepCode = RepCodeOf(row.name);
        row.report.Serial = 0;
        row.report.VirtID = line->parameter.ID;
        row.source = line->parameter.Alias;
        // As in addDefaults, a kind already drawn from this channel is skipped.
        if (fed(row.name, 0, row.report.VirtID)) continue;
        draft_.reports.push_back(std::move(row));
        draft_.changed.reports = true;
        parts |= EditorPart::kReports;
    }
    return parts;
}

bool ReportListModel::fed(const std::string& name, uint32_t serial, int64_t virtId,
                          std::optional<size_t> except) const {
    const std::vector<EditorReportRow>& reports = draft_.reports;
    // `i != except` compares with the optional, so with nullopt every row counts; with except = 2,
    // row 2 is passed over.
    for (size_t i = 0; i < reports.size(); ++i)
        if (i != except && reports[i].name == name && reports[i].report.Serial == serial &&
            reports[i].report.VirtID == virtId)
            return true;
    return false;
}

std::vector<ReportSource> ReportListModel::sources(size_t row) const {
    std::vector<ReportSource> out;
    if (row >= draft_.reports.size()) return out;
    const EditorReportRow& rep = draft_.reports[row];
    for (const EditorSensorRow& s : draft_.sensors) {
        if (!s.serial) continue;
        const auto kinds = ReportKindsOf(s.code);
        // A sensor is offered when its menu has the row's kind and no other row of that kind draws
        // from it; the row's own current source stays listed, as fedElsewhere leaves the row out.
        if (std::find(kinds.begin(), kinds.end(), rep.name) == kinds.end()) continue;
        if (fedElsewhere(row, s.serial, 0)) continue;
        out.push_back({s.label(), s.serial, 0});
    }
    for (const EditorChannelRow& c : draft_.channels) {
        // Channels with VSID 0, or whose virtual sensor is not in the draft, offer nothing; the
        // rest are matched against their sensor type's translated kinds.
        if (c.parameter.VSID == 0) continue;
        const auto v = std::find_if(draft_.virtualSensors.begin(), draft_.virtualSensors.end(),
                                    [&](const auto& v) { return v.sensor.ID == c.parameter.VSID; });
        if (v == draft_.virtualSensors.end()) continue;
        std::vector<std::string> kinds;
        for (const std::string& kind : core::VirtualReportKinds(v->sensor.Type))
            kinds.push_back(core::Translate(kind));
        if (std::find(kinds.begin(), kinds.end(), rep.name) == kinds.end()) continue;
        if (fedElsewhere(row, 0, c.parameter.ID)) continue;
        out.push_back({c.parameter.Alias, 0, c.parameter.ID});
    }
    return out;
}

std::string ReportListModel::sourceText(size_t row) const {
    if (row >= draft_.reports.size()) return {};
    const EditorReportRow& r = draft_.reports[row];
    // A sensor's row shows the label of the sensor holding its serial, so a renamed sensor shows
    // its new name; otherwise the stored source text.
    if (r.report.VirtID == 0 && r.report.Serial != 0)
        for (const EditorSensorRow& s : draft_.sensors)
            if (s.serial == r.report.Serial) return s.label();
    return r.source;
}

EditorParts ReportListModel::chooseSource(size_t row, const ReportSource& source) {
    if (row >= draft_.reports.size()) return EditorPart::kNone;
    EditorReportRow& r = draft_.reports[row];
    // A sensor's row keeps its serial as the source; the list names it (sourceText).
    r.source = source.virtId == 0 && source.serial != 0 ? SixDigits(source.serial) : source.text;
    // Other rows are not checked here; sources already left out those fed elsewhere.
    r.report.Serial = source.serial;
    r.report.VirtID = source.virtId;
    draft_.changed.reports = true;
    return EditorPart::kReports;
}

EditorParts ReportListModel::remove(std::optional<size_t> row) {
    if (!row || *row >= draft_.reports.size()) return EditorPart::kNone;
    if (context_.prompt.ask(PromptIcon::kWarning, core::Translate("Внимание!"),
                            core::TranslateFormat("Вы действительно хотите удалить отчет {}?",
                                                  draft_.reports[*row].name)) != PromptAnswer::kYes)
        return EditorPart::kNone;
    draft_.reports.erase(draft_.reports.begin() + static_cast<long>(*row));
    draft_.changed.reports = true;
    return EditorPart::kReports;
}

void ReportListModel::dropUnsourced() {
    const size_t before = draft_.reports.size();
    std::erase_if(draft_.reports, [](const EditorReportRow& r) { return r.source.empty(); });
    if (draft_.reports.size() != before) draft_.changed.reports = true;
}

bool ReportListModel::confirmUnsourced(EditorParts& parts) {
    // The index moves only past rows with a source, since after an erase the next row moves into
    // i: rows [A with source, B, C] ask about B at 1, then about C, also at 1.
    for (size_t i = 0; i < draft_.reports.size();) {
        if (!draft_.reports[i].source.empty()) {
            ++i;
            continue;
        }
        // A refusal ends with false at once; rows removed before it stay removed and marked in
        // `parts`.
        if (context_.prompt.ask(
                PromptIcon::kWarning, core::Translate("Внимание"),
                core::TranslateFormat(
                    "Для отчета ''{}'' не выбран источник. Отчет будет удалён. Продолжить?",
                    draft_.reports[i].name)) != PromptAnswer::kYes)
            return false;
        draft_.reports.erase(draft_.reports.begin() + static_cast<long>(i));
        draft_.changed.reports = true;
        parts |= EditorPart::kReports;
    }
    return true;
}

}  // namespace tv::window
