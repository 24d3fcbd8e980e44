/*
 * A six-page wizard kept as page_ and driven by next, back and restart. open lists the sensors.
 * The file page checks the chosen file and analyses it against the sensor's data file into plan_,
 * and the counts page steps through plan_.archives one at a time. The confirmation page starts
 * exchange::RunImport through std::async. The worker writes only the atomic done_, which
 * progressDone reads. The window polls pollImport until the future is ready, and finishImport then
 * builds the result text and moves to the result page.
 */
#include "window/import_wizard_model.h"

#include "core/catalogue.h"
#include "core/datetime.h"
#include "core/translation.h"
#include "store/sensor_db.h"

namespace tv::window {

using core::PromptAnswer;
using core::PromptIcon;

ImportWizardModel::ImportWizardModel(store::DataPaths paths, core::Prompt& prompt)
    : paths_(std::move(paths)), prompt_(prompt) {}

ImportWizardModel::~ImportWizardModel() {
    // Waiting on a valid future keeps the worker from using sensors_ and plan_ after the model is
    // gone.
    if (worker_.valid()) worker_.wait();
}

bool ImportWizardModel::open() {
    page_ = kSensorPage;
    // selected_ is set to -1 first so that, when open fails, confirmation() returns nothing.
    selected_ = -1;
    if (exchange::ListImportSensors(paths_, sensors_) != store::ObjectsResult::kOk) {
        prompt_.message(PromptIcon::kError, core::Translate("Ошибка"),
                        core::Translate("Невозможно загрузить базу данных"));
        return false;
    }
    if (sensors_.empty()) {
        prompt_.message(PromptIcon::kError, core::Translate("Ошибка"),
                        core::Translate("Нет датчиков для импорта"));
        return false;
    }
    selected_ = 0;
    return true;
}

std::string ImportWizardModel::heading() const {
    switch (page_) {
        case kSensorPage:
            return core::Translate("Выберите датчик для импортирования данных");
        case kFilePage:
            return core::Translate("Выберите файл для импорта");
        case kCountPage:
            return shownArchive() ? core::Translate(shownArchive()->name) : "";
        case kConfirmPage:
            return core::Translate("Проверьте выбранные параметры");
        case kImportPage:
            return core::Translate("Импорт данных");
        default:
            return core::Translate("Импорт завершен");
    }
}

void ImportWizardModel::next() {
    switch (page_) {
        case kSensorPage:
            // Without a selection in range, the button does nothing on the sensor page.
            if (selected_ < 0 || selected_ >= static_cast<int>(sensors_.size())) return;
            // A sensor whose code the catalogue does not know stops the wizard before the file
            // page.
            if (!core::IsKnownCode(sensors_[selected_].code)) {
                prompt_.message(PromptIcon::kError, core::Translate("Ошибка"),
                                core::Translate("Ошибка преобразования типа"));
                return;
            }
            page_ = kFilePage;
            return;
        case kFilePage: {
            const exchange::ImportSensor& s = sensors_[selected_];
            const auto check = exchange::CheckImportFile(file_, s.code);
            if (check != exchange::ImportCheck::kOk) {
                prompt_.message(PromptIcon::kError, core::Translate("Ошибка"),
                                exchange::ImportCheckMessage(check, file_));
                return;
            }
            if (exchange::AnalyseImport(store::SensorFilePath(paths_, s.code, s.serial), file_,
                                        s.code, plan_) != exchange::ImportResult::kOk) {
                prompt_.message(PromptIcon::kError, core::Translate("Ошибка"),
                                core::Translate("Ошибка базы данных.\r\nКод ошибки: 47"));
                return;
            }
            // Records of another sensor are added only when the user says so.
            if (plan_.fileSerial != int64_t{s.serial} &&
                prompt_.ask(PromptIcon::kQuestion, core::Translate("Внимание!"),
                            exchange::SerialMismatchQuestion(plan_.fileSerial, s.serialText)) !=
                    PromptAnswer::kYes) {
                plan_ = {};
                return;
            }
            // The counts page starts from the first archive of the new plan.
            archive_ = 0;
            page_ = kCountPage;
            return;
        }
        case kCountPage:
            // Each press shows the next archive: with three archives, the first two presses move
            // archive_ to 1 and then 2, and the third leaves the page.
            if (archive_ + 1 < plan_.archives.size()) {
                ++archive_;
                return;
            }
            // When no archive has new rows, the confirmation and import pages are skipped and the
            // result reports 0 records along with the skipped count.
            if (plan_.total() > 0) {
                page_ = kConfirmPage;
            } else {
                resultText_ =
                    exchange::ImportResultText(exchange::ImportResult::kOk, 0,
                                               sensors_[selected_].serialText, plan_.skipped());
                page_ = kResultPage;
            }
            return;
        case kConfirmPage:
            // done_ is reset before the worker starts, so the progress bar starts from zero.
            done_ = 0;
            page_ = kImportPage;
            // The lambda captures this. The destructor keeps the model alive until the future is
            // ready.
            worker_ = std::async(std::launch::async, [this] { return runImport(); });
            return;
        case kResultPage:
        default:
            return;
    }
}

void ImportWizardModel::back() {
    // Counts go back to the file page, confirmation to counts, and the file page to sensors. Other
    // pages, including the import page, stay where they are.
    if (page_ == kCountPage)
        page_ = kFilePage;
    else if (page_ == kFilePage || page_ == kConfirmPage)
        page_ = page_ == kConfirmPage ? kCountPage : kSensorPage;
}

void ImportWizardModel::restart() {
    page_ = kSensorPage;
    // sensors_, selected_ and file_ are kept, so the first page still shows the previous choice.
    plan_ = {};
    resultText_.clear();
}

const exchange::ImportArchive* ImportWizardModel::shownArchive() const {
    // Returns nullptr when the plan has no archives, for example after restart cleared it.
    return archive_ < plan_.archives.size() ? &plan_.archives[archive_] : nullptr;
}

std::vector<std::string> ImportWizardModel::shownHeaders() const {
    std::vector<std::string> headers;
    if (const auto* a = shownArchive())
        for (const auto& column : a->columns)
            headers.push_back(store::ArchiveColumnCaption(column));
    return headers;
}

std::vector<std::string> ImportWizardModel::shownRow(size_t row) const {
    const auto* a = shownArchive();
    if (!a || row >= a->newRows.size()) return {};
    std::vector<std::string> texts = a->newRows.texts(row);
    // Every row of the plan has a Dati of a record time (the import checked it) in its first
    // column.
    if (!texts.empty()) texts[0] = core::DatiToDisplay(texts[0]);
    return texts;
}

std::string ImportWizardModel::countLine() const {
    const auto* a = shownArchive();
    return a ? exchange::NewRowsLine(a->newRows.size(), a->name) : std::string();
}

std::vector<std::string> ImportWizardModel::sensorCells(size_t index) const {
    if (index >= sensors_.size()) return {};
    const exchange::ImportSensor& s = sensors_[index];
    return {s.serialText, s.name, core::Translate(s.typeName), s.objectName};
}

std::vector<std::pair<std::string, std::string>> ImportWizardModel::confirmation() const {
    if (selected_ < 0) return {};
    const exchange::ImportSensor& s = sensors_[selected_];
    return {{core::Translate("Номер датчика:"), s.serialText},
            {core::Translate("Тип датчика:"), core::Translate(s.typeName)},
            {core::Translate("Объект"), s.objectName},
            {core::Translate("Файл:"), file_}};
}

exchange::ImportResult ImportWizardModel::runImport() {
    const exchange::ImportSensor& s = sensors_[selected_];
    return exchange::RunImport(store::SensorFilePath(paths_, s.code, s.serial), s.serial, plan_,
                               [this](size_t done, size_t) {
                                   done_ = done;
                                   return true;
                               });
}

bool ImportWizardModel::pollImport() {
    // A zero wait checks the future without blocking. get() leaves the future invalid, so only the
    // poll that collects the result returns true.
    if (!worker_.valid() || worker_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return false;
    finishImport(worker_.get());
    return true;
}

void ImportWizardModel::finishImport(exchange::ImportResult result) {
    resultText_ = exchange::ImportResultText(result, plan_.total(), sensors_[selected_].serialText,
                                             plan_.skipped());
    page_ = kResultPage;
}

}  // namespace tv::window
