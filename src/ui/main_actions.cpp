/*
 * Builds the main window's commands as actions owned by MainActions, puts them into the menu bar
 * and a fixed toolbar, and keeps their enabled state, hints and icons in step with the model
 * through refresh. The constructor creates every action first and only then calls buildMenus and
 * buildToolBar, which add those actions. buildToolBar also puts two labels at the toolbar's end
 * and filters the toolbar's events, so each resize calls fitLabels. fitLabels shares the width
 * left by the other toolbar widgets between the two labels; refresh calls it again after changing
 * the reader label's text. The settings menu item and the object list's pop-up actions only
 * forward to the trigger of their toolbar counterparts, so each command has one handler.
 */
#include "ui/main_actions.h"

#include <algorithm>

#include <QAction>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QStyle>
#include <QToolBar>

#include "core/version.h"
#include "ui/grid_delegates.h"
#include "ui/qt_convert.h"
#include "window/layout.h"
#include "window/main_window_model.h"
#include "window/report_export.h"

namespace tv::ui {
namespace {

// Both the toolbar's icon size and the size the pictures are rendered at, so the grey disabled
// picture matches the normal one pixel for pixel.
const QSize kIconSize(32, 30);

// A toolbar picture and its disabled look: grey and faint, so that a button that cannot be
// pressed does not look as if it could.
QIcon ToolIcon(QStyle* style, QStyle::StandardPixmap which) {
    const QPixmap normal = style->standardIcon(which).pixmap(kIconSize);
    // ARGB32 makes each scan line an array of QRgb, which the loop below rewrites in place.
    QImage grey = normal.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const int g = qGray(line[x]);
            // Alpha keeps 35% of its value with integer arithmetic: an opaque pixel at 255 becomes
            // 255 * 35 / 100 = 89, and a transparent one stays 0.
            line[x] = qRgba(g, g, g, qAlpha(line[x]) * 35 / 100);
        }
    }
    QIcon icon(normal);
    // The Disabled pixmap takes the place of the look Qt would otherwise derive from the normal
    // picture.
    icon.addPixmap(QPixmap::fromImage(grey), QIcon::Disabled);
    return icon;
}

// The tooltip starts as the action's own text; refresh later replaces the tooltips of the two
// reading buttons with the model's hints.
QAction* Make(QObject* parent, const QString& text, const QIcon& icon = {}) {
    auto* a = new QAction(icon, text, parent);
    a->setToolTip(text);
    return a;
}

}  // namespace

