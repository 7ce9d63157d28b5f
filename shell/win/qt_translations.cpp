/*
 * Gives the running application Qt's Chinese catalogue as a translator that the application owns.
 * It needs an existing QCoreApplication and does nothing before there is one.
 */
#include "shell/win/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>

namespace vistrel {

void InstallQtTranslations()
{
    static constexpr char kName[] = "vistrelQtTranslations";
    QCoreApplication* app = QCoreApplication::instance();
    // The translator's object name marks it as installed, so a second call finds it and returns.
    if (!app || app->findChild<QTranslator*>(QLatin1String(kName), Qt::FindDirectChildrenOnly))
        return;
    auto* translator = new QTranslator(app);
    translator->setObjectName(QLatin1String(kName));
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
        std::fprintf(stderr, "vistrel: Qt's Chinese texts are not installed in %s\n", qPrintable(folder));
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
}

} // namespace vistrel
