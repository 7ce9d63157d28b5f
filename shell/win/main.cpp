// Program entry: the Qt application, then the application object of the shell.

#include <string>
#include <vector>

#include "shell/win/application.h"
#include "shell/win/main_frame.h"

int main(int argc, char** argv)
{
    vistrel::GuardedApplication app(argc, argv);
    QApplication::setApplicationName("Vistrel");
    std::vector<std::string> args(argv, argv + argc);
    vistrel::MainApplication program(args);
    if (program.HandOverToRunningInstance())
        return 0;
    if (!program.Start())
        return 0;
    const int code = app.exec();
    program.Done();
    return code;
}
