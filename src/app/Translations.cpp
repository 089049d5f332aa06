#include "app/Translations.hpp"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace quillaby::Translations {

bool install(QCoreApplication& app, const QLocale& locale) {
    // Qt's catalogues come with the distribution (qt6-translations-l10n);
    // without them the standard buttons stay English and nothing else changes.
    auto* qt = new QTranslator(&app);
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;

    // English is the language of the sources; its catalogue holds only the
    // plural forms of counted texts ("1 file", "3 files"), and stands under
    // every other language for texts that one does not translate.
    auto* english = new QTranslator(&app);
    if (english->load(QStringLiteral(":/i18n/quillaby_en.qm")))
        QCoreApplication::installTranslator(english);
    else
        delete english;
    if (locale.language() == QLocale::English || locale.language() == QLocale::C)
        return true;

    auto* own = new QTranslator(&app);
    if (own->load(locale, QStringLiteral("quillaby"), QStringLiteral("_"), QStringLiteral(":/i18n"))) {
        QCoreApplication::installTranslator(own);
        return true;
    }
    delete own;
    return false;
}

} // namespace quillaby::Translations
