/*
 * Builds the editor's choices from the object editor's draft and sends the result back to it. The
 * constructor works out which member kinds are offered, then picks a category, which fills
 * `members_` from the draft's sensors; for an existing row it also ticks the members its VirtList
 * names. `tick`, `setName` and `chooseCategory` change only this model. `confirm` checks the
 * ticked members and the name, then passes one row to `VirtualSensorListModel::edited` or, for a
 * new sensor, to `added` together with chart channels under fresh ids; `changes()` then tells the
 * object editor what to redraw.
 */
#include "window/virtual_sensor_editor_model.h"

#include <algorithm>

#include "core/catalogue.h"
#include "core/translation.h"
#include "store/object_document.h"

namespace tv::window {
namespace {

// The cap counts characters, not bytes, so a Cyrillic name may take up to 90 bytes.
constexpr size_t kMaxNameChars = 45;

// Counts every byte except UTF-8 continuation bytes (10xxxxxx), that is, one per lead byte: "Бак1"
// is 7 bytes and 4 characters.
size_t Utf8Chars(std::string_view s) {
    return static_cast<size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

VirtualSensorEditorModel::VirtualSensorEditorModel(VirtualSensorListModel& list,
                                                   core::Prompt& prompt, std::optional<size_t> row)
    : list_(list), prompt_(prompt), row_(row) {
    // A category is offered when the object has more than one sensor of it, in the order in
    // which its second sensor comes.
    std::vector<std::pair<size_t, VirtualCategory>> found;
    // Only sensors with a nonzero serial whose code belongs to the kind are counted, and the scan
    // stops at the second, so a kind with a single such sensor is never offered.
    for (const int kind : core::VirtualMemberKinds()) {
        const VirtualCategory c{core::Translate(core::MemberKindName(kind)), kind};
        size_t seen = 0;
        const auto& sensors = list_.sensors();
        for (size_t i = 0; i < sensors.size(); ++i) {
            if (!sensors[i].serial || !core::IsVirtualMember(sensors[i].code, c.code)) continue;
            // The index kept is that of the kind's second sensor: if kind A's second sensor is at
            // index 5 and kind B's at 3, the sort below puts B first.
            if (++seen == 2) {
                found.emplace_back(i, c);
                break;
            }
        }
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& f : found) categories_.push_back(f.second);

    const auto& rows = list_.rows();
    // An out-of-range `row_` is handled like a new sensor. When the row's stored type is not among
    // the offered kinds, the first offered kind is chosen.
    if (row_ && *row_ < rows.size()) {
        name_ = rows[*row_].sensor.Alias;
        const int code = rows[*row_].sensor.Type;
        const auto it = std::find_if(categories_.begin(), categories_.end(),
                                     [&](const VirtualCategory& c) { return c.code == code; });
        chooseCategory(it == categories_.end() ? 0 : static_cast<size_t>(it - categories_.begin()));
        const std::string& list = rows[*row_].sensor.VirtList;
        // VirtList is read in six-character chunks, and a trailing chunk shorter than six is
        // ignored. A member is ticked only when its whole serialText equals a chunk, so
        // "000123000456" ticks the members "000123" and "000456".
        for (MemberChoice& m : members_)
            for (size_t i = 0; i + 6 <= list.size(); i += 6)
                if (list.compare(i, 6, m.serialText) == 0) m.ticked = true;
        return;
    }
    const auto taken = [&](const std::string& n) {
        return std::any_of(rows.begin(), rows.end(),
                           [&](const EditorVirtualRow& v) { return v.sensor.Alias == n; });
    };
    name_ = core::Translate("Объединённые датчики");
    // Numbering starts at 1 and goes on until no row has the name: when the plain name and "... 1"
    // exist, the new sensor gets "... 2".
    for (int n = 1; taken(name_); ++n) name_ = core::TranslateFormat("Объединённые датчики {}", n);
    // With no offered kind `members_` stays empty, and `confirm` then refuses with "Выберите более
    // одного датчика".
    chooseCategory(0);
}

std::string VirtualSensorEditorModel::caption() const {
    return row_ ? core::Translate("Редактирование виртуального датчика")
                : core::Translate("Добавление виртуального датчика");
}

std::string VirtualSensorEditorModel::confirmText() const {
    return row_ ? core::Translate("Сохранить") : core::Translate("Добавить");
}

void VirtualSensorEditorModel::setName(const std::string& name) {
    name_ = name;
    // Drops whole characters from the end: first the trailing continuation bytes, then their lead
    // byte. A 47-character name therefore loses its last two characters and never keeps half a
    // character.
    while (Utf8Chars(name_) > kMaxNameChars) {
        while (!name_.empty() && (name_.back() & 0xC0) == 0x80) name_.pop_back();
        if (!name_.empty()) name_.pop_back();
    }
}

void VirtualSensorEditorModel::chooseCategory(size_t index) {
    // Members are cleared before the range check, so every call loses all ticks. An out-of-range
    // index leaves no members and keeps the previous `category_`.
    members_.clear();
    if (index >= categories_.size()) return;
    category_ = index;
    for (const EditorSensorRow& s : list_.sensors())
        if (s.serial && core::IsVirtualMember(s.code, categories_[index].code))
            members_.push_back({s.serialCell, false, s.label()});
}

void VirtualSensorEditorModel::tick(size_t index, bool ticked) {
    if (index < members_.size()) members_[index].ticked = ticked;
}

std::string VirtualSensorEditorModel::tickedList() const {
    std::string list;
    // Serials are joined in the order of `members_`, which is the draft's sensor order, not the
    // order in which they were ticked.
    for (const MemberChoice& m : members_)
        if (m.ticked) list += m.serialText;
    return list;
}

std::string VirtualSensorEditorModel::unitsNote() const {
    // Only the fuel tank kind can be mixed, so for the other kinds the note is always empty.
    if (category_ >= categories_.size() ||
        !list_.mixedUnits(categories_[category_].code, tickedList()))
        return {};
    return core::Translate(
        "Баки в разных единицах: одни в литрах, другие без тарировки — сумма "
        "не считается. Задайте тарировку каждому баку.");
}

// The checks run in a fixed order (two ticked members, then a non-empty name, then its characters,
// then uniqueness). Each failure shows one warning and returns false, which keeps the window open
// with its entries as they were.
bool VirtualSensorEditorModel::confirm() {
    const std::string list = tickedList();
    const auto count = std::count_if(members_.begin(), members_.end(),
                                     [](const MemberChoice& m) { return m.ticked; });
    if (count < 2 || category_ >= categories_.size()) {
        prompt_.message(core::PromptIcon::kWarning, core::Translate("Внимание!"),
                        core::Translate("Выберите более одного датчика"));
        return false;
    }
    if (name_.empty()) {
        prompt_.message(core::PromptIcon::kWarning, core::Translate("Внимание!"),
                        core::Translate("Введите имя"));
        return false;
    }
    if (const std::string fault = store::NameCharacterFault(name_); !fault.empty()) {
        prompt_.message(core::PromptIcon::kWarning, core::Translate("Внимание!"), fault);
        return false;
    }
    const auto& rows = list_.rows();
    for (size_t i = 0; i < rows.size(); ++i)
        if ((!row_ || i != *row_) && rows[i].sensor.Alias == name_) {
            prompt_.message(
                core::PromptIcon::kWarning, core::Translate("Внимание"),
                core::TranslateFormat("''{}'' уже существует. Задайте другое имя", name_));
            return false;
        }
    const VirtualCategory& c = categories_[category_];
    EditorVirtualRow row;
    row.sensor.Alias = name_;
    row.sensor.VirtList = list;
    row.sensor.Type = c.code;
    row.category = c.text;
    // Editing skips the duplicate-members check and the id allocation: `edited` keeps the stored
    // ID and renames the chart lines if the name changed.
    if (row_) {
        changes_ = list_.edited(*row_, std::move(row));
        return true;
    }
    // The whole joined serial string is compared, so only a sensor over the same members in the
    // same order counts as a duplicate.
    if (std::any_of(rows.begin(), rows.end(),
                    [&](const EditorVirtualRow& v) { return v.sensor.VirtList == list; })) {
        prompt_.message(core::PromptIcon::kWarning, core::Translate("Внимание!"),
                        core::Translate("Датчик уже существует"));
        return false;
    }
    // "487" and "488" are the codes shown in the SQL error message; after such a message, false is
    // returned and the draft is left untouched.
    const auto id = list_.nextVirtualId("487");
    if (!id) return false;
    row.sensor.ID = *id;
    // Channels are made before `added` is called, so a failed channel id leaves the draft without
    // the new sensor as well.
    auto channels = newChannels(row.sensor.ID);
    if (!channels) return false;
    changes_ = list_.added(std::move(row), std::move(*channels));
    return true;
}

std::optional<std::vector<EditorChannelRow>> VirtualSensorEditorModel::newChannels(
    int64_t sensorId) {
    const auto channelId = list_.nextChannelId("488");
    if (!channelId) return std::nullopt;
    // One channel is made for each line the kind defines. The ids run on from the first free one:
    // with 120 free and two lines, the channels get 120 and 121.
    const std::span<const core::VirtualLine> made = core::VirtualLines(categories_[category_].code);
    std::vector<EditorChannelRow> channels;
    for (size_t i = 0; i < made.size(); ++i) {
        EditorChannelRow ch;
        // Named in the program's language when made; stored as the user leaves it.
        ch.title = core::Translate(made[i].title) + " (" + name_ + ")";
        ch.parameter.ID = *channelId + static_cast<int64_t>(i);
        ch.parameter.Serial = 0;
        ch.parameter.DataCode = made[i].parameter;
        ch.parameter.OperCode = made[i].operation;
        ch.parameter.Alias = ch.title;
        // Every line is offered in the legend; only the one a user reads first is drawn.
        ch.parameter.Graph = true;
        ch.parameter.Visible = made[i].charted;
        ch.parameter.Color = list_.randomColour();
        // Serial 0 and VSID tie the channel to the virtual sensor; `remove` finds its channels
        // through VSID.
        ch.parameter.VSID = sensorId;
        channels.push_back(std::move(ch));
    }
    return channels;
}

}  // namespace tv::window
