// The object editor with its calibration and virtual sensor editors, offscreen, from the main
// window of an empty program folder: the first administrator password, the demo bus typed in with
// its calibration table loaded from a file, and its report after a reading from the simulator.
#include "ui/editor_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>

#include "sim/fleet.h"
#include "store/calibration_file.h"
#include "store/main_db.h"
#include "store/object_document.h"
#include "support/scripted_prompt.h"
#include "support/sim_port.h"
#include "support/temp_dir.h"
#include "ui/application.h"
#include "ui/dialog_place.h"
#include "ui/main_window.h"

namespace tv::ui {
namespace {

bool WaitFor(const std::function<bool()>& done, int ms = 120000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

struct Passwords : window::PasswordInput {
    std::optional<std::string> askPassword(const std::string&, const std::string&) override {
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<std::string> answers;
};

// Types a text into a grid cell as the user does: the cell's item changes.
void Type(QTableWidget* grid, int row, int column, const char* text) {
    ASSERT_NE(grid->item(row, column), nullptr) << row << "," << column;
    grid->item(row, column)->setText(QString::fromUtf8(text));
    QApplication::processEvents();
}

void ChooseType(QTableWidget* grid, int row, const char* type) {
    auto* box = qobject_cast<QComboBox*>(grid->cellWidget(row, 0));
    ASSERT_NE(box, nullptr);
    const int index = box->findData(QString::fromUtf8(type));
    ASSERT_GE(index, 0) << type;
    box->setCurrentIndex(index);
    emit box->activated(index);
    QApplication::processEvents();
}

TEST(EditorDialogs, AFleetIsSetUpInTheProgramAloneAndItsObjectReadsAndReports) {
    test::TestApplication();
    test::TempDir dir;
    const sim::Fleet fleet = sim::DemoFleet();
    test::SimPort sim(fleet, core::Now());
    ASSERT_TRUE(sim.ready()) << sim.error();
    const sim::ObjectConfig& bus = fleet.objects[0];
    const auto busDocument = store::ParseObjectDocument(sim::ObjectDocumentJson(bus));
    ASSERT_TRUE(busDocument.draft);
    const auto tableFile = dir / "bus.tankviewtt";
    ASSERT_TRUE(store::WriteCalibrationFile(tableFile, busDocument.draft->sensors[0].Calibration));

    // A program folder as the program's start leaves an empty one: a fresh main database.
    const auto home = dir / "home";
    std::filesystem::create_directories(store::DataPaths{home}.sensors());
    ASSERT_EQ(store::CreateMainDatabase(store::DataPaths{home}.mainDatabase()),
              store::CreateDatabaseResult::kOk);
    test::ScriptedPrompt prompt;
    Passwords passwords;
    passwords.answers = {"секрет", "секрет"};
    const std::string port = sim.path();
    MainWindowOptions options{home, [port] { return std::vector<std::string>{port}; }, &prompt,
                              &passwords};
    options.files = [&](QWidget*, const QString&, const QString&, const QString&, bool) {
        return tableFile;
    };
    bool editorRan = false;
    options.beforeEditor = [&](QDialog& d) {
        auto& e = dynamic_cast<ObjectEditorDialog&>(d);
        QTimer::singleShot(0, &e, [&] {
            editorRan = true;
            e.nameEdit()->setText(QString::fromStdString(bus.name));
            emit e.nameEdit()->textEdited(e.nameEdit()->text());
            const char* types[] = {"QX-145", "QP-210", "QU-320 (Датчик температуры)"};
            for (int i = 0; i < 3; ++i) {
                const auto& s = bus.sensors[static_cast<size_t>(i)];
                e.addSensorRow();
                QApplication::processEvents();
                ChooseType(e.sensorGrid(), i, types[i]);
                Type(e.sensorGrid(), i, 1, std::to_string(s.serial).c_str());
                Type(e.sensorGrid(), i, 2, std::to_string(s.password).c_str());
                Type(e.sensorGrid(), i, 3, s.name.c_str());
            }
            // The tank's table from its file.
            e.beforeSubDialog = [](QDialog& sub) {
                auto& cal = dynamic_cast<CalibrationDialog&>(sub);
                QTimer::singleShot(0, &cal, [&cal] {
                    cal.useBox()->setChecked(true);
                    cal.button("Загрузить")->click();
                    cal.button("OK")->click();
                });
            };
            e.openCalibration(0);
            // Every column of the sensors is in sight, the calibration's button with them.
            QApplication::processEvents();
            int columns = 0;
            for (int c = 0; c < e.sensorGrid()->columnCount(); ++c)
                columns += e.sensorGrid()->columnWidth(c);
            EXPECT_LE(columns, e.sensorGrid()->viewport()->width());
            EXPECT_GE(e.sensorGrid()->columnWidth(4),
                      e.sensorGrid()->cellWidget(0, 4)->sizeHint().width());
            // Every page's tab is in sight whole, the settings' last among them.
            const QTabBar* bar = e.pages()->tabBar();
            for (int i = 0; i < bar->count(); ++i)
                EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << i;
            // Pictures of the pages for a person to look at.
            std::filesystem::create_directories(TANKVIEW_ARTIFACT_DIR);
            for (const int page : {0, 1, 2, 4}) {
                e.pages()->setCurrentIndex(page);
                QApplication::processEvents();
                e.grab().save(
                    QString::fromStdString((std::filesystem::path(TANKVIEW_ARTIFACT_DIR) /
                                            ("object-editor-" + std::to_string(page) + ".png"))
                                               .string()));
            }
            // Each sensor came with its kind's reports, drawn from it and named by its name.
            e.pages()->setCurrentIndex(3);
            QApplication::processEvents();
            const auto okAnyway = qScopeGuard([&] { e.button("OK")->click(); });
            ASSERT_EQ(e.reportGrid()->rowCount(), 4);  // the tank's route and fuel, one each
            auto* source = qobject_cast<QComboBox*>(e.reportGrid()->cellWidget(1, 1));
            ASSERT_NE(source, nullptr);
            EXPECT_EQ(source->itemText(0).toStdString(),
                      bus.sensors[0].name + " (" + std::to_string(bus.sensors[0].serial) + ")");
        });
    };
    MainWindow win(options);
    ASSERT_TRUE(win.startWork());
    win.show();
    ASSERT_TRUE(WaitFor([&] { return win.model().reading().progress().readerPresent(); }));
    win.actions().add->trigger();
    ASSERT_TRUE(editorRan);
    EXPECT_TRUE(prompt.shown.empty()) << ::testing::PrintToString(prompt.lines());
    EXPECT_EQ(store::FactoryPasswordInPlace(store::DataPaths{home}.mainDatabase()), 0);
    ASSERT_EQ(win.model().objectList().objects().size(), 1u);
    EXPECT_EQ(win.model().objectList().selected(), 0);

    store::ObjectDraft stored;
    ASSERT_EQ(store::LoadObjectForEditor(store::DataPaths{home},
                                         win.model().objectList().objects()[0], stored),
              store::ObjectsResult::kOk);
    EXPECT_EQ(stored.sensors[0].Calibration, busDocument.draft->sensors[0].Calibration);
    ASSERT_EQ(stored.reports.size(), 4u);

    // Both editors keep the place where they were closed.
    for (const window::PlaceKeys& keys :
         {window::places::kObjectEditor, window::places::kCalibrationEditor})
        EXPECT_TRUE(window::ReadPlacement(win.model().settings(), keys).remembered)
            << keys.left.section;

    win.readPressed(false);
    ASSERT_TRUE(WaitFor([&] { return !win.readingRunning(); }));
    EXPECT_FALSE(win.model().shownReport().report().chart.series.empty());
    EXPECT_TRUE(win.model().report().reportNote().empty()) << win.model().report().reportNote();
}

// The window manager (here the offscreen one) puts a frame around the dialog's inside: the dialog
// opens where its frame was left, time after time, and whole within the screen.
TEST(EditorDialogs, ADialogOpensWhereItWasLastClosed) {
    test::TestApplication();
    test::TempDir dir;
    core::SettingsFile file(dir / "Config.ini");
    QWidget owner;
    owner.show();
    QApplication::processEvents();
    const window::PlaceKeys& keys = window::places::kCalibrationEditor;
    const auto kept = [&] {
        const window::WindowPlacement p = window::ReadPlacement(file, keys);
        return std::pair{p.left, p.top};
    };
    {
        QDialog first(&owner);
        first.resize(300, 200);
        KeepDialogPlace(first, &file, keys);
        first.show();
        first.move(210, 170);
        first.done(QDialog::Rejected);
    }
    EXPECT_EQ(kept(), (std::pair{210, 170}));
    for (int opening = 0; opening < 4; ++opening) {
        QDialog again(&owner);
        again.resize(300, 200);
        KeepDialogPlace(again, &file, keys);
        again.show();
        QApplication::processEvents();
        EXPECT_EQ(again.frameGeometry().topLeft(), QPoint(210, 170)) << opening;
        again.done(QDialog::Rejected);
    }
    EXPECT_EQ(kept(), (std::pair{210, 170}));

    // A place kept on a larger screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    window::WritePlacement(file, keys,
                           {false, 0, 0, screen.bottom() - 10, screen.right() - 10, true});
    QDialog far(&owner);
    far.resize(300, 200);
    KeepDialogPlace(far, &file, keys);
    far.show();
    QApplication::processEvents();
    EXPECT_TRUE(screen.contains(far.frameGeometry()));
}

// A calibration dialog of the table, shown and active, as the object editor opens it.
struct ShownCalibrationDialog {
    explicit ShownCalibrationDialog(window::CalibrationDraft& table)
        : model(table, "000042", 15, prompt),
          dialog(model, prompt, QString(), DefaultEditorFiles()) {
        dialog.show();
        dialog.activateWindow();
        QApplication::processEvents();
    }
    test::ScriptedPrompt prompt;
    window::CalibrationEditorModel model;
    CalibrationDialog dialog;
};

// Enter in the grid, on a cell or ending a cell's edit, appends a row and never closes the
// dialog through its default button.
TEST(EditorDialogs, EnterInTheCalibrationGridAppendsARow) {
    test::TestApplication();
    window::CalibrationDraft table{{{0, 0.0}, {1000, 50.0}}, false};
    ShownCalibrationDialog shown(table);
    CalibrationDialog& dialog = shown.dialog;
    window::CalibrationEditorModel& model = shown.model;
    auto enter = [](QWidget* to) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(to, &press);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    };
    QTableWidget* grid = dialog.grid();
    grid->setFocus();
    grid->setCurrentCell(1, 1);
    enter(grid);
    ASSERT_TRUE(dialog.isVisible());
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->currentRow(), 2);

