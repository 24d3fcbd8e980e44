#pragma once
// How the main window shares its size between its panels: three ratios kept in the settings
// (window width ÷ object panel width, window width ÷ period panel width, window height ÷ upper
// panel height), applied on every resize and taken back from the sizes the panels really got.
// And where every window goes on the screen: the columns of its grids, its first placement, and
// the place it remembers from one opening to the next, brought within the screen it opens on.
#include <optional>
#include <span>
#include <vector>

#include "core/settings.h"

namespace tv::window {

struct LayoutRatios {
    // Single precision, as the settings file has always held them.
    float objects = 4.26f;  // Pa1p
    float period = 2.27f;   // Pa4p
    float upper = 2.11f;    // Pa2p
    bool operator==(const LayoutRatios&) const = default;
};

struct PanelSizes {
    int objectsWidth = 0;  // with the lists stacked: the width of both
    int periodWidth = 0;
    int upperHeight = 0;
    // The sensor list under the object list rather than beside it.
    bool listsStacked = false;
    bool operator==(const PanelSizes&) const = default;
};

inline constexpr int kMinWindowWidth = 800;
inline constexpr int kMinWindowHeight = 600;

bool BelowMinimumSize(int width, int height);

// The panel sizes the ratios give for a window of this size, within the limits: upper panel 0.2
// to 0.8 of the height, object panel 0.2 to 0.8 of the width, period panel 0.25 to 0.8 of the
// width and never wider than what the object panel leaves.
PanelSizes PanelsFor(int width, int height, const LayoutRatios& ratios);

// What the panels between the objects and the period need at the least: the object panel its
// own least width, the sensor panel between them the width its columns need to be seen whole.
struct PanelNeeds {
    int objects = 0;
    int sensors = 0;
};
// The sizes the ratios give (above), the object panel at least its need, and the sensor panel,
// which has what the other two leave of `width`. Where that is less than the sensor panel needs,
// side by side the report would have to give up width to the list's columns: on a small screen
// that left a report of one tab in sight. The lists are then stacked instead, the sensor list
// under the object list in a column as wide as the wider of their needs, and the period panel
// (the report's side) has the rest, never less than its least, 0.25 of the width; where that is
// not enough, the sensor list scrolls.
PanelSizes PanelsFor(int width, int height, const LayoutRatios& ratios, const PanelNeeds& needs);

// The ratios of the sizes the panels really have (after a resize or a splitter move). A panel of
// no size keeps its ratio.
LayoutRatios RatiosOf(int width, int height, const PanelSizes& sizes, const LayoutRatios& before);

// The period panel's controls from the right: end picker flush with the right edge, then "по",
// start picker and "с" with 5-pixel gaps; the choice fills the space after the caption "Период".
// Pickers are 0.3 of the panel but never narrower than their text; when the choice would then be
// narrower than its text, the pickers go to a second row of their own, and where two pickers do
// not fit side by side there, each takes a row.
struct PeriodRow {
    int pickerWidth = 0;
    int endX = 0, toLabelX = 0, startX = 0, fromLabelX = 0;
    int choiceX = 0, choiceWidth = 0;
    int startRow = 0, endRow = 0;  // the rows of the pickers and their labels, from 0
    int rows = 1;
    bool operator==(const PeriodRow&) const = default;
};
PeriodRow PeriodRowFor(int panelWidth, int captionWidth, int toLabelWidth, int fromLabelWidth,
                       int pickerMinWidth = 0, int choiceMinWidth = 0);

// The two labels at the end of the toolbar in the `room` its buttons leave: the next reading's
// time is what the user looks for, so it keeps its whole text while the reader's label can still
// give up width down to its least; only then are both cut.
struct ToolbarLabels {
    int reader = 0;
    int nextReading = 0;
    bool operator==(const ToolbarLabels&) const = default;
};
ToolbarLabels ToolbarLabelWidths(int room, int readerWhole, int readerLeast, int nextWhole);

// The widths of a grid's columns in `available` pixels: each column its share, never less than
// its minimum (what its content needs), the last column the rest. Where the shares leave a column
// short, the others give up what they have beyond their own minimum, in proportion; only when the
// minimums themselves do not fit do the columns add up to more than is available.
std::vector<int> ColumnWidths(int available, std::span<const double> shares,
                              std::span<const int> minimums);

// Minimums that do not fit in `available` brought down towards their floors (what a column needs
// at the very least), no further than needed: the column standing furthest above its floor gives
// first, so that as few columns as possible are squeezed.
std::vector<int> SqueezeMinimums(int available, std::span<const int> minimums,
                                 std::span<const int> floors);

struct ScreenRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const ScreenRect&) const = default;
};
// What the window manager puts around a window: title bar and borders.
struct FrameMargins {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const FrameMargins&) const = default;
};
// Where the inside of a window without remembered geometry goes on a screen of this size: its
// frame (`margins` around it) nine tenths of the screen and centred, the inside never smaller than
// the window's minimum on that screen (MinimumWindowSize), the title bar never above the screen.
ScreenRect FirstPlacement(const ScreenRect& screen, const FrameMargins& margins = {});

// A remembered window within the available area of its screen (the desktop less its panels): a
// frame wider or taller than the area takes the area's size, then it is moved, no further than
// needed, so that all of it is on the screen. A window the user can reach is left where it was.
ScreenRect FitToScreen(const ScreenRect& frame, const ScreenRect& available);

