/*
 * Turns the program's prompt calls into modal Qt message boxes. Both message and ask go through
 * Show, which converts the icon and the UTF-8 texts and runs the box with application modality.
 * ask then maps the pressed button back to a prompt answer.
 */
#include "ui/message_box_prompt.h"

#include <QMessageBox>
#include <QString>

namespace tv::ui {
namespace {

// kNone, and any value outside the listed cases, falls through to a box without an icon.
QMessageBox::Icon Icon(core::PromptIcon icon) {
    switch (icon) {
        case core::PromptIcon::kInformation:
            return QMessageBox::Information;
        case core::PromptIcon::kWarning:
            return QMessageBox::Warning;
        case core::PromptIcon::kError:
            return QMessageBox::Critical;
        case core::PromptIcon::kQuestion:
            return QMessageBox::Question;
        case core::PromptIcon::kNone:
            break;
    }
    return QMessageBox::NoIcon;
}

// The views need not end in a null character, so the length is passed explicitly rather than
// relying on a terminator.
QString Text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

int Show(QWidget* parent, core::PromptIcon icon, std::string_view caption, std::string_view text,
         QMessageBox::StandardButtons buttons) {
    QMessageBox box(Icon(icon), Text(caption), Text(text), buttons, parent);
    // Nothing else of the program may be used while it asks.
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec();
}

}  // namespace

void MessageBoxPrompt::message(core::PromptIcon icon, std::string_view caption,
                               std::string_view text) {
    Show(parent_, icon, caption, text, QMessageBox::Ok);
}

core::PromptAnswer MessageBoxPrompt::ask(core::PromptIcon icon, std::string_view caption,
                                         std::string_view text, bool withCancel) {
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    // Cancel is offered only on request; without it the answer can only be yes or no.
    if (withCancel) buttons |= QMessageBox::Cancel;
    switch (Show(parent_, icon, caption, text, buttons)) {
        case QMessageBox::Yes:
            return core::PromptAnswer::kYes;
        case QMessageBox::Cancel:
            return core::PromptAnswer::kCancel;
        // Any result other than Yes or Cancel counts as No.
        default:
            return core::PromptAnswer::kNo;
    }
}

}  // namespace tv::ui