    Type(grid, 2, 0, "3000");
    grid->setCurrentCell(2, 1);
    grid->editItem(grid->item(2, 1));
    QApplication::processEvents();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("150"));
    enter(editor);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    ASSERT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(model.rows()[2], (window::CalibrationRow{"3000", "150"}));
}

// A point typed between two others by keyboard alone: the row stays under the cursor while it
// is typed, every key reaches the cell it was meant for, and the row takes its place at the end.
TEST(EditorDialogs, APointTypedByKeyboardLandsInItsOwnRow) {
    test::TestApplication();
    window::CalibrationDraft table{{{0, 0.0}, {4095, 400.0}}, false};
    ShownCalibrationDialog shown(table);
    CalibrationDialog& dialog = shown.dialog;
    window::CalibrationEditorModel& model = shown.model;
    // Each key to whatever has the focus, as a keyboard sends it.
    auto keys = [](const QString& typed) {
        for (const QChar c : typed) {
            // Tab, Shift+Tab, Enter, Escape, or the character itself.
            static const std::map<char16_t, int> kKeys = {{u'\t', Qt::Key_Tab},
                                                          {u'\b', Qt::Key_Backtab},
                                                          {u'\n', Qt::Key_Return},
                                                          {u'\x1b', Qt::Key_Escape}};
            const auto named = kKeys.find(c.unicode());
            const int key = named != kKeys.end() ? named->second : c.unicode();
            const auto modifiers = key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier;
            QWidget* to = QApplication::focusWidget();
            ASSERT_NE(to, nullptr);
            QKeyEvent press(QEvent::KeyPress, key, modifiers,
                            named != kKeys.end() ? QString() : QString(c));
            QApplication::sendEvent(to, &press);
            QKeyEvent release(QEvent::KeyRelease, key, modifiers);
            QApplication::sendEvent(to, &release);
            QApplication::processEvents();
        }
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    };
    dialog.button("Добавить")->click();
    QTableWidget* grid = dialog.grid();
    grid->setFocus();
    ASSERT_EQ(grid->currentRow(), 2);
    ASSERT_EQ(grid->currentColumn(), 0);
    keys("2000\t200\n");
    EXPECT_EQ(shown.prompt.lines(), std::vector<std::string>{});
    ASSERT_EQ(model.rows().size(), 4u);
    EXPECT_EQ(model.rows()[0], (window::CalibrationRow{"0", "0.0"}));
    EXPECT_EQ(model.rows()[1], (window::CalibrationRow{"2000", "200"}));
    EXPECT_EQ(model.rows()[2], (window::CalibrationRow{"4095", "400.0"}));
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("200"));
    EXPECT_EQ(grid->item(2, 1)->text(), QStringLiteral("400.0"));
    EXPECT_EQ(grid->currentRow(), 3);  // the new row to type the next point in
    std::filesystem::create_directories(TANKVIEW_ARTIFACT_DIR);
    dialog.grab().save(QString::fromStdString(
        (std::filesystem::path(TANKVIEW_ARTIFACT_DIR) / "calibration-typed.png").string()));

    // Shift+Tab out of a raw value that puts its row above the one aimed at: the cursor and the
    // editor go with the aimed row, so what is typed next lands in its cell.
    keys("3000\b");
    EXPECT_EQ(model.rows()[2].raw, "3000");
    EXPECT_EQ(grid->currentRow(), 3);
    EXPECT_EQ(grid->currentColumn(), 1);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("400.0"));
    keys("\x1b");
    grid->setCurrentCell(2, 1);
    keys("300\n");
    EXPECT_EQ(shown.prompt.lines(), std::vector<std::string>{});
    ASSERT_TRUE(model.ok());
    EXPECT_EQ(table.points, (std::vector<store::CalibrationPoint>{
                                {0, 0.0}, {2000, 200.0}, {3000, 300.0}, {4095, 400.0}}));
}

