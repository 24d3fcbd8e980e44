/*
 * Runs Qt's non-native file dialog for opening or saving, and returns the chosen path or an empty
 * string when the dialog is cancelled. Before the dialog runs, a proxy over its file system model
 * rewrites the size, type and date columns using the default QLocale and translated words. The
 * name column and all other roles are left to the source model. The open and save wrappers differ
 * only in accept mode and file mode.
 */
#include "ui/file_dialog.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

#include "ui/qt_convert.h"

namespace tv::ui {
namespace {

// The size, type and date columns of the file list, written by the program's locale.
class ListInProgramLanguage : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // Anything other than displayed text in columns 1 to 3 passes through unchanged, and so
        // does everything when the source is not a file system model.
        if (role != Qt::DisplayRole || !files || index.column() < 1 || index.column() > 3)
            return QIdentityProxyModel::data(index, role);
        const QFileInfo info = files->fileInfo(mapToSource(index));
        // A default-constructed QLocale follows the application's default locale, which need not
        // be the system's.
        const QLocale locale;
        switch (index.column()) {
            case 1:
                // Folders get no size. A 1536-byte file is divided by 1024 and shown as 1.50 with
                // a kilo unit, not IEC "KiB".
                return info.isDir() ? QString()
                                    : locale.formattedDataSize(info.size(), 2,
                                                               QLocale::DataSizeTraditionalFormat);
            case 2:
                return info.isDir()              ? QTranslate("Папка")
                       : info.suffix().isEmpty() ? QTranslate("Файл")
                                                 : QTranslate("Файл «%1»").arg(info.suffix());
            default:
                return locale.toString(info.lastModified(), QLocale::ShortFormat);
        }
    }
};

QString Run(QWidget* parent, const QString& title, const QString& start, const QString& filter,
            bool save) {
    QFileDialog dialog(parent, title, start, filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Open accepts only an existing file; save also accepts a new name.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    ShowListInProgramLanguage(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

}  // namespace

void ShowListInProgramLanguage(QFileDialog& dialog) {
    // A proxy model needs Qt's own dialog, not the desktop's.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The proxy is parented to the dialog, so it is deleted with it.
    dialog.setProxyModel(new ListInProgramLanguage(&dialog));
}

QString ChooseFileToOpen(QWidget* parent, const QString& title, const QString& start,
                         const QString& filter) {
    return Run(parent, title, start, filter, false);
}

QString ChooseFileToSave(QWidget* parent, const QString& title, const QString& start,
                         const QString& filter) {
    return Run(parent, title, start, filter, true);
}

}  // namespace tv::ui
