/*
 * Builds the print settings dialog: a preview column beside a side column of printer, margin, font
 * and extra options. Every control writes into PrintDialogModel, and then either re-lays out the
 * document with drawPreview or only repaints the selected page with showPage. Layout happens on an
 * A4 image at 150 dpi, and the resulting pages_ are scaled to the preview's room and zoom.
 * Handlers do nothing until ready_ is set at the end of the constructor. printReport sends the
 * same document either to a PDF file or to a QPrinter, and closing the dialog in any way goes
 * through done, which closes the model.
 */
#include "ui/print_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "print/report_painter.h"
#include "ui/qt_convert.h"

namespace tv::ui {
namespace {

using window::PrintField;

// The preview lays out an A4 page at this resolution; the printer and the PDF use their own.
constexpr int kPreviewDpi = 150;
// The least room of the preview, about the page at a third of its size.
constexpr int kPreviewWidth = 210, kPreviewHeight = 297;
// The gap around the page inside the preview's room.
constexpr int kPreviewGap = 8;

// One wheel notch.
constexpr int kWheelNotch = 120;

QImage PreviewImage(QSize size) {
    // 150 / 0.0254 + 0.5 is 5905.5, which truncates to 5905 dots per metre. Fonts measured and
    // painted on this image then behave as at 150 dpi.
    const int dpm = static_cast<int>(kPreviewDpi / 0.0254 + 0.5);
    QImage page(size, QImage::Format_RGB32);
    page.setDotsPerMeterX(dpm);
    page.setDotsPerMeterY(dpm);
    page.fill(Qt::white);
    return page;
}

}  // namespace

// QString::toStdString yields UTF-8, the same encoding Q reads back when names return to Qt.
std::vector<std::string> SystemPrinters() {
    std::vector<std::string> names;
    for (const QString& n : QPrinterInfo::availablePrinterNames()) names.push_back(n.toStdString());
    return names;
}

PrintDialog::PrintDialog(window::PrintDialogModel& model, const report::ReportHeading& heading,
                         const analysis::ReportTabs& tabs, EditorFiles files, core::Prompt& prompt,
                         QWidget* parent)
    : PrintDialog(model, window::PrintedReport(heading, tabs), std::move(files), prompt, parent) {}

PrintDialog::PrintDialog(window::PrintDialogModel& model, window::PrintedDocument printed,
                         EditorFiles files, core::Prompt& prompt, QWidget* parent)
    : QDialog(parent),
      model_(model),
      printed_(std::move(printed)),
      files_(std::move(files)),
      prompt_(prompt) {
    setWindowTitle(QTranslate("Параметры печати"));
    // The preview grows with the window, maximised too.
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    auto* side = new QVBoxLayout;
    // The groups create the spin boxes and fill fields_ as they go. This must happen before
    // connectControls, which reads every slot.
    for (QWidget* g : {printerGroup(), marginGroup(), fontGroup(), moreGroup()}) side->addWidget(g);
    side->addStretch();
    side->addLayout(buttonRow());
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(previewGroup(), 1);
    layout->addLayout(side);
    connectControls();
    drawPreview();
    // Set last, so the handlers and the resize filter ignore anything that arrives while the
    // dialog is still being built.
    ready_ = true;
}

QGroupBox* PrintDialog::previewGroup() {
    auto* group = new QGroupBox(QTranslate("Предварительный просмотр"));
    preview_ = new QLabel;
    preview_->setAlignment(Qt::AlignCenter);
    previewArea_ = new QScrollArea;
    previewArea_->setWidget(preview_);
    previewArea_->setAlignment(Qt::AlignCenter);
    previewArea_->setMinimumSize(kPreviewWidth + 2 * kPreviewGap, kPreviewHeight + 2 * kPreviewGap);
    previewArea_->setBackgroundRole(QPalette::Dark);
    // Wheel and resize events of the visible area come to eventFilter.
    previewArea_->viewport()->installEventFilter(this);
    const auto zoomButton = [](const QString& text, const QString& hint, QKeySequence keys) {
        auto* b = new QToolButton;
        b->setText(text);
        b->setToolTip(hint + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) +
                      QStringLiteral(")"));
        b->setShortcut(keys);
        return b;
    };
    zoomOut_ = zoomButton(QStringLiteral("−"), QTranslate("Уменьшить"), QKeySequence::ZoomOut);
    zoomIn_ = zoomButton(QStringLiteral("+"), QTranslate("Увеличить"), QKeySequence::ZoomIn);
    zoomFit_ = zoomButton(QTranslate("Страница целиком"), QTranslate("Страница целиком"),
                          QKeySequence(Qt::CTRL | Qt::Key_0));
    slider_ = new QSlider(Qt::Horizontal);
    // A single page until drawPreview sets the maximum to the model's page count.
    slider_->setMinimum(1);
    slider_->setMaximum(1);
    pageLabel_ = new QLabel(QTranslate("Страница 0/0"));
    pageLabel_->setAlignment(Qt::AlignCenter);
    auto* zoom = new QHBoxLayout;
    zoom->addWidget(zoomOut_);
    zoom->addWidget(zoomIn_);
    zoom->addWidget(zoomFit_);
    zoom->addStretch();
    auto* pv = new QVBoxLayout(group);
    pv->addLayout(zoom);
    pv->addWidget(previewArea_, 1);
    pv->addWidget(slider_);
    pv->addWidget(pageLabel_);
    return group;
}

