#include "ui/dialog_place.h"

#include <QDialog>

namespace tv::ui {

void KeepDialogPlace(QDialog& dialog, core::SettingsFile* file, core::DialogPlaceKeys keys) {
    if (!file) return;
    if (const auto place = core::ReadDialogPlace(*file, keys))
        dialog.move(place->first, place->second);
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&dialog, file, keys] {
        core::WriteDialogPlace(*file, keys, dialog.x(), dialog.y());
    });
}

}  // namespace tv::ui
