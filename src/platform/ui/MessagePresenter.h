#pragma once

#include <QString>

// Every message box the client shows goes through the current presenter, so
// tests can answer them and check their captions and texts. The default
// presenter shows a QMessageBox when a QApplication exists and writes to
// stderr otherwise (command-line tools), answering the default button.
class MessagePresenter
{
public:
    enum class Icon { None, Information, Warning, Error, Question };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~MessagePresenter();

    virtual Answer present(const QString &caption, const QString &text, Icon icon, Buttons buttons) = 0;

    static MessagePresenter *instance();
    // Replaces the presenter (not owned); nullptr restores the default.
    static void setInstance(MessagePresenter *presenter);
};

// Shorthands for the common boxes.
MessagePresenter::Answer showMessage(const QString &caption, const QString &text,
                                     MessagePresenter::Icon icon = MessagePresenter::Icon::Information,
                                     MessagePresenter::Buttons buttons = MessagePresenter::Buttons::Ok);
void showError(const QString &text, const QString &caption = QStringLiteral("Error"));
