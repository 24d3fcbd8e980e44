/*
 * The model behind the object editor dialog. open() fills the shared draft, either from the stored
 * object through ShowObject or with a fresh free name; every other call works on that draft. Page
 * switches run the checks of the page being left and refresh reports and channels through the page
 * models that share the draft. ok() drops an empty last sensor row and checks sensors, reports and
 * thresholds, and it fills and colours the channels before storeDraft adds or replaces the object.
 * close() asks whether to save only when something differs and nothing was stored yet.
 */
#include "window/object_editor_model.h"

#include <algorithm>
#include <random>

#include "core/catalogue.h"
#include "core/translation.h"
#include "store/calibration_file.h"
#include "store/object_commands.h"

namespace tv::window {
namespace {

using core::PromptAnswer;
using core::PromptIcon;

// The password cell shows the mask, not the number. loadedCode and loadedSerial keep the stored
// identity, so draft() can report the original code, and a nonzero loadedSerial marks the row as
// stored, not added.
EditorSensorRow LoadedSensor(const store::DraftSensor& s) {
    EditorSensorRow r;
    r.code = s.DataCode;
    r.typeName = core::Translate(core::ModelName(r.code));
    r.serialCell = s.SerialText;
    r.passwordCell = kPasswordMask;
    r.password = s.Password;
    r.serial = s.Serial;
    r.name = s.Name;
    r.loadedCode = r.code;
    r.loadedSerial = r.serial;
    r.calibration.points = s.Calibration;
    return r;
}

// A stored channel titled as the grid shows it: a sensor's parameter by its name and the sensor's
// six digits, a virtual sensor's by the name it was given.
EditorChannelRow LoadedChannel(const EditorDraft& draft, const store::DraftParameter& p) {
    std::string title = p.Alias;
    // A VSID of 0 means a sensor's parameter, titled from the catalogue. Any other value keeps the
    // Alias the user gave.
    if (p.VSID == 0) {
        const auto s = std::find_if(draft.sensors.begin(), draft.sensors.end(), [&](const auto& r) {
            return r.serial != 0 && r.serial == p.Serial;
        });
        // When no loaded sensor has the serial, code 0 is passed to ParameterName.
        const int code = s != draft.sensors.end() ? s->code : 0;
        title = core::Translate(core::ParameterName(code, p.DataCode)) + " (" +
                SixDigits(p.Serial) + ")";
    }
    return {std::move(title), p};
}

}  // namespace

ObjectEditorModel::ObjectEditorModel(store::DataPaths paths, store::ObjectList& objects,
                                     core::Prompt& prompt, std::optional<size_t> editRow)
    : objects_(objects),
      editRow_(editRow),
      context_{std::move(paths), prompt, editRow.has_value(), {}} {
    // The engine sits in a shared_ptr so that the std::function can be copied while every copy
    // draws from one sequence seeded once.
    context_.random = [engine = std::make_shared<std::mt19937>(std::random_device{}())] {
        return static_cast<uint32_t>((*engine)());
    };
}

std::string ObjectEditorModel::caption() const {
    return editing() ? core::Translate("Редактирование объекта")
                     : core::Translate("Добавление объекта");
}

bool ObjectEditorModel::open() {
    // Resetting the draft and page makes a second open start from scratch.
    draft_ = {};
    page_ = EditorPage::kSensors;
    if (!editing()) {
        openNew();
        return true;
    }
    // A row index past the list fails the open instead of reading outside it.
    if (*editRow_ >= objects_.size()) return false;
    store::ObjectDraft d;
    if (store::ShowObject(context_.paths, objects_, *editRow_, d, context_.prompt) !=
        store::CommandResult::kDone)
        return false;
    fill(d);
    return true;
}

// "Новый объект", else "Новый объект 1", 2, …: the first name no object has.
void ObjectEditorModel::openNew() {
    draft_.name = core::Translate(kNewObjectName);
    // The base name is tried first, then " 1", " 2" and so on. With objects "Новый объект" and
    // "Новый объект 1", the result is "Новый объект 2".
    for (int n = 1; std::any_of(objects_.begin(), objects_.end(),
                                [&](const store::ObjectEntry& o) { return o.Name == draft_.name; });
         ++n)
        draft_.name = core::Translate(kNewObjectName) + " " + std::to_string(n);
}

void ObjectEditorModel::fill(const store::ObjectDraft& d) {
    draft_.name = d.Name;
    // The channel is kept within 1 to 16: a stored 0 becomes 1 and 20 becomes 16. setChannel does
    // the same.
    draft_.channel = std::clamp(d.Channel, 1, 16);
    for (const store::DraftSensor& s : d.sensors) draft_.sensors.push_back(LoadedSensor(s));
    for (const store::DraftVirtualSensor& v : d.virtualSensors)
        draft_.virtualSensors.push_back({v, core::Translate(core::MemberKindName(v.Type))});
    for (const store::DraftParameter& p : d.parameters)
        draft_.channels.push_back(LoadedChannel(draft_, p));
    for (const store::DraftReport& rep : d.reports)
        draft_.reports.push_back(ReportListModel::loaded(draft_, rep));
    draft_.thresholds = ThresholdFields::of(d.thresholds);
}

// --- header ---

EditorParts ObjectEditorModel::setName(const std::string& name) {
    draft_.name = name;
    return EditorPart::kName;
}

EditorParts ObjectEditorModel::setChannel(int channel) {
    draft_.channel = std::clamp(channel, 1, 16);
    return EditorPart::kName;
}

EditorParts ObjectEditorModel::showPage(EditorPage page) {
    // Reselecting the current page changes nothing. A sensors page that refuses to be left keeps
    // page_ but still returns kPage, so the view shows the page again.
    if (page == page_) return EditorPart::kNone;
    if (page_ == EditorPage::kSensors && !sensors_.mayLeave()) return EditorPart::kPage;
    // Reports without a source are dropped only on leaving the reports page.
    if (page_ == EditorPage::kReports) reports_.dropUnsourced();
    page_ = page;
    // Each switch gives newly added sensors their default reports, so the reports page is always
    // returned for redraw.
    reports_.addDefaults();
    EditorParts parts = EditorPart::kPage | EditorPart::kReports;
    if (page == EditorPage::kChannels) {
        channels_.refill();
        parts |= EditorPart::kChannels;
    }
    return parts;
}

// --- closing ---

bool ObjectEditorModel::changed() const {
    const store::DraftChanges& f = draft_.changed;
    // Name and channel changes are not in the changed flags. When editing, they are compared with
    // the stored entry.
    return f.sensors || f.virtualSensors || f.parameters || f.reports || f.thresholds ||
           (editing() && editRow_ < objects_.size() &&
            (objects_[*editRow_].Name != draft_.name ||
             objects_[*editRow_].Channel != draft_.channel));
}

store::ObjectDraft ObjectEditorModel::draft() const {
    store::ObjectDraft d;
    d.Name = draft_.name;
    d.Channel = draft_.channel;
    for (const EditorSensorRow& r : draft_.sensors) {
        // Rows whose serial was never accepted are not stored.
        if (!r.serial) continue;
        store::DraftSensor s;
        s.DataCode = r.code;
        s.Serial = r.serial;
        s.SerialText = r.serialCell;
        s.Password = r.password.value_or(0);
        s.Name = r.name;
        s.LoadedDataCode = r.loadedCode;
        // Only fuel sensors carry a table, sorted by raw value.
        if (r.hasCalibration()) s.Calibration = store::SortedByRaw(r.calibration.points);
        // A new sensor's file gets its table when it is created; a stored one only when changed.
        s.CalibrationModified = r.calibration.modified || r.loadedSerial == 0;
        d.sensors.push_back(std::move(s));
    }
    for (const EditorVirtualRow& v : draft_.virtualSensors) d.virtualSensors.push_back(v.sensor);
    for (const EditorChannelRow& c : draft_.channels) d.parameters.push_back(c.parameter);
    for (const EditorReportRow& r : draft_.reports) d.reports.push_back(r.report);
    d.thresholds = draft_.thresholds.thresholds();
    d.changed = draft_.changed;
    d.removedFiles = draft_.removedFiles;
    return d;
}

EditorParts ObjectEditorModel::ok() {
    std::vector<EditorSensorRow>& sensors = draft_.sensors;
    // Only a last row left wholly blank is dropped, so an untouched trailing row does not block
    // saving.
    if (!sensors.empty() && sensors.back().empty()) sensors.pop_back();
    if (sensors.empty()) {
        // A new object with no sensors closes without storing. When editing, mayLeave runs only
        // for its checks and the sensors page is returned.
        if (!editing()) return EditorPart::kClose;
        sensors_.mayLeave();
        return EditorPart::kSensors;
    }
    if (!sensors_.mayLeave()) return EditorPart::kSensors;
    EditorParts parts = reports_.addDefaults();
    // When the user declines to keep reports without a source, the flags gathered so far are
    // returned and nothing is stored.
    if (!reports_.confirmUnsourced(parts)) return parts;
    // The chart and the reports read every channel of a sensor: an object stored without its
    // channels page shown gets them all the same.
    channels_.refill();
    channels_.colourUncoloured();
    // A non-null result is the message of the first incomplete field. The dialog switches to the
    // settings page instead of storing.
    if (const char* missing = thresholds_.completed()) {
        context_.prompt.message(PromptIcon::kNone, core::Translate("Внимание"),
                                core::Translate(missing));
        page_ = EditorPage::kSettings;
        return parts | EditorPart::kPage | EditorPart::kSettings;
    }
    return storeDraft(parts);
}

EditorParts ObjectEditorModel::storeDraft(EditorParts parts) {
    store::ObjectDraft d = draft();
    store::CommandResult rc = store::CommandResult::kDone;
    if (editing()) {
        rc = store::ReplaceObjectFromDraft(context_.paths, objects_, *editRow_, std::move(d),
                                           context_.prompt);
        if (rc == store::CommandResult::kDone) storedRow_ = editRow_;
    } else {
        rc = store::AddObjectFromDraft(context_.paths, objects_, std::move(d), context_.prompt);
        // An added object is the last in the list, so its row is size - 1.
        if (rc == store::CommandResult::kDone) storedRow_ = objects_.size() - 1;
    }
    // On failure saved_ stays false and the draft's flags remain, so close() will ask again.
    if (rc != store::CommandResult::kDone) return parts;
    saved_ = true;
    // Clearing the flags after a save keeps changed() from reporting the stored edits.
    draft_.changed = {};
    return parts | EditorPart::kClose | EditorPart::kSaved;
}

EditorParts ObjectEditorModel::close() {
    // After a save, or when nothing differs, the dialog closes without asking.
    if (saved_ || !changed()) return EditorPart::kClose;
    switch (context_.prompt.ask(PromptIcon::kWarning, core::Translate("Внимание"),
                                core::Translate("Настройки были изменены.\nСохранить изменения?"),
                                true)) {
        case PromptAnswer::kYes:
            // "Yes" runs the full ok() path, which may keep the dialog open when a check fails.
            return ok();
        case PromptAnswer::kNo:
            return EditorPart::kClose;
        // Any other answer, such as cancel, keeps the dialog open with nothing to redraw.
        default:
            return EditorPart::kNone;
    }
}

}  // namespace tv::window
