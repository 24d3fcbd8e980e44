/*
 * Qt dialogs for the import wizard, the backup window and the journal viewer, each driving its
 * window model: buttons and filter controls pass their input to the model, then a refresh or
 * filter step redraws the widgets from the model's state. Large tables go through LazyTable, which
 * asks a callback for a row's cells only when the view requests them. The import wizard's stacked
 * pages are shown by the model's page number, so their order must follow that numbering. While
 * importing, a 100 ms timer polls the model until it reports the end, and the dialog refuses to
 * close in the meantime.
 */
#include "ui/exchange_dialogs.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include "ui/dialog_place.h"
#include "ui/file_dialog.h"
#include "ui/qt_convert.h"

namespace tv::ui {
namespace {

// Rows computed on demand: a million new rows or a hundred thousand journal lines cost nothing
// until they are scrolled into view.
class LazyTable : public QAbstractTableModel {
  public:
    using Cells = std::function<std::vector<std::string>(int row)>;
    // Headers are fixed here and the table has no rows until reset() gives it a count and a cell
    // callback.
    LazyTable(QStringList headers, QObject* parent)
        : QAbstractTableModel(parent), headers_(headers) {}
    // Swapping the count and the callback between beginResetModel and endResetModel makes attached
    // views drop what they cached and ask again; the callback is kept and called on every later
    // data request, so whatever it captures must stay alive as long as the view shows this table.
    void reset(int rows, Cells cells) {
        beginResetModel();
        rows_ = rows;
        cells_ = std::move(cells);
        endResetModel();
    }
    // A flat table: any valid parent has no children, and only the root reports rows_.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(headers_.size());
    }
    // The callback builds a whole row for each cell asked for, so painting one row of five columns
    // calls it five times; other roles, or no callback yet, give an empty QVariant, and a column
    // past the end of the returned row shows as an empty string.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !cells_) return {};
        const auto cells = cells_(index.row());
        return index.column() < static_cast<int>(cells.size()) ? Q(cells[index.column()])
                                                               : QString();
    }
    // Horizontal sections take their caption from headers_, or an empty string past its end;
    // vertical sections show 1-based row numbers, so section 0 shows 1.
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (role != Qt::DisplayRole) return {};
        if (o == Qt::Horizontal) return section < headers_.size() ? headers_[section] : QString();
        return section + 1;
    }
    // Changing headers changes columnCount, hence the reset so views pick up the new column set.
    void setHeaders(QStringList headers) {
        beginResetModel();
        headers_ = std::move(headers);
        endResetModel();
    }

  private:
    QStringList headers_;
    int rows_ = 0;
    Cells cells_;
};

}  // namespace

// ---- import wizard ----