// An empty program folder with its main database, for the object editor in add mode.
struct EmptyFolder {
    EmptyFolder() {
        std::filesystem::create_directories(paths.sensors());
        created =
            store::CreateMainDatabase(paths.mainDatabase()) == store::CreateDatabaseResult::kOk;
    }
    test::TempDir dir;
    const store::DataPaths paths{dir.path()};
    store::ObjectList list;
    test::ScriptedPrompt prompt;
    bool created = false;
};

TEST(EditorDialogs, TheVirtualSensorEditorAddsASumOfTwoTanksThatIsReadAndCharted) {
    test::TestApplication();
    EmptyFolder f;
    ASSERT_TRUE(f.created);
    window::ObjectEditorModel model(f.paths, f.list, f.prompt);
    ASSERT_TRUE(model.open());
    ObjectEditorDialog e(model, f.prompt, {});
    for (int i = 0; i < 2; ++i) {
        e.addSensorRow();
        ChooseType(e.sensorGrid(), i, "QX-145");
        Type(e.sensorGrid(), i, 1, i == 0 ? "1" : "2");
        Type(e.sensorGrid(), i, 2, "5");
    }
    e.beforeSubDialog = [](QDialog& sub) {
        auto& v = dynamic_cast<VirtualSensorDialog&>(sub);
        QTimer::singleShot(0, &v, [&v] {
            for (int i = 0; i < v.memberList()->count(); ++i)
                v.memberList()->item(i)->setCheckState(Qt::Checked);
            v.confirmButton()->click();
        });
    };
    e.openVirtual(true);
    ASSERT_EQ(model.virtualSensors().rows().size(), 1u)
        << ::testing::PrintToString(f.prompt.lines());
    EXPECT_EQ(model.virtualSensors().rows()[0].sensor.VirtList, "000001000002");
    EXPECT_EQ(e.virtualGrid()->rowCount(), 1);
    e.button("OK")->click();
    ASSERT_EQ(f.list.size(), 1u);

    // Read from two simulated tanks: the sum is on the chart beside both tanks.
    sim::Fleet fleet = sim::DemoFleet();
    sim::ObjectConfig lorry;
    lorry.name = f.list[0].Name;
    lorry.channel = 1;
    lorry.sensors = {test::SimSensor(15, 1, 5), test::SimSensor(15, 2, 5)};
    fleet.objects = {lorry};
    test::SimPort sim(fleet, core::Now());
    ASSERT_TRUE(sim.ready()) << sim.error();
    const std::string port = sim.path();
    MainWindow win(
        {f.dir.path(), [port] { return std::vector<std::string>{port}; }, &f.prompt, nullptr});
    ASSERT_TRUE(win.startWork());
    win.show();
    // Two weeks, so that the chart holds the simulator's days of records whatever the day and
    // hour ("the last day" begins at midnight, "the last week" on Monday).
    emit win.periodChoice()->activated(window::kPeriodTwoWeeks);
    ASSERT_TRUE(WaitFor([&] { return win.model().reading().progress().readerPresent(); }));
    win.readPressed(false);
    ASSERT_TRUE(WaitFor([&] { return !win.readingRunning(); }));
    // Both tanks' levels and their sum are drawn, days of them.
    std::vector<std::string> levels;
    for (const auto& line : win.model().shownReport().report().chart.series) {
        if (!line.title.starts_with("Уровень топлива") && !line.title.starts_with("Сумма"))
            continue;
        levels.push_back(line.title);
        EXPECT_GT(line.size(), 100u) << line.title;
    }
    ASSERT_EQ(levels.size(), 3u) << ::testing::PrintToString(levels);
    EXPECT_EQ(std::count_if(levels.begin(), levels.end(),
                            [](const std::string& t) { return t.starts_with("Сумма"); }),
              1);
}

