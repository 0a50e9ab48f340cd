#include "app/AppDelegate.h"
#include "app/QtTranslations.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Vandrel"_qs);
    QApplication::setOrganizationName(u"Vandrel"_qs);
    QApplication::setApplicationDisplayName(u"飛梭"_qs);
    QtTranslations::install(app);

    AppDelegate delegate;
    if (!delegate.applicationDidFinishLaunching())
        return 0;
    app.exec();
    return 0;
}
