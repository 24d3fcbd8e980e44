/*
 * Dialogs that edit a calibration table, a virtual sensor and a whole object, each a thin view
 * over its model from window/. A user action calls a model method, and for the object dialog the
 * model answers with the EditorParts that changed; apply() then redraws only those parts. While
 * the dialog writes into its own widgets, filling_ is set so that the widgets' change signals are
 * not sent back to the model. Buttons are looked up by their untranslated source text, and several
 * redraws wait for a zero-delay timer so that an edit or a signal in progress finishes before the
 * widgets under it are replaced.
 */
#include "ui/editor_dialogs.h"
#include "ui/file_dialog.h"
#include "ui/grid_columns.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/catalogue.h"
#include "ui/dialog_place.h"
#include "ui/qt_convert.h"

namespace tv::ui {
namespace {

using core::TranslateLater;
using window::EditorPart;
using window::EditorParts;

// QString::toStdString gives UTF-8, the text form the models take.
std::string S(const QString& q) {
    return q.toStdString();
}

// A button showing `source` in the program's language, found again by its source text.
constexpr const char* kSourceText = "sourceText";

// The shown text is translated, but the property keeps the source, so FindButton works in either
// language. With auto-default off, a focused button does not become the default and so does not
// take the Enter key meant for a grid.
QPushButton* MakeButton(const char* source, std::vector<QPushButton*>& all) {
    auto* b = new QPushButton(QTranslate(source));
    b->setProperty(kSourceText, QString::fromUtf8(source));
    b->setAutoDefault(false);
    all.push_back(b);
    return b;
}

// Registered under the source "Отмена" so it can be found like any other button, while its visible
// text is CancelButtonText().
QPushButton* MakeCancelButton(std::vector<QPushButton*>& all) {
    QPushButton* b = MakeButton(TranslateLater("Отмена"), all);
    b->setText(CancelButtonText());
    return b;
}

// Linear search by source text; gives the first match, or null when no button was made from that
// source.
QPushButton* FindButton(const std::vector<QPushButton*>& all, const char* source) {
    for (QPushButton* b : all)
        if (b->property(kSourceText).toString() == QString::fromUtf8(source)) return b;
    return nullptr;
}

// An existing grid may be passed in so that a subclass such as CalibrationGrid gets the same setup
// as a plain one.
QTableWidget* MakeGrid(const QStringList& headers, QTableWidget* g = nullptr) {
    if (!g) g = new QTableWidget;
    g->setColumnCount(static_cast<int>(headers.size()));
    g->setHorizontalHeaderLabels(headers);
    // Captions wrap at their blanks and the header grows to hold them: a column sized to its
    // cells never cuts its caption.
    WrapHeaders(g);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->setVisible(false);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// The calibration grid: Tab out of an edited cell goes on to the cell the cursor lands on once
// the row it left has taken its place, never to the cell that was there before.
class CalibrationGrid : public QTableWidget {
  protected:
    // Tab and Backtab are split in two: the editor is closed with NoHint so the base class does
    // not move on by itself, and the next cell is found here.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override {
        if (hint != QAbstractItemDelegate::EditNextItem &&
            hint != QAbstractItemDelegate::EditPreviousItem)
            return QTableWidget::closeEditor(editor, hint);
        QTableWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
        // moveCursor works from the current index, which closing the editor has just committed.
        const QModelIndex next = moveCursor(
            hint == QAbstractItemDelegate::EditNextItem ? MoveNext : MovePrevious, Qt::NoModifier);
        if (!next.isValid()) return;
        // currentCellChanged runs here, and the dialog may move the row, so the cursor can end up
        // somewhere other than `next`.
        setCurrentIndex(next);  // the dialog moves the cursor with a row that moved
        // currentIndex() is read again rather than `next`, so the editor opens where the cursor
        // actually is.
        if (currentIndex().flags() & Qt::ItemIsEditable) edit(currentIndex());
    }
};

// The table takes ownership of the new item once it is set; a read-only cell only drops the
// editable flag.
QTableWidgetItem* Cell(const std::string& text, bool editable) {
    auto* item = new QTableWidgetItem(Q(text));
    if (!editable) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// The low byte is taken as red, the next as green and the third as blue; for example 0x0000FF
// gives QColor(255, 0, 0), and a missing value gives black.
QColor StoredColour(const std::optional<int64_t>& stored) {
    const auto v = static_cast<uint32_t>(stored.value_or(0));
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

}  // namespace

// A cancelled choice returns an empty string, which becomes an empty path; every caller here
// treats that as no file chosen.
EditorFiles DefaultEditorFiles() {
    return {[](QWidget* parent, const QString& title, const QString& start, const QString& filter,
               bool save) {
        const QString f = save ? ChooseFileToSave(parent, title, start, filter)
                               : ChooseFileToOpen(parent, title, start, filter);
        return std::filesystem::path(f.toStdString());
    }};
}

// --- calibration ---

CalibrationDialog::CalibrationDialog(window::CalibrationEditorModel& model, core::Prompt&,
                                     const QString& caption, EditorFiles files, QWidget* parent)
    : QDialog(parent), model_(model), files_(std::move(files)) {
    // An empty caption falls back to the generic title.
    setWindowTitle(caption.isEmpty() ? QTranslate("Тарировочная таблица") : caption);
    use_ = new QCheckBox(QTranslate("Использовать тарировочную таблицу"));
    grid_ = MakeGrid({QTranslate("Уровень ДУТ"), QTranslate("Уровень топлива, л")},
                     new CalibrationGrid);
    // Overrides MakeGrid's row selection so that a single cell is current and can be edited.
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    auto* side = new QVBoxLayout;
    // These five are made first, so they are buttons_[0..4], the ones showRows enables with the
    // table's use flag.
    for (const char* t :
         {TranslateLater("Добавить"), TranslateLater("Удалить"), TranslateLater("Очистить"),
          TranslateLater("Сохранить"), TranslateLater("Загрузить")})
        side->addWidget(MakeButton(t, buttons_));
    side->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(grid_);
    middle->addLayout(side);
    auto* box = new QDialogButtonBox;
    box->addButton(MakeButton("OK", buttons_), QDialogButtonBox::AcceptRole);
    box->addButton(MakeCancelButton(buttons_), QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(use_);
    layout->addLayout(middle);
    layout->addWidget(box);
    // The model is shown before the first showRows, so the grid starts from the model's rows.
    connectButtons(box);
    connectGrid();
    model_.show();
    showRows();
}

void CalibrationDialog::connectButtons(QDialogButtonBox* box) {
    // showRows sets the check box itself; filling_ keeps that from being read back as a user
    // toggle.
    connect(use_, &QCheckBox::toggled, this, [this](bool on) {
        if (filling_) return;
        model_.setUsed(on);
        showRows();
    });
    connect(button(TranslateLater("Добавить")), &QPushButton::clicked, this, [this] {
        // The row the cursor is on is ended first: it takes its place before a new one comes.
        if (const int current = grid_->currentRow(); current >= 0)
            model_.leaveRow(static_cast<size_t>(current), static_cast<size_t>(current));
        model_.add();
        showRows();
        // The cursor goes to the last row, which is the new one. filling_ stops currentCellChanged
        // from sorting the row just left a second time.
        if (!model_.rows().empty()) {
            filling_ = true;
            grid_->setCurrentCell(static_cast<int>(model_.rows().size() - 1), 0);
            filling_ = false;
        }
    });
    connect(button(TranslateLater("Удалить")), &QPushButton::clicked, this, [this] {
        // With no current row (-1), row 0 is the one handed to the model.
        model_.remove(static_cast<size_t>(std::max(0, grid_->currentRow())));
        showRows();
    });
    connect(button(TranslateLater("Очистить")), &QPushButton::clicked, this, [this] {
        model_.clear();
        showRows();
    });
    connect(button(TranslateLater("Сохранить")), &QPushButton::clicked, this, [this] {
        // Saving offers the model's default file name; withFileExtension adds the table's
        // extension to the chosen path before saving.
        const auto file = files_.choose(
            this, QTranslate("Сохранение тарировочной таблицы"), Q(model_.defaultFileName()),
            QTranslate("Тарировочная таблица Tankview (*.tankviewtt)"), true);
        if (file.empty()) return;
        model_.save(window::CalibrationEditorModel::withFileExtension(file));
        showRows();
    });
    connect(button(TranslateLater("Загрузить")), &QPushButton::clicked, this, [this] {
        const auto file =
            files_.choose(this, QTranslate("Открытие файла тарировочной таблицы"), QString(),
                          QTranslate("Тарировочная таблица Tankview (*.tankviewtt)"), false);
        if (file.empty()) return;
        model_.load(file);
        showRows();
    });
    // The dialog closes only when the model accepts its rows; otherwise the redraw shows what the
    // model changed.
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        if (model_.ok())
            accept();
        else
            showRows();
    });
    // The model undoes its changes before the dialog closes.
    connect(box, &QDialogButtonBox::rejected, this, [this] {
        model_.cancel();
        reject();
    });
}

void CalibrationDialog::connectGrid() {
    // Only user edits reach here: showRows and the cursor moves made by code all set filling_.
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_) return;
        const auto row = static_cast<size_t>(item->row());
        if (item->column() == 0)
            model_.commitRaw(row, S(item->text()));
        else
            model_.commitLiter(row, S(item->text()));
        // Only the cell that changed is written back: an editor open elsewhere keeps its text.
        showRows();
    });
    // A row goes to its place by raw value only when the cursor leaves it, before a key reaches
    // the row the cursor went to.
    connect(grid_, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int previousRow, int) {
                // Moving within one row, or from no row at all, leaves no row to sort.
                if (filling_ || previousRow < 0 || row == previousRow) return;
                // The model receives the row left and the row the cursor went to, and returns the
                // index that second row has once the first is in its place.
                const size_t at = model_.leaveRow(static_cast<size_t>(previousRow),
                                                  static_cast<size_t>(std::max(0, row)));
                // A negative row means the cursor left the grid; only a redraw is needed.
                if (row < 0) return showRows();
                showRows();
                // The cursor follows its row to its new index and keeps its column.
                if (static_cast<int>(at) != row) {
                    filling_ = true;
                    grid_->setCurrentCell(static_cast<int>(at), column);
                    filling_ = false;
                }
            });
    // Enter that ends a cell's edit is the grid's Enter as well.
    connect(grid_->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                // An editor closed by Enter reports SubmitModelCache. gridEnter waits for the next
                // event-loop turn so that it runs after the cell's text has been committed.
                if (hint == QAbstractItemDelegate::SubmitModelCache)
                    QTimer::singleShot(0, this, [this] { gridEnter(); });
            });
}

