#pragma once

#include <QValidator>

// Keeps an account code to what the call history can store: at most 16
// characters, in upper case, without double or single quotes, commas, DEL
// or any character above 127. It filters rather than refuses, so text
// typed or pasted into a line edit loses only the characters it may not
// hold.
class AccountCodeValidator : public QValidator
{
    Q_OBJECT

public:
    static constexpr int MaxLength = 16;

    explicit AccountCodeValidator(QObject *parent = nullptr);

    // The text in upper case, refused characters dropped, cut to MaxLength.
    static QString filter(const QString &text);

    // Filters input in place, keeping pos on the same character; always
    // Acceptable.
    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
};