QSpinBox* PrintDialog::spinBox(PrintField f) {
    auto* s = new QSpinBox;
    // Wider than the field's limits: a typed value out of them is corrected, not refused.
    s->setRange(-999, 999);
    s->setValue(model_.value(f));
    // Stored by the field's value, which is the index connectControls later turns back into a
    // PrintField.
    fields_[static_cast<size_t>(f)] = s;
    return s;
}

QGroupBox* PrintDialog::printerGroup() {
    auto* group = new QGroupBox(QTranslate("Принтер"));
    printers_ = new QComboBox;
    for (const auto& p : model_.printers()) printers_->addItem(Q(p));
    printers_->setCurrentIndex(static_cast<int>(model_.printerIndex()));
    auto* pg = new QGridLayout(group);
    pg->addWidget(new QLabel(QTranslate("Принтер")), 0, 0);
    pg->addWidget(printers_, 0, 1);
    pg->addWidget(new QLabel(QTranslate("Количество копий")), 1, 0);
    pg->addWidget(spinBox(PrintField::kCopies), 1, 1);
    return group;
}

QGroupBox* PrintDialog::marginGroup() {
    auto* group = new QGroupBox(QTranslate("Поля печати"));
    auto* mg = new QGridLayout(group);
    const std::pair<PrintField, const char*> margins[] = {
        {PrintField::kLeft, core::TranslateLater("Левое")},
        {PrintField::kTop, core::TranslateLater("Верхнее")},
        {PrintField::kRight, core::TranslateLater("Правое")},
        {PrintField::kBottom, core::TranslateLater("Нижнее")}};
    int row = 0;
    for (const auto& [f, label] : margins) {
        mg->addWidget(new QLabel(QTranslate(label)), row, 0);
        mg->addWidget(spinBox(f), row, 1);
        mg->addWidget(new QLabel(QTranslate("мм")), row++, 2);
    }
    return group;
}

QGroupBox* PrintDialog::fontGroup() {
    auto* group = new QGroupBox(QTranslate("Размеры шрифтов"));
    auto* fg = new QGridLayout(group);
    const std::pair<PrintField, const char*> fonts[] = {
        {PrintField::kTableFont, core::TranslateLater("Таблица")},
        {PrintField::kHeadFont, core::TranslateLater("Заголовок")},
        {PrintField::kTableHeadFont, core::TranslateLater("Название таблицы")}};
    int row = 0;
    for (const auto& [f, label] : fonts) {
        fg->addWidget(new QLabel(QTranslate(label)), row, 0);
        fg->addWidget(spinBox(f), row++, 1);
    }
    return group;
}

QGroupBox* PrintDialog::moreGroup() {
    auto* group = new QGroupBox(QTranslate("Дополнительно"));
    numbering_ = new QCheckBox(QTranslate("Нумерация страниц"));
    numbering_->setChecked(model_.settings().pageNumbers);
    chart_ = new QCheckBox(QTranslate("Печатать график"));
    chart_->setChecked(model_.chartPrinted());
    chart_->setEnabled(model_.chartOffered());
    auto* more = new QVBoxLayout(group);
    more->addWidget(numbering_);
    more->addWidget(chart_);
    return group;
}