QPushButton* CalibrationDialog::button(const char* text) const {
    return FindButton(buttons_, text);
}

// Enter goes to the grid only when the focus is the grid or inside it, such as a cell's editor;
// anywhere else the dialog handles it normally, for example to press the default button.
void CalibrationDialog::keyPressEvent(QKeyEvent* e) {
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    QWidget* focus = focusWidget();
    if (!enter || !focus || (focus != grid_ && !grid_->isAncestorOf(focus)))
        return QDialog::keyPressEvent(e);
    // Accepting the event stops QDialog from also handling the key.
    e->accept();
    // A cell being edited commits on this very key, a moment later: the row is judged after.
    QTimer::singleShot(0, this, [this] { gridEnter(); });
}

// model_.enter returns the row the cursor should be on after Enter. If that is the same row the
// column is kept; if the row moved or a new one was made, the cursor goes to column 0.
void CalibrationDialog::gridEnter() {
    const int current = grid_->currentRow();
    if (current < 0) return;
    const size_t row = model_.enter(static_cast<size_t>(current));
    showRows();
    filling_ = true;
    grid_->setCurrentCell(static_cast<int>(row), row == static_cast<size_t>(current)
                                                     ? std::max(0, grid_->currentColumn())
                                                     : 0);
    filling_ = false;
}

