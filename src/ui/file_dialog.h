#pragma once
// The program's file dialogs. Qt's own dialog (there is no desktop portal on many machines) shows
// sizes, dates and the type of a folder by the system locale, which on a machine with only the C
// locale are English ("KiB", "Dec", "Folder"); these dialogs show them in the program's language.
#include <QString>

class QFileDialog;
class QWidget;

namespace tv::ui {

// The dialog the functions below run, for tests to look at before it is shown.
void ShowListInProgramLanguage(QFileDialog& dialog);

// A file to open or to save; empty when the dialog is cancelled.
QString ChooseFileToOpen(QWidget* parent, const QString& title, const QString& start,
                         const QString& filter);
QString ChooseFileToSave(QWidget* parent, const QString& title, const QString& start,
                         const QString& filter);

}  // namespace tv::ui
