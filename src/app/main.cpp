#include "app/AppDelegate.h"
#include "app/QtTranslations.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Vandrel"_s);
    QApplication::setOrganizationName(u"Vandrel"_s);
    QApplication::setApplicationDisplayName(u"飛梭"_s);
    QtTranslations::install(app);

    AppDelegate delegate;
    if (!delegate.applicationDidFinishLaunching())
        return 0;
    app.exec();
    return 0;
}