// Redraws the check box, the side buttons and every cell from the model, inside filling_, so no
// signal raised here reaches the model.
void CalibrationDialog::showRows() {
    filling_ = true;
    use_->setChecked(model_.used());
    // buttons_[0..4] are the side buttons; OK and Cancel come after and stay enabled.
    for (int i = 0; i < 5; ++i) buttons_[static_cast<size_t>(i)]->setEnabled(model_.used());
    const auto& rows = model_.rows();
    // setRowCount drops or adds rows at the end, so existing items are kept and compared below.
    grid_->setRowCount(static_cast<int>(rows.size()));
    // A cell is written only when its text differs: rewriting one whose editor is open would
    // put the old text back under the user's typing.
    for (size_t r = 0; r < rows.size(); ++r)
        for (int column = 0; column < 2; ++column) {
            const QString text = Q(column == 0 ? rows[r].raw : rows[r].liter);
            QTableWidgetItem* item = grid_->item(static_cast<int>(r), column);
            // A new row has no item yet and gets an editable one.
            if (!item)
                grid_->setItem(static_cast<int>(r), column, Cell(S(text), true));
            else if (item->text() != text)
                item->setText(text);
        }
    filling_ = false;
}

// --- virtual sensors ---

VirtualSensorDialog::VirtualSensorDialog(window::VirtualSensorEditorModel& model, QWidget* parent)
    : QDialog(parent), model_(model) {
    // Title, name, category and the confirm button's text all come from the model, so the same
    // dialog serves both creating and editing.
    setWindowTitle(Q(model_.caption()));
    name_ = new QLineEdit(Q(model_.name()));
    name_->setMaxLength(45);
    category_ = new QComboBox;
    for (const auto& c : model_.categories()) category_->addItem(Q(c.text));
    // The combo box lists the model's categories in order, so the model's category index is also
    // the combo box's index.
    category_->setCurrentIndex(static_cast<int>(model_.category()));
    members_ = new QListWidget;
    unitsNote_ = new QLabel;
    unitsNote_->setWordWrap(true);
    confirm_ = new QPushButton(Q(model_.confirmText()));
    auto* close = new QPushButton(QTranslate("Закрыть"));
    auto* form = new QFormLayout;
    form->addRow(QTranslate("Отображаемое имя"), name_);
    form->addRow(QTranslate("Тип датчиков"), category_);
    form->addRow(QTranslate("Доступные датчики"), members_);
    form->addRow(unitsNote_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(confirm_);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // textEdited fires only on user typing, so no filling_ guard is needed.
    connect(name_, &QLineEdit::textEdited, this,
            [this](const QString& t) { model_.setName(S(t)); });
    // activated fires only on a user choice; a new category changes the members on offer, so the
    // list is rebuilt.
    connect(category_, &QComboBox::activated, this, [this](int i) {
        model_.chooseCategory(static_cast<size_t>(i));
        showMembers();
    });
    // Item index and model member index match because showMembers adds the members in order.
    connect(members_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        model_.tick(static_cast<size_t>(members_->row(item)), item->checkState() == Qt::Checked);
        showUnitsNote();
    });
    connect(confirm_, &QPushButton::clicked, this, [this] {
        // When the model refuses, the dialog stays open.
        if (model_.confirm()) accept();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    showMembers();
}

void VirtualSensorDialog::showMembers() {
    // The blocker stops clearing the list and adding checkable items from raising itemChanged.
    const QSignalBlocker block(members_);
    members_->clear();
    for (const auto& m : model_.members()) {
        auto* item = new QListWidgetItem(Q(m.label), members_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(m.ticked ? Qt::Checked : Qt::Unchecked);
    }
    showUnitsNote();
}

void VirtualSensorDialog::showUnitsNote() {
    const std::string note = model_.unitsNote();
    unitsNote_->setText(Q(note));
    // The label takes no space when the model has no note.
    unitsNote_->setVisible(!note.empty());
}

// --- object ---

ObjectEditorDialog::ObjectEditorDialog(window::ObjectEditorModel& model, core::Prompt& prompt,
                                       EditorFiles files, QWidget* parent)
    : QDialog(parent), model_(model), prompt_(prompt), files_(std::move(files)) {
    setWindowTitle(Q(model_.caption()));
    // A starting size, widened below if the tabs need more.
    resize(760, 520);
    name_ = new QLineEdit;
    name_->setMaxLength(50);
    pages_ = new QTabWidget;
    pages_->addTab(buildSensorsPage(), QTranslate("Подключённые датчики"));
    pages_->addTab(buildVirtualPage(), QTranslate("Объединённые датчики"));
    pages_->addTab(buildChannelsPage(), QTranslate("Доступные данные"));
    pages_->addTab(buildReportsPage(), QTranslate("         Отчеты         "));
    pages_->addTab(buildSettingsPage(), QTranslate("   Настройки   "));
    note_ = new QLabel;
    note_->setWordWrap(true);
    auto* box = new QDialogButtonBox;
    box->addButton(MakeButton("OK", buttons_), QDialogButtonBox::AcceptRole);
    box->addButton(MakeCancelButton(buttons_), QDialogButtonBox::RejectRole);
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(QTranslate("Имя")));
    header->addWidget(name_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(pages_);
    layout->addWidget(note_);
    layout->addWidget(box);
    // Every page's tab in sight, in either language: the window is at least as wide as its tabs.
    pages_->tabBar()->setUsesScrollButtons(false);
    pages_->tabBar()->setElideMode(Qt::ElideNone);
    // Neither scroll buttons nor elided titles are allowed, so the size hint's width covers all
    // the tabs.
    resize(std::max(width(), minimumSizeHint().width()), height());

    connect(name_, &QLineEdit::textEdited, this,
            [this](const QString& t) { model_.setName(S(t)); });
    // The model decides which page may be shown and answers with kPage, which may switch back to
    // another page; filling_ keeps that switch from calling the model again.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int index) {
        if (filling_) return;
        apply(model_.showPage(static_cast<window::EditorPage>(index)));
    });
    connect(box, &QDialogButtonBox::accepted, this, [this] { apply(model_.ok()); });
    connect(box, &QDialogButtonBox::rejected, this, [this] { apply(model_.close()); });
    // The first full redraw; kClose is not among the parts, so the dialog stays open.
    apply(EditorPart::kName | EditorPart::kSensors | EditorPart::kVirtual | EditorPart::kChannels |
          EditorPart::kReports | EditorPart::kSettings | EditorPart::kNote | EditorPart::kPage);
}

QPushButton* ObjectEditorDialog::button(const char* text) const {
    return FindButton(buttons_, text);
}

// A selected row wins over the current cell; with neither, -1 is returned, and callers turn that
// into nullopt.
int ObjectEditorDialog::currentRow(QTableWidget* grid) const {
    const auto selected = grid->selectionModel()->selectedRows();
    return selected.isEmpty() ? grid->currentRow() : selected.first().row();
}

QWidget* ObjectEditorDialog::buildSensorsPage() {
    auto* page = new QWidget;
    channel_ = new QComboBox;
    // Items 1..16 sit at indices 0..15: a choice of index i is channel i + 1, and apply shows
    // channel c at c - 1.
    for (int i = 1; i <= 16; ++i) channel_->addItem(QString::number(i));
    sensors_ = MakeGrid({QTranslate("Тип датчика"), QTranslate("Серийный номер датчика"),
                         QTranslate("Пароль на считывание архива"), QTranslate("Отображаемое имя"),
                         QTranslate("Тарировочная таблица")});
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QTranslate("Радиоканал объекта")));
    top->addWidget(channel_);
    top->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(MakeButton(TranslateLater("Добавить"), buttons_));
    buttons->addWidget(MakeButton(TranslateLater("Удалить"), buttons_));
    buttons->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(sensors_);
    layout->addLayout(buttons);
    connect(channel_, &QComboBox::activated, this,
            [this](int i) { apply(model_.setChannel(i + 1)); });
    connect(button(TranslateLater("Добавить")), &QPushButton::clicked, this,
            [this] { addSensorRow(); });
    // The model decides what removing means with no row chosen.
    connect(button(TranslateLater("Удалить")), &QPushButton::clicked, this, [this] {
        const int row = currentRow(sensors_);
        apply(
            model_.sensorGrid().removeSensor(row < 0 ? std::nullopt : std::optional<size_t>(row)));
    });
    connect(sensors_, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* item) { sensorCellChanged(item); });
    return page;
}

