#pragma once
// The chart channels page of the object editor: a line per parameter of every sensor and two per
// virtual sensor, with its name, whether the chart draws it and its colour.
#include <string>
#include <vector>

#include "window/object_editor_draft.h"

namespace tv::window {

class ChannelGridModel {
  public:
    ChannelGridModel(EditorDraft& draft, EditorContext& context)
        : draft_(draft), context_(context) {}

    const std::vector<EditorChannelRow>& rows() const { return draft_.channels; }
    EditorParts commitName(size_t row, const std::string& name);
    // "На графике": whether the line is drawn, as the chart draws it; ticking it draws the line
    // and shows it in the legend, unticking takes it off.
    static bool onChart(const store::DraftParameter& parameter);
    EditorParts setGraph(size_t row, bool graph);
    EditorParts setColour(size_t row, uint32_t rgb);
    // Every sensor with a serial gets the channels of its parameters if it has none yet.
    void refill();
    // Channels stored without a colour get one.
    void colourUncoloured();

  private:
    EditorDraft& draft_;
    EditorContext& context_;
};

}  // namespace tv::window
