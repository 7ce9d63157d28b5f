// Program entry: starts the Qt application and hands over to the shell.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Vistrel");
    QMainWindow frame;
    frame.setWindowTitle("Vistrel");
    frame.resize(900, 640);
    frame.show();
    return app.exec();
}