void ObjectEditorDialog::addSensorRow() {
    apply(model_.sensorGrid().addSensor());
}

// Column 0 is a combo box and column 4 a button or a read-only cell, so only columns 1 to 3 carry
// edits.
void ObjectEditorDialog::sensorCellChanged(QTableWidgetItem* item) {
    if (filling_) return;
    const auto row = static_cast<size_t>(item->row());
    const std::string text = S(item->text());
    EditorParts parts;
    switch (item->column()) {
        case 1:
            parts = model_.sensorGrid().commitSerial(row, text);
            break;
        case 2:
            parts = model_.sensorGrid().commitPassword(row, text);
            break;
        case 3:
            parts = model_.sensorGrid().commitName(row, text);
            break;
        default:
            return;
    }
    // The cell is redrawn after the edit has ended.
    QTimer::singleShot(0, this, [this, parts] { apply(parts | EditorPart::kSensors); });
}

QWidget* ObjectEditorDialog::buildVirtualPage() {
    auto* page = new QWidget;
    virtual_ = MakeGrid({QTranslate("Отображаемое имя"), QTranslate("Тип")});
    // Rows here change only through the buttons and the sub-dialog.
    virtual_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* buttons = new QHBoxLayout;
    for (const char* t : {TranslateLater("Создать"), TranslateLater("Редактировать"),
                          TranslateLater("Удалить датчик")})
        buttons->addWidget(MakeButton(t, buttons_));
    // The button keeps its own source "Удалить датчик" so it is not found as the sensor page's
    // "Удалить", while showing the same word.
    button(TranslateLater("Удалить датчик"))->setText(QTranslate("Удалить"));
    buttons->addStretch();
    virtualNote_ = new QLabel;
    virtualNote_->setWordWrap(true);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(buttons);
    layout->addWidget(virtual_);
    layout->addWidget(virtualNote_);
    connect(button(TranslateLater("Создать")), &QPushButton::clicked, this,
            [this] { openVirtual(true); });
    connect(button(TranslateLater("Редактировать")), &QPushButton::clicked, this,
            [this] { openVirtual(false); });
    // buttons_.back() is the button just made, "Удалить датчик".
    connect(buttons_.back(), &QPushButton::clicked, this, [this] {
        const int row = currentRow(virtual_);
        apply(model_.virtualSensors().remove(row < 0 ? std::nullopt : std::optional<size_t>(row)));
    });
    return page;
}