// A sum of a tank in litres and a tank without a table: the virtual sensor editor notes it under
// the members as they are ticked, the virtual page under its list, and the note goes once the
// second tank gets its table in the calibration editor.
TEST(EditorDialogs, TanksInDifferentUnitsAreNotedUnderTheMembersAndTheList) {
    test::TestApplication();
    EmptyFolder f;
    ASSERT_TRUE(f.created);
    const auto tableFile = f.dir / "tank.tankviewtt";
    const std::vector<store::CalibrationPoint> table{{0, 0.0}, {4095, 300.0}};
    ASSERT_TRUE(store::WriteCalibrationFile(tableFile, table));
    window::ObjectEditorModel model(f.paths, f.list, f.prompt);
    ASSERT_TRUE(model.open());
    ObjectEditorDialog e(model, f.prompt,
                         {[&](QWidget*, const QString&, const QString&, const QString&, bool) {
                             return tableFile;
                         }});
    for (int i = 0; i < 2; ++i) {
        e.addSensorRow();
        ChooseType(e.sensorGrid(), i, "QX-145");
        Type(e.sensorGrid(), i, 1, i == 0 ? "1" : "2");
        Type(e.sensorGrid(), i, 2, "5");
    }
    const auto calibrate = [&](int row) {
        e.beforeSubDialog = [](QDialog& sub) {
            auto& cal = dynamic_cast<CalibrationDialog&>(sub);
            QTimer::singleShot(0, &cal, [&cal] {
                cal.useBox()->setChecked(true);
                cal.button("Загрузить")->click();
                cal.button("OK")->click();
            });
        };
        e.openCalibration(row);
        QApplication::processEvents();
    };
    calibrate(0);

    const QString note = QString::fromUtf8(
        "Баки в разных единицах: одни в литрах, другие без тарировки — сумма не считается. "
        "Задайте тарировку каждому баку.");
    e.beforeSubDialog = [&](QDialog& sub) {
        auto& v = dynamic_cast<VirtualSensorDialog&>(sub);
        QTimer::singleShot(0, &v, [&] {
            EXPECT_TRUE(v.unitsNote()->isHidden());
            v.memberList()->item(0)->setCheckState(Qt::Checked);
            EXPECT_TRUE(v.unitsNote()->isHidden());  // one tank alone
            v.memberList()->item(1)->setCheckState(Qt::Checked);
            EXPECT_FALSE(v.unitsNote()->isHidden());
            EXPECT_EQ(v.unitsNote()->text(), note);
            v.confirmButton()->click();
        });
    };
    e.openVirtual(true);
    ASSERT_EQ(model.virtualSensors().rows().size(), 1u)
        << ::testing::PrintToString(f.prompt.lines());
    EXPECT_FALSE(e.virtualNote()->isHidden());
    EXPECT_TRUE(e.virtualNote()->text().startsWith(QStringLiteral("''Объединённые датчики'': ")))
        << e.virtualNote()->text().toStdString();

    calibrate(1);
    EXPECT_TRUE(e.virtualNote()->isHidden());
}

