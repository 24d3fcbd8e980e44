#include "window/channel_grid_model.h"

#include <algorithm>

#include "core/catalogue.h"
#include "core/translation.h"

namespace tv::window {

EditorParts ChannelGridModel::commitName(size_t row, const std::string& typed) {
    if (row >= draft_.channels.size()) return EditorPart::kNone;
    const std::string name = TypedName(context_.prompt, typed);
    if (name.empty()) return EditorPart::kChannels;
    for (size_t i = 0; i < draft_.channels.size(); ++i) {
        if (i != row && draft_.channels[i].parameter.Alias == name) {
            context_.prompt.message(
                core::PromptIcon::kNone, core::Translate("Ошибка"),
                core::TranslateFormat("''{}'' уже существует. Задайте другое имя", name));
            return EditorPart::kChannels;
        }
    }
    EditorChannelRow& c = draft_.channels[row];
    for (EditorReportRow& r : draft_.reports)
        if (r.source == c.parameter.Alias && r.report.VirtID == c.parameter.ID &&
            c.parameter.ID != 0)
            r.source = name;
    c.parameter.Alias = name;
    draft_.changed.parameters = true;
    return EditorPart::kChannels | EditorPart::kReports;
}

bool ChannelGridModel::onChart(const store::DraftParameter& parameter) {
    // The chart offers every line of a real sensor in its legend and draws the ticked ones; a
    // virtual sensor's line is there at all only with Graph.
    const bool drawn = parameter.Visible.value_or(parameter.Graph);
    return parameter.VSID != 0 ? parameter.Graph && drawn : drawn;
}

EditorParts ChannelGridModel::setGraph(size_t row, bool graph) {
    if (row >= draft_.channels.size()) return EditorPart::kNone;
    // A line drawn is ticked in the legend, one taken off the chart is not.
    draft_.channels[row].parameter.Graph = graph;
    draft_.channels[row].parameter.Visible = graph;
    draft_.changed.parameters = true;
    return EditorPart::kChannels;
}

EditorParts ChannelGridModel::setColour(size_t row, uint32_t rgb) {
    if (row >= draft_.channels.size()) return EditorPart::kNone;
    // The stored value has red in its low byte.
    const uint32_t value = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    draft_.channels[row].parameter.Color = value;
    draft_.changed.parameters = true;
    return EditorPart::kChannels;
}

void ChannelGridModel::refill() {
    for (const EditorSensorRow& s : draft_.sensors) {
        if (!s.serial) continue;
        const bool has = std::any_of(draft_.channels.begin(), draft_.channels.end(),
                                     [&](const auto& c) { return c.parameter.Serial == s.serial; });
        if (has) continue;
        const auto names = core::ParameterNames(s.code);
        for (size_t i = 0; i < names.size(); ++i) {
            EditorChannelRow c;
            // Named in the program's language when made; stored as the user leaves it.
            c.title = core::Translate(names[i]) + " (" + s.serialCell + ")";
            c.parameter.ID = 0;
            c.parameter.Serial = s.serial;
            c.parameter.DataCode = static_cast<int>(i + 1);
            c.parameter.OperCode = store::kRealSensorOperation;
            c.parameter.Alias = c.title;
            // Every parameter is offered in the chart's legend; only what a user reads first
            // is ticked, so that a new object's chart shows its fuel, not twenty lines.
            c.parameter.Graph = true;
            c.parameter.Visible = core::ChartedByDefault(s.code, static_cast<int>(i + 1));
            c.parameter.Color = context_.randomColour();
            c.parameter.VSID = 0;
            draft_.channels.push_back(std::move(c));
            draft_.changed.parameters = true;
        }
    }
}

void ChannelGridModel::colourUncoloured() {
    for (EditorChannelRow& c : draft_.channels)
        if (!c.parameter.Color) c.parameter.Color = context_.randomColour();
}

}  // namespace tv::window