// Editing needs the model's consent for the selected row, and creating needs its consent in
// general; a refusal opens nothing.
void ObjectEditorDialog::openVirtual(bool create) {
    const int row = currentRow(virtual_);
    std::optional<size_t> selected;
    if (!create) {
        if (!model_.virtualSensors().mayEdit(row < 0 ? std::nullopt : std::optional<size_t>(row)))
            return;
        selected = static_cast<size_t>(row);
    } else if (!model_.virtualSensors().mayCreate()) {
        return;
    }
    // The sub-dialog's model is local to this call and works on the object's virtual sensors; its
    // changes are applied only when the dialog is accepted.
    window::VirtualSensorEditorModel editor(model_.virtualSensors(), prompt_, selected);
    VirtualSensorDialog dialog(editor, this);
    // beforeSubDialog is a hook that, when set, sees the sub-dialog before it runs modally.
    if (beforeSubDialog) beforeSubDialog(dialog);
    if (dialog.exec() == QDialog::Accepted) apply(editor.changes());
}

QWidget* ObjectEditorDialog::buildChannelsPage() {
    auto* page = new QWidget;
    channels_ = MakeGrid({QTranslate("Обрабатываемые данные"), QTranslate("Отображаемое имя"),
                          QTranslate("На график"), QTranslate("Цвет")});
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(channels_);
    // Column 1 is the name and column 2 the chart check box; other columns give no parts but still
    // redraw the channel grid after the edit ends.
    connect(channels_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_) return;
        const auto row = static_cast<size_t>(item->row());
        EditorParts parts;
        if (item->column() == 1) parts = model_.channelGrid().commitName(row, S(item->text()));
        if (item->column() == 2)
            parts = model_.channelGrid().setGraph(row, item->checkState() == Qt::Checked);
        QTimer::singleShot(0, this, [this, parts] { apply(parts | EditorPart::kChannels); });
    });
    // Only the colour column reacts to clicks; it opens a colour dialog that starts from the
    // stored colour.
    connect(channels_, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column != 3) return;
        const QColor c = QColorDialog::getColor(
            StoredColour(model_.channelGrid().rows()[static_cast<size_t>(row)].parameter.Color),
            this);
        // A cancelled colour dialog returns an invalid colour and changes nothing; the alpha byte
        // is masked away before the value is stored.
        if (c.isValid())
            apply(model_.channelGrid().setColour(static_cast<size_t>(row),
                                                 static_cast<uint32_t>(c.rgb() & 0xFFFFFF)));
    });
    return page;
}