ImportWizardDialog::ImportWizardDialog(window::ImportWizardModel& model,
                                       core::SettingsFile& settings, QWidget* parent)
    : QDialog(parent), model_(model) {
    setWindowTitle(QTranslate(window::kImportWizardCaption));
    resize(640, 440);
    auto* layout = new QVBoxLayout(this);
    heading = new QLabel(this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    pages = new QStackedWidget(this);
    layout->addWidget(pages, 1);

    // Added in the model's page order because refresh() selects the page with
    // setCurrentIndex(model_.page()); moving one would show the wrong page for every page number
    // after it.
    pages->addWidget(sensorPage());
    pages->addWidget(filePage());
    pages->addWidget(countPage());
    confirmation = new QLabel(this);
    confirmation->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    confirmation->setWordWrap(true);
    pages->addWidget(confirmation);
    // The bar sits above a stretch so it stays at the top of the page instead of centring
    // vertically.
    auto* progressPage = new QWidget(this);
    auto* progressLayout = new QVBoxLayout(progressPage);
    progress = new QProgressBar(progressPage);
    progressLayout->addWidget(progress);
    progressLayout->addStretch();
    pages->addWidget(progressPage);
    result = new QLabel(this);
    result->setWordWrap(true);
    result->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    pages->addWidget(result);

    auto* buttons = new QHBoxLayout;
    back = new QPushButton(QTranslate("Назад"), this);
    next = new QPushButton(QTranslate("Далее"), this);
    cancel = new QPushButton(CancelButtonText(), this);
    buttons->addStretch();
    buttons->addWidget(back);
    buttons->addWidget(next);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(next, &QPushButton::clicked, this, [this] { nextPressed(); });
    connect(back, &QPushButton::clicked, this, [this] { backPressed(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    // Started only when nextPressed() lands on the import page; poll() stops it once the model
    // reports the import finished.
    timer_ = new QTimer(this);
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, [this] { poll(); });
    KeepDialogPlace(*this, &settings, window::places::kImportWizard);
    // Shows the model's starting page and sets the button captions and enabled states.
    refresh();
}

QWidget* ImportWizardDialog::sensorPage() {
    // One read-only row per model sensor, with only whole rows selectable one at a time, so
    // currentRow() is the sensor handed to selectSensor() on Next.
    sensors = new QTableWidget(static_cast<int>(model_.sensors().size()), 4, this);
    sensors->setHorizontalHeaderLabels({QTranslate("Серийный номер"),
                                        QTranslate("Отображаемое имя"), QTranslate("Тип датчика"),
                                        QTranslate("Объект")});
    sensors->setSelectionBehavior(QAbstractItemView::SelectRows);
    sensors->setSelectionMode(QAbstractItemView::SingleSelection);
    sensors->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sensors->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < sensors->rowCount(); ++r) {
        const std::vector<std::string> cells = model_.sensorCells(static_cast<size_t>(r));
        for (int c = 0; c < static_cast<int>(cells.size()); ++c)
            sensors->setItem(r, c, new QTableWidgetItem(Q(cells[static_cast<size_t>(c)])));
    }
    // With no sensors nothing is selected and currentRow() stays -1, which nextPressed() passes on
    // unchanged.
    if (sensors->rowCount() > 0) sensors->selectRow(0);
    return sensors;
}

QWidget* ImportWizardDialog::filePage() {
    auto* page = new QWidget(this);
    auto* fileRow = new QHBoxLayout(page);
    file = new QLineEdit(page);
    auto* browse = new QPushButton(QTranslate("Обзор"), page);
    fileRow->addWidget(file, 1);
    fileRow->addWidget(browse);
    fileRow->setAlignment(Qt::AlignTop);
    // A cancelled file dialog returns an empty path, leaving the typed text as it was.
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString path = ChooseFileToOpen(this, QTranslate("Выберите файл базы данных"),
                                              file->text(), QTranslate("Базы данных (*.db)"));
        if (!path.isEmpty()) file->setText(path);
    });
    return page;
}

QWidget* ImportWizardDialog::countPage() {
    auto* page = new QWidget(this);
    auto* countLayout = new QVBoxLayout(page);
    rows = new QTableView(page);
    // Starts with no columns; refresh() sets the captions once the model has an archive to show.
    rows->setModel(new LazyTable({}, rows));
    countLine = new QLabel(page);
    countLayout->addWidget(rows, 1);
    countLayout->addWidget(countLine);
    return page;
}

ImportWizardDialog::~ImportWizardDialog() = default;

// On the result page Next finishes the dialog; on the other pages the current page's input goes to
// the model first, so next() decides where to go with the user's latest choice.
void ImportWizardDialog::nextPressed() {
    using Page = window::ImportWizardModel::Page;
    if (model_.page() == Page::kResultPage) {
        accept();
        return;
    }
    if (model_.page() == Page::kSensorPage) model_.selectSensor(sensors->currentRow());
    if (model_.page() == Page::kFilePage) model_.setFile(file->text().toStdString());
    model_.next();
    // The timer starts only if next() actually moved to the import page.
    if (model_.page() == Page::kImportPage) timer_->start();
    refresh();
}