TEST(EditorDialogs, TheSettingsPageChoosesTheRulesForRefuellingsAndDrains) {
    test::TestApplication();
    EmptyFolder f;
    ASSERT_TRUE(f.created);
    window::ObjectEditorModel model(f.paths, f.list, f.prompt);
    ASSERT_TRUE(model.open());
    ObjectEditorDialog e(model, f.prompt, {});
    e.addSensorRow();
    ChooseType(e.sensorGrid(), 0, "QX-145");
    Type(e.sensorGrid(), 0, 1, "300301");
    Type(e.sensorGrid(), 0, 2, "5");
    e.pages()->setCurrentIndex(4);
    QApplication::processEvents();
    // The whole editor still fits the smallest screen the program is made for.
    EXPECT_LE(e.minimumSizeHint().width(), 800);
    EXPECT_LE(e.minimumSizeHint().height(), 600);

    QComboBox* rules = e.fuelEventsBox();
    ASSERT_EQ(rules->count(), 2);
    EXPECT_EQ(rules->currentText(), QStringLiteral("По баку (рекомендуется)"));
    EXPECT_TRUE(rules->isEnabledTo(&e));
    rules->setCurrentIndex(1);
    emit rules->activated(1);
    QApplication::processEvents();
    EXPECT_EQ(model.thresholds().fuelEventRules(), analysis::FuelEventRules::kClassic);
    e.button("OK")->click();
    ASSERT_EQ(f.list.size(), 1u) << ::testing::PrintToString(f.prompt.lines());
    store::ObjectDraft stored;
    ASSERT_EQ(store::LoadObjectForEditor(f.paths, f.list[0], stored), store::ObjectsResult::kOk);
    EXPECT_EQ(stored.thresholds.FuelEvents, "classic");
}

}  // namespace
}  // namespace tv::ui