QWidget* ObjectEditorDialog::buildReportsPage() {
    auto* page = new QWidget;
    reports_ = MakeGrid({QTranslate("Отчет"), QTranslate("Источник")});
    reports_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* buttons = new QHBoxLayout;
    QPushButton* add = MakeButton(TranslateLater("Добавить отчет"), buttons_);
    buttons->addWidget(add);
    buttons->addWidget(MakeButton(TranslateLater("Удалить отчет"), buttons_));
    buttons->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(buttons);
    layout->addWidget(reports_);
    // The menu is built on each click and opens just below the button.
    connect(add, &QPushButton::clicked, this, [this, add] {
        QMenu menu(this);
        // Each entry shows its report in the program's language and adds it by its own name.
        for (const std::string& k : model_.reportList().menu())
            menu.addAction(QTranslate(k))->setData(Q(k));
        // The action's data holds the untranslated name, which addReport passes to the model.
        if (QAction* a = menu.exec(add->mapToGlobal(QPoint(0, add->height()))))
            addReport(a->data().toString());
    });
    connect(button(TranslateLater("Удалить отчет")), &QPushButton::clicked, this, [this] {
        const int row = currentRow(reports_);
        apply(model_.reportList().remove(row < 0 ? std::nullopt : std::optional<size_t>(row)));
    });
    return page;
}

void ObjectEditorDialog::addReport(const QString& name) {
    apply(model_.reportList().add(S(name)));
}

QWidget* ObjectEditorDialog::buildSettingsPage() {
    auto* page = new QWidget;
    // Each field only limits its length; the model checks the text.
    auto digits = [](int n) {
        auto* e = new QLineEdit;
        e->setMaxLength(n);
        return e;
    };
    up_ = digits(4);
    down_ = digits(4);
    rdown_ = digits(4);
    minutes_ = digits(2);
    filter_ = new QComboBox;
    // Index and value coincide, 0 to 15; showSettings clamps the stored value into this range.
    for (int i = 0; i <= 15; ++i) filter_->addItem(QString::number(i));
    fuelGroup_ = new QGroupBox(QTranslate("Топливо"));
    auto* fuel = new QFormLayout(fuelGroup_);
    fuel->addRow(QTranslate("Понижение уровня топлива на (л)"), down_);
    fuel->addRow(QTranslate("Расход более (л/ч)"), rdown_);
    fuel->addRow(QTranslate("Повышение уровня топлива на (л)"), up_);
    fuel->addRow(QTranslate("Параметр фильтрации"), filter_);
    fuel->addRow(
        new QLabel(QTranslate("(1 - слабая фильтрация, 15 - сильная фильтрация, 0 - выключено)")));
    fuelEvents_ = new QComboBox;
    // The combo box index is cast to FuelEventRules, so the titles are added in
    // kFuelEventRuleTitles order.
    for (const char* title : window::kFuelEventRuleTitles) fuelEvents_->addItem(QTranslate(title));
    fuel->addRow(QTranslate("Поиск сливов и заправок"), fuelEvents_);
    passengerGroup_ = new QGroupBox(QTranslate("Пассажиры"));
    auto* psg = new QFormLayout(passengerGroup_);
    psg->addRow(QTranslate("Минимальное время (мин)"), minutes_);
    auto* buttons = new QHBoxLayout;
    for (const char* t : {TranslateLater("По умолчанию"), TranslateLater("Сохранить настройки"),
                          TranslateLater("Загрузить настройки")})
        buttons->addWidget(MakeButton(t, buttons_));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(fuelGroup_);
    layout->addWidget(passengerGroup_);
    layout->addLayout(buttons);
    layout->addStretch();
    using T = window::ThresholdFields;
    // Each edit is tied to its field through a member pointer. The binding is copied into `field`
    // because a C++17 lambda cannot capture a structured binding.
    for (auto [edit, field] : {std::pair{up_, &T::Up}, std::pair{down_, &T::Down},
                               std::pair{rdown_, &T::RDown}, std::pair{minutes_, &T::PsgInt}})
        connect(edit, &QLineEdit::textEdited, this, [this, field = field](const QString& t) {
            model_.thresholds().setThreshold(field, S(t));
        });
    // The filter level is stored as text, like the other thresholds.
    connect(filter_, &QComboBox::activated, this,
            [this](int i) { model_.thresholds().setThreshold(&T::FWindow, std::to_string(i)); });
    connect(fuelEvents_, &QComboBox::activated, this, [this](int i) {
        apply(model_.thresholds().setFuelEventRules(static_cast<analysis::FuelEventRules>(i)));
    });
    connect(button(TranslateLater("По умолчанию")), &QPushButton::clicked, this,
            [this] { apply(model_.thresholds().setDefaults()); });
    // Saving a template changes nothing in the dialog, so no redraw follows.
    connect(button(TranslateLater("Сохранить настройки")), &QPushButton::clicked, this, [this] {
        const auto file = files_.choose(this, QTranslate("Сохранить настройки"),
                                        Q(model_.thresholds().templateToSave().string()),
                                        QTranslate("Шаблоны настроек (*.aft)"), true);
        if (!file.empty()) model_.thresholds().saveTemplate(file);
    });
    connect(button(TranslateLater("Загрузить настройки")), &QPushButton::clicked, this, [this] {
        const auto folder = model_.thresholds().templateFolder();
        const auto file = files_.choose(this, QTranslate("Загрузить настройки"), Q(folder.string()),
                                        QTranslate("Шаблоны настроек (*.aft)"), false);
        if (!file.empty()) apply(model_.thresholds().loadTemplate(file));
    });
    return page;
}