// The settings keep a window's place as its frame's top-left corner, while the window system is
// told where its inside goes: a window asked to stand at its frame's place, not its inside's,
// lands a title bar lower or higher at every opening. Both ways use the same margins, so that a
// window nobody moved is remembered where it was.
// A place as the settings keep it is the frame's left and top with the inside's width and height.
// The inside of a window at `place`, the whole frame fitted to `available`.
ScreenRect ClientRectFor(const ScreenRect& place, const FrameMargins& margins,
                         const ScreenRect& available);
// The place to keep for a window whose inside is at `client`.
ScreenRect PlaceOf(const ScreenRect& client, const FrameMargins& margins);

// The main window's least inside size: 800 × 600 where that fits with the frame in the available
// area, else what the area leaves (an 800 × 600 screen with a panel and a title bar), so that the
// whole window, its title bar with it, always fits the screen. Before the window is shown its
// frame is not known: `margins` is then a guess.
struct WindowSize {
    int width = 0, height = 0;
    bool operator==(const WindowSize&) const = default;
};
WindowSize MinimumWindowSize(const ScreenRect& available, const FrameMargins& margins);
// A title bar as most window managers draw it, for the guess before the first showing.
inline constexpr FrameMargins kTypicalFrame{1, 30, 1, 1};

// ---- Where a window was when it last closed ----
//
// Every window that remembers its place keeps it in its own section of the settings file, under
// the names it has always had: its frame's Left and Top, for some the inside's Width and Height,
// for some its State ("wsMaximized" or "wsNormal").

// A window's place as the settings keep it.
struct WindowPlacement {
    bool maximized = false;
    int width = 800;  // 0 where the window keeps no size: it opens at its own
    int height = 600;
    int top = 0;
    int left = 0;
    bool remembered = false;  // the settings held a place: without one the window is centred
    bool operator==(const WindowPlacement&) const = default;
};

// When the values read count as no place at all.
enum class PlaceUnset : uint8_t {
    kNever,         // the defaults are a place like any other
    kEitherZero,    // Left or Top 0: never stored
    kBothNegative,  // Left and Top below 0 (their default is -1)
    kNotWritten,    // the section holds neither the State nor, without one, the Left
};

struct PlaceKeys {
    core::IntKey left, top;
    std::optional<core::IntKey> width{}, height{};
    std::optional<core::TextKey> state{};
    PlaceUnset unset = PlaceUnset::kNever;
};

namespace places {
namespace k = core::keys;
inline constexpr PlaceKeys kMainWindow{.left = k::kMainLeft,
                                       .top = k::kMainTop,
                                       .width = k::kMainWidth,
                                       .height = k::kMainHeight,
                                       .state = k::kMainState,
                                       .unset = PlaceUnset::kNotWritten};
inline constexpr PlaceKeys kJournalViewer{.left = k::kLogViewerLeft,
                                          .top = k::kLogViewerTop,
                                          .width = k::kLogViewerWidth,
                                          .height = k::kLogViewerHeight,
                                          .state = k::kLogViewerState};
inline constexpr PlaceKeys kSettingsDialog{
    .left = k::kConfigFormLeft, .top = k::kConfigFormTop, .unset = PlaceUnset::kEitherZero};
inline constexpr PlaceKeys kObjectEditor{
    .left = k::kAddFormLeft, .top = k::kAddFormTop, .unset = PlaceUnset::kEitherZero};
inline constexpr PlaceKeys kCalibrationEditor{
    .left = k::kTarFormLeft, .top = k::kTarFormTop, .unset = PlaceUnset::kEitherZero};
inline constexpr PlaceKeys kBackupWindow{
    .left = k::kBackFormLeft, .top = k::kBackFormTop, .unset = PlaceUnset::kBothNegative};
inline constexpr PlaceKeys kImportWizard{
    .left = k::kImportFormLeft, .top = k::kImportFormTop, .unset = PlaceUnset::kBothNegative};
inline constexpr PlaceKeys kPrintDialog{.left = k::kPrintFormLeft, .top = k::kPrintFormTop};
inline constexpr PlaceKeys kUpdateWindow{
    .left = k::kUpdateFormLeft, .top = k::kUpdateFormTop, .unset = PlaceUnset::kNotWritten};
}  // namespace places

WindowPlacement ReadPlacement(const core::SettingsFile& file, const PlaceKeys& keys);
// A maximised window keeps only its state, so that the size it had before survives from an
// earlier close. False when the settings file could not be written.
bool WritePlacement(core::SettingsFile& file, const PlaceKeys& keys, const WindowPlacement& p);

// Where the inside of a dialog goes when it opens at `placement`, its frame whole within
// `available` (ClientRectFor): nullopt without a remembered place, so that it opens centred on its
// owner. A dialog that keeps no size opens at its `own`.
std::optional<ScreenRect> DialogClientRect(const WindowPlacement& placement, const WindowSize& own,
                                           const FrameMargins& margins,
                                           const ScreenRect& available);

// Where the inside of the main window goes: a remembered place no smaller than the window's
// minimum on that screen and whole within it, its title bar too, or the first placement without
// one.
ScreenRect MainWindowClientRect(const WindowPlacement& placement, const FrameMargins& margins,
                                const ScreenRect& available);

}  // namespace tv::window
