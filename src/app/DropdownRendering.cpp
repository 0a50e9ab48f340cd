#include "app/DropdownRendering.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <algorithm>

void DropdownRendering::preferSoftware()
{
    static bool chosen = false;
    if (chosen)
        return;
    chosen = true;
    const QWindowList windows = QGuiApplication::allWindows();
    const bool quickShown = std::any_of(windows.begin(), windows.end(),
                                        [](QWindow *w) { return qobject_cast<QQuickWindow *>(w) != nullptr; });
    if (!quickShown && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")
        && qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}
