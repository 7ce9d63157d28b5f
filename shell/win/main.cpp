// Program entry: starts the Qt application and hands over to the shell.
#include <QApplication>
#include <QMainWindow>

#include "model/memory.h"
#include "model/messages.h"
#include "platform/message_box.h"
#include "platform/qt/qt_message_box.h"
#include "platform/text_encoding.h"

namespace {

constexpr int32_t kProductTitleId = 32000;

QString ProductTitle()
{
    const std::string utf8 = vistrel::GbkToUtf8(vistrel::ResString(kProductTitleId));
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace

int main(int argc, char** argv)
{
    // The reserves and the heap's failure hook come before anything allocates much.
    vistrel::GetMemoryHooks().startupFailed = [] {
        for (int i = 0; i < 3; ++i)
            QApplication::beep();
    };
    QApplication app(argc, argv);
    if (!vistrel::InitMemoryReserve())
        return 0;
    QApplication::setApplicationName("Vistrel");

    vistrel::QtMessageBox messageBox;
    vistrel::InstallMessageBox(&messageBox);

    QMainWindow frame;
    frame.setObjectName("DravelDesktop");
    frame.setWindowTitle(ProductTitle());
    frame.resize(900, 640);
    frame.show();
    const int code = app.exec();

    vistrel::InstallMessageBox(nullptr);
    vistrel::DoneMessages();
    vistrel::DoneMemoryReserve();
    return code;
}
