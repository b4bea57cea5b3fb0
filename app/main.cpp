#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Agendix"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Agendix"));
    auto* label = new QLabel(QStringLiteral("Agendix"), &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(892, 706);
    window.show();
    return QApplication::exec();
}
