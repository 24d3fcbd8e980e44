#include "ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tv::ui {

namespace {

// The locale of a language: English as the system has it when the system speaks English (its
// region's dates and first weekday), else American English.
QLocale LocaleOf(core::Language language) {
    if (language == core::Language::kRussian) return QLocale(QLocale::Russian, QLocale::Russia);
    const QLocale system = QLocale::system();
    return system.language() == QLocale::English ? system
                                                 : QLocale(QLocale::English, QLocale::UnitedStates);
}

}  // namespace

bool InstallLanguage(QCoreApplication& app, core::Language language) {
    // One language at a time: the translator of an earlier call, a child of the application by
    // its name, goes.
    const QString name = QStringLiteral("tankview-qt-translations");
    for (QTranslator* earlier : app.findChildren<QTranslator*>(name, Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(earlier);
        delete earlier;
    }
    const QLocale locale = LocaleOf(language);
    QLocale::setDefault(locale);
    if (language == core::Language::kEnglish) return true;
    auto* translator = new QTranslator(&app);
    translator->setObjectName(name);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace tv::ui
