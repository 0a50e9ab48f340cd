#pragma once

#include <QLocale>

class QCoreApplication;
class QTranslator;

// Qt's own texts (the folder chooser's labels, standard buttons) in the
// user's language, from the translations Qt was installed with.
namespace QtTranslations {

// Installs Qt's catalog for the locale on the application, which owns it;
// null when the system has none for it (the texts then stay English).
QTranslator *install(QCoreApplication &app, const QLocale &locale = QLocale());

} // namespace QtTranslations
