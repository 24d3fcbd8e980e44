#pragma once
// The reports page of the object editor: the reports the object offers, each with the sensor or
// virtual channel it is drawn from.
#include <optional>
#include <string>
#include <vector>

#include "window/object_editor_draft.h"

namespace tv::window {

// A choice of the report row's source list.
struct ReportSource {
    std::string text;
    uint32_t serial = 0;  // 0 for a virtual channel
    int64_t virtId = 0;   // 0 for a sensor
};

class ReportListModel {
  public:
    ReportListModel(EditorDraft& draft, EditorContext& context)
        : draft_(draft), context_(context) {}

    const std::vector<EditorReportRow>& rows() const { return draft_.reports; }
    // The menu of "Добавить отчет": the report kinds that fit the object's sensors.
    std::vector<std::string> menu() const;
    EditorParts add(const std::string& name);
    std::vector<ReportSource> sources(size_t row) const;
    // The row's source as the list shows it: a sensor by its name and serial, a virtual channel
    // by its name; empty while it has none.
    std::string sourceText(size_t row) const;
    EditorParts chooseSource(size_t row, const ReportSource& source);
    EditorParts remove(std::optional<size_t> row);
    // The reports a sensor added to the object has by default, drawn from it, for each such
    // sensor with its type and serial given that has not had them yet.
    EditorParts addDefaults();
    // A virtual sensor added with its lines: the reports it can feed, drawn from the first line
    // it draws (the tanks' sum gets the fuel report, as each tank has).
    EditorParts addVirtualDefaults(int kind, const std::vector<EditorChannelRow>& lines);
    // Leaving the page: the rows still without a source go.
    void dropUnsourced();
    // "OK": each row without a source is asked about and goes; false when the user keeps one.
    bool confirmUnsourced(EditorParts& parts);

    // The name of a stored report row, its source named by the draft's other pages.
    static EditorReportRow loaded(const EditorDraft& draft, const store::DraftReport& report);

  private:
    // Whether a row other than `except` of kind `name` is drawn from that source already.
    bool fed(const std::string& name, uint32_t serial, int64_t virtId,
             std::optional<size_t> except = std::nullopt) const;
    // Whether another row of that row's kind is drawn from that source already.
    bool fedElsewhere(size_t row, uint32_t serial, int64_t virtId) const {
        return fed(draft_.reports[row].name, serial, virtId, row);
    }

    EditorDraft& draft_;
    EditorContext& context_;
};

}  // namespace tv::window