MainActions::MainActions(QMainWindow* window) : QObject(window) {
    QStyle* s = window->style();
    add = Make(this, QTranslate("Добавить объект"), ToolIcon(s, QStyle::SP_FileDialogNewFolder));
    remove = Make(this, QTranslate("Удалить объект"), ToolIcon(s, QStyle::SP_TrashIcon));
    edit = Make(this, QTranslate("Редактировать объект"),
                ToolIcon(s, QStyle::SP_FileDialogDetailedView));
    settings = Make(this, QTranslate("Общие настройки"), ToolIcon(s, QStyle::SP_ComputerIcon));
    readOne =
        Make(this, QTranslate("Считать с выбранного объекта"), ToolIcon(s, QStyle::SP_ArrowDown));
    readAll =
        Make(this, QTranslate("Считать со всех объектов"), ToolIcon(s, QStyle::SP_BrowserReload));
    exit = Make(this, QTranslate("Выход"), ToolIcon(s, QStyle::SP_DialogCloseButton));
    fleet =
        Make(this, QTranslate("Сводка по автопарку"), ToolIcon(s, QStyle::SP_FileDialogListView));

    const auto menuName = [](exchange::ExportTarget target) {
        // The export items take their names from window::ExportMenuName, so menu and export code
        // share the same name for each target.
        return Q(window::ExportMenuName(target));
    };
    exportExcel = Make(this, menuName(exchange::ExportTarget::kExcel));
    exportCalc = Make(this, menuName(exchange::ExportTarget::kCalc));
    // The menus show the shortcut themselves.
    print = Make(this, QTranslate("Печать отчёта"));
    print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    journal = Make(this, QTranslate("Журнал"));
    import = Make(this, QTranslate("Импорт данных"));
    backup = Make(this, QTranslate("Резервное копирование"));
    legend = Make(this, QTranslate("Отображать легенду"));
    legend->setCheckable(true);
    points = Make(this, QTranslate("Отображать точки"));
    points->setCheckable(true);
    help = Make(this, QTranslate("Помощь"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    about = Make(this, QTranslate("О программе"));
    update = Make(this, QTranslate("Проверить обновления"));
    settingsItem = Make(this, QTranslate("Настройки"));
    // The menu item has no handler of its own: it triggers the toolbar's settings action, so both
    // reach the same code.
    connect(settingsItem, &QAction::triggered, settings, &QAction::trigger);

    objectAdd = Make(this, QTranslate("Добавить"));
    objectRemove = Make(this, QTranslate("Удалить"));
    objectEdit = Make(this, QTranslate("Редактировать"));
    // The pop-up items trigger the toolbar actions, so adding, removing and editing each run one
    // handler whichever way they were started.
    connect(objectAdd, &QAction::triggered, add, &QAction::trigger);
    connect(objectRemove, &QAction::triggered, remove, &QAction::trigger);
    connect(objectEdit, &QAction::triggered, edit, &QAction::trigger);
    // The list's "Удалить" answers Delete itself, and its menu item shows the key beside it.
    objectRemove->setShortcut(QKeySequence::Delete);
    // With WidgetShortcut, Delete fires only while the widget this action was added to has focus;
    // the main window adds it to the object list.
    objectRemove->setShortcutContext(Qt::WidgetShortcut);

    // The menus and the toolbar only add actions, so every action must already exist at this
    // point.
    buildMenus(window);
    buildToolBar(window);
}

void MainActions::buildMenus(QMainWindow* window) {
    QMenuBar* bar = window->menuBar();
    fileMenu_ = bar->addMenu(QTranslate("Файл"));
    QMenu* exportMenu = fileMenu_->addMenu(QTranslate("Экспорт отчетов"));
    exportMenu->addAction(exportExcel);
    exportMenu->addAction(exportCalc);
    fileMenu_->addAction(print);
    fileMenu_->addSeparator();
    fileMenu_->addAction(exit);
    toolsMenu_ = bar->addMenu(QTranslate("Инструменты"));
    toolsMenu_->addAction(settingsItem);
    toolsMenu_->addAction(fleet);
    toolsMenu_->addAction(journal);
    toolsMenu_->addAction(import);
    toolsMenu_->addAction(backup);
    chartMenu_ = bar->addMenu(QTranslate("График"));
    chartMenu_->addAction(legend);
    chartMenu_->addAction(points);
    helpMenu_ = bar->addMenu(QTranslate("Справка"));
    helpMenu_->addAction(help);
    helpMenu_->addAction(about);
    helpMenu_->addAction(update);
}

void MainActions::buildToolBar(QMainWindow* window) {
    QToolBar* bar = window->addToolBar(QTranslate("Панель"));
    // A fixed toolbar with icons at the size ToolIcon renders them.
    bar->setMovable(false);
    bar->setIconSize(kIconSize);
    bar->addAction(add);
    bar->addAction(remove);
    bar->addAction(edit);
    bar->addSeparator();
    bar->addAction(settings);
    bar->addSeparator();
    bar->addAction(readOne);
    bar->addAction(readAll);
    bar->addSeparator();
    bar->addAction(fleet);
    bar->addSeparator();
    bar->addAction(exit);
    readerLabel = new ClickableLabel(bar);
    // The QAction returned for each label widget is kept so that fitLabels can leave the labels
    // out when it sums the other widgets' widths.
    readerItem_ = bar->addWidget(readerLabel);
    nextReadingLabel = new ElidedLabel(bar);
    nextReadingItem_ = bar->addWidget(nextReadingLabel);
    bar_ = bar;
    // From now on each resize of the toolbar reaches eventFilter and re-fits the labels.
    bar->installEventFilter(this);
}

void MainActions::fitLabels() const {
    // A call before buildToolBar has run finds no toolbar and does nothing.
    if (!bar_) return;
    const QLayout* layout = bar_->layout();
    // Without a layout, spacing and margins count as zero.
    const int spacing = layout ? layout->spacing() : 0;
    const QMargins margins = layout ? layout->contentsMargins() : QMargins();
    int used = margins.left() + margins.right();
    for (QAction* a : bar_->actions()) {
        // Hidden actions take no room; separators and buttons both have widgets and are counted
        // with one spacing each.
        if (a == readerItem_ || a == nextReadingItem_ || !a->isVisible()) continue;
        if (const QWidget* w = bar_->widgetForAction(a)) used += w->sizeHint().width() + spacing;
    }
    // A spacing before each label and a little slack for the toolbar's handle.
    const int room = bar_->contentsRect().width() - used - 2 * spacing - 4;
    // The width a label needs to show its text whole: 0 for an empty text, else the text's advance
    // plus both margins plus 2 pixels.
    auto whole = [](const QLabel* l) {
        return l->text().isEmpty()
                   ? 0
                   : l->fontMetrics().horizontalAdvance(l->text()) + 2 * l->margin() + 2;
    };
    const window::ToolbarLabels w = window::ToolbarLabelWidths(
        room, whole(readerLabel), readerLabel->minimumSizeHint().width(), whole(nextReadingLabel));
    // Bounds rather than fixed widths: a text set before the next fit still gets its own width.
    readerLabel->setMaximumWidth(std::max(w.reader, 1));
    nextReadingLabel->setMinimumWidth(w.nextReading);
}

bool MainActions::eventFilter(QObject* watched, QEvent* e) {
    // Only resizes of the toolbar matter; the base result is returned, so the event is never
    // swallowed here.
    if (watched == bar_ && e->type() == QEvent::Resize) fitLabels();
    return QObject::eventFilter(watched, e);
}

void MainActions::refresh(const window::MainWindowModel& model) {
    // Idle means no reading is in progress and no automatic reading is waiting.
    const bool idle = !model.reading().progress().reading() && !model.reading().autoReadingPending();
    const bool any = model.objectList().hasObjects();
    // Adding, settings and exit need only idleness; the fleet summary, removing and editing also
    // need at least one object.
    for (QAction* a : {add, settings, objectAdd, exit}) a->setEnabled(idle);
    fleet->setEnabled(idle && any);
    for (QAction* a : {remove, edit, objectRemove, objectEdit}) a->setEnabled(idle && any);
    // While not idle, the whole menu bar is out of reach.
    for (QMenu* m : {fileMenu_, chartMenu_, toolsMenu_, helpMenu_}) m->setEnabled(idle);
    const window::ReadingButtons b = model.reading().readingButtons();
    // The model alone decides the reading buttons: each may be enabled, carry its own hint and
    // turn into a stop button with the stop icon.
    readOne->setEnabled(b.oneEnabled);
    readAll->setEnabled(b.allEnabled);
    readOne->setToolTip(Q(b.oneHint));
    readAll->setToolTip(Q(b.allHint));
    QStyle* s = readerLabel->style();
    readOne->setIcon(ToolIcon(s, b.oneIsStop ? QStyle::SP_BrowserStop : QStyle::SP_ArrowDown));
    readAll->setIcon(ToolIcon(s, b.allIsStop ? QStyle::SP_BrowserStop : QStyle::SP_BrowserReload));
    // The reader label's text is set before fitLabels, so the widths account for the new text.
    readerLabel->setText(Q(model.reading().progress().readerLabel()));
    readerLabel->setActive(model.reading().progress().readerPresent());
    fitLabels();
    // The check marks follow the chart's state, so they stay right when the chart itself toggles
    // the legend or the points.
    legend->setChecked(model.shownReport().chart().legendVisible());
    points->setChecked(model.shownReport().chart().pointsShown());
}

QString AboutText() {
    // The program version fills the {} of the translated text.
    return Q(
        core::TranslateFormat("Программа считывания и обработки архива\n"
                              "данных радиодатчиков «Korvell»\n"
                              "Версия {}\n\nПо вопросам работы программы "
                              "обращайтесь к поставщику оборудования.",
                              core::ProgramVersion()));
}

void ShowAboutBox(QWidget* parent) {
    QMessageBox box(QMessageBox::Information, QTranslate("О программе"), AboutText(),
                    QMessageBox::Ok, parent);
    // Application-modal, so no window of the program takes input until the box is closed.
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace tv::ui