QHBoxLayout* PrintDialog::buttonRow() {
    print_ = new QPushButton(QTranslate("Печать"));
    cancel_ = new QPushButton(CancelButtonText());
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(print_);
    buttons->addWidget(cancel_);
    return buttons;
}

void PrintDialog::connectControls() {
    connect(printers_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!ready_ || index < 0) return;
        model_.choosePrinter(static_cast<size_t>(index));
        drawPreview();
    });
    connect(slider_, &QSlider::valueChanged, this, [this](int page) {
        if (!ready_) return;
        model_.selectPage(page);
        drawPreview();
    });
    for (size_t i = 0; i < fields_.size(); ++i) {
        QSpinBox* s = fields_[i];
        const auto f = static_cast<PrintField>(i);
        // The model takes the text and may keep a different value. For example, if it keeps 50 for
        // a typed 500, the box is set back to 50 with its signals blocked, so this handler does
        // not run again. typeText's result decides whether the layout is redone.
        connect(s, &QSpinBox::valueChanged, this, [this, s, f](int value) {
            if (!ready_) return;
            const bool redraw = model_.typeText(f, std::to_string(value));
            if (model_.value(f) != value) {
                QSignalBlocker block(s);
                s->setValue(model_.value(f));
            }
            if (redraw) drawPreview();
        });
    }
    connect(numbering_, &QCheckBox::toggled, this, [this](bool on) {
        if (!ready_) return;
        model_.setPageNumbers(on);
        drawPreview();
    });
    connect(chart_, &QCheckBox::toggled, this, [this](bool on) {
        if (!ready_) return;
        model_.setChartPrinted(on);
        drawPreview();
    });
    const auto zoomed = [this](bool changed) {
        if (changed) showPage();
    };
    // The zoom calls return whether the zoom changed. Only then is the page repainted, and no new
    // layout is made.
    connect(zoomIn_, &QToolButton::clicked, this, [this, zoomed] { zoomed(model_.zoomIn()); });
    connect(zoomOut_, &QToolButton::clicked, this, [this, zoomed] { zoomed(model_.zoomOut()); });
    connect(zoomFit_, &QToolButton::clicked, this, [this, zoomed] { zoomed(model_.zoomToFit()); });
    connect(print_, &QPushButton::clicked, this, [this] {
        // The dialog stays open when nothing was printed, whether the user cancelled or the print
        // failed.
        if (printReport()) accept();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void PrintDialog::drawPreview() {
    // Integer A4 pixels at 150 dpi: 150 × 2100 / 254 gives 1240, and 150 × 2970 / 254 gives 1753.
    // A landscape document swaps them to 1753 × 1240.
    QSize a4(kPreviewDpi * 210 * 10 / 254, kPreviewDpi * 297 * 10 / 254);
    if (exchange::PrintedLandscape(printed_.document)) a4.transpose();
    QImage measured = PreviewImage(a4);
    pageSize_ = measured.size();
    print::DeviceTextMeasure measure(&measured);
    pages_ = model_.layOut(printed_.document, {pageSize_.width(), pageSize_.height()}, measure);
    // Blocked so that moving the slider to the model's page does not call selectPage and
    // drawPreview again.
    QSignalBlocker block(slider_);
    slider_->setMaximum(model_.pageCount());
    slider_->setValue(model_.selectedPage());
    pageLabel_->setText(Q(model_.pageLabel()));
    showPage();
}

void PrintDialog::showPage() {
    if (pages_.empty()) return;
    // The viewport's largest size less an 8-pixel gap on each side is the room the page is fitted
    // into.
    const QSize room = previewArea_->maximumViewportSize() - QSize(2, 2) * kPreviewGap;
    const window::PreviewSize size = window::PreviewPageSize(
        {room.width(), room.height()}, {pageSize_.width(), pageSize_.height()}, model_.zoom());
    // Drawn at the size it is shown, the layout's pixels scaled: sharp at any zoom, and the
    // page's texts break where they break on paper.
    QImage page = PreviewImage({size.width, size.height});
    {
        QPainter painter(&page);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(static_cast<double>(size.width) / pageSize_.width(),
                      static_cast<double>(size.height) / pageSize_.height());
        // Pages are numbered from 1, so page 1 is pages_[0].
        print::PaintPrintPage(painter, pages_[static_cast<size_t>(model_.selectedPage() - 1)]);
    }
    preview_->setPixmap(QPixmap::fromImage(page));
    preview_->resize(size.width, size.height);
    // Each zoom button is disabled at the zoom limit it moves towards, and "fit" is disabled when
    // the zoom is already fit.
    zoomIn_->setEnabled(model_.zoom() < window::kMaxZoom);
    zoomOut_->setEnabled(model_.zoom() > window::kMinZoom);
    zoomFit_->setEnabled(model_.zoom() != window::kFitZoom);
}

bool PrintDialog::previewWheel(const QWheelEvent& e) {
    // One notch is 120 in angle units. A delta of 240 gives 2 notches, while a partial turn of 60
    // gives 0 and is left to the scroll area.
    const int notches = e.angleDelta().y() / kWheelNotch;
    if (notches == 0) return false;
    if (e.modifiers() & Qt::ControlModifier) {
        if (model_.zoomByWheel(notches)) showPage();
        return true;
    }
    // With a vertical scroll bar, the page is larger than the room, so the wheel scrolls it
    // instead of turning pages.
    if (previewArea_->verticalScrollBar()->isVisible()) return false;
    // Turned towards the user: the next page.
    slider_->setValue(slider_->value() - notches);
    return true;
}

bool PrintDialog::printReport() {
    if (model_.pdfChosen()) {
        const std::string& name = printed_.pdfName;
        std::filesystem::path path =
            files_.choose(this, QTranslate("Печать в PDF"), QDir::home().filePath(Q(name)),
                          QTranslate(".pdf (*.pdf);;Все файлы (*)"), true);
        // An empty path means the user cancelled. The dialog returns false and shows no message.
        if (path.empty()) return false;
        // A name without an extension gets ".pdf": "report" becomes "report.pdf", while
        // "report.txt" is kept as typed.
        if (!path.has_extension()) path += ".pdf";
        core::FileError error;
        // A positive result counts as a written file. Anything else shows the file error.
        if (print::WriteDocumentPdf(path, printed_.document, model_.settings(), &error,
                                    model_.printedChart()) > 0)
            return true;
        prompt_.message(core::PromptIcon::kError, core::Translate("Ошибка"),
                        core::WithFileError(core::Translate("Невозможно сохранить файл"), error));
        return false;
    }
    const QPrinterInfo info = QPrinterInfo::printerInfo(Q(model_.settings().printerName));
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setCopyCount(model_.settings().copies);
    printer.setDocName(Q(printed_.name));
    printer.setFullPage(false);
    printer.setPageOrientation(exchange::PrintedLandscape(printed_.document)
                                   ? QPageLayout::Landscape
                                   : QPageLayout::Portrait);
    // The printable area in device pixels at the printer's own resolution. Its top-left is passed
    // to PaintDocument with the full page size.
    const QRect paint = printer.pageLayout().paintRectPixels(printer.resolution());
    QPainter painter;
    if (!painter.begin(&printer)) {
        prompt_.message(core::PromptIcon::kError, core::Translate("Ошибка"),
                        core::Translate("Ошибка печати"));
        return false;
    }
    print::PaintDocument(painter, printer,
                         {printer.width(), printer.height(), paint.left(), paint.top()},
                         printed_.document, model_.settings(), model_.printedChart());
    painter.end();
    return true;
}

bool PrintDialog::eventFilter(QObject* watched, QEvent* e) {
    if (watched == previewArea_->viewport()) {
        // A wheel step that previewWheel took is consumed here. Others go on to the scroll area.
        if (e->type() == QEvent::Wheel && previewWheel(*static_cast<QWheelEvent*>(e))) return true;
        // The page follows the room the window gives it.
        if (e->type() == QEvent::Resize && ready_) showPage();
    }
    return QDialog::eventFilter(watched, e);
}

void PrintDialog::done(int result) {
    // accept and reject both end in done, so the model is closed whether the dialog prints, is
    // cancelled or is closed.
    model_.close();
    QDialog::done(result);
}

}  // namespace tv::ui