// On the result page Back restarts the wizard; the first sensor is reselected and the file field
// cleared so the widgets match the restarted model.
void ImportWizardDialog::backPressed() {
    if (model_.page() == window::ImportWizardModel::kResultPage) {
        model_.restart();
        if (sensors->rowCount() > 0) sensors->selectRow(0);
        file->clear();
    } else {
        model_.back();
    }
    refresh();
}

void ImportWizardDialog::poll() {
    // QProgressBar takes int bounds, so a total above INT_MAX is clamped.
    progress->setRange(0, static_cast<int>(std::min<size_t>(model_.progressTotal(), INT_MAX)));
    progress->setValue(static_cast<int>(model_.progressDone()));
    // Once pollImport() reports the end, polling stops and refresh() shows whatever page the model
    // moved to.
    if (model_.pollImport()) {
        timer_->stop();
        refresh();
    }
}

void ImportWizardDialog::refresh() {
    using Page = window::ImportWizardModel::Page;
    const int page = model_.page();
    heading->setText(Q(model_.heading()));
    pages->setCurrentIndex(page);
    // The count page shows the rows the chosen archive would add; when the model has no archive to
    // show, the table keeps its previous content.
    if (page == Page::kCountPage) {
        auto* table = static_cast<LazyTable*>(rows->model());
        if (const auto* a = model_.shownArchive()) {
            QStringList headers;
            for (const auto& c : model_.shownHeaders()) headers << Q(c);
            table->setHeaders(headers);
            // Each column as wide as its caption at least: a narrower one cuts both its ends.
            const QFontMetrics metrics(rows->horizontalHeader()->font());
            for (int c = 0; c < headers.size(); ++c)
                rows->setColumnWidth(
                    c, std::max(rows->columnWidth(c), metrics.horizontalAdvance(headers[c]) + 16));
            // Only the row count is passed; each row's cells are fetched through shownRow() as the
            // view scrolls it into sight.
            table->reset(static_cast<int>(a->newRows.size()),
                         [this](int r) { return model_.shownRow(static_cast<size_t>(r)); });
        }
        countLine->setText(Q(model_.countLine()));
    }
    // The introduction, then one "label value" line per confirmation pair.
    if (page == Page::kConfirmPage) {
        QString text =
            QTranslate("Данные из выбранного файла будут добавлены в базу данных датчика.") +
            "\n\n";
        for (const auto& [label, value] : model_.confirmation())
            text += Q(label) + " " + Q(value) + "\n";
        confirmation->setText(text);
    }
    if (page == Page::kResultPage) result->setText(Q(model_.resultText()));
    const bool last = page == Page::kResultPage;
    back->setText(last ? QTranslate("В начало") : QTranslate("Назад"));
    next->setText(last ? QTranslate("Завершить") : QTranslate("Далее"));
    // Back works on the result page (as "В начало") and on pages strictly between the sensor page
    // and the import page, so it is off on the first page and during the import, where Next and
    // Cancel are off too.
    back->setEnabled(last || (page > Page::kSensorPage && page < Page::kImportPage));
    next->setEnabled(page != Page::kImportPage);
    cancel->setEnabled(page != Page::kImportPage);
}

// Accept and reject both end here, so Cancel, Esc and closing the window are all refused while the
// import page is current.
void ImportWizardDialog::done(int r) {
    // The import runs to its end: a half-written transaction is never left behind.
    if (model_.page() == window::ImportWizardModel::kImportPage) return;
    QDialog::done(r);
}

// ---- backup window ----