// No caption means the row has no calibration table, and nothing opens.
void ObjectEditorDialog::openCalibration(int row) {
    const auto caption = model_.sensorGrid().calibrationCaption(static_cast<size_t>(row));
    if (!caption) return;
    const auto& sensor = model_.sensorGrid().rows()[static_cast<size_t>(row)];
    // The editor model works on the sensor's own calibration in the object model; the object
    // dialog sees the result only when the calibration is marked modified.
    window::CalibrationEditorModel editor(model_.sensorGrid().calibration(static_cast<size_t>(row)),
                                          sensor.serialCell, sensor.code, prompt_);
    CalibrationDialog dialog(editor, prompt_, Q(*caption), files_, this);
    // `places` may be null, in which case KeepDialogPlace does nothing.
    KeepDialogPlace(dialog, places, window::places::kCalibrationEditor);
    if (beforeSubDialog) beforeSubDialog(dialog);
    if (dialog.exec() == QDialog::Accepted &&
        model_.sensorGrid().calibration(static_cast<size_t>(row)).modified)
        apply(model_.sensorGrid().calibrationChanged(static_cast<size_t>(row)));
}

// Every redraw runs inside filling_ so widget signals raised by it are ignored. Closing comes
// last, after filling_ is cleared, and sets closing_ so that done() and closeEvent let the close
// through.
void ObjectEditorDialog::apply(EditorParts parts) {
    filling_ = true;
    if (parts.has(EditorPart::kName)) {
        if (name_->text() != Q(model_.name())) name_->setText(Q(model_.name()));
        // The channel is redrawn with the name.
        channel_->setCurrentIndex(model_.channel() - 1);
    }
    if (parts.has(EditorPart::kSensors)) showSensors();
    // A change to the sensors also redraws the virtual sensors, the settings and the password
    // note, which depend on them.
    if (parts.has(EditorPart::kVirtual) || parts.has(EditorPart::kSensors)) showVirtual();
    if (parts.has(EditorPart::kChannels)) showChannels();
    if (parts.has(EditorPart::kReports)) showReports();
    if (parts.has(EditorPart::kSettings) || parts.has(EditorPart::kSensors)) showSettings();
    if (parts.has(EditorPart::kNote) || parts.has(EditorPart::kSensors)) {
        note_->setText(Q(model_.sensorGrid().passwordNote()));
        note_->setVisible(!model_.sensorGrid().passwordNote().empty());
    }
    if (parts.has(EditorPart::kPage)) pages_->setCurrentIndex(static_cast<int>(model_.page()));
    filling_ = false;
    // kSaved tells the dialog whether to close as accepted or as rejected.
    if (parts.has(EditorPart::kClose)) {
        closing_ = true;
        if (parts.has(EditorPart::kSaved))
            accept();
        else
            reject();
    }
}

// Each redraw rebuilds the combo boxes and buttons; setCellWidget replaces, and deletes, any
// widget already in the cell.
void ObjectEditorDialog::showSensors() {
    const auto& rows = model_.sensorGrid().rows();
    sensors_->setRowCount(static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i);
        const auto& s = rows[i];
        auto* type = new QComboBox;
        // The leading empty item stands for no type: a stored type not found in the list gives
        // findData -1, which max turns into 0.
        type->addItem(QString());
        for (const std::string& n : window::SensorTypeNames())
            type->addItem(Q(window::SensorTypeLabel(n)), Q(n));
        type->setMaxVisibleItems(33);
        type->setCurrentIndex(std::max(0, type->findData(Q(s.typeName))));
        connect(type, &QComboBox::activated, this, [this, r, type](int) {
            const EditorParts parts = model_.sensorGrid().chooseType(
                static_cast<size_t>(r), S(type->currentData().toString()));
            // Deferred because apply rebuilds the row and so replaces, and deletes, the combo box
            // whose signal is running.
            QTimer::singleShot(0, this, [this, parts] { apply(parts); });
        });
        sensors_->setCellWidget(r, 0, type);
        sensors_->setItem(r, 1, Cell(s.serialCell, true));
        sensors_->setItem(r, 2, Cell(s.passwordCell, true));
        sensors_->setItem(r, 3, Cell(s.name, true));
        if (s.hasCalibration()) {
            auto* b = new QPushButton(QTranslate("Настройка"));
            connect(b, &QPushButton::clicked, this, [this, r] { openCalibration(r); });
            sensors_->setCellWidget(r, 4, b);
        } else {
            // A sensor without calibration loses any earlier button and gets a read-only empty
            // cell.
            sensors_->removeCellWidget(r, 4);
            sensors_->setItem(r, 4, Cell("", false));
        }
    }
    fitEditorGrids();
}

