#pragma once
// The one application object of the Qt platform tests, made by the first
// test that needs it.
#include <QApplication>

namespace vistrel {

inline QApplication& App()
{
    static int argc = 1;
    static char name[] = "platform_qt_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qobject_cast<QApplication*>(QApplication::instance());
    if (!app)
        app = new QApplication(argc, argv);
    return *app;
}

} // namespace vistrel
