#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::StringLiterals;

QTranslator *QtTranslations::install(QCoreApplication &app, const QLocale &locale)
{
    // "qt" is the umbrella catalog: it pulls in qtbase and the other modules' files.
    auto *translator = new QTranslator(&app);
    if (!translator->load(locale, u"qt"_s, u"_"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}