void ObjectEditorDialog::fitEditorGrids() {
    // Every column as wide as what it shows, the rest shared, so that the last column ("Цвет",
    // the calibration's "Настройка") is reached without scrolling where the dialog is wide enough.
    static constexpr int kSensorColumns[] = {0, 1, 2, 3, 4};
    // Shares per column, matched by position with the column lists above, each set summing to 1.
    static constexpr double kSensorShares[] = {0.22, 0.18, 0.2, 0.22, 0.18};
    static constexpr int kChannelColumns[] = {0, 1, 2, 3};
    static constexpr double kChannelShares[] = {0.38, 0.38, 0.12, 0.12};
    static constexpr int kPairColumns[] = {0, 1};
    static constexpr double kVirtualShares[] = {0.5, 0.5};
    static constexpr double kReportShares[] = {0.35, 0.65};
    // The pages are built one after another and each shows itself as it is built.
    if (sensors_) FitColumns(sensors_, kSensorColumns, kSensorShares);
    if (channels_) FitColumns(channels_, kChannelColumns, kChannelShares);
    if (virtual_) FitColumns(virtual_, kPairColumns, kVirtualShares);
    if (reports_) FitColumns(reports_, kPairColumns, kReportShares);
}

// Column widths follow the dialog's width.
void ObjectEditorDialog::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    fitEditorGrids();
}

void ObjectEditorDialog::showVirtual() {
    const auto& rows = model_.virtualSensors().rows();
    virtual_->setRowCount(static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        virtual_->setItem(static_cast<int>(i), 0, Cell(rows[i].sensor.Alias, false));
        virtual_->setItem(static_cast<int>(i), 1, Cell(rows[i].category, false));
    }
    const std::string note = model_.virtualSensors().unitsNote();
    virtualNote_->setText(Q(note));
    virtualNote_->setVisible(!note.empty());
    const bool on = model_.virtualSensors().buttonsEnabled();
    for (const char* t : {TranslateLater("Создать"), TranslateLater("Редактировать")})
        button(t)->setEnabled(on);
    fitEditorGrids();
}

void ObjectEditorDialog::showChannels() {
    const auto& rows = model_.channelGrid().rows();
    channels_->setRowCount(static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i);
        channels_->setItem(r, 0, Cell(rows[i].title, false));
        channels_->setItem(r, 1, Cell(rows[i].parameter.Alias, true));
        auto* graph = Cell("", false);
        graph->setFlags(graph->flags() | Qt::ItemIsUserCheckable);
        graph->setCheckState(window::ChannelGridModel::onChart(rows[i].parameter) ? Qt::Checked
                                                                                  : Qt::Unchecked);
        channels_->setItem(r, 2, graph);
        auto* colour = Cell("", false);
        colour->setBackground(StoredColour(rows[i].parameter.Color));
        channels_->setItem(r, 3, colour);
    }
    fitEditorGrids();
}

void ObjectEditorDialog::showReports() {
    const auto& rows = model_.reportList().rows();
    reports_->setRowCount(static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i);
        reports_->setItem(r, 0, Cell(rows[i].name, false));
        auto* source = new QComboBox;
        const auto sources = model_.reportList().sources(i);
        // The first item is the current source, or empty when there is none; the choices the model
        // offers follow it.
        if (rows[i].source.empty())
            source->addItem(QString());
        else
            source->addItem(Q(model_.reportList().sourceText(i)));
        for (const auto& s : sources) source->addItem(Q(s.text));
        connect(source, &QComboBox::activated, this, [this, i, sources, source](int index) {
            // offset counts the leading items before the offered choices, 1 here: with 3 choices
            // the count is 4, and index 2 picks sources[1]. Picking the leading item does nothing.
            const int offset = source->count() - static_cast<int>(sources.size());
            if (index < offset) return;
            const auto parts =
                model_.reportList().chooseSource(i, sources[static_cast<size_t>(index - offset)]);
            QTimer::singleShot(0, this, [this, parts] { apply(parts); });
        });
        reports_->setCellWidget(r, 1, source);
    }
    fitEditorGrids();
}

void ObjectEditorDialog::showSettings() {
    const auto& t = model_.thresholds().values();
    up_->setText(Q(t.Up));
    down_->setText(Q(t.Down));
    rdown_->setText(Q(t.RDown));
    minutes_->setText(Q(t.PsgInt));
    // A value that is not a number, or is out of range, is shown within 0 to 15.
    filter_->setCurrentIndex(std::clamp(core::CodeFromText(t.FWindow), 0, 15));
    fuelEvents_->setCurrentIndex(static_cast<int>(model_.thresholds().fuelEventRules()));
    fuelGroup_->setEnabled(model_.thresholds().fuelSettingsEnabled());
    // Each group is enabled according to the model, such as when the object has the sensors it
    // needs.
    passengerGroup_->setEnabled(model_.thresholds().passengerSettingsEnabled());
}

void ObjectEditorDialog::done(int result) {
    // The dialog closes only as the model says: "OK" stores, closing asks first.
    if (!closing_) {
        // Any close that does not come from apply, such as Esc or the button box, asks the model
        // first, and the model's answer comes back through apply.
        apply(result == QDialog::Accepted ? model_.ok() : model_.close());
        return;
    }
    QDialog::done(result);
}

// The window's close button is ignored and handed to the model, which may then close the dialog
// through apply.
void ObjectEditorDialog::closeEvent(QCloseEvent* e) {
    if (closing_) return QDialog::closeEvent(e);
    e->ignore();
    apply(model_.close());
}

}  // namespace tv::ui
