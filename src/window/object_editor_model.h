#pragma once
// The object editor without its controls: the name and channel, and the five pages (sensors,
// virtual sensors, chart channels, reports, settings), each a model of its own over one draft held
// in memory until "OK" hands it to the object store, the same way `tankview-cli object add/edit`
// does.
//
// The dialog forwards the user's edits to the pages' operations; every operation returns which
// parts of the dialog it changed, and messages and questions go through the prompt.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/prompt.h"
#include "store/objects.h"
#include "store/paths.h"
#include "window/channel_grid_model.h"
#include "window/object_editor_draft.h"
#include "window/report_list_model.h"
#include "window/sensor_grid_model.h"
#include "window/thresholds_model.h"
#include "window/virtual_sensor_list_model.h"

namespace tv::window {

class ObjectEditorModel {
  public:
    // Add mode when `editRow` is empty; else the object at that index of `objects` is edited.
    ObjectEditorModel(store::DataPaths paths, store::ObjectList& objects, core::Prompt& prompt,
                      std::optional<size_t> editRow = {});
    ObjectEditorModel(const ObjectEditorModel&) = delete;
    ObjectEditorModel& operator=(const ObjectEditorModel&) = delete;

    // Fills the pages: the object's configuration when editing, a free name when adding. False
    // after the store's message when the object cannot be loaded.
    bool open();
    bool editing() const { return editRow_.has_value(); }
    std::string caption() const;

    // Colours of new channels: three random values (tests fix them).
    void setColourSource(std::function<uint32_t()> random) { context_.random = std::move(random); }

    // --- header ---
    const std::string& name() const { return draft_.name; }
    int channel() const { return draft_.channel; }
    EditorParts setName(const std::string& name);
    EditorParts setChannel(int channel);

    // --- pages ---
    SensorGridModel& sensorGrid() { return sensors_; }
    const SensorGridModel& sensorGrid() const { return sensors_; }
    VirtualSensorListModel& virtualSensors() { return virtual_; }
    const VirtualSensorListModel& virtualSensors() const { return virtual_; }
    ChannelGridModel& channelGrid() { return channels_; }
    const ChannelGridModel& channelGrid() const { return channels_; }
    ReportListModel& reportList() { return reports_; }
    const ReportListModel& reportList() const { return reports_; }
    ThresholdsModel& thresholds() { return thresholds_; }
    const ThresholdsModel& thresholds() const { return thresholds_; }

    EditorParts showPage(EditorPage page);
    EditorPage page() const { return page_; }

    // --- closing ---
    // "OK": the checks, the questions and the store. kClose | kSaved when stored.
    EditorParts ok();
    // Closing without "OK": Yes runs "OK", No closes, Cancel stays.
    EditorParts close();
    bool changed() const;
    bool saved() const { return saved_; }
    // The row of the object in the list after a successful "OK".
    std::optional<size_t> storedRow() const { return storedRow_; }

    // The draft "OK" hands to the store.
    store::ObjectDraft draft() const;

  private:
    void openNew();
    void fill(const store::ObjectDraft& stored);
    EditorParts storeDraft(EditorParts parts);

    store::ObjectList& objects_;
    std::optional<size_t> editRow_;
    EditorContext context_;
    EditorDraft draft_;
    SensorGridModel sensors_{draft_, context_};
    VirtualSensorListModel virtual_{draft_, context_};
    ChannelGridModel channels_{draft_, context_};
    ReportListModel reports_{draft_, context_};
    ThresholdsModel thresholds_{draft_, context_};
    EditorPage page_ = EditorPage::kSensors;
    bool saved_ = false;
    std::optional<size_t> storedRow_;
};

}  // namespace tv::window