BackupDialog::BackupDialog(window::BackupWindowModel& model, core::SettingsFile& settings,
                           QWidget* parent)
    : QDialog(parent), model_(model) {
    setWindowTitle(Q(window::BackupWindowModel::caption()));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    // The new copy's name under its own label, the list of those there are under theirs.
    name = new QLineEdit(this);
    auto* nameLabel = new QLabel(QTranslate("Имя новой резервной копии"), this);
    nameLabel->setBuddy(name);
    left->addWidget(nameLabel);
    left->addWidget(name);
    left->addWidget(new QLabel(QTranslate("Список существующих резервных копий"), this));
    list = new QListWidget(this);
    left->addWidget(list, 1);
    layout->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    create = new QPushButton(this);
    restore = new QPushButton(QTranslate("Восстановить"), this);
    remove = new QPushButton(QTranslate("Удалить"), this);
    exit = new QPushButton(QTranslate("Выход"), this);
    for (QPushButton* b : {create, restore, remove}) right->addWidget(b);
    right->addStretch();
    right->addWidget(exit);
    layout->addLayout(right);

    // textEdited fires only for user edits, not for setText, so putting the model's name back does
    // not re-enter this handler; when editName() returns true the field is reset to the model's
    // name, the cursor moved back one place (never below 0) and the hint shown under the field.
    connect(name, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int cursor = name->cursorPosition();
        if (model_.editName(text.toStdString())) {
            name->setText(Q(model_.name()));
            name->setCursorPosition(std::max(0, cursor - 1));
            QToolTip::showText(name->mapToGlobal(QPoint(0, name->height())),
                               Q(window::BackupWindowModel::forbiddenNameHint()), name);
        }
    });
    // Each press hands the model the list's current row (-1 when none is selected) and then
    // redraws.
    connect(create, &QPushButton::clicked, this, [this] {
        model_.pressCreate();
        refresh();
    });
    connect(restore, &QPushButton::clicked, this, [this] {
        model_.pressRestore(list->currentRow());
        refresh();
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        model_.pressDelete(list->currentRow());
        refresh();
    });
    connect(exit, &QPushButton::clicked, this, [this] { accept(); });
    resize(520, 360);
    KeepDialogPlace(*this, &settings, window::places::kBackupWindow);
    // The model is opened before the first refresh so the list shows the existing backups.
    model_.open();
    refresh();
}

// The list is rebuilt only when the names differ, so an unchanged list keeps its selection and
// scroll position.
void BackupDialog::refresh() {
    const int row = list->currentRow();
    QStringList names;
    for (const std::string& n : model_.backups()) names << Q(n);
    QStringList shown;
    for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
    if (shown != names) {
        list->clear();
        list->addItems(names);
        // The old row is clamped to the new last item: row 3 in a list shrunk to two items becomes
        // row 1, and an empty list gives -1.
        list->setCurrentRow(std::min(row, list->count() - 1));
    }
    name->setText(Q(model_.name()));
    name->setEnabled(model_.nameEnabled());
    create->setText(Q(model_.createCaption()));
    // Focus goes to the name field only while the model lets the name be edited.
    if (model_.nameEnabled()) name->setFocus();
}

// ---- journal viewer ----

