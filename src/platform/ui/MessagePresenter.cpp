/*
 * Routes every message box through one replaceable presenter. instance() returns the pointer last
 * passed to setInstance, or the file-static DefaultPresenter while that pointer is null.
 * showMessage and showError forward to whichever presenter that is. The default shows a modal
 * QMessageBox when the running core application is a QApplication. Otherwise it prints the caption
 * and text to stderr and answers without asking anyone. The pointer is one static shared by all
 * callers, so a replacement must stay alive for as long as it is installed.
 */
#include "MessagePresenter.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace {

class DefaultPresenter final : public MessagePresenter
{
public:
    // Without a widget application no one can be asked. Ok and OkCancel boxes answer Ok, while
    // YesNo and YesNoCancel boxes answer No, so on stderr a three-way question counts as a
    // refusal, not a cancel.
    Answer present(const QString &caption, const QString &text, Icon icon, Buttons buttons) override
    {
        if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            return showBox(caption, text, icon, buttons);
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
        switch (buttons) {
        case Buttons::Ok:
        case Buttons::OkCancel:
            return Answer::Ok;
        case Buttons::YesNo:
        case Buttons::YesNoCancel:
            return Answer::No;
        }
        // Reached only when buttons holds a value outside the enum, since every listed case
        // returns.
        return Answer::Ok;
    }

private:
    // Builds the box from the two enums and blocks in exec() until the user closes it.
    static Answer showBox(const QString &caption, const QString &text, Icon icon, Buttons buttons)
    {
        QMessageBox box;
        box.setWindowTitle(caption);
        box.setText(text);
        switch (icon) {
        case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
        case Icon::Information: box.setIcon(QMessageBox::Information); break;
        case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
        case Icon::Error: box.setIcon(QMessageBox::Critical); break;
        case Icon::Question: box.setIcon(QMessageBox::Question); break;
        }
        switch (buttons) {
        case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
        case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        case Buttons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        }
        // Any exec() result other than Yes, No or Cancel, including Ok, maps to Answer::Ok.
        switch (box.exec()) {
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        case QMessageBox::Cancel: return Answer::Cancel;
        default: return Answer::Ok;
        }
    }
};

// instance() hands out this object's address whenever s_current is null, so callers never receive
// a null presenter.
DefaultPresenter s_default;
MessagePresenter *s_current = nullptr;

} // namespace

MessagePresenter::~MessagePresenter() = default;

MessagePresenter *MessagePresenter::instance()
{
    return s_current ? s_current : &s_default;
}

void MessagePresenter::setInstance(MessagePresenter *presenter)
{
    s_current = presenter;
}

MessagePresenter::Answer showMessage(const QString &caption, const QString &text,
                                     MessagePresenter::Icon icon, MessagePresenter::Buttons buttons)
{
    return MessagePresenter::instance()->present(caption, text, icon, buttons);
}

void showError(const QString &text, const QString &caption)
{
    showMessage(caption, text, MessagePresenter::Icon::Error, MessagePresenter::Buttons::Ok);
}
