#pragma once

#include "MessagePresenter.h"

#include <QList>

// Stands in for the user at message boxes: records every box and answers
// from a queue (the default answer when the queue is empty). Installs itself
// for its lifetime.
class RecordingPresenter final : public MessagePresenter
{
public:
    struct Box {
        QString caption;
        QString text;
        Icon icon;
        Buttons buttons;
    };

    explicit RecordingPresenter(Answer defaultAnswer = Answer::Ok) : m_default(defaultAnswer)
    {
        setInstance(this);
    }
    ~RecordingPresenter() override { setInstance(nullptr); }

    Answer present(const QString &caption, const QString &text, Icon icon, Buttons buttons) override
    {
        boxes.append({caption, text, icon, buttons});
        return answers.isEmpty() ? m_default : answers.takeFirst();
    }

    QList<Box> boxes;
    QList<Answer> answers;

private:
    Answer m_default;
};