JournalViewerDialog::JournalViewerDialog(window::JournalViewerModel& model,
                                         core::SettingsFile& settings, QWidget* parent)
    : QDialog(parent), model_(model) {
    setWindowTitle(QTranslate(window::kJournalViewerCaption));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* filters = new QHBoxLayout;
    from = new QDateTimeEdit(this);
    to = new QDateTimeEdit(this);
    for (QDateTimeEdit* e : {from, to}) e->setDisplayFormat("dd.MM.yyyy HH:mm:ss");
    types = new QComboBox(this);
    objects = new QComboBox(this);
    sensors = new QComboBox(this);
    filters->addWidget(new QLabel(QTranslate("С"), this));
    filters->addWidget(from);
    filters->addWidget(new QLabel(QTranslate("по"), this));
    filters->addWidget(to);
    filters->addWidget(types, 1);
    filters->addWidget(objects, 1);
    filters->addWidget(sensors, 1);
    layout->addLayout(filters);
    table = new QTableView(this);
    QStringList headers;
    for (const char* h : window::kJournalColumns) headers << QTranslate(h);
    table->setModel(new LazyTable(headers, table));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table, 1);

    // While filling_ is set, filter() returns at once, so signals raised while the controls take
    // the model's values do not push half-set filters back into the model.
    filling_ = true;
    // Items are added first and only then is the model's selection chosen, since setCurrentIndex
    // needs the item to exist.
    auto fill = [](QComboBox* box, const std::vector<std::string>& items, size_t selected) {
        for (const std::string& s : items) box->addItem(Q(s));
        box->setCurrentIndex(static_cast<int>(selected));
    };
    fill(types, model_.types(), model_.typeIndex());
    fill(objects, model_.objects(), model_.objectIndex());
    fill(sensors, model_.sensors(), model_.sensorIndex());
    from->setDateTime(ToQt(model_.from()));
    to->setDateTime(ToQt(model_.to()));
    filling_ = false;
    for (QComboBox* box : {types, objects, sensors})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { filter(); });
    for (QDateTimeEdit* e : {from, to})
        connect(e, &QDateTimeEdit::dateTimeChanged, this, [this] { filter(); });

    // The remembered size and place, whole within the screen: a size kept from a larger screen
    // would put the close button out of reach.
    KeepDialogPlace(*this, &settings, window::places::kJournalViewer);
    // First fill of the table with the model's initial filters.
    filter();
}

void JournalViewerDialog::filter() {
    if (filling_) return;
    // An empty combo box reports -1, which is clamped to 0 before the cast to size_t.
    model_.selectType(static_cast<size_t>(std::max(0, types->currentIndex())));
    model_.selectObject(static_cast<size_t>(std::max(0, objects->currentIndex())));
    model_.selectSensor(static_cast<size_t>(std::max(0, sensors->currentIndex())));
    // The span is set after the three selections, and the table is then reset to the model's new
    // row count.
    model_.setSpan(FromQt(from->dateTime()), FromQt(to->dateTime()));
    auto* rowsModel = static_cast<LazyTable*>(table->model());
    rowsModel->reset(static_cast<int>(model_.rows().size()),
                     [this](int r) { return model_.cells(static_cast<size_t>(r)); });
    // With rows present, the last one is selected and scrolled into view; with none, the selection
    // is left alone.
    if (!model_.rows().empty()) {
        table->selectRow(static_cast<int>(model_.rows().size()) - 1);
        table->scrollToBottom();
    }
    // Widths are fitted after the reset because sizeHintForColumn reflects the rows now shown.
    fitColumns();
}

// A new viewport width changes what ColumnWidths gets, so columns are refitted on every resize.
void JournalViewerDialog::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    fitColumns();
}

void JournalViewerDialog::fitColumns() {
    // Date, type, object and sensor as wide as what they hold; the message takes the rest.
    constexpr int kColumns = static_cast<int>(std::size(window::kJournalColumns));
    std::vector<int> minimums;
    const QFontMetrics header(table->horizontalHeader()->font());
    const QAbstractItemView* view = table;  // the view's own hint is protected in QTableView
    // Every column but the last gets a minimum of the larger of its content hint and its caption
    // plus 16 px; for example a 70 px caption over 50 px of content gives 86.
    for (int c = 0; c + 1 < kColumns; ++c)
        minimums.push_back(
            std::max(view->sizeHintForColumn(c),
                     header.horizontalAdvance(QTranslate(window::kJournalColumns[c])) + 16));
    // The message column asks for nothing and every share is zero; only the first kColumns - 1
    // widths are applied, and the message column is left to the header's stretch-last-section
    // setting.
    minimums.push_back(0);
    const std::vector<double> shares(kColumns, 0.0);
    const std::vector<int> widths =
        window::ColumnWidths(table->viewport()->width(), shares, minimums);
    for (int c = 0; c + 1 < kColumns; ++c) table->setColumnWidth(c, widths[static_cast<size_t>(c)]);
}

}  // namespace tv::ui
