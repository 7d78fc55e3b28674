// Stands in for another program on the desktop: a window with a line of
// text, part of it selected. Arguments: the text, the first selected
// character and the selection's length (0: nothing selected).

#include <QApplication>
#include <QLineEdit>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 4)
        return 2;
    QLineEdit edit;
    edit.setWindowTitle(QStringLiteral("Some other program"));
    edit.setText(QString::fromUtf8(argv[1]));
    edit.show();
    edit.activateWindow();
    const int start = atoi(argv[2]);
    const int length = atoi(argv[3]);
    if (length > 0)
        edit.setSelection(start, length);
    else
        edit.deselect();
    return app.exec();
}
